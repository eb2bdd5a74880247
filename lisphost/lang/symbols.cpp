// Symbols and the functions they hold: atoms-family, functions kept as lists (defun-q and
// its list functions), and trace and untrace.
#include "lisphost/lang/builtins.h"

#include "lisphost/lang/printer.h"
#include "lisphost/lang/screen.h"

#include <algorithm>
#include <set>
#include <string>

namespace lisp {
namespace {

// ---- atoms-family -----------------------------------------------------------------------------

Value named(const std::string& name, bool asString) {
    return asString ? makeStr(name) : intern(name);
}

// A symbol is defined when it holds a value; the answer lists them by name.
Value atoms_family(Args a) {
    std::int32_t format = intArg(a[0]);
    if (format != 0 && format != 1) badValue("format", a[0]);
    bool asString = format == 1;
    ListBuilder out;
    if (a.size() > 1 && a[1]) {
        for (const Value& item : listItems(listArg(a[1]))) {
            const std::string& name = stringArg(item);
            Value sym = intern(name);
            out.add(sym && symOf(sym).value ? named(symOf(sym).name, asString) : nullptr);
        }
        return out.take();
    }
    std::vector<std::string> names;
    for (const Value& sym : allSymbols())
        if (symOf(sym).value && !symOf(sym).name.empty()) names.push_back(symOf(sym).name);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        out.add(named(name, asString));
    return out.take();
}

// ---- Functions as lists ---------------------------------------------------------------------

// (defun-q name (params [/ locals]) body...): the symbol holds the list ((params) body...),
// which is called as a function and may be taken apart and extended as any list.
Value defun_q(const Value& forms) {
    if (!is(forms, Kind::Cons) || !is(cdr(forms), Kind::Cons)) raise("too few arguments");
    const Value& name = symbolArg(car(forms));
    const Value& params = car(cdr(forms));
    if (!isList(params)) badType("listp", params);
    for (const Value& p : listItems(params))
        symbolArg(p);
    symOf(name).value = cdr(forms);
    return name;
}

Value defun_q_list_ref(Args a) {
    const Value& value = symOf(symbolArg(a[0])).value;
    return is(value, Kind::Cons) ? value : nullptr;
}

Value defun_q_list_set(Args a) {
    const Value& sym = symbolArg(a[0]);
    const Value& list = listArg(a[1]);
    if (list && !isList(car(list))) badType("listp", car(list));
    symOf(sym).value = list;
    return sym;
}

// ---- trace and untrace --------------------------------------------------------------------

std::set<std::string>& traced() {
    static std::set<std::string> names;
    return names;
}

int traceDepth = 0;

void traceLine(const std::string& text) {
    freshLine();
    screenWrite(std::string(2 * static_cast<std::size_t>(traceDepth), ' ') + text + "\n");
}

// The entry with the arguments and the result, each indented by the depth of traced calls.
Value traceCall(const Usubr& f, Args args, Value (*run)(const Usubr&, Args)) {
    if (!traced().count(f.name)) return run(f, args);
    std::string entry = "Entering (" + f.name;
    for (const Value& v : args)
        entry += " " + prin1(v);
    traceLine(entry + ")");
    struct Deeper {
        Deeper() { ++traceDepth; }
        ~Deeper() { --traceDepth; }
    };
    Value result;
    {
        Deeper deeper;
        result = run(f, args);
    }
    traceLine("Result: " + prin1(result));
    return result;
}

// (trace name...) and (untrace name...): the names unevaluated; the answer is the last.
Value traceNames(const Value& forms, bool on) {
    Value last;
    for (const Value& name : listItems(forms)) {
        last = symbolArg(name);
        if (on)
            traced().insert(symOf(name).name);
        else
            traced().erase(symOf(name).name);
    }
    setCallTracer(traced().empty() ? nullptr : traceCall);
    return last;
}

Value trace(const Value& forms) {
    return traceNames(forms, true);
}

Value untrace(const Value& forms) {
    return traceNames(forms, false);
}

constexpr SpecialDef specials[] = {
    {"defun-q", defun_q, false},
    {"trace", trace, false},
    {"untrace", untrace, false},
};

constexpr SubrDef subrs[] = {
    {"atoms-family", atoms_family, 1, 2},
    {"defun-q-list-ref", defun_q_list_ref, 1, 1},
    {"defun-q-list-set", defun_q_list_set, 2, 2},
};

} // namespace

void defineSymbolBuiltins() {
    defineSpecials(specials);
    defineSubrs(subrs);
}

} // namespace lisp
