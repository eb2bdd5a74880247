// The evaluator: forms, function application with dynamic binding, raising errors and
// running *error*, and the break check.
#include "lisphost/lang/builtins.h"
#include "lisphost/lang/printer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>

namespace lisp {
namespace {

// Where the running top-level expression's stack starts, and how much of the stack the
// evaluation may use: three quarters of the process's limit, the rest kept for *error*
// handlers and plug-in calls. The stack grows down on every system the host runs on, so the
// budget is kept as the lowest frame address allowed, and a call's check is one comparison.
std::uintptr_t stackBase = 0;
std::uintptr_t stackBudget = (std::uintptr_t{1} << 20) / 4 * 3;
std::uintptr_t stackLimit = std::uintptr_t(-1); // set at the first check of an expression

[[gnu::always_inline]] inline std::uintptr_t framePosition() {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

void measureStackFrom(std::uintptr_t here) {
    stackBase = here;
    stackLimit = here > stackBudget ? here - stackBudget : 0;
}

void noListener(bool) {}
BreakListener breakListener = noListener;

int catchDepth = 0; // vl-catch-all-apply frames around the running code
bool inErrorHandler = false;
bool voidResult = false;

std::atomic<int> breakRequests{0}; // counted by the signal handler
int breaksHandled = 0;
static_assert(std::atomic<int>::is_always_lock_free);

// Over the budget, or the first check since the budget was set.
[[gnu::noinline, gnu::cold]] void stackCheckFailed(std::uintptr_t here) {
    if (!stackBase) {
        measureStackFrom(here);
        return;
    }
    // Straight to the handlers: running *error* this deep could overflow after all.
    throw Error("internal stack limit reached (simulated)");
}

// Stops a recursion with an error before it overflows the stack.
[[gnu::always_inline]] inline void checkStack() {
    std::uintptr_t here = framePosition();
    if (here < stackLimit) [[unlikely]]
        stackCheckFailed(here);
}

// The binding stack of dynamic scope: each entry keeps a symbol's value from before a binding,
// restored when the binding ends. An entry without a symbol is an argument evaluated for a
// call and not yet bound. One stack for every call, so a call allocates nothing.
struct Saved {
    Sym* sym;
    Value value;
};
std::vector<Saved> specpdl;

// Ends the bindings made since it was made, the newest first, also on error.
class Unbinder {
  public:
    explicit Unbinder(std::size_t base) : base_(base) {}
    Unbinder(const Unbinder&) = delete;
    Unbinder& operator=(const Unbinder&) = delete;
    ~Unbinder() { unbindTo(base_); }
    std::size_t base() const { return base_; }
    static void unbindTo(std::size_t base) {
        while (specpdl.size() > base) {
            Saved& s = specpdl.back();
            if (s.sym) s.sym->value = std::move(s.value);
            specpdl.pop_back();
        }
    }

  private:
    std::size_t base_;
};

std::string addressed(const char* kind, const void* self, const std::string& name) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "#<%s @%016llx ", kind,
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(self)));
    return buf + name + ">";
}

[[noreturn]] void countError(std::size_t given, int minArgs) {
    raise(static_cast<int>(given) < minArgs ? "too few arguments" : "too many arguments");
}

// Runs a USUBR whose arguments stand on the binding stack from base on, not yet bound: binds
// them and the locals, and runs the body. The caller's Unbinder ends the bindings.
Value runUsubr(const Usubr& f, std::size_t base) {
    checkBreak();
    std::size_t given = specpdl.size() - base, count = listLength(f.params);
    if (given != count) countError(given, static_cast<int>(count));
    Saved* arg = specpdl.data() + base;
    for (const Cons* c = cellOf(f.params); c; c = cellOf(c->cdr), ++arg) {
        arg->sym = &static_cast<Sym&>(*c->car);
        arg->value.swap(arg->sym->value);
    }
    for (const Cons* c = cellOf(f.locals); c; c = cellOf(c->cdr)) {
        Sym& sym = static_cast<Sym&>(*c->car);
        specpdl.push_back({&sym, std::move(sym.value)});
    }
    return progn(f.body);
}

Value applyUsubr(const Usubr& f, Args args) {
    Unbinder scope(specpdl.size());
    for (const Value& a : args)
        specpdl.push_back({nullptr, a});
    return runUsubr(f, scope.base());
}

Value applySubr(const Subr& s, Args args) {
    if (static_cast<int>(args.size()) < s.minArgs ||
        (s.maxArgs >= 0 && static_cast<int>(args.size()) > s.maxArgs))
        countError(args.size(), s.minArgs);
    Value v = s.fn(args);
    voidResult = false;
    return v;
}

// A foreign function's arguments from the forms of a call, each evaluated when it is taken.
class FormFeed final : public ArgFeed {
  public:
    explicit FormFeed(const Value& forms) : rest_(&forms) {}
    bool next(Value& out) override {
        if (!is(*rest_, Kind::Cons)) return false;
        out = eval(car(*rest_));
        rest_ = &cdr(*rest_);
        return true;
    }

  private:
    const Value* rest_;
};

// The same from arguments already evaluated (apply, mapcar).
class SpanFeed final : public ArgFeed {
  public:
    explicit SpanFeed(Args args) : args_(args) {}
    bool next(Value& out) override {
        if (at_ == args_.size()) return false;
        out = args_[at_++];
        return true;
    }

  private:
    Args args_;
    std::size_t at_ = 0;
};

// A call's evaluated arguments: a few in place, more on the heap.
class ArgList {
  public:
    ArgList() = default;
    ArgList(const ArgList&) = delete;
    ArgList& operator=(const ArgList&) = delete;
    ~ArgList() {
        if (more_)
            delete more_;
        else
            for (std::size_t i = count_; i > 0; --i)
                first()[i - 1].~Value();
    }
    void add(Value v) {
        if (count_ < inPlace) [[likely]] {
            ::new (first() + count_++) Value(std::move(v));
            return;
        }
        addMore(std::move(v));
    }
    Args args() const { return more_ ? Args(*more_) : Args(first(), count_); }

  private:
    [[gnu::noinline]] void addMore(Value v) {
        if (!more_) {
            auto* more = new std::vector<Value>;
            more->reserve(2 * inPlace);
            for (std::size_t i = 0; i < count_; ++i) {
                more->push_back(std::move(first()[i]));
                first()[i].~Value();
            }
            more_ = more;
        }
        more_->push_back(std::move(v));
        ++count_;
    }
    Value* first() { return reinterpret_cast<Value*>(place_); }
    const Value* first() const { return reinterpret_cast<const Value*>(place_); }

    static constexpr std::size_t inPlace = 4;
    alignas(Value) unsigned char place_[inPlace * sizeof(Value)];
    std::size_t count_ = 0;
    std::vector<Value>* more_ = nullptr; // all of them, once there are more than inPlace
};

Value evalCall(const Value& form);

// eval itself, in place where a call evaluates its arguments.
[[gnu::always_inline]] inline Value evalHere(const Value& form) {
    if (is(form, Kind::Cons)) return evalCall(form);
    voidResult = false;
    if (is(form, Kind::Sym)) return static_cast<const Sym&>(*form).value;
    return form;
}

[[gnu::always_inline]] inline Value callSubr(const Subr& s, const Value& forms) {
    if (s.special) {
        Value v = s.special(forms);
        if (!s.passesVoid) voidResult = false;
        return v;
    }
    ArgList args;
    for (const Cons* c = cellOf(forms); c; c = cellOf(c->cdr))
        args.add(evalHere(c->car));
    return applySubr(s, args.args());
}

// Functions are told apart once, by kind, and called straight from here: a call is the
// evaluator's most frequent step.
[[gnu::noinline]] Value evalCall(const Value& form) {
    checkStack();
    const Value& head = static_cast<const Cons&>(*form).car;
    const Value& forms = static_cast<const Cons&>(*form).cdr;
    // A built-in lives as long as the process, so one named by a symbol is called without
    // holding it.
    if (is(head, Kind::Sym)) {
        const Value& named = symOf(head).value;
        if (is(named, Kind::Subr)) return callSubr(static_cast<const Subr&>(*named), forms);
    }
    Value fn = is(head, Kind::Sym) ? symOf(head).value : eval(head);
    if (!fn && is(head, Kind::Sym)) raise("no function definition: " + symOf(head).name);
    if (!isFunction(fn)) raise("bad function: " + prin1(fn));
    switch (fn->kind) {
    case Kind::Subr: return callSubr(static_cast<const Subr&>(*fn), forms);
    case Kind::Exrxsubr: {
        // Each argument goes to the callee as it is evaluated.
        FormFeed feed(forms);
        return static_cast<const Foreign&>(*fn).call(feed);
    }
    case Kind::Usubr: {
        // The arguments go straight onto the binding stack, where the call binds them.
        Unbinder scope(specpdl.size());
        for (const Cons* c = cellOf(forms); c; c = cellOf(c->cdr))
            specpdl.push_back({nullptr, eval(c->car)});
        return runUsubr(static_cast<const Usubr&>(*fn), scope.base());
    }
    default: {
        ArgList args;
        for (const Value* p = &forms; is(*p, Kind::Cons); p = &cdr(*p))
            args.add(eval(car(*p)));
        return applyFunction(fn, args.args());
    }
    }
}

} // namespace

// ---- Errors ---------------------------------------------------------------------------------

void raise(std::string message) {
    if (catchDepth == 0 && !inErrorHandler) {
        Value handler = symbolValue("*ERROR*");
        if (isFunction(handler)) {
            inErrorHandler = true;
            struct Reset {
                ~Reset() { inErrorHandler = false; }
            } reset;
            Value msg = makeStr(message);
            applyFunction(handler, std::span<const Value>(&msg, 1));
            throw Handled{};
        }
    }
    throw Error(std::move(message));
}

void badType(std::string_view predicate, const Value& v) {
    raise("bad argument type: " + std::string(predicate) + " " + prin1(v));
}

void badValue(std::string_view what, const Value& v) {
    raise("bad argument value: " + std::string(what) + " " + prin1(v));
}

// ---- Functions ----------------------------------------------------------------------------------

std::string Subr::printed() const {
    return addressed("SUBR", this, name);
}

std::string Usubr::printed() const {
    return addressed("USUBR", this, name.empty() ? "-lambda-" : name);
}

Value makeFunction(std::string name, const Value& definition) {
    if (!is(definition, Kind::Cons)) raise("too few arguments");
    const Value& list = car(definition);
    if (!isList(list)) badType("listp", list);
    ListBuilder params, locals;
    bool local = false;
    for (const Value* p = &list; is(*p, Kind::Cons); p = &cdr(*p)) {
        const Value& sym = car(*p);
        if (!is(sym, Kind::Sym)) badType("symbolp", sym);
        if (symOf(sym).name == "/" && !local)
            local = true;
        else
            (local ? locals : params).add(sym);
    }
    return make<Usubr>(std::move(name), params.take(), locals.take(), cdr(definition));
}

Value& symbolSlot(std::string_view name) {
    return symOf(intern(name)).value;
}

namespace {

// Every built-in ever defined: none is freed, whatever becomes of its symbol.
void keepForever(const Value& builtin) {
    static auto* kept = new std::vector<Value>;
    kept->push_back(builtin);
}

} // namespace

void defineSubrs(std::span<const SubrDef> defs) {
    for (const SubrDef& d : defs) {
        auto s = make<Subr>(upperCase(d.name));
        s->fn = d.fn;
        s->minArgs = d.minArgs;
        s->maxArgs = d.maxArgs;
        keepForever(s);
        symbolSlot(d.name) = std::move(s);
    }
}

void defineSpecials(std::span<const SpecialDef> defs) {
    for (const SpecialDef& d : defs) {
        auto s = make<Subr>(upperCase(d.name));
        s->special = d.fn;
        s->passesVoid = d.passesVoid;
        keepForever(s);
        symbolSlot(d.name) = std::move(s);
    }
}

// ---- Evaluation ---------------------------------------------------------------------------------

// Atoms and symbols are answered here; a call goes on out of line, so that evaluating an
// argument pays for no more than it needs.
Value eval(const Value& form) {
    if (is(form, Kind::Cons)) return evalCall(form);
    voidResult = false;
    if (is(form, Kind::Sym)) return static_cast<const Sym&>(*form).value;
    return form;
}

Value progn(const Value& forms) {
    Value last;
    voidResult = false;
    for (const Cons* c = cellOf(forms); c; c = cellOf(c->cdr))
        last = eval(c->car);
    return last;
}

bool isLambdaList(const Value& v) {
    static const Value lambda = intern("LAMBDA");
    return is(v, Kind::Cons) && car(v) == lambda;
}

Value applyFunction(const Value& fn, Args args) {
    checkStack(); // apply and vl-catch-all-apply nest without eval in between
    if (!isFunction(fn)) raise("bad function: " + prin1(fn));
    switch (fn->kind) {
    case Kind::Subr: {
        const auto& s = static_cast<const Subr&>(*fn);
        if (s.special) raise("bad function: " + prin1(fn));
        return applySubr(s, args);
    }
    case Kind::Usubr: return applyUsubr(static_cast<const Usubr&>(*fn), args);
    case Kind::Exrxsubr: {
        SpanFeed feed(args);
        return static_cast<const Foreign&>(*fn).call(feed);
    }
    default: {
        Value f = makeFunction("", cdr(fn));
        return applyUsubr(static_cast<const Usubr&>(*f), args);
    }
    }
}

std::vector<Value> listItems(const Value& list) {
    std::vector<Value> items;
    for (const Value* p = &list; is(*p, Kind::Cons); p = &cdr(*p))
        items.push_back(car(*p));
    return items;
}

Bindings::Bindings() : base_(specpdl.size()) {}

Bindings::~Bindings() {
    Unbinder::unbindTo(base_);
}

void Bindings::bind(const Value& sym, Value value) {
    if (!is(sym, Kind::Sym)) badType("symbolp", sym);
    Sym& s = symOf(sym);
    specpdl.push_back({&s, std::move(s.value)});
    s.value = std::move(value);
}

// ---- Break, void and quiet results ------------------------------------------------------------

void checkBreak() {
    if (breakRequests.load() != breaksHandled) raiseCancelled();
}

// Every break asked for so far is answered by this one cancellation.
void raiseCancelled() {
    breaksHandled = breakRequests.load();
    raise("Function cancelled");
}

void requestBreak() {
    breakListener(true);
    breakRequests.fetch_add(1);
}

const Value& quietValue() {
    static const Value quiet = make<Sym>("");
    return quiet;
}

bool lastResultVoid() {
    return voidResult;
}
void setLastResultVoid(bool isVoid) {
    voidResult = isVoid;
}

// ---- Catching ---------------------------------------------------------------------------------

// vl-catch-all-apply's frame: inside it, errors come here instead of going to *error*.
struct CatchFrame {
    CatchFrame() { ++catchDepth; }
    ~CatchFrame() { --catchDepth; }
    CatchFrame(const CatchFrame&) = delete;
    CatchFrame& operator=(const CatchFrame&) = delete;
};

Value catchAllApply(const Value& fn, Args args, std::optional<std::string>& error) {
    CatchFrame frame;
    try {
        return applyFunction(fn, args);
    } catch (const Error& e) {
        error = e.message;
        return nullptr;
    }
}

// ---- Top level and hooks --------------------------------------------------------------------

void beginExpression() {
    breakListener(false);
    breaksHandled = breakRequests.load();
    voidResult = false;
    measureStackFrom(framePosition());
    catchDepth = 0;
    inErrorHandler = false;
}

void setStackSize(std::size_t bytes) {
    stackBudget = bytes / 4 * 3;
    if (stackBase) measureStackFrom(stackBase);
}

void setBreakListener(BreakListener listener) {
    breakListener = listener ? listener : noListener;
}

} // namespace lisp
