// The host's command line over lines of text, for the terminal and for a pipe: expressions
// that go on over lines, the nesting prompt, command words and !name, one history entry
// per expression, and what ends the session.
#pragma once

#include "lisphost/lang/eval.h"
#include "lisphost/lang/reader.h"
#include "lisphost/lang/toplevel.h"

#include <string>

namespace lisp {

class CommandLine {
  public:
    struct Options {
        Echo echo = Echo::OwnLine; // Echo::SameLine at a terminal's prompt
        bool strict = false;       // any error ends the session with status 1
    };
    explicit CommandLine(Options options) : options_(options) {}

    // Runs every expression that the line completes. Answers false once the session is to
    // end: the word QUIT or EXIT, or an error under strict. vl-exit-with-value and
    // vl-exit-with-error come through as ExitRequest.
    bool feed(const std::string& line);
    // Drops the unfinished expression (Ctrl-C).
    void discard();
    bool incomplete() const;
    // "Command: ", or as many parentheses as are open before "_> " (a `"` inside a string).
    std::string prompt() const;
    // The expressions that the lines fed since the last entry completed, as one line when
    // that keeps their meaning; empty while one is unfinished.
    std::string takeHistoryEntry();
    // The input ended: an unfinished expression is reported as such.
    void endOfInput();
    // 0, or 1 once an error ended the session under strict.
    int status() const { return status_; }

  private:
    bool run(const Value& form);
    bool settle(Outcome outcome);

    Options options_;
    Reader reader_;          // holds the unfinished expression
    std::string entry_;      // the history entry being gathered
    bool entryOpen_ = false; // its last line ends inside a string or a comment
    std::string ready_;      // a complete entry not yet taken
    int status_ = 0;
};

} // namespace lisp
