// The analysed form: each form is analysed once into a tree of nodes, which then runs as often
// as the form is evaluated. A node decides nothing that may change between two runs: a call
// looks its function up when it runs, and one analysed for a built-in or a special form checks
// first that its name still holds that definition, and runs as a call of whatever it holds
// now when not. Scope stays dynamic: a symbol's value is its binding of the moment, on the
// evaluator's binding stack, so that callees and *error* see their callers' locals.
//
// Analysis raises no error and evaluates nothing: a form that is not well made runs as the
// call it is written as, and raises when it runs, in the order the evaluation reaches it.
#pragma once

#include "lisphost/lang/eval.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

// The evaluator's own variables are reached from its files directly, not through the table
// of what the library exports.
#if defined(__ELF__)
#define ORBEL_LANG_INTERNAL __attribute__((visibility("hidden")))
#else
#define ORBEL_LANG_INTERNAL
#endif

namespace lisp {

class Node {
  public:
    // Where the value of a constant's or a symbol's node stands, so that a call takes such an
    // argument from there without running the node; null for any other node.
    const Value* const place = nullptr;

    Node() = default;
    explicit Node(const Value* valuePlace) : place(valuePlace) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    virtual ~Node() = default;
    // Evaluates: answers the value and leaves lastResultVoid() as the form leaves it.
    virtual Value run() const = 0;
    // Evaluates for the truth of the value alone, which a symbol's node answers without
    // taking a reference to the value.
    virtual bool test() const { return static_cast<bool>(run()); }
    // Evaluates for the effects alone, where the value is not wanted (a body's forms before
    // the last, a loop's passes before the last).
    virtual void exec() const { run(); }
};

using NodePtr = std::unique_ptr<const Node>;

// A node's value where it is a call's argument: the call sets lastResultVoid() itself.
inline Value argument(const Node& node) {
    return node.place ? *node.place : node.run();
}

// The node of a form.
NodePtr analyse(const Value& form);
// The node of a body: the forms of a list in turn, answering the last value (nil for none).
NodePtr analyseBody(const Value& forms);
// The nodes of the elements of a list, which a call evaluates as its arguments; a dotted tail
// is no argument, as a call takes none from it.
std::vector<NodePtr> analyseEach(const Value& forms);

// A special form's node. It stands while its name holds the special form it was analysed as;
// once the name holds something else, the form runs as a call of that.
class SpecialNode : public Node {
  protected:
    explicit SpecialNode(const Value& form);
    bool standing() const { return name_.value.get() == definition_; }
    // The form as a call of what its name holds now.
    Value runAsCall() const;
    // The unevaluated arguments.
    const Value& forms() const { return static_cast<const Cons&>(*form_).cdr; }

  private:
    Value form_;
    Sym& name_;
    const Object* definition_;
    mutable NodePtr call_; // analysed when first needed
};

// A special form's node that runs as Self::evaluate(), and as Self::perform() where the value
// is not wanted (evaluate() with its value dropped, unless Self has a cheaper way), while its
// form stands.
template <class Self> class Guarded : public SpecialNode {
  public:
    Value run() const final {
        if (!standing()) [[unlikely]]
            return runAsCall();
        return self().evaluate();
    }
    void exec() const final {
        if (!standing()) [[unlikely]] {
            runAsCall();
            return;
        }
        self().perform();
    }
    void perform() const { self().evaluate(); }

  protected:
    using SpecialNode::SpecialNode;

  private:
    const Self& self() const { return static_cast<const Self&>(*this); }
};

// True when a list is proper and its length lies between the bounds.
bool properWithin(const Value& list, std::size_t minLength, std::size_t maxLength);

// Whether the value last produced is a plug-in function's void result: every node sets it as
// it answers (lastResultVoid() outside the evaluator).
extern bool voidResult ORBEL_LANG_INTERNAL;

// checkBreak() where a loop of the evaluator makes a pass.
extern std::atomic<int> breakRequests ORBEL_LANG_INTERNAL; // counted by the signal handler
extern int breaksHandled ORBEL_LANG_INTERNAL;
inline void checkBreakHere() {
    if (breakRequests.load() != breaksHandled) [[unlikely]]
        raiseCancelled();
}

} // namespace lisp
