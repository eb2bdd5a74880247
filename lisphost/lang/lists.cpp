// List functions: construction, access (with the c[ad]r family up to four levels), search
// and substitution. Lists are never changed in place; results share structure freely.
#include "lisphost/lang/builtins.h"

#include <array>
#include <utility>
#include <vector>

namespace lisp {
namespace {

Value carOf(const Value& v) {
    if (!v) return nullptr;
    if (!is(v, Kind::Cons)) badType("consp", v);
    return car(v);
}

Value cdrOf(const Value& v) {
    if (!v) return nullptr;
    if (!is(v, Kind::Cons)) badType("consp", v);
    return cdr(v);
}

// The c[ad]r of Len letters whose bit i (from the right) is 1 for d; the rightmost letter
// applies first.
template <int Len, unsigned Bits> Value cxr(Args a) {
    Value v = a[0];
    for (int i = 0; i < Len; ++i)
        v = (Bits >> i) & 1 ? cdrOf(v) : carOf(v);
    return v;
}

template <int Len, unsigned Bits> SubrDef cxrDef() {
    static const std::string name = [] {
        std::string n = "c";
        for (int k = Len - 1; k >= 0; --k)
            n += (Bits >> k) & 1 ? 'd' : 'a';
        return n + "r";
    }();
    return {name.c_str(), cxr<Len, Bits>, 1, 1};
}

template <int Len, unsigned... Bits> void defineCxr(std::integer_sequence<unsigned, Bits...>) {
    const std::array<SubrDef, sizeof...(Bits)> defs{cxrDef<Len, Bits>()...};
    defineSubrs(defs);
}

Value list(Args a) {
    ListBuilder out;
    for (const Value& v : a)
        out.add(v);
    return out.take();
}

Value cons_(Args a) {
    return cons(a[0], a[1]);
}

Value append(Args a) {
    if (a.empty()) return nullptr;
    ListBuilder out;
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
        for (const Value& v : listItems(listArg(a[i])))
            out.add(v);
    out.dot(listArg(a.back()));
    return out.take();
}

Value reverse(Args a) {
    Value out;
    for (const Value* p = &listArg(a[0]); is(*p, Kind::Cons); p = &cdr(*p))
        out = cons(car(*p), out);
    return out;
}

Value length(Args a) {
    return makeInt(static_cast<std::int32_t>(listLength(listArg(a[0]))));
}

Value nth(Args a) {
    std::int32_t n = intArg(a[0]);
    const Value* p = &listArg(a[1]);
    for (; n > 0 && is(*p, Kind::Cons); --n)
        p = &cdr(*p);
    return n >= 0 && is(*p, Kind::Cons) ? car(*p) : nullptr;
}

Value last(Args a) {
    const Value* p = &listArg(a[0]);
    if (!*p) return nullptr;
    while (is(cdr(*p), Kind::Cons))
        p = &cdr(*p);
    return car(*p);
}

Value member(Args a) {
    for (const Value* p = &listArg(a[1]); is(*p, Kind::Cons); p = &cdr(*p))
        if (equalValues(a[0], car(*p), 0.0)) return *p;
    return nullptr;
}

Value assoc(Args a) {
    for (const Value* p = &listArg(a[1]); is(*p, Kind::Cons); p = &cdr(*p)) {
        const Value& item = car(*p);
        if (is(item, Kind::Cons) && equalValues(a[0], car(item), 0.0)) return item;
    }
    return nullptr;
}

// Elements equal to the old item are replaced at every depth; list ends stay as they are.
// The lists being copied wait on a stack of their own, so nesting of any depth is copied.
Value substList(const Value& newItem, const Value& oldItem, const Value& list) {
    struct Open {
        ListBuilder out;
        const Value* rest;
    };
    std::vector<Open> open;
    open.push_back({{}, &list});
    for (;;) {
        Open& f = open.back();
        if (is(*f.rest, Kind::Cons)) {
            const Value& item = car(*f.rest);
            f.rest = &cdr(*f.rest);
            if (equalValues(oldItem, item, 0.0))
                f.out.add(newItem);
            else if (is(item, Kind::Cons))
                open.push_back({{}, &item});
            else
                f.out.add(item);
            continue;
        }
        f.out.dot(*f.rest);
        Value done = f.out.take();
        open.pop_back();
        if (open.empty()) return done;
        open.back().out.add(std::move(done));
    }
}

Value subst(Args a) {
    return substList(a[0], a[1], listArg(a[2]));
}

constexpr SubrDef subrs[] = {
    {"list", list, 0, -1},    {"cons", cons_, 2, 2},     {"car", cxr<1, 0>, 1, 1},
    {"cdr", cxr<1, 1>, 1, 1}, {"append", append, 0, -1}, {"reverse", reverse, 1, 1},
    {"length", length, 1, 1}, {"nth", nth, 2, 2},        {"last", last, 1, 1},
    {"member", member, 2, 2}, {"assoc", assoc, 2, 2},    {"subst", subst, 3, 3},
};

} // namespace

void defineListBuiltins() {
    defineSubrs(subrs);
    defineCxr<2>(std::make_integer_sequence<unsigned, 4>());
    defineCxr<3>(std::make_integer_sequence<unsigned, 8>());
    defineCxr<4>(std::make_integer_sequence<unsigned, 16>());
}

} // namespace lisp
