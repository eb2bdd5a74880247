// The terminal on Windows: plain line input. The console edits the line and keeps a history
// of its own; a Ctrl-C ends the read, which then discards the line.
#include "lisphost/cli/terminal.h"

#include "lisphost/apps/host.h"
#include "lisphost/lang/eval.h"
#include "lisphost/lang/screen.h"

#include <io.h>

#include <iostream>

namespace lisphost::cli {
namespace {

extern "C" void onInterrupt(int) {
    std::signal(SIGINT, onInterrupt); // the runtime resets the handler before each call
    if (evaluating)
        lisp::requestBreak();
    else
        promptInterrupted = 1;
}

} // namespace

void installInterruptHandler() {
    std::signal(SIGINT, onInterrupt);
}

bool standardInputIsTerminal() {
    return _isatty(0);
}

void setUpTerminal() {}

// One line typed at the console while an expression runs (getstring, read-line ...); nothing
// when Ctrl-C or the end of input ends the read.
std::optional<std::string> terminalLine(const std::string& prompt) {
    lisp::screenWrite(prompt);
    std::string line;
    if (!std::getline(std::cin, line) || lisphost::breakPending()) {
        std::cin.clear();
        lisp::screenWrite("\n");
        return std::nullopt;
    }
    screenAtNewLine();
    return line;
}

int runTerminal(const std::string& banner, bool strict) {
    lisp::screenWrite(banner + "\n");
    lisp::CommandLine cl({lisp::Echo::SameLine, strict});
    int status = 0;
    for (;;) {
        lisp::screenWrite(cl.prompt());
        std::string line;
        bool read = static_cast<bool>(std::getline(std::cin, line));
        if (promptInterrupted) {
            promptInterrupted = 0;
            std::cin.clear();
            lisp::screenWrite(" *Cancel*\n");
            cl.discard();
            continue;
        }
        if (!read) {
            lisp::screenWrite("\n");
            cl.endOfInput();
            break;
        }
        screenAtNewLine();
        bool goOn = feedTyped(cl, line, status);
        cl.takeHistoryEntry(); // the console keeps the history
        if (!goOn) break;
        lisp::freshLine(); // the prompt after text that did not end its line
    }
    return status ? status : cl.status();
}

} // namespace lisphost::cli
