// The command line: lines in, expressions run as the host's prompt runs them.
#include "lisphost/commandline.h"

#include "lisphost/host.h"
#include "lisphost/reader.h"

#include <utility>

namespace lisp {

OpenText openText(std::string_view text) {
    OpenText open;
    bool lineComment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (lineComment) {
            if (c == '\n') lineComment = false;
        } else if (open.inComment) {
            if (c == '|' && i + 1 < text.size() && text[i + 1] == ';') open.inComment = false, ++i;
        } else if (open.inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                open.inString = false;
        } else if (c == '"') {
            open.inString = true;
        } else if (c == ';') {
            if (i + 1 < text.size() && text[i + 1] == '|')
                open.inComment = true, ++i;
            else
                lineComment = true;
        } else if (c == '(') {
            ++open.depth;
        } else if (c == ')' && open.depth > 0) {
            --open.depth;
        }
    }
    open.inComment = open.inComment || lineComment;
    return open;
}

bool CommandLine::feed(const std::string& line) {
    if (!entry_.empty()) {
        // Lines of one expression make one entry; a line break that a string or a comment
        // needs is kept.
        OpenText open = openText(entry_);
        entry_ += open.inString || open.inComment ? "\n" : " ";
    }
    entry_ += line;
    pending_ += line;
    pending_ += '\n';
    Reader reader(pending_);
    for (;;) {
        Value form;
        switch (reader.next(form)) {
        case Reader::Status::Ok:
            if (!run(form)) {
                pending_.clear();
                return false;
            }
            break;
        case Reader::Status::End:
            pending_.clear();
            if (entry_.find_first_not_of(" \t") != std::string::npos) ready_ = entry_;
            entry_.clear();
            return true;
        case Reader::Status::Incomplete: pending_ = pending_.substr(reader.offset()); return true;
        case Reader::Status::Error:
            freshLine();
            lisphost::screenWrite("; error: " + reader.error() + " on input\n");
            pending_.clear();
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
        lisphost::screenWrite("Unknown command \"" + name + "\".  Press F1 for help.\n");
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
    pending_.clear();
    entry_.clear();
}

std::string CommandLine::prompt() const {
    if (pending_.empty()) return "Command: ";
    OpenText open = openText(pending_);
    return std::string(static_cast<std::size_t>(open.depth), '(') + (open.inString ? "\"" : "") +
           "_> ";
}

std::string CommandLine::takeHistoryEntry() {
    return std::exchange(ready_, std::string());
}

void CommandLine::endOfInput() {
    if (!incomplete()) return;
    freshLine();
    lisphost::screenWrite("; error: malformed list on input\n");
    pending_.clear();
    if (options_.strict) status_ = 1;
}

} // namespace lisp
