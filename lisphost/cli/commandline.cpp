// The command line: lines in, expressions run as the host's prompt runs them.
#include "lisphost/cli/commandline.h"

#include "lisphost/apps/host.h"
#include "lisphost/lang/reader.h"
#include "lisphost/lang/screen.h"

#include <string_view>
#include <utility>

namespace lisp {

namespace {

// Whether a line that begins inside a string or a block comment (or neither) ends inside a
// string or a comment: the next line of its history entry then goes after a line break.
bool endsOpen(bool inString, bool inComment, std::string_view line) {
    bool lineComment = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (lineComment) {
            if (c == '\r') lineComment = false;
        } else if (inComment) {
            if (c == '|' && i + 1 < line.size() && line[i + 1] == ';') inComment = false, ++i;
        } else if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ';') {
            if (i + 1 < line.size() && line[i + 1] == '|')
                inComment = true, ++i;
            else
                lineComment = true;
        }
    }
    return inString || inComment || lineComment;
}

} // namespace

// The reader keeps what it has read of an unfinished expression and goes on with each line
// where it stopped, so an expression of many lines is read once, not once per line.
bool CommandLine::feed(const std::string& line) {
    // Lines of one expression make one entry; a line break that a string or a comment
    // needs is kept.
    if (!entry_.empty()) entry_ += entryOpen_ ? "\n" : " ";
    entry_ += line;
    entryOpen_ = endsOpen(reader_.inString(), reader_.inComment(), line);
    reader_.append(line);
    reader_.append("\n");
    for (;;) {
        Value form;
        switch (reader_.next(form)) {
        case Reader::Status::Ok:
            if (!run(form)) {
                reader_.reset();
                return false;
            }
            break;
        case Reader::Status::End:
            if (entry_.find_first_not_of(" \t") != std::string::npos) ready_ = entry_;
            entry_.clear();
            return true;
        case Reader::Status::Incomplete: return true;
        case Reader::Status::Error:
            freshLine();
            lisp::screenWrite("; error: " + reader_.error() + " on input\n");
            reader_.reset();
            ready_ = entry_;
            entry_.clear();
            return settle(Outcome::Error);
        }
    }
}

// A word typed at the prompt is a command: a C: function of that name, or the host's QUIT;
// !name shows a variable's value.
bool CommandLine::run(const Value& form) {
    beginExpression();
    if (is(form, Kind::Sym)) {
        const std::string& name = symOf(form).name;
        if (name == "!") return true; // the next expression is evaluated and shown anyway
        if (name[0] == '!') return settle(runForm(intern(name.substr(1)), options_.echo));
        Value command = intern("C:" + name);
        if (isFunction(symOf(command).value))
            return settle(runForm(cons(command, nullptr), Echo::None));
        if (name == "QUIT" || name == "EXIT") return false;
        freshLine();
        lisp::screenWrite("Unknown command \"" + name + "\".  Press F1 for help.\n");
        return true;
    }
    return settle(runForm(form, options_.echo));
}

bool CommandLine::settle(Outcome outcome) {
    if (outcome == Outcome::Ok || !options_.strict) return true;
    status_ = 1;
    return false;
}

void CommandLine::discard() {
    reader_.reset();
    entry_.clear();
}

bool CommandLine::incomplete() const {
    return reader_.midValue();
}

std::string CommandLine::prompt() const {
    if (!incomplete()) return "Command: ";
    return std::string(static_cast<std::size_t>(reader_.openLists()), '(') +
           (reader_.inString() ? "\"" : "") + "_> ";
}

std::string CommandLine::takeHistoryEntry() {
    return std::exchange(ready_, std::string());
}

void CommandLine::endOfInput() {
    if (!incomplete()) return;
    freshLine();
    lisp::screenWrite("; error: malformed list on input\n");
    reader_.reset();
    if (options_.strict) status_ = 1;
}

} // namespace lisp
