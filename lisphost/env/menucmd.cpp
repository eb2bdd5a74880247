// menucmd: "M=" evaluates a string expression of the host's macro language, $(function,
// argument, ...); the menus it would otherwise show, swap or query are not there.
#include "lisphost/env/env.h"
#include "lisphost/lang/builtins.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lisp {
namespace {

// The built-in functions the expressions reach, as defined when menucmd was: a script that
// defines a function of the same name changes nothing here.
struct Builtins {
    Value rtos, angtos, getenv;
};
Builtins& builtins() {
    static Builtins b;
    return b;
}

// An expression that cannot be evaluated answers a marked form in place of its value, as the
// host's does: "$?" for a missing parenthesis, "$(name)??" for an unknown function and
// "$(name,??)" for arguments it cannot take.
struct Failed {
    std::string text;
};

// ---- Numbers and texts --------------------------------------------------------------------------

std::optional<double> number(std::string_view text) {
    std::string s = trimmed(text);
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (*end || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Up to eight decimals, without the zeros at the end.
std::string numberText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.8f", v);
    std::string s = buf;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string valueText(const Value& v) {
    if (is(v, Kind::Str)) return strOf(v);
    if (is(v, Kind::Int)) return std::to_string(intOf(v));
    if (is(v, Kind::Real)) return numberText(realOf(v));
    if (is(v, Kind::Cons)) { // a point: its coordinates, separated by commas
        std::string out;
        for (const Value& c : listItems(v))
            out += (out.empty() ? "" : ",") + valueText(c);
        return out;
    }
    return "";
}

// ---- edtime ------------------------------------------------------------------------------------

const char* const dayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};
const char* const monthNames[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};

std::string twoDigits(long n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02ld", n);
    return buf;
}

// A Julian date (as DATE gives the local time) in a picture: D DD DDD DDDD for the day, M MO
// MON MONTH for the month, YY YYYY, H HH, MM (minutes), SS, MSEC, and AM/PM, am/pm, A/P, a/p,
// which make the hours those of a 12-hour clock. Anything else is copied.
std::string edtime(double julian, const std::string& picture) {
    using namespace std::chrono;
    double seconds = (julian - 2440587.5) * 86400.0;
    auto ms = static_cast<long long>(std::llround(seconds * 1000.0));
    sys_days day{days{static_cast<long>(std::floor(static_cast<double>(ms) / 86400000.0))}};
    long long inDay = ms - static_cast<long long>(day.time_since_epoch().count()) * 86400000LL;
    year_month_day date{day};
    unsigned weekday = std::chrono::weekday{day}.c_encoding();
    long hour = static_cast<long>(inDay / 3600000), minute = static_cast<long>(inDay / 60000 % 60);
    long second = static_cast<long>(inDay / 1000 % 60), milli = static_cast<long>(inDay % 1000);
    long year = static_cast<int>(date.year());
    unsigned month = static_cast<unsigned>(date.month()),
             dayOfMonth = static_cast<unsigned>(date.day());
    bool twelveHours = false;
    for (const char* marker : {"AM/PM", "am/pm", "A/P", "a/p"})
        twelveHours = twelveHours || picture.find(marker) != std::string::npos;
    long shownHour = twelveHours ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
    struct Code {
        const char* code;
        std::string text;
    };
    const Code codes[] = {
        {"DDDD", dayNames[weekday]},
        {"DDD", std::string(dayNames[weekday], 3)},
        {"DD", twoDigits(dayOfMonth)},
        {"D", std::to_string(dayOfMonth)},
        {"MONTH", monthNames[month - 1]},
        {"MON", std::string(monthNames[month - 1], 3)},
        {"MSEC",
         [&] {
             char buf[8];
             std::snprintf(buf, sizeof buf, "%03ld", milli);
             return std::string(buf);
         }()},
        {"MO", twoDigits(month)},
        {"MM", twoDigits(minute)},
        {"M", std::to_string(month)},
        {"YYYY", std::to_string(year)},
        {"YY", twoDigits(year % 100)},
        {"HH", twoDigits(shownHour)},
        {"H", std::to_string(shownHour)},
        {"SS", twoDigits(second)},
        {"AM/PM", hour < 12 ? "AM" : "PM"},
        {"am/pm", hour < 12 ? "am" : "pm"},
        {"A/P", hour < 12 ? "A" : "P"},
        {"a/p", hour < 12 ? "a" : "p"},
    };
    std::string out;
    for (std::size_t i = 0; i < picture.size();) {
        const Code* found = nullptr;
        for (const Code& c : codes)
            if (picture.compare(i, std::char_traits<char>::length(c.code), c.code) == 0) {
                found = &c;
                break;
            }
        if (found) {
            out += found->text;
            i += std::char_traits<char>::length(found->code);
        } else {
            out += picture[i++];
        }
    }
    return out;
}

// ---- The functions -----------------------------------------------------------------------------

using Strings = std::vector<std::string>;

// Arguments a function cannot take; its caller answers the marked form with the name.
struct BadArguments {};

[[noreturn]] void badArguments() {
    throw BadArguments{};
}

double numberArgOf(const std::string& text) {
    std::optional<double> v = number(text);
    if (!v) badArguments();
    return *v;
}

long integerArgOf(const std::string& text) {
    double v = numberArgOf(text);
    if (v != std::floor(v) || std::fabs(v) > 2147483647.0) badArguments();
    return static_cast<long>(v);
}

void countArgs(const Strings& args, std::size_t lo, std::size_t hi) {
    if (args.size() < lo || args.size() > hi) badArguments();
}

std::string arithmetic(const std::string& name, const Strings& args) {
    countArgs(args, 1, 9);
    double acc = numberArgOf(args[0]);
    for (std::size_t i = 1; i < args.size(); ++i) {
        double v = numberArgOf(args[i]);
        if (name == "+") acc += v;
        if (name == "-") acc -= v;
        if (name == "*") acc *= v;
        if (name == "/") {
            if (v == 0) badArguments();
            acc /= v;
        }
    }
    return numberText(acc);
}

std::string comparison(const std::string& name, const Strings& args) {
    countArgs(args, 2, 2);
    double x = numberArgOf(args[0]), y = numberArgOf(args[1]);
    bool r = name == "="    ? x == y
             : name == "<"  ? x < y
             : name == ">"  ? x > y
             : name == "!=" ? x != y
             : name == "<=" ? x <= y
                            : x >= y;
    return r ? "1" : "0";
}

std::string bitwise(const std::string& name, const Strings& args) {
    countArgs(args, 1, 9);
    long acc = integerArgOf(args[0]);
    for (std::size_t i = 1; i < args.size(); ++i) {
        long v = integerArgOf(args[i]);
        acc = name == "AND" ? acc & v : name == "OR" ? acc | v : acc ^ v;
    }
    return std::to_string(acc);
}

// rtos and angtos of the Lisp side, with the value and the optional mode and precision.
std::string formatted(const Value& fn, const Strings& args) {
    countArgs(args, 1, 3);
    std::vector<Value> values{makeReal(numberArgOf(args[0]))};
    for (std::size_t i = 1; i < args.size(); ++i)
        values.push_back(makeInt(static_cast<std::int32_t>(integerArgOf(args[i]))));
    std::optional<std::string> error;
    Value v = catchAllApply(fn, values, error);
    if (error || !is(v, Kind::Str)) badArguments();
    return strOf(v);
}

std::string evaluate(std::string_view text);

std::string applyOperator(const std::string& n, const Strings& args) {
    if (n == "+" || n == "-" || n == "*" || n == "/") return arithmetic(n, args);
    if (n == "=" || n == "<" || n == ">" || n == "!=" || n == "<=" || n == ">=")
        return comparison(n, args);
    if (n == "AND" || n == "OR" || n == "XOR") return bitwise(n, args);
    if (n == "GETVAR") {
        countArgs(args, 1, 1);
        return valueText(systemValue(trimmed(args[0])));
    }
    if (n == "GETENV") {
        countArgs(args, 1, 1);
        Value name = makeStr(trimmed(args[0]));
        std::optional<std::string> error;
        return valueText(catchAllApply(builtins().getenv, std::span<const Value>(&name, 1), error));
    }
    if (n == "IF") {
        countArgs(args, 2, 3);
        bool test = numberArgOf(args[0]) != 0;
        return test ? args[1] : args.size() > 2 ? args[2] : std::string();
    }
    if (n == "EQ") {
        countArgs(args, 2, 2);
        return args[0] == args[1] ? "1" : "0";
    }
    if (n == "EVAL") {
        countArgs(args, 1, 1);
        return evaluate(args[0]);
    }
    if (n == "FIX") {
        countArgs(args, 1, 1);
        double v = numberArgOf(args[0]);
        if (std::fabs(v) > 2147483647.0) badArguments();
        return std::to_string(static_cast<long>(v));
    }
    if (n == "EDTIME") {
        countArgs(args, 2, 2);
        return edtime(numberArgOf(args[0]), args[1]);
    }
    if (n == "INDEX") { // the member of a comma-separated list, counted from 0
        countArgs(args, 2, 2);
        long which = integerArgOf(args[0]);
        std::string_view list = args[1];
        for (long i = 0; which >= 0; ++i) {
            std::size_t comma = list.find(',');
            if (i == which) return std::string(list.substr(0, comma));
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
        return "";
    }
    if (n == "NTH") {
        countArgs(args, 2, 9);
        long which = integerArgOf(args[0]);
        return which >= 0 && static_cast<std::size_t>(which) + 1 < args.size()
                   ? args[static_cast<std::size_t>(which) + 1]
                   : std::string();
    }
    if (n == "STRLEN") {
        countArgs(args, 1, 1);
        return std::to_string(args[0].size());
    }
    if (n == "SUBSTR") { // from a position counted from 1
        countArgs(args, 2, 3);
        long start = integerArgOf(args[1]);
        long length = args.size() > 2 ? integerArgOf(args[2]) : -1;
        if (start < 1 || (args.size() > 2 && length < 0)) badArguments();
        auto from = static_cast<std::size_t>(start - 1);
        if (from >= args[0].size()) return "";
        return args[0].substr(from,
                              length < 0 ? std::string::npos : static_cast<std::size_t>(length));
    }
    if (n == "UPPER") {
        countArgs(args, 1, 1);
        return upperCase(args[0]);
    }
    if (n == "RTOS") return formatted(builtins().rtos, args);
    if (n == "ANGTOS") return formatted(builtins().angtos, args);
    throw Failed{};
}

std::string call(const std::string& name, const Strings& args) {
    std::string shown = trimmed(name);
    try {
        return applyOperator(upperCase(shown), args);
    } catch (const BadArguments&) {
        throw Failed{"$(" + shown + ",?\?)"};
    } catch (const Failed& f) {
        if (!f.text.empty()) throw;
        throw Failed{"$(" + shown + ")?\?"};
    }
}

// ---- Reading an expression --------------------------------------------------------------------

// One $( ... ) from `at`, which stands after its "$(": the function's value; `at` moves
// past the closing parenthesis. An argument may be quoted ("a,b", with "" for a quote) and
// holds expressions of its own.
std::string expression(std::string_view text, std::size_t& at) {
    Strings parts;
    std::string current;
    for (;;) {
        if (at >= text.size()) throw Failed{"$?"};
        char c = text[at];
        if (c == ')') {
            ++at;
            parts.push_back(std::move(current));
            break;
        }
        if (c == ',') {
            ++at;
            parts.push_back(std::move(current));
            current.clear();
        } else if (c == '"') {
            for (++at;; ++at) {
                if (at >= text.size()) throw Failed{"$?"};
                if (text[at] == '"') {
                    if (at + 1 < text.size() && text[at + 1] == '"') {
                        current += '"';
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                current += text[at];
            }
        } else if (c == '$' && at + 1 < text.size() && text[at + 1] == '(') {
            at += 2;
            current += expression(text, at);
        } else {
            current += c;
            ++at;
        }
    }
    std::string name = parts.front();
    if (parts.size() > 10) throw Failed{"$(++)"};
    return call(name, Strings(parts.begin() + 1, parts.end()));
}

// Text with expressions in it: each is replaced by its value, the rest is copied.
std::string evaluate(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '$' && at + 1 < text.size() && text[at + 1] == '(') {
            at += 2;
            try {
                out += expression(text, at);
            } catch (const Failed& f) {
                out += f.text;
                return out;
            }
        } else {
            out += text[at++];
        }
    }
    return out;
}

// (menucmd "M=expression") answers the expression's value; the other menu areas (P1=,
// S=, GCMD=, ...) answer nil.
Value menucmd(Args a) {
    const std::string& command = stringArg(a[0]);
    if (command.size() < 2 || (command[0] != 'M' && command[0] != 'm') || command[1] != '=')
        return nullptr;
    return makeStr(evaluate(std::string_view(command).substr(2)));
}

constexpr SubrDef subrs[] = {
    {"menucmd", menucmd, 1, 1},
};

} // namespace

void defineMenuBuiltins() {
    builtins() = {symbolValue("RTOS"), symbolValue("ANGTOS"), symbolValue("GETENV")};
    defineSubrs(subrs);
}

} // namespace lisp
