// The top level: one expression run as the command line runs it (the echo, the report of an
// error that no handler caught), and the expressions of a text in turn.
#pragma once

#include "lisphost/lang/value.h"

#include <functional>
#include <string_view>

namespace lisp {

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

// Runs a step as one top-level expression: its value is echoed in prin1 form (unless echo is
// off, or it is void or quiet); an error that no handler caught is reported as
// "; error: message".
Outcome runGuarded(const std::function<Value()>& step, Echo echo);
// Evaluates one form so; with echo, on a line of its own.
Outcome runForm(const Value& form, bool echo);
Outcome runForm(const Value& form, Echo echo);
// Reads and runs each expression of a text, stopping at the first error or quit.
Outcome runText(std::string_view text, bool echo);

// Reads and evaluates every expression of a text in turn; answers the last value (nil for
// none). A text that does not read raises the reader's complaint, as AutoLISP words it.
Value evalSource(std::string_view source);

} // namespace lisp
