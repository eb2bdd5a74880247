// Strings, conversions between numbers and text, reading, and printing on the text screen.
#include "lisphost/builtins.h"
#include "lisphost/files.h"

#include "lisphost/host.h"
#include "lisphost/printer.h"
#include "lisphost/reader.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lisp {
namespace {

Value strcat(Args a) {
    std::string out;
    for (const Value& v : a)
        out += stringArg(v);
    return makeStr(std::move(out));
}

Value strlen_(Args a) {
    std::size_t n = 0;
    for (const Value& v : a)
        n += stringArg(v).size();
    return makeInt(static_cast<std::int32_t>(n));
}

Value substr(Args a) {
    const std::string& s = stringArg(a[0]);
    std::int32_t start = intArg(a[1]);
    if (start < 1) badValue("positive", a[1]);
    std::size_t from = static_cast<std::size_t>(start) - 1;
    if (from >= s.size()) return makeStr("");
    std::size_t count = std::string::npos;
    if (a.size() > 2 && a[2]) {
        std::int32_t n = intArg(a[2]);
        if (n < 0) badValue("non-negative", a[2]);
        count = static_cast<std::size_t>(n);
    }
    return makeStr(s.substr(from, count));
}

Value strcase(Args a) {
    std::string s = stringArg(a[0]);
    bool lower = a.size() > 1 && a[1];
    for (char& c : s)
        c = static_cast<char>(lower ? std::tolower(static_cast<unsigned char>(c))
                                    : std::toupper(static_cast<unsigned char>(c)));
    return makeStr(std::move(s));
}

Value itoa(Args a) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, intArg(a[0]));
    return makeStr(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// Leading blanks, a sign and digits, as the C library reads them; wraps to 32 bits.
Value atoi(Args a) {
    errno = 0;
    long long n = std::strtoll(stringArg(a[0]).c_str(), nullptr, 10);
    return makeInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(n)));
}

Value atof(Args a) {
    return makeReal(std::strtod(stringArg(a[0]).c_str(), nullptr));
}

// ---- rtos -------------------------------------------------------------------------------------

std::string fixed(double v, int precision) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", precision, v);
    return buf;
}

// A non-negative length as whole units and a fraction of a power-of-two denominator:
// "5 1/2", "5", "1/2". `carry` receives how often `unit` was filled by rounding up.
std::string fraction(double v, int precision, double unit, bool* carried) {
    long long denominator = 1LL << precision;
    long long n = std::llround(v * static_cast<double>(denominator));
    long long whole = n / denominator, part = n % denominator;
    *carried = unit > 0 && static_cast<double>(whole) >= unit;
    if (*carried) whole = 0, part = 0;
    while (part && part % 2 == 0)
        part /= 2, denominator /= 2;
    if (!part) return std::to_string(whole);
    std::string frac = std::to_string(part) + "/" + std::to_string(denominator);
    return whole ? std::to_string(whole) + " " + frac : frac;
}

// Feet and inches from a value in inches: 1'-5.50" (engineering) or 1'-5 1/2" (architectural).
std::string feetAndInches(double v, int precision, bool architectural) {
    auto feet = static_cast<long long>(std::floor(v / 12.0));
    double inches = v - static_cast<double>(feet) * 12.0;
    std::string in;
    bool carried = false;
    if (architectural) {
        in = fraction(inches, precision, 12.0, &carried);
    } else {
        in = fixed(inches, precision);
        carried = std::strtod(in.c_str(), nullptr) >= 12.0;
        if (carried) in = fixed(0.0, precision);
    }
    if (carried) ++feet;
    return std::to_string(feet) + "'-" + in + "\"";
}

// DIMZIN 8 drops the trailing zeros of a decimal, DIMZIN 4 the zero before its point.
std::string suppressZeros(std::string text) {
    std::int32_t dimzin = systemInt("DIMZIN");
    if ((dimzin & 8) && text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    if (dimzin & 4) {
        std::size_t zero = text[0] == '-' ? 1 : 0;
        if (text.compare(zero, 2, "0.") == 0) text.erase(zero, 1);
    }
    return text;
}

// Mode and precision default to LUNITS and LUPREC; a precision beyond 15 is taken as 15.
Value rtos(Args a) {
    double v = numberArg(a[0]);
    std::int32_t mode = a.size() > 1 && a[1] ? intArg(a[1]) : systemInt("LUNITS");
    std::int32_t precision = a.size() > 2 && a[2] ? intArg(a[2]) : systemInt("LUPREC");
    if (mode < 1 || mode > 5) badValue("mode", a[1]);
    if (precision < 0) badValue("precision", a[2]);
    if (precision > 15) precision = 15;
    char buf[512];
    switch (mode) {
    case 1: std::snprintf(buf, sizeof buf, "%.*E", precision, v); return makeStr(buf);
    case 2: return makeStr(suppressZeros(fixed(v, precision)));
    default: break;
    }
    std::string sign = v < 0 ? "-" : "";
    double magnitude = std::fabs(v);
    bool carried;
    if (mode == 5) return makeStr(sign + fraction(magnitude, precision, 0.0, &carried));
    return makeStr(sign + feetAndInches(magnitude, precision, mode == 4));
}

Value chr(Args a) {
    auto c = static_cast<char>(intArg(a[0]) & 0xff);
    return makeStr(c ? std::string(1, c) : std::string());
}

Value ascii(Args a) {
    const std::string& s = stringArg(a[0]);
    return makeInt(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
}

// ---- Reading and printing ----------------------------------------------------------------------

Value read(Args a) {
    if (a.empty()) return nullptr;
    Reader reader(stringArg(a[0]));
    Value v;
    switch (reader.next(v)) {
    case Reader::Status::Ok: return v;
    case Reader::Status::End: return nullptr;
    case Reader::Status::Incomplete: raise("malformed list on input");
    case Reader::Status::Error: raise(reader.error() + " on input");
    }
    return nullptr;
}

Value vl_prin1_to_string(Args a) {
    return makeStr(prin1(a[0]));
}
Value vl_princ_to_string(Args a) {
    return makeStr(princ(a[0]));
}

// The optional file argument of the printing functions: nil is the text screen.
Value fileOf(Args a) {
    return a.size() > 1 ? a[1] : nullptr;
}

Value princ_(Args a) {
    if (a.empty()) return quietValue();
    writeText(fileOf(a), princ(a[0]));
    return a[0];
}

Value prin1_(Args a) {
    if (a.empty()) return quietValue();
    writeText(fileOf(a), prin1(a[0]));
    return a[0];
}

Value print(Args a) {
    if (a.empty()) return quietValue();
    writeText(fileOf(a), "\n" + prin1(a[0]) + " ");
    return a[0];
}

Value terpri(Args) {
    lisphost::screenWrite("\n");
    return nullptr;
}

Value prompt(Args a) {
    lisphost::screenWrite(stringArg(a[0]));
    return nullptr;
}

constexpr SubrDef subrs[] = {
    {"strcat", strcat, 0, -1},
    {"strlen", strlen_, 0, -1},
    {"substr", substr, 2, 3},
    {"strcase", strcase, 1, 2},
    {"itoa", itoa, 1, 1},
    {"atoi", atoi, 1, 1},
    {"atof", atof, 1, 1},
    {"rtos", rtos, 1, 3},
    {"chr", chr, 1, 1},
    {"ascii", ascii, 1, 1},
    {"read", read, 0, 1},
    {"vl-prin1-to-string", vl_prin1_to_string, 1, 1},
    {"vl-princ-to-string", vl_princ_to_string, 1, 1},
    {"princ", princ_, 0, 2},
    {"prin1", prin1_, 0, 2},
    {"print", print, 0, 2},
    {"terpri", terpri, 0, 0},
    {"prompt", prompt, 1, 1},
};

} // namespace

const std::string& stringArg(const Value& v) {
    if (!is(v, Kind::Str)) badType("stringp", v);
    return strOf(v);
}

const Value& symbolArg(const Value& v) {
    if (!is(v, Kind::Sym)) badType("symbolp", v);
    return v;
}

const Value& listArg(const Value& v) {
    if (!isList(v)) badType("listp", v);
    return v;
}

void defineTextBuiltins() {
    defineSubrs(subrs);
}

} // namespace lisp
