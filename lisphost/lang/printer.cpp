// The printer: integers, reals, strings, symbols, lists and dotted pairs, entity names and
// functions, in the forms the AutoLISP command line shows.
#include "lisphost/lang/printer.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace lisp {
namespace {

void escapeInto(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case 27: out += "\\e"; break;
        default:
            if (c < 32 || c == 127) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\%03o", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void printAtom(std::string& out, const Value& v, bool escape) {
    if (!v) {
        out += "nil";
        return;
    }
    switch (v->kind) {
    case Kind::Int: out += std::to_string(intOf(v)); break;
    case Kind::Real: out += formatReal(realOf(v)); break;
    case Kind::Str:
        if (escape)
            escapeInto(out, strOf(v));
        else
            out += strOf(v);
        break;
    case Kind::Sym: out += symOf(v).name; break;
    case Kind::Ename: {
        char buf[48];
        std::snprintf(buf, sizeof buf, "<Entity name: %llx>",
                      static_cast<unsigned long long>(static_cast<const Ename&>(*v).id));
        out += buf;
        break;
    }
    default: out += v->printed(); break;
    }
}

// Over a stack of its own, holding the cell each open list has reached: recursion into a
// deeply nested list would overflow the program's stack.
void printInto(std::string& out, const Value& v, bool escape) {
    std::vector<const Value*> open;
    const Value* next = &v;
    for (;;) {
        if (next) {
            if (is(*next, Kind::Cons)) {
                out += '(';
                open.push_back(next);
                next = &car(*next);
                continue;
            }
            printAtom(out, *next, escape);
            next = nullptr;
        }
        if (open.empty()) return;
        const Value& rest = cdr(*open.back());
        if (is(rest, Kind::Cons)) {
            out += ' ';
            open.back() = &rest;
            next = &car(rest);
            continue;
        }
        if (rest) {
            out += " . ";
            printAtom(out, rest, escape);
        }
        out += ')';
        open.pop_back();
    }
}

} // namespace

std::string formatReal(double v) {
    if (std::isnan(v)) return std::signbit(v) ? "-1.#IND" : "1.#QNAN";
    if (std::isinf(v)) return v < 0 ? "-1.#INF" : "1.#INF";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    std::string text = buf;
    std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    if (mantissa.find('.') == std::string::npos) mantissa += ".0";
    if (e == std::string::npos) return mantissa;
    // The exponent keeps its sign and gets three digits.
    std::string exponent = text.substr(e + 2);
    std::string padding(exponent.size() < 3 ? 3 - exponent.size() : 0, '0');
    return mantissa + "e" + text[e + 1] + padding + exponent;
}

std::string prin1(const Value& v) {
    std::string out;
    printInto(out, v, true);
    return out;
}

std::string princ(const Value& v) {
    std::string out;
    printInto(out, v, false);
    return out;
}

} // namespace lisp
