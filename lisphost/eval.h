// The AutoLISP evaluator of the substitute host: built-in and Lisp-defined functions,
// dynamic binding, the errors AutoLISP raises and their handlers (*error* and
// vl-catch-all-apply), and the top level that evaluates, echoes and reports.
#pragma once

#include "lisphost/value.h"

#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lisp {

// ---- Errors -------------------------------------------------------------------------------

// An AutoLISP error on its way to vl-catch-all-apply or the top level.
struct Error : std::exception {
    std::string message;
    explicit Error(std::string m) : message(std::move(m)) {}
    const char* what() const noexcept override { return message.c_str(); }
};

// An error a user's *error* function has already been given; it only unwinds.
struct Handled {};

// What (quit) and (exit) raise: an error that ends the running command or file.
inline constexpr const char* quitAbort = "quit / exit abort";

// vl-exit-with-value and vl-exit-with-error: the program ends with this status.
struct ExitRequest {
    int status;
};

// Raises an AutoLISP error. With no vl-catch-all-apply around, a user's *error* function
// runs here, before the bindings unwind, so that it sees the locals of the failed function.
[[noreturn]] void raise(std::string message);
// "bad argument type: stringp 1"; predicates that AutoLISP writes with a colon carry it
// ("numberp:").
[[noreturn]] void badType(std::string_view predicate, const Value& v);
[[noreturn]] void badValue(std::string_view what, const Value& v);

// ---- Functions ------------------------------------------------------------------------------

using Args = std::span<const Value>;
using SubrFn = Value (*)(Args args);
using SpecialFn = Value (*)(const Value& forms); // receives the unevaluated arguments

// A built-in function; a special form takes its arguments unevaluated.
struct Subr final : Object {
    std::string name; // upper case
    SubrFn fn = nullptr;
    SpecialFn special = nullptr;
    int minArgs = 0, maxArgs = -1; // -1: any number
    bool passesVoid = false;       // answers an inner form's value unchanged (progn, if ...)
    explicit Subr(std::string n) : Object(Kind::Subr), name(std::move(n)) {}
    std::string typeName() const override { return "SUBR"; }
    std::string printed() const override;
};

// A function defined with defun or lambda.
struct Usubr final : Object {
    std::string name; // upper case; empty for a lambda
    Value params, locals, body;
    Usubr(std::string n, Value p, Value l, Value b)
        : Object(Kind::Usubr), name(std::move(n)), params(std::move(p)), locals(std::move(l)),
          body(std::move(b)) {}
    std::string typeName() const override { return "USUBR"; }
    std::string printed() const override;
};

struct SubrDef {
    const char* name;
    SubrFn fn;
    int minArgs, maxArgs;
};
struct SpecialDef {
    const char* name;
    SpecialFn fn;
    bool passesVoid;
};
void defineSubrs(std::span<const SubrDef> defs);
void defineSpecials(std::span<const SpecialDef> defs);

// Defines every built-in function and symbol; later calls do nothing.
void initBuiltins();

// ---- Evaluation -------------------------------------------------------------------------------

Value eval(const Value& form);
// Evaluates each form of a list; answers the last value (nil for none).
Value progn(const Value& forms);
// A function value: SUBR, USUBR, EXRXSUBR, or a list (LAMBDA params body...).
bool isLambdaList(const Value& v);
inline bool isFunction(const Value& v) {
    if (!v) return false;
    switch (v->kind) {
    case Kind::Subr:
    case Kind::Usubr:
    case Kind::Exrxsubr: return true;
    case Kind::Cons: return isLambdaList(v);
    default: return false;
    }
}
Value applyFunction(const Value& fn, Args args);
std::vector<Value> listItems(const Value& list); // the elements of a proper list

// Binds symbols for as long as it lives and restores their values after, also on error.
class Bindings {
  public:
    Bindings() = default;
    Bindings(const Bindings&) = delete;
    Bindings& operator=(const Bindings&) = delete;
    ~Bindings();
    void bind(const Value& sym, Value value);

  private:
    std::vector<std::pair<Value, Value>> saved_;
};

// Lets a user break (Ctrl-C) cancel the running evaluation: "Function cancelled".
void checkBreak();
// Async-signal-safe: sets the host's break flag and asks the evaluator to cancel.
void requestBreak();

// What (princ) answers: a symbol without a name, which the command line does not echo.
const Value& quietValue();
// True when the value last produced came from a plug-in function's void result.
bool lastResultVoid();
void setLastResultVoid(bool isVoid);

// The value of a symbol by upper-case name, created on first use.
Value& symbolSlot(std::string_view name);

// ---- Top level --------------------------------------------------------------------------------

// Where one top-level expression stands when it has run.
enum class Outcome {
    Ok,      // done; the run goes on
    Error,   // an error no handler caught; the run ends with status 1
    Handled, // an error *error* was given; the run ends with status 0
    Quit,    // (quit) or (exit) ended the expression, reported as an error
};

// How the command line shows a value: not at all, on a line of its own, or straight after
// what the expression printed, as the host's prompt does.
enum class Echo { None, OwnLine, SameLine };

// Starts an expression: clears the break flag and the void result.
void beginExpression();
// Evaluates one form as the command line does: the value is echoed in prin1 form on a
// line of its own (unless echo is off, or it is void or quiet); an error that no handler
// caught is reported as "; error: message".
Outcome runForm(const Value& form, bool echo);
Outcome runForm(const Value& form, Echo echo);
// Reads and runs each expression of a text, stopping at the first error or quit.
Outcome runText(std::string_view text, bool echo);
// Loads a file as (load FILE) does, reporting an error that no handler caught.
Outcome runFile(const std::string& path);
// Writes a newline unless the text screen stands at the start of a line.
void freshLine();

// Loads a file: every expression is read and evaluated in turn; answers the last value.
// Raises "LOAD failed: ..." when the file cannot be read.
Value loadFile(const std::string& name);
// Finds a file of a deliverable by path or name: as given, with ".arx", then beside the
// program. Empty when none exists.
std::string findDeliverable(std::string_view nameOrPath);
// The directory of the running program.
std::string programDirectory();

} // namespace lisp
