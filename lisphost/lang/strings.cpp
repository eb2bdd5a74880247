// Strings, conversions between numbers and text, and reading and printing to strings.
#include "lisphost/lang/builtins.h"
#include "lisphost/lang/printer.h"
#include "lisphost/lang/reader.h"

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

Value chr(Args a) {
    auto c = static_cast<char>(intArg(a[0]) & 0xff);
    return makeStr(c ? std::string(1, c) : std::string());
}

Value ascii(Args a) {
    const std::string& s = stringArg(a[0]);
    return makeInt(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
}

// ---- Reading and printing to strings ---------------------------------------------------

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

constexpr SubrDef subrs[] = {
    {"strcat", strcat, 0, -1},
    {"strlen", strlen_, 0, -1},
    {"substr", substr, 2, 3},
    {"strcase", strcase, 1, 2},
    {"itoa", itoa, 1, 1},
    {"atoi", atoi, 1, 1},
    {"atof", atof, 1, 1},
    {"chr", chr, 1, 1},
    {"ascii", ascii, 1, 1},
    {"read", read, 0, 1},
    {"vl-prin1-to-string", vl_prin1_to_string, 1, 1},
    {"vl-princ-to-string", vl_princ_to_string, 1, 1},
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
