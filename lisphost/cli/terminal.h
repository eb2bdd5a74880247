// The terminal, one file per system (unix/terminal.cpp over GNU readline, win/terminal.cpp
// over the console's own line input; the build picks one), and what the program's loops
// share with it.
#pragma once

#include "lisphost/cli/commandline.h"

#include <csignal>
#include <optional>
#include <string>

namespace lisphost::cli {

// ---- Given by the program (main.cpp) --------------------------------------------------------

// While an expression runs, a Ctrl-C is the user's break; at the prompt it marks the line
// typed so far for discarding.
extern volatile std::sig_atomic_t evaluating;
extern volatile std::sig_atomic_t promptInterrupted;

// Runs the expressions a line typed at the terminal completes, with the break armed while
// they run; false once the session is to end (an exit request sets its status).
bool feedTyped(lisp::CommandLine& cl, const std::string& line, int& status);
// The terminal has moved to a new line by itself (after Enter); the screen's account of
// where it stands follows without printing.
void screenAtNewLine();

// ---- Given by the system's terminal file ------------------------------------------------------

// The one SIGINT handler, for both states above.
void installInterruptHandler();
bool standardInputIsTerminal();
// Prepares line editing for terminalLine and runTerminal.
void setUpTerminal();
// One line typed at the terminal while an expression runs (getstring, read-line ...); nothing
// when Ctrl-C or the end of input cancels it.
std::optional<std::string> terminalLine(const std::string& prompt);
// The interactive session: the banner, then the prompt until QUIT or the end of input;
// answers the exit status.
int runTerminal(const std::string& banner, bool strict);

} // namespace lisphost::cli
