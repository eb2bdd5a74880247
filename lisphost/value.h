// The Lisp value model of the substitute host: the values AutoLISP code and the plug-in
// exchange. A null Value is nil; everything else is a reference-counted object. AutoLISP
// scoping is dynamic and its lists are never modified in place, so no cycles arise and
// reference counting frees everything.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lisp {

enum class Kind : std::uint8_t {
    Int,      // 32-bit integer
    Real,     // double
    Str,      // string
    Sym,      // interned symbol with its global value
    Cons,     // list cell or dotted pair
    Ename,    // entity name
    Subr,     // built-in function of the host
    Usubr,    // function defined in Lisp
    Exrxsubr, // function defined by a loaded application
    Other,    // anything else the host defines (prints and types itself)
};

struct Object;
using Value = std::shared_ptr<Object>;

struct Object {
    const Kind kind;
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    // The name that `type` answers and the printed form, for kinds the printer does
    // not know itself (functions, Other).
    virtual std::string typeName() const { return ""; }
    virtual std::string printed() const { return ""; }
};

struct Int final : Object {
    std::int32_t value;
    explicit Int(std::int32_t v) : Object(Kind::Int), value(v) {}
};

struct Real final : Object {
    double value;
    explicit Real(double v) : Object(Kind::Real), value(v) {}
};

struct Str final : Object {
    std::string value;
    explicit Str(std::string v) : Object(Kind::Str), value(std::move(v)) {}
};

struct Sym final : Object {
    std::string name; // upper case
    Value value;      // global value; nil when unbound
    explicit Sym(std::string n) : Object(Kind::Sym), name(std::move(n)) {}
};

struct Cons final : Object {
    Value car, cdr;
    Cons(Value a, Value d) : Object(Kind::Cons), car(std::move(a)), cdr(std::move(d)) {}
    ~Cons() override; // frees long and deep lists cell by cell, not by recursion
};

struct Ename final : Object {
    std::uint64_t id;
    explicit Ename(std::uint64_t i) : Object(Kind::Ename), id(i) {}
};

// ---- Construction -------------------------------------------------------------------

Value makeInt(std::int32_t v);
Value makeReal(double v);
Value makeStr(std::string v);
Value makeEname(std::uint64_t id);
Value cons(Value car, Value cdr);

// The symbol of a name, created on first use; names compare without regard to case.
// "nil" is no symbol: intern("nil") answers nil.
Value intern(std::string_view name);
const Value& T();

// ---- Access ---------------------------------------------------------------------------

inline bool isNil(const Value& v) {
    return !v;
}
inline bool is(const Value& v, Kind k) {
    return v && v->kind == k;
}
inline bool isList(const Value& v) {
    return !v || v->kind == Kind::Cons;
}

// The accessors check the kind; a wrong one is a fault of the host's own code.
[[noreturn]] void kindFault(Kind expected);
inline Object& checked(const Value& v, Kind k) {
    if (!v || v->kind != k) [[unlikely]]
        kindFault(k);
    return *v;
}
inline std::int32_t intOf(const Value& v) {
    return static_cast<Int&>(checked(v, Kind::Int)).value;
}
inline double realOf(const Value& v) {
    return static_cast<Real&>(checked(v, Kind::Real)).value;
}
inline const std::string& strOf(const Value& v) {
    return static_cast<Str&>(checked(v, Kind::Str)).value;
}
inline Sym& symOf(const Value& v) {
    return static_cast<Sym&>(checked(v, Kind::Sym));
}
inline Cons& consOf(const Value& v) {
    return static_cast<Cons&>(checked(v, Kind::Cons));
}
inline const Value& car(const Value& v) {
    return consOf(v).car;
}
inline const Value& cdr(const Value& v) {
    return consOf(v).cdr;
}

// The global value of a symbol by name (nil when unbound), and setting it.
Value symbolValue(std::string_view name);
void setSymbolValue(std::string_view name, Value value);

// ---- Lists -----------------------------------------------------------------------------

// Builds a proper list front to back in constant time per element.
class ListBuilder {
  public:
    void add(Value v);
    void dot(Value tail); // makes the list dotted: (a b . tail)
    Value take();

  private:
    Value head_;
    Cons* last_ = nullptr;
};

std::size_t listLength(const Value& list);

// Every symbol created so far, in no particular order.
std::vector<Value> allSymbols();

// ---- Text ------------------------------------------------------------------------------

std::string upperCase(std::string_view text);

} // namespace lisp
