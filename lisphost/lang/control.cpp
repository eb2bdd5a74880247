// Special forms, function application, predicates and equality, and the catching of errors.
#include "lisphost/lang/builtins.h"

#include "lisphost/lang/node.h"
#include "lisphost/lang/printer.h"
#include "lisphost/lang/screen.h"

#include <utility>
#include <vector>

namespace lisp {
namespace {

// The error object of vl-catch-all-apply.
struct CatchError final : Object {
    std::string message;
    explicit CatchError(std::string m) : Object(Kind::Other), message(std::move(m)) {}
    std::string typeName() const override { return "VL-CATCH-ALL-APPLY-ERROR"; }
    std::string printed() const override { return "#<%catch-all-apply-error%>"; }
};

const CatchError* catchErrorOf(const Value& v) {
    return is(v, Kind::Other) ? dynamic_cast<const CatchError*>(v.get()) : nullptr;
}

// The unevaluated arguments of a special form, counted where they stand: the forms are not
// copied, as a special form runs on every pass of the loop it is in.
std::size_t countForms(const Value& forms, std::size_t minArgs, std::size_t maxArgs) {
    std::size_t n = 0;
    for (const Cons* c = cellOf(forms); c; c = cellOf(c->cdr))
        ++n;
    if (n < minArgs) raise("too few arguments");
    if (n > maxArgs) raise("too many arguments");
    return n;
}

// ---- Special forms ---------------------------------------------------------------------------

Value quote_(const Value& forms) {
    countForms(forms, 1, 1);
    return car(forms);
}

Value setq(const Value& forms) {
    Value last;
    for (const Cons* c = cellOf(forms); c; c = cellOf(c->cdr)) {
        const Value& sym = c->car;
        if (!is(sym, Kind::Sym)) badType("symbolp", sym);
        c = cellOf(c->cdr);
        if (!c) raise("too few arguments");
        last = eval(c->car);
        static_cast<Sym&>(*sym).value = last;
    }
    return last;
}

Value defun(const Value& forms) {
    if (!is(forms, Kind::Cons)) raise("too few arguments");
    const Value& name = car(forms);
    if (!is(name, Kind::Sym)) badType("symbolp", name);
    symOf(name).value = makeFunction(symOf(name).name, cdr(forms));
    return name;
}

Value lambda(const Value& forms) {
    return makeFunction("", forms);
}

Value function(const Value& forms) {
    countForms(forms, 1, 1);
    const Value& arg = car(forms);
    if (is(arg, Kind::Cons) && car(arg) == intern("LAMBDA")) return makeFunction("", cdr(arg));
    return arg;
}

// The forms that pass a void result on pass only that of the form they answer with, never
// that of a test or a list that decided they answer nil.
Value notVoid(Value v) {
    setLastResultVoid(false);
    return v;
}

Value if_(const Value& forms) {
    std::size_t n = countForms(forms, 2, 3);
    const Value& branches = cdr(forms);
    if (eval(car(forms))) return eval(car(branches));
    return n == 3 ? eval(car(cdr(branches))) : notVoid(nullptr);
}

Value cond(const Value& forms) {
    for (const Value* p = &forms; is(*p, Kind::Cons); p = &cdr(*p)) {
        const Value& clause = car(*p);
        if (!is(clause, Kind::Cons)) badType("consp", clause);
        Value test = eval(car(clause));
        if (!test) continue;
        return cdr(clause) ? progn(cdr(clause)) : test;
    }
    return notVoid(nullptr);
}

Value and_(const Value& forms) {
    for (const Value* p = &forms; is(*p, Kind::Cons); p = &cdr(*p))
        if (!eval(car(*p))) return nullptr;
    return T();
}

Value or_(const Value& forms) {
    for (const Value* p = &forms; is(*p, Kind::Cons); p = &cdr(*p))
        if (eval(car(*p))) return T();
    return nullptr;
}

Value while_(const Value& forms) {
    if (!is(forms, Kind::Cons)) raise("too few arguments");
    Value last;
    bool lastVoid = false;
    while (eval(car(forms))) {
        checkBreak();
        last = progn(cdr(forms));
        lastVoid = lastResultVoid();
    }
    setLastResultVoid(lastVoid);
    return last;
}

Value repeat(const Value& forms) {
    if (!is(forms, Kind::Cons)) raise("too few arguments");
    std::int32_t count = intArg(eval(car(forms)));
    Value last;
    for (std::int32_t i = 0; i < count; ++i) {
        checkBreak();
        last = progn(cdr(forms));
    }
    return last;
}

Value foreach (const Value& forms) {
    countForms(forms, 2, static_cast<std::size_t>(-1));
    const Value& sym = symbolArg(car(forms));
    Value list = listArg(notVoid(eval(car(cdr(forms)))));
    const Value& body = cdr(cdr(forms));
    Value last;
    Bindings scope;
    scope.bind(sym, nullptr);
    for (const Value* p = &list; is(*p, Kind::Cons); p = &cdr(*p)) {
        checkBreak();
        symOf(sym).value = car(*p);
        last = progn(body);
    }
    return last;
}

Value progn_(const Value& forms) {
    return progn(forms);
}

// ---- The special forms analysed -----------------------------------------------------------------

constexpr std::size_t any = static_cast<std::size_t>(-1);

// The node of a special form whose arguments are a proper list of so many.
template <class Special, std::size_t Min, std::size_t Max = any>
NodePtr analyseWithin(const Value& form) {
    if (!properWithin(cdr(form), Min, Max)) return nullptr;
    return std::make_unique<Special>(form);
}

// A special form that makes something of its forms when it runs, as its function does.
template <SpecialFn Make> class MakeNode final : public Guarded<MakeNode<Make>> {
  public:
    explicit MakeNode(const Value& form) : Guarded<MakeNode>(form) {}
    Value evaluate() const {
        Value v = Make(this->forms());
        voidResult = false;
        return v;
    }
};

template <SpecialFn Make> NodePtr analyseMake(const Value& form) {
    return std::make_unique<MakeNode<Make>>(form);
}

class QuoteNode final : public Guarded<QuoteNode> {
  public:
    explicit QuoteNode(const Value& form) : Guarded(form), datum_(car(forms())) {}
    Value evaluate() const {
        voidResult = false;
        return datum_;
    }

  private:
    Value datum_;
};

// The setq of one symbol, the most common.
class SetqOneNode final : public Guarded<SetqOneNode> {
  public:
    explicit SetqOneNode(const Value& form)
        : Guarded(form), sym_(symOf(car(forms()))), value_(analyse(car(cdr(forms())))) {}
    Value evaluate() const {
        Value v = value_->run();
        sym_.value = v;
        voidResult = false;
        return v;
    }
    void perform() const {
        sym_.value = value_->run();
        voidResult = false;
    }

  private:
    Sym& sym_;
    NodePtr value_;
};

class SetqNode final : public Guarded<SetqNode> {
  public:
    explicit SetqNode(const Value& form) : Guarded(form) {
        for (const Cons* c = cellOf(forms()); c; c = cellOf(cdr(c->cdr)))
            pairs_.push_back({&symOf(c->car), analyse(car(c->cdr))});
    }
    Value evaluate() const {
        Value last;
        for (const Pair& p : pairs_) {
            last = p.value->run();
            p.sym->value = last;
        }
        voidResult = false;
        return last;
    }

  private:
    struct Pair {
        Sym* sym;
        NodePtr value;
    };
    std::vector<Pair> pairs_;
};

// Symbols and values in pairs, to the end of a proper list.
NodePtr analyseSetq(const Value& form) {
    std::size_t n = 0;
    const Value* p = &cdr(form);
    for (; is(*p, Kind::Cons); p = &cdr(*p), ++n)
        if (n % 2 == 0 && !is(car(*p), Kind::Sym)) return nullptr;
    if (*p || n % 2 != 0) return nullptr;
    if (n == 2) return std::make_unique<SetqOneNode>(form);
    return std::make_unique<SetqNode>(form);
}

class IfNode final : public Guarded<IfNode> {
  public:
    explicit IfNode(const Value& form)
        : Guarded(form), test_(analyse(car(forms()))), then_(analyse(car(cdr(forms())))),
          else_(cdr(cdr(forms())) ? analyse(car(cdr(cdr(forms())))) : nullptr) {}
    Value evaluate() const {
        if (test_->test()) return then_->run();
        if (else_) return else_->run();
        voidResult = false;
        return nullptr;
    }

  private:
    NodePtr test_, then_, else_;
};

class CondNode final : public Guarded<CondNode> {
  public:
    explicit CondNode(const Value& form) : Guarded(form) {
        for (const Cons* c = cellOf(forms()); c; c = cellOf(c->cdr)) {
            const Value& clause = c->car;
            clauses_.push_back(
                {analyse(car(clause)), cdr(clause) ? analyseBody(cdr(clause)) : nullptr});
        }
    }
    Value evaluate() const {
        for (const Clause& c : clauses_) {
            if (c.body) {
                if (c.test->test()) return c.body->run();
            } else if (Value v = c.test->run()) {
                return v;
            }
        }
        voidResult = false;
        return nullptr;
    }

  private:
    struct Clause {
        NodePtr test;
        NodePtr body; // none: the test's value answers
    };
    std::vector<Clause> clauses_;
};

NodePtr analyseCond(const Value& form) {
    if (!properWithin(cdr(form), 0, any)) return nullptr;
    for (const Cons* c = cellOf(cdr(form)); c; c = cellOf(c->cdr))
        if (!properWithin(c->car, 1, any)) return nullptr;
    return std::make_unique<CondNode>(form);
}

// and (All) and or: their answer is T or nil, never void.
template <bool All> class LogicNode final : public Guarded<LogicNode<All>> {
  public:
    explicit LogicNode(const Value& form)
        : Guarded<LogicNode>(form), terms_(analyseEach(this->forms())) {}
    Value evaluate() const {
        bool decided = false;
        for (const NodePtr& t : terms_)
            if (t->test() != All) {
                decided = true;
                break;
            }
        voidResult = false;
        return boolValue(All != decided);
    }

  private:
    std::vector<NodePtr> terms_;
};

class WhileNode final : public Guarded<WhileNode> {
  public:
    explicit WhileNode(const Value& form)
        : Guarded(form), test_(analyse(car(forms()))), body_(analyseBody(cdr(forms()))) {}
    Value evaluate() const {
        Value last;
        bool lastVoid = false;
        while (test_->test()) {
            checkBreakHere();
            last = body_->run();
            lastVoid = voidResult;
        }
        voidResult = lastVoid;
        return last;
    }

  private:
    NodePtr test_, body_;
};

class RepeatNode final : public Guarded<RepeatNode> {
  public:
    explicit RepeatNode(const Value& form)
        : Guarded(form), count_(analyse(car(forms()))), body_(analyseBody(cdr(forms()))) {}
    Value evaluate() const {
        std::int32_t count = intArg(count_->run());
        if (count <= 0) return nullptr;
        for (std::int32_t i = 1; i < count; ++i) {
            checkBreakHere();
            body_->exec();
        }
        checkBreakHere();
        return body_->run();
    }

  private:
    NodePtr count_, body_;
};

class ForeachNode final : public Guarded<ForeachNode> {
  public:
    explicit ForeachNode(const Value& form)
        : Guarded(form), sym_(car(forms())), list_(analyse(car(cdr(forms())))),
          body_(analyseBody(cdr(cdr(forms())))) {}
    Value evaluate() const {
        Value list = listArg(notVoid(list_->run()));
        Bindings scope;
        scope.bind(sym_, nullptr);
        Sym& sym = symOf(sym_);
        for (const Cons* c = cellOf(list); c; c = cellOf(c->cdr)) {
            checkBreakHere();
            sym.value = c->car;
            if (!cellOf(c->cdr)) return body_->run();
            body_->exec();
        }
        return nullptr;
    }

  private:
    Value sym_;
    NodePtr list_, body_;
};

NodePtr analyseForeach(const Value& form) {
    if (!properWithin(cdr(form), 2, any) || !is(car(cdr(form)), Kind::Sym)) return nullptr;
    return std::make_unique<ForeachNode>(form);
}

class PrognNode final : public Guarded<PrognNode> {
  public:
    explicit PrognNode(const Value& form) : Guarded(form), body_(analyseBody(forms())) {}
    Value evaluate() const { return body_->run(); }
    void perform() const { body_->exec(); }

  private:
    NodePtr body_;
};

// ---- Application -------------------------------------------------------------------------------

Value set(Args a) {
    symOf(symbolArg(a[0])).value = a[1];
    return a[1];
}

Value eval_(Args a) {
    return eval(a[0]);
}

Value apply_(Args a) {
    std::vector<Value> args = listItems(listArg(a[1]));
    return applyFunction(functionArg(a[0]), args);
}

Value mapcar(Args a) {
    Value fn = functionArg(a[0]);
    std::vector<Value> lists(a.begin() + 1, a.end());
    for (const Value& l : lists)
        listArg(l);
    ListBuilder out;
    for (;;) {
        std::vector<Value> args;
        for (Value& l : lists) {
            if (!is(l, Kind::Cons)) return out.take();
            args.push_back(car(l));
            l = cdr(l);
        }
        checkBreak();
        out.add(applyAgain(fn, args));
    }
}

Value quit(Args) {
    raise(quitAbort);
}

Value vl_exit_with_error(Args a) {
    const std::string& message = stringArg(a[0]);
    freshLine();
    screenWrite("; error: " + message + "\n");
    throw ExitRequest{1};
}

Value vl_exit_with_value(Args a) {
    throw ExitRequest{static_cast<int>(intArg(a[0]) & 0xff)};
}

// ---- Catching errors ---------------------------------------------------------------------------

Value vl_catch_all_apply(Args a) {
    std::vector<Value> args = listItems(listArg(a[1]));
    // A symbol without a function is an error caught like any other, not one for *error*.
    if (is(a[0], Kind::Sym) && !symOf(a[0]).value)
        return make<CatchError>("no function definition: " + symOf(a[0]).name);
    std::optional<std::string> error;
    Value v = catchAllApply(functionArg(a[0]), args, error);
    if (error) return make<CatchError>(*error);
    return v;
}

Value vl_catch_all_error_p(Args a) {
    return boolValue(catchErrorOf(a[0]) != nullptr);
}

Value vl_catch_all_error_message(Args a) {
    const CatchError* e = catchErrorOf(a[0]);
    if (!e) badType("vl-catch-all-apply-error", a[0]);
    return makeStr(e->message);
}

// ---- Predicates and equality -----------------------------------------------------------------

Value atom(Args a) {
    return boolValue(!is(a[0], Kind::Cons));
}
Value listp(Args a) {
    return boolValue(isList(a[0]));
}
Value null(Args a) {
    return boolValue(!a[0]);
}

Value boundp(Args a) {
    if (!a[0]) return nullptr;
    return boolValue(symOf(symbolArg(a[0])).value != nullptr);
}

Value type(Args a) {
    const Value& v = a[0];
    if (!v) return nullptr;
    switch (v->kind) {
    case Kind::Int: return intern("INT");
    case Kind::Real: return intern("REAL");
    case Kind::Str: return intern("STR");
    case Kind::Sym: return intern("SYM");
    case Kind::Cons: return intern("LIST");
    case Kind::Ename: return intern("ENAME");
    default: return intern(v->typeName());
    }
}

bool sameAtom(const Value& a, const Value& b) {
    if (a == b) return true;
    if (!a || !b || a->kind != b->kind) return false;
    switch (a->kind) {
    case Kind::Int: return intOf(a) == intOf(b);
    case Kind::Real: return realOf(a) == realOf(b);
    // Atoms that equal finds the same are eq, strings among them.
    case Kind::Str: return strOf(a) == strOf(b);
    case Kind::Ename: return static_cast<const Ename&>(*a).id == static_cast<const Ename&>(*b).id;
    default: return false;
    }
}

Value eq(Args a) {
    return boolValue(sameAtom(a[0], a[1]));
}

Value equal(Args a) {
    double fuzz = a.size() > 2 ? numberArg(a[2]) : 0.0;
    return boolValue(equalValues(a[0], a[1], fuzz));
}

constexpr SpecialDef specials[] = {
    {"quote", quote_, false, analyseWithin<QuoteNode, 1, 1>},
    {"setq", setq, false, analyseSetq},
    {"defun", defun, false, analyseMake<defun>},
    {"lambda", lambda, false, analyseMake<lambda>},
    {"function", function, false, analyseMake<function>},
    {"if", if_, true, analyseWithin<IfNode, 2, 3>},
    {"cond", cond, true, analyseCond},
    {"and", and_, false, analyseWithin<LogicNode<true>, 0>},
    {"or", or_, false, analyseWithin<LogicNode<false>, 0>},
    {"while", while_, true, analyseWithin<WhileNode, 1>},
    {"repeat", repeat, true, analyseWithin<RepeatNode, 1>},
    {"foreach", foreach, true, analyseForeach},
    {"progn", progn_, true, analyseWithin<PrognNode, 0>},
};

constexpr SubrDef subrs[] = {
    {"set", set, 2, 2},
    {"eval", eval_, 1, 1},
    {"apply", apply_, 2, 2},
    {"mapcar", mapcar, 2, -1},
    {"quit", quit, 0, 0},
    {"exit", quit, 0, 0},
    {"vl-exit-with-error", vl_exit_with_error, 1, 1},
    {"vl-exit-with-value", vl_exit_with_value, 1, 1},
    {"vl-catch-all-apply", vl_catch_all_apply, 2, 2},
    {"vl-catch-all-error-p", vl_catch_all_error_p, 1, 1},
    {"vl-catch-all-error-message", vl_catch_all_error_message, 1, 1},
    {"atom", atom, 1, 1},
    {"listp", listp, 1, 1},
    {"null", null, 1, 1},
    {"not", null, 1, 1},
    {"boundp", boundp, 1, 1},
    {"type", type, 1, 1},
    {"eq", eq, 2, 2},
    {"equal", equal, 2, 3},
};

} // namespace

namespace {

bool equalAtoms(const Value& a, const Value& b, double fuzz) {
    if (isNumber(a) && isNumber(b)) {
        if (is(a, Kind::Int) && is(b, Kind::Int) && fuzz == 0.0) return intOf(a) == intOf(b);
        double d = numberArg(a) - numberArg(b);
        return (d < 0 ? -d : d) <= fuzz;
    }
    if (is(a, Kind::Str) && is(b, Kind::Str)) return strOf(a) == strOf(b);
    return sameAtom(a, b);
}

} // namespace

// Over a stack of its own: recursion down a long list would overflow the program's stack.
bool equalValues(const Value& a, const Value& b, double fuzz) {
    std::vector<std::pair<const Value*, const Value*>> pending{{&a, &b}};
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        if (is(*x, Kind::Cons) && is(*y, Kind::Cons)) {
            pending.emplace_back(&cdr(*x), &cdr(*y));
            pending.emplace_back(&car(*x), &car(*y));
        } else if (!equalAtoms(*x, *y, fuzz)) {
            return false;
        }
    }
    return true;
}

Value functionArg(const Value& v) {
    if (!is(v, Kind::Sym)) return v;
    const Value& fn = symOf(v).value;
    if (!fn) raise("no function definition: " + symOf(v).name);
    return fn;
}

Value applyAgain(Value& fn, Args args) {
    if (isLambdaList(fn)) fn = functionOfList(fn);
    return applyFunction(fn, args);
}

void defineControlBuiltins() {
    defineSpecials(specials);
    defineSubrs(subrs);
}

} // namespace lisp
