// The terminal on Linux: GNU readline for line editing, history and completion.
//
// Ctrl-C: one SIGINT handler serves both states. While an expression runs it sets the host's
// break flag (acedUsrBrk) and lets the evaluator cancel; at the prompt it only marks the line
// for discarding. Readline runs through its callback interface with its own signal handling
// off, so the handler never has to jump out of readline: select() returns EINTR and the loop
// discards the line itself.
#include "lisphost/cli/terminal.h"

#include "lisphost/apps/host.h"
#include "lisphost/lang/eval.h"
#include "lisphost/lang/screen.h"
#include "lisphost/os/system.h"

#include <fcntl.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <sys/file.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace lisphost::cli {
namespace {

constexpr int historySize = 1000;

extern "C" void onInterrupt(int) {
    if (evaluating)
        lisp::requestBreak();
    else
        promptInterrupted = 1;
}

std::string historyFile() {
    std::string dir = lisphost::os::dataDirectory();
    return dir.empty() ? dir : dir + "/history";
}

// Appends the newest entry as readline writes one (its time line, then its text), in one
// write: when the disk fills up or a file size limit is reached part-way, the file is cut
// back, so that it loses the entry rather than keep a torn line that the next entry would be
// glued onto. Sessions that share the file take turns.
void appendNewestEntry(const std::string& file) {
    const HIST_ENTRY* entry = history_get(history_base + history_length - 1);
    if (!entry) return;
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct stat st {};
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0) {
        std::string text;
        // A line torn before (by a session killed while writing) ends here, not in this entry.
        char last = '\n';
        if (st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
            text += '\n';
        if (entry->timestamp && *entry->timestamp) text += std::string(entry->timestamp) + '\n';
        text += std::string(entry->line) + '\n';
        ssize_t written = write(fd, text.data(), text.size());
        if (written != static_cast<ssize_t>(text.size())) {
            // Back to whole entries; should even that fail, the entry is lost all the same.
            [[maybe_unused]] int cut = ftruncate(fd, st.st_size);
        }
    }
    close(fd);
}

std::optional<std::string> acceptedLine;
bool endOfInput = false;

// Removing the handler here, before readline returns, keeps it from showing the prompt again.
extern "C" void onLine(char* line) {
    rl_callback_handler_remove();
    if (!line) {
        endOfInput = true;
        return;
    }
    acceptedLine = line;
    std::free(line);
}

void discardTypedLine(lisp::CommandLine& cl) {
    rl_callback_sigcleanup();
    rl_callback_handler_remove();
    lisp::screenWrite(" *Cancel*\n");
    rl_replace_line("", 0);
    cl.discard();
    rl_callback_handler_install(cl.prompt().c_str(), onLine);
}

// A Ctrl-C while an expression runs would show as ^C before the error report; the terminal
// keeps it to itself for the session.
class QuietInterrupts {
  public:
    QuietInterrupts() : saved_(tcgetattr(STDIN_FILENO, &old_) == 0) {
        if (!saved_) return;
        termios quiet = old_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    ~QuietInterrupts() {
        if (saved_) tcsetattr(STDIN_FILENO, TCSANOW, &old_);
    }
    QuietInterrupts(const QuietInterrupts&) = delete;
    QuietInterrupts& operator=(const QuietInterrupts&) = delete;

  private:
    termios old_{};
    bool saved_;
};

// Tab: the names of defined functions and variables, in the case the word was begun in.
std::vector<std::string> completionCandidates;

extern "C" char* nextCompletion(const char* text, int state) {
    static std::size_t index;
    if (state == 0) {
        completionCandidates.clear();
        index = 0;
        std::string prefix = lisp::upperCase(text);
        bool lower = false;
        for (const char* p = text; *p; ++p)
            if (std::islower(static_cast<unsigned char>(*p))) lower = true;
        for (const lisp::Value& sym : lisp::allSymbols()) {
            const lisp::Sym& s = lisp::symOf(sym);
            if (!s.value || s.name.empty() || s.name.rfind(prefix, 0) != 0) continue;
            std::string name = s.name;
            if (lower)
                for (char& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            completionCandidates.push_back(std::move(name));
        }
        std::sort(completionCandidates.begin(), completionCandidates.end());
    }
    if (index >= completionCandidates.size()) return nullptr;
    return strdup(completionCandidates[index++].c_str());
}

extern "C" char** completeName(const char* text, int, int) {
    rl_attempted_completion_over = 1; // names only, never file names
    return rl_completion_matches(text, nextCompletion);
}

} // namespace

void installInterruptHandler() {
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a read or open that waits (a terminal, a FIFO) must give way to the break.
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
}

bool standardInputIsTerminal() {
    return isatty(STDIN_FILENO);
}

void setUpTerminal() {
    rl_catch_signals = 0;
    // Bracketed paste ends each line's edit with a carriage return, which would put the
    // *Cancel* of a discarded line over its text; pasted lines arrive one by one instead.
    rl_variable_bind("enable-bracketed-paste", "off");
    rl_basic_word_break_characters = const_cast<char*>(" \t\n\"'();!");
    rl_attempted_completion_function = completeName;
}

int runTerminal(const std::string& banner, bool strict) {
    setUpTerminal();
    std::string history = historyFile();
    using_history();
    stifle_history(historySize);
    // An expression over several lines is one entry; the file keeps it whole.
    history_comment_char = '#';
    history_write_timestamps = 1;
    history_multiline_entries = 1;
    if (!history.empty()) {
        read_history(history.c_str());
        // The lines typed are the user's own business: 0600.
        int fd = open(history.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) close(fd);
    }

    lisp::screenWrite(banner + "\n");
    QuietInterrupts quiet;
    lisp::CommandLine cl({lisp::Echo::SameLine, strict});
    int status = 0;
    rl_callback_handler_install(cl.prompt().c_str(), onLine);
    for (;;) {
        fd_set in;
        FD_ZERO(&in);
        FD_SET(STDIN_FILENO, &in);
        if (select(STDIN_FILENO + 1, &in, nullptr, nullptr, nullptr) < 0) {
            if (errno != EINTR) break;
            if (promptInterrupted) {
                promptInterrupted = 0;
                discardTypedLine(cl);
            }
            continue;
        }
        rl_callback_read_char();
        if (endOfInput) {
            lisp::screenWrite("\n");
            cl.endOfInput();
            break;
        }
        if (!acceptedLine) continue;
        std::string line = std::move(*acceptedLine);
        acceptedLine.reset();
        screenAtNewLine();
        bool goOn = feedTyped(cl, line, status);
        if (std::string entry = cl.takeHistoryEntry(); !entry.empty()) {
            add_history(entry.c_str());
            // Each entry goes to the file at once, so a session that is killed keeps it.
            if (!history.empty()) appendNewestEntry(history);
        }
        if (!goOn) break;
        promptInterrupted = 0;
        lisp::freshLine(); // the prompt after text that did not end its line
        rl_callback_handler_install(cl.prompt().c_str(), onLine);
    }
    if (!history.empty()) history_truncate_file(history.c_str(), historySize);
    return status ? status : cl.status();
}

// One line typed at the terminal while an expression runs (getstring, read-line ...); nothing
// when Ctrl-C or Ctrl-D cancels it. Readline redraws only the prompt's last line.
std::optional<std::string> terminalLine(const std::string& prompt) {
    std::size_t nl = prompt.rfind('\n');
    if (nl != std::string::npos) lisp::screenWrite(prompt.substr(0, nl + 1));
    std::string shown = nl == std::string::npos ? prompt : prompt.substr(nl + 1);
    acceptedLine.reset();
    endOfInput = false;
    rl_callback_handler_install(shown.c_str(), onLine);
    for (;;) {
        fd_set in;
        FD_ZERO(&in);
        FD_SET(STDIN_FILENO, &in);
        if (select(STDIN_FILENO + 1, &in, nullptr, nullptr, nullptr) < 0) {
            if (errno != EINTR || lisphost::breakPending()) {
                rl_callback_sigcleanup();
                rl_callback_handler_remove();
                lisp::screenWrite("\n");
                return std::nullopt;
            }
            continue;
        }
        rl_callback_read_char();
        if (endOfInput) {
            endOfInput = false;
            lisp::screenWrite("\n");
            return std::nullopt;
        }
        if (acceptedLine) {
            screenAtNewLine();
            return std::exchange(acceptedLine, std::nullopt);
        }
    }
}

} // namespace lisphost::cli
