// Numbers: 32-bit integer arithmetic that wraps, reals as soon as one takes part, the
// functions of reals, bitwise functions and the numeric predicates.
#include "lisphost/lang/builtins.h"

#include "lisphost/lang/printer.h"

#include <cmath>
#include <limits>

namespace lisp {
namespace {

// A number on its way through an arithmetic function.
struct Num {
    bool real = false;
    std::int32_t i = 0;
    double r = 0.0;
    double value() const { return real ? r : i; }
    Value make() const { return real ? makeReal(r) : makeInt(i); }
};

Num numOf(const Value& v) {
    if (is(v, Kind::Int)) return {false, intOf(v), 0.0};
    return {true, 0, numberArg(v)};
}

std::int32_t wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

[[noreturn]] void undefinedFor(const Value& v) {
    raise("function undefined for argument: " + prin1(v));
}

// Folds the arguments left to right; integers until a real takes part.
template <class IntOp, class RealOp> Value fold(Args a, IntOp intOp, RealOp realOp) {
    if (a.empty()) return makeInt(0);
    Num acc = numOf(a[0]);
    for (std::size_t k = 1; k < a.size(); ++k) {
        Num n = numOf(a[k]);
        if (!acc.real && !n.real)
            acc.i = intOp(acc.i, n.i);
        else
            acc = {true, 0, realOp(acc.value(), n.value())};
    }
    return acc.make();
}

Value plus(Args a) {
    return fold(
        a, [](std::int32_t x, std::int32_t y) { return wrap(std::int64_t{x} + y); },
        [](double x, double y) { return x + y; });
}

Value minus(Args a) {
    if (a.size() == 1) {
        Num n = numOf(a[0]);
        return n.real ? makeReal(-n.r) : makeInt(wrap(-std::int64_t{n.i}));
    }
    return fold(
        a, [](std::int32_t x, std::int32_t y) { return wrap(std::int64_t{x} - y); },
        [](double x, double y) { return x - y; });
}

Value times(Args a) {
    return fold(
        a, [](std::int32_t x, std::int32_t y) { return wrap(std::int64_t{x} * y); },
        [](double x, double y) { return x * y; });
}

Value divide(Args a) {
    return fold(
        a,
        [](std::int32_t x, std::int32_t y) {
            if (y == 0) raise("divide by zero");
            return wrap(std::int64_t{x} / y);
        },
        [](double x, double y) {
            if (y == 0.0) raise("divide by zero");
            return x / y;
        });
}

Value rem(Args a) {
    return fold(
        a,
        [](std::int32_t x, std::int32_t y) {
            if (y == 0) raise("divide by zero");
            return wrap(std::int64_t{x} % y);
        },
        [](double x, double y) {
            if (y == 0.0) raise("divide by zero");
            return std::fmod(x, y);
        });
}

Value onePlus(Args a) {
    Num n = numOf(a[0]);
    return n.real ? makeReal(n.r + 1) : makeInt(wrap(std::int64_t{n.i} + 1));
}

Value oneMinus(Args a) {
    Num n = numOf(a[0]);
    return n.real ? makeReal(n.r - 1) : makeInt(wrap(std::int64_t{n.i} - 1));
}

Value abs_(Args a) {
    Num n = numOf(a[0]);
    if (n.real) return makeReal(std::fabs(n.r));
    return makeInt(n.i < 0 ? wrap(-std::int64_t{n.i}) : n.i);
}

// A real beyond the integers stays a real, truncated.
Value fix(Args a) {
    Num n = numOf(a[0]);
    if (!n.real) return a[0];
    double t = std::trunc(n.r);
    if (t >= std::numeric_limits<std::int32_t>::min() &&
        t <= std::numeric_limits<std::int32_t>::max())
        return makeInt(static_cast<std::int32_t>(t));
    return makeReal(t);
}

Value float_(Args a) {
    return makeReal(numOf(a[0]).value());
}

template <bool Max> Value extreme(Args a) {
    if (a.empty()) return makeInt(0);
    Num best = numOf(a[0]);
    bool real = best.real;
    for (std::size_t k = 1; k < a.size(); ++k) {
        Num n = numOf(a[k]);
        real = real || n.real;
        if (Max ? n.value() > best.value() : n.value() < best.value()) best = n;
    }
    return real ? makeReal(best.value()) : best.make();
}

std::int32_t intPower(std::int32_t base, std::int32_t power) {
    if (power < 0) {
        if (base == 0) raise("divide by zero");
        if (base == 1) return 1;
        if (base == -1) return power % 2 ? -1 : 1;
        return 0;
    }
    std::uint32_t result = 1, b = static_cast<std::uint32_t>(base);
    for (std::uint32_t p = static_cast<std::uint32_t>(power); p; p >>= 1, b *= b)
        if (p & 1) result *= b;
    return static_cast<std::int32_t>(result);
}

Value expt(Args a) {
    Num base = numOf(a[0]), power = numOf(a[1]);
    if (!base.real && !power.real) return makeInt(intPower(base.i, power.i));
    return makeReal(std::pow(base.value(), power.value()));
}

Value sqrt_(Args a) {
    double x = numberArg(a[0]);
    if (x < 0) undefinedFor(a[0]);
    return makeReal(std::sqrt(x));
}

Value sin_(Args a) {
    return makeReal(std::sin(numberArg(a[0])));
}
Value cos_(Args a) {
    return makeReal(std::cos(numberArg(a[0])));
}
Value exp_(Args a) {
    return makeReal(std::exp(numberArg(a[0])));
}

Value atan_(Args a) {
    double y = numberArg(a[0]);
    return makeReal(a.size() > 1 ? std::atan2(y, numberArg(a[1])) : std::atan(y));
}

Value log_(Args a) {
    double x = numberArg(a[0]);
    if (x <= 0) undefinedFor(a[0]);
    return makeReal(std::log(x));
}

Value gcd(Args a) {
    std::uint32_t g = 0;
    for (const Value& v : a) {
        std::int32_t n = intArg(v);
        std::uint32_t m =
            n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
        while (m) {
            std::uint32_t t = g % m;
            g = m;
            m = t;
        }
    }
    return makeInt(static_cast<std::int32_t>(g));
}

template <class Op> Value bitwise(Args a, Op op) {
    if (a.empty()) return makeInt(0);
    std::int32_t acc = intArg(a[0]);
    for (std::size_t k = 1; k < a.size(); ++k)
        acc = op(acc, intArg(a[k]));
    return makeInt(acc);
}

Value logand(Args a) {
    return bitwise(a, [](std::int32_t x, std::int32_t y) { return x & y; });
}
Value logior(Args a) {
    return bitwise(a, [](std::int32_t x, std::int32_t y) { return x | y; });
}

// Bits move left for a positive count and right (zeros coming in) for a negative one. The
// count goes modulo 32, as the processor's shift takes it: (lsh 1 33) is 2, (lsh 5 -32) is 5.
Value lsh(Args a) {
    if (a.empty()) return makeInt(0);
    auto bits = static_cast<std::uint32_t>(intArg(a[0]));
    std::int32_t count = a.size() > 1 ? intArg(a[1]) : 0;
    auto n = static_cast<std::uint32_t>(count);
    bits = count >= 0 ? bits << (n & 31) : bits >> ((0u - n) & 31);
    return makeInt(static_cast<std::int32_t>(bits));
}

// The operator's bits 8, 4, 2 and 1 give the result bit for the pairs 00, 01, 10 and 11.
Value boole(Args a) {
    std::int32_t op = intArg(a[0]);
    std::vector<Value> rest(a.begin() + 1, a.end());
    return bitwise(rest, [op](std::int32_t x, std::int32_t y) {
        auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
        std::uint32_t r = 0;
        if (op & 8) r |= ~ux & ~uy;
        if (op & 4) r |= ~ux & uy;
        if (op & 2) r |= ux & ~uy;
        if (op & 1) r |= ux & uy;
        return static_cast<std::int32_t>(r);
    });
}

Value bitNot(Args a) {
    return makeInt(~intArg(a[0]));
}

Value minusp(Args a) {
    return boolValue(numberArg(a[0]) < 0);
}
Value zerop(Args a) {
    return boolValue(numberArg(a[0]) == 0);
}
Value numberp(Args a) {
    return boolValue(isNumber(a[0]));
}

// ---- Comparison -------------------------------------------------------------------------------

// Numbers compare by value, strings byte by byte; anything else only to itself with =.
int compare(const Value& x, const Value& y, bool ordered, bool* comparable) {
    *comparable = true;
    if (isNumber(x) && isNumber(y)) {
        double a = numOf(x).value(), b = numOf(y).value();
        if (is(x, Kind::Int) && is(y, Kind::Int)) a = intOf(x), b = intOf(y);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    if (is(x, Kind::Str) && is(y, Kind::Str)) return strOf(x).compare(strOf(y));
    if (ordered) badType("numberp:", isNumber(x) || is(x, Kind::Str) ? y : x);
    *comparable = false;
    return x == y ? 0 : 1;
}

template <class Test> Value chain(Args a, bool ordered, Test test) {
    for (std::size_t k = 0; k + 1 < a.size(); ++k) {
        bool comparable;
        int c = compare(a[k], a[k + 1], ordered, &comparable);
        if (!test(c)) return nullptr;
    }
    return T();
}

Value numEq(Args a) {
    return chain(a, false, [](int c) { return c == 0; });
}
Value numNe(Args a) {
    return chain(a, false, [](int c) { return c != 0; });
}
Value less(Args a) {
    return chain(a, true, [](int c) { return c < 0; });
}
Value lessEq(Args a) {
    return chain(a, true, [](int c) { return c <= 0; });
}
Value greater(Args a) {
    return chain(a, true, [](int c) { return c > 0; });
}
Value greaterEq(Args a) {
    return chain(a, true, [](int c) { return c >= 0; });
}

constexpr SubrDef subrs[] = {
    {"+", plus, 0, -1},
    {"-", minus, 0, -1},
    {"*", times, 0, -1},
    {"/", divide, 0, -1},
    {"rem", rem, 0, -1},
    {"1+", onePlus, 1, 1},
    {"1-", oneMinus, 1, 1},
    {"abs", abs_, 1, 1},
    {"fix", fix, 1, 1},
    {"float", float_, 1, 1},
    {"min", extreme<false>, 0, -1},
    {"max", extreme<true>, 0, -1},
    {"expt", expt, 2, 2},
    {"sqrt", sqrt_, 1, 1},
    {"sin", sin_, 1, 1},
    {"cos", cos_, 1, 1},
    {"atan", atan_, 1, 2},
    {"log", log_, 1, 1},
    {"exp", exp_, 1, 1},
    {"gcd", gcd, 2, 2},
    {"logand", logand, 0, -1},
    {"logior", logior, 0, -1},
    {"lsh", lsh, 0, 2},
    {"boole", boole, 1, -1},
    {"~", bitNot, 1, 1},
    {"minusp", minusp, 1, 1},
    {"zerop", zerop, 1, 1},
    {"numberp", numberp, 1, 1},
    {"=", numEq, 1, -1},
    {"/=", numNe, 1, -1},
    {"<", less, 1, -1},
    {"<=", lessEq, 1, -1},
    {">", greater, 1, -1},
    {">=", greaterEq, 1, -1},
};

} // namespace

bool isNumber(const Value& v) {
    return is(v, Kind::Int) || is(v, Kind::Real);
}

double numberArg(const Value& v) {
    if (is(v, Kind::Int)) return intOf(v);
    if (is(v, Kind::Real)) return realOf(v);
    badType("numberp:", v);
}

std::int32_t intArg(const Value& v) {
    if (!is(v, Kind::Int)) badType("fixnump:", v);
    return intOf(v);
}

void defineMathBuiltins() {
    defineSubrs(subrs);
    symbolSlot("PI") = makeReal(3.14159265358979323846);
}

} // namespace lisp
