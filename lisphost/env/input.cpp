// Input from the command line: the get functions with initget's bits and keywords, over the
// host's keyboard (the terminal, or the script's standard input).
#include "lisphost/env/input.h"
#include "lisphost/env/env.h"
#include "lisphost/lang/builtins.h"
#include "lisphost/lang/screen.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

namespace lisp {
namespace {

InputSource& source() {
    static InputSource s;
    return s;
}

// ---- initget ------------------------------------------------------------------------------------

constexpr std::int32_t noNull = 1, noZero = 2, noNegative = 4, arbitrary = 128;

struct Keyword {
    std::string word;     // as initget gave it
    std::string required; // what must be typed at least (upper case)
    std::string answer;   // what the get function answers (the global name when given)
};

// What the next get function honours; one call uses it up.
struct InputRules {
    std::int32_t bits = 0;
    std::vector<Keyword> keywords;
};

InputRules& pendingRules() {
    static InputRules rules;
    return rules;
}

InputRules takeRules() {
    InputRules r = std::move(pendingRules());
    pendingRules() = {};
    return r;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) out.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// "LType" must be typed as LT at least; "LTYPE,LT" says so explicitly; a word without
// capitals, or all in capitals, must be typed whole.
Keyword keywordOf(const std::string& word) {
    Keyword k{word, "", word};
    if (std::size_t comma = word.find(','); comma != std::string::npos) {
        k.word = k.answer = word.substr(0, comma);
        k.required = upperCase(word.substr(comma + 1));
        return k;
    }
    for (char c : word)
        if (std::isupper(static_cast<unsigned char>(c))) k.required += c;
    if (k.required.empty()) k.required = upperCase(word);
    return k;
}

// "Yes No _Yes No": the words after the underscore are the answers of those before it.
std::vector<Keyword> keywordList(const std::string& text) {
    std::vector<std::string> all = words(text);
    std::vector<std::string> local, global;
    bool inGlobal = false;
    for (std::string& w : all) {
        if (!inGlobal && w[0] == '_') {
            inGlobal = true;
            w.erase(0, 1);
            if (w.empty()) continue;
        }
        (inGlobal ? global : local).push_back(w);
    }
    std::vector<Keyword> out;
    for (std::size_t i = 0; i < local.size(); ++i) {
        Keyword k = keywordOf(local[i]);
        if (i < global.size()) k.answer = global[i];
        out.push_back(std::move(k));
    }
    return out;
}

const Keyword* matchKeyword(const std::vector<Keyword>& keywords, const std::string& input) {
    std::string typed = upperCase(input);
    if (typed.empty()) return nullptr;
    for (const Keyword& k : keywords) {
        std::string whole = upperCase(k.word);
        if (typed == whole || typed == k.required) return &k;
        // Past the required letters, any longer start of the word.
        if (whole.rfind(k.required, 0) == 0 && typed.size() >= k.required.size() &&
            whole.rfind(typed, 0) == 0)
            return &k;
    }
    return nullptr;
}

Value initget(Args a) {
    InputRules rules;
    std::size_t next = 0;
    if (next < a.size() && !is(a[next], Kind::Str)) {
        if (a[next]) rules.bits = intArg(a[next]);
        ++next;
    }
    if (next < a.size() && a[next]) rules.keywords = keywordList(stringArg(a[next]));
    pendingRules() = std::move(rules);
    return nullptr;
}

// ---- Reading ----------------------------------------------------------------------------------

std::string typed(const std::string& prompt) {
    std::optional<std::string> line = readInputLine(prompt);
    checkBreak();
    if (!line) raise("Function cancelled");
    return *line;
}

std::string trimmed(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

void complain(const char* message) {
    freshLine();
    lisp::screenWrite(std::string(message) + "\n");
}

// The prompt argument of a get function, where it stands.
std::string promptArg(Args a, std::size_t at) {
    return a.size() > at && a[at] ? stringArg(a[at]) : std::string();
}

// Reads until an answer is acceptable; parse answers a value, or a message to show before
// asking again.
template <class Parse> Value ask(const std::string& prompt, const InputRules& rules, Parse parse) {
    for (;;) {
        std::string text = trimmed(typed(prompt));
        if (text.empty()) {
            if (!(rules.bits & noNull)) return nullptr;
        } else if (const Keyword* k = matchKeyword(rules.keywords, text)) {
            return makeStr(k->answer);
        }
        const char* message = nullptr;
        Value v = parse(text, message);
        if (v) return v;
        if (!text.empty() && (rules.bits & arbitrary)) return makeStr(text);
        complain(message ? message : "Invalid input.");
    }
}

bool wholeNumber(const std::string& s, long long& out) {
    errno = 0;
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 10);
    return end != s.c_str() && *end == 0 && errno == 0;
}

bool realNumber(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end != 0) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)) && !std::strchr("+-.eE", c)) return false;
    return true;
}

// The sign rules of initget for a number read; a message when they refuse it.
const char* signRule(double v, std::int32_t bits) {
    if ((bits & noZero) && v == 0) return "Value must be nonzero.";
    if ((bits & noNegative) && v < 0) return "Value must be positive.";
    return nullptr;
}

Value getint(Args a) {
    InputRules rules = takeRules();
    return ask(promptArg(a, 0), rules, [&](const std::string& s, const char*& message) -> Value {
        long long n;
        if (!wholeNumber(s, n)) {
            message = "Requires an integer value.";
            return nullptr;
        }
        if (n < -32768 || n > 32767) {
            message = "Requires an integer between -32768 and 32767.";
            return nullptr;
        }
        if ((message = signRule(static_cast<double>(n), rules.bits))) return nullptr;
        return makeInt(static_cast<std::int32_t>(n));
    });
}

Value getreal(Args a) {
    InputRules rules = takeRules();
    return ask(promptArg(a, 0), rules, [&](const std::string& s, const char*& message) -> Value {
        double v;
        if (!realNumber(s, v)) {
            message = "Requires numeric value.";
            return nullptr;
        }
        if ((message = signRule(v, rules.bits))) return nullptr;
        return makeReal(v);
    });
}

Value getkword(Args a) {
    InputRules rules = takeRules();
    return ask(promptArg(a, 0), rules, [](const std::string&, const char*& message) -> Value {
        message = "Invalid option keyword.";
        return nullptr;
    });
}

// (getstring [cr] [msg]): without cr the answer ends at the first blank, as a space ends the
// input at the host's command line.
Value getstring(Args a) {
    takeRules(); // getstring honours no rules, but uses them up
    bool spaces = false;
    std::size_t at = 0;
    if (!a.empty() && !is(a[0], Kind::Str)) {
        spaces = a[0] != nullptr;
        at = 1;
    }
    std::string text = typed(promptArg(a, at));
    if (!spaces) {
        std::size_t start = text.find_first_not_of(" \t");
        text = start == std::string::npos ? "" : text.substr(start);
        text = text.substr(0, text.find_first_of(" \t"));
    }
    return makeStr(std::move(text));
}

// A point as typed: x,y[,z], or @dx,dy[,dz] from the base point (or the origin).
Value parsePoint(const std::string& s, const std::vector<double>& base) {
    std::string text = s;
    bool relative = !text.empty() && text[0] == '@';
    if (relative) text.erase(0, 1);
    std::vector<double> coords;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        double v;
        if (!realNumber(trimmed(text.substr(start, comma - start)), v)) return nullptr;
        coords.push_back(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (coords.size() < 2 || coords.size() > 3) return nullptr;
    if (coords.size() == 2) coords.push_back(0.0);
    ListBuilder out;
    for (std::size_t i = 0; i < 3; ++i)
        out.add(makeReal(coords[i] + (relative && i < base.size() ? base[i] : 0.0)));
    return out.take();
}

Value getpoint(Args a) {
    InputRules rules = takeRules();
    std::vector<double> base;
    std::size_t at = 0;
    if (!a.empty() && !is(a[0], Kind::Str)) {
        if (a[0]) {
            if (!is(a[0], Kind::Cons)) badType("point", a[0]);
            for (const Value& v : listItems(a[0]))
                base.push_back(numberArg(v));
            if (base.size() < 2 || base.size() > 3) badType("point", a[0]);
        }
        at = 1;
    }
    return ask(promptArg(a, at), rules, [&](const std::string& s, const char*& message) -> Value {
        Value p = parsePoint(s, base);
        if (!p) message = "Invalid point.";
        return p;
    });
}

constexpr SubrDef subrs[] = {
    {"initget", initget, 0, 2},   {"getint", getint, 0, 1},       {"getreal", getreal, 0, 1},
    {"getkword", getkword, 0, 1}, {"getstring", getstring, 0, 2}, {"getpoint", getpoint, 0, 2},
};

} // namespace

void setInputSource(InputSource s) {
    source() = std::move(s);
}

std::optional<std::string> readInputLine(const std::string& prompt) {
    if (source()) return source()(prompt);
    lisp::screenWrite(prompt);
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lisp::screenWrite(line + "\n");
    return line;
}

void defineInputBuiltins() {
    defineSubrs(subrs);
}

} // namespace lisp
