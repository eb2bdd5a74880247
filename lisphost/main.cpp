// lisphost: the AutoLISP command line of the substitute host. Loads a deliverable, then runs
// files and -e expressions, or reads expressions from standard input: with GNU readline in a
// terminal (line editing, history), line by line from a pipe.
//
// Ctrl-C: one SIGINT handler serves both states. While an expression runs it sets the host's
// break flag (acedUsrBrk) and lets the evaluator cancel; at the prompt it only marks the line
// for discarding. Readline runs through its callback interface with its own signal handling
// off, so the handler never has to jump out of readline: select() returns EINTR and the loop
// discards the line itself.
#include "lisphost/commandline.h"
#include "lisphost/eval.h"
#include "lisphost/host.h"
#include "lisphost/input.h"
#include "lisphost/regfile.h"

#ifndef _WIN32
#include <fcntl.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <sys/select.h>
#include <termios.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* defaultApp = "orbel15";
constexpr int historySize = 1000;

volatile std::sig_atomic_t evaluating = 0;
volatile std::sig_atomic_t promptInterrupted = 0;

extern "C" void onInterrupt(int) {
#ifdef _WIN32
    std::signal(SIGINT, onInterrupt); // the runtime resets the handler before each call
#endif
    if (evaluating)
        lisp::requestBreak();
    else
        promptInterrupted = 1;
}

void installInterruptHandler() {
#ifdef _WIN32
    std::signal(SIGINT, onInterrupt);
#else
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a read or open that waits (a terminal, a FIFO) must give way to the break.
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
#endif
}

// A descriptor 0, 1 or 2 that the program was started without would be the number of the
// first file opened, and the text screen would go into the user's file.
void openStandardStreams() {
#ifndef _WIN32
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY); // the lowest free number: fd
#endif
}

// A failed write of the text screen ends the run, as it does for other command-line tools.
bool screenFailed() {
    int error = lisphost::screenWriteError();
    if (!error) return false;
    static bool told = false;
    if (!told) std::fprintf(stderr, "lisphost: write error: %s\n", std::strerror(error));
    told = true;
    return true;
}

const char* usageText =
    "Usage: lisphost [OPTION]... [FILE]...\n"
    "The AutoLISP command line of the substitute host. Runs each FILE as (load FILE) does and\n"
    "each -e EXPR, in the order given, then exits; with neither, reads expressions from\n"
    "standard input (with line editing and history in a terminal).\n"
    "\n"
    "  -e EXPR           evaluate EXPR and echo its value; may be repeated\n"
    "  --app NAME|PATH   load this deliverable instead of orbel15 (orbel13, orbel14, a file)\n"
    "  --no-app          load no deliverable\n"
    "  --strict          end with status 1 at the first error, also one that *error*\n"
    "                    handled or one at the command line (for CI)\n"
    "  --reg-import FILE.reg    import a registry editor file into the registry store,\n"
    "                    whole or, when a line is bad, not at all\n"
    "  --reg-export KEY [FILE]  write KEY and everything below it in the registry editor's\n"
    "                    format: to FILE in UTF-16 as the editor writes its files, else\n"
    "                    (or with -) to standard output in UTF-8\n"
    "  --help            show this text and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Registry imports and exports run first, in the order given; without a FILE or -e,\n"
    "lisphost then exits.\n"
    "Exit status: 0, or 1 when an error that no handler caught ended the run (any error\n"
    "with --strict) or a registry import or export failed, or the status given to\n"
    "vl-exit-with-value.\n"
    "History: $XDG_DATA_HOME/lisphost/history (by default ~/.local/share/lisphost/history).\n";

struct Options {
    struct Step {
        bool isExpr;
        std::string text;
    };
    std::vector<Step> steps;
    struct RegStep {
        bool isImport;
        std::string name;   // the file to import, or the key to export
        std::string target; // the export's file; empty for standard output
    };
    std::vector<RegStep> regSteps;
    std::optional<std::string> app = std::string(defaultApp);
    bool appChosen = false;
    bool strict = false;
};

// Answers an exit status when the program should stop at once, else nothing.
std::optional<int> parse(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 < argc) return std::string(argv[++i]);
            std::fprintf(stderr, "lisphost: %s needs a value\n%s", arg.c_str(), usageText);
            return std::nullopt;
        };
        if (arg == "--help") {
            std::fputs(usageText, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("lisphost %s\n", LISPHOST_VERSION);
            return 0;
        } else if (arg == "-e") {
            auto v = value();
            if (!v) return 2;
            opt.steps.push_back({true, *v});
        } else if (arg == "--app" || arg.rfind("--app=", 0) == 0) {
            auto v = arg == "--app" ? value() : std::optional<std::string>(arg.substr(6));
            if (!v) return 2;
            opt.app = *v;
            opt.appChosen = true;
        } else if (arg == "--reg-import") {
            auto v = value();
            if (!v) return 2;
            opt.regSteps.push_back({true, *v, ""});
        } else if (arg == "--reg-export") {
            auto v = value();
            if (!v) return 2;
            std::string target;
            // The file is the next argument unless that is an option.
            if (i + 1 < argc && argv[i + 1][0] != '-') target = argv[++i];
            if (i + 1 < argc && std::strcmp(argv[i + 1], "-") == 0 && target.empty()) ++i;
            opt.regSteps.push_back({false, *v, target});
        } else if (arg == "--no-app") {
            opt.app.reset();
        } else if (arg == "--strict") {
            opt.strict = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "lisphost: unknown option %s\n%s", arg.c_str(), usageText);
            return 2;
        } else {
            opt.steps.push_back({false, arg});
        }
    }
    return std::nullopt;
}

// Loads the chosen deliverable; a missing default is worth a word, a missing choice ends the run.
bool loadDeliverable(const Options& opt) {
    if (!opt.app) return true;
    std::string path = lisp::findDeliverable(*opt.app);
    if (path.empty()) {
        std::fprintf(stderr, "lisphost: cannot find the deliverable %s (looked in %s)\n",
                     opt.app->c_str(), lisp::programDirectory().c_str());
        return !opt.appChosen;
    }
    std::string error;
    if (!lisphost::loadApp(path, &error)) {
        std::fprintf(stderr, "lisphost: cannot load %s: %s\n", path.c_str(), error.c_str());
        return !opt.appChosen;
    }
    return true;
}

// Unloads what is loaded, newest first, with the messages the host sends.
void unloadAll() {
    while (!lisphost::loadedApps().empty())
        lisphost::unloadApp(lisphost::loadedApps().back());
}

// Imports and exports of the registry store; false when one failed, with its reasons said.
bool runRegSteps(const Options& opt) {
    for (const auto& step : opt.regSteps) {
        if (step.isImport) {
            std::vector<std::string> errors;
            if (regfile::importFile(step.name, &errors)) continue;
            for (const auto& e : errors)
                std::fprintf(stderr, "lisphost: %s\n", e.c_str());
            std::fprintf(stderr, "lisphost: nothing of %s was imported\n", step.name.c_str());
            return false;
        }
        std::string text, error;
        if (!regfile::exportKey(step.name, &text, &error)) {
            std::fprintf(stderr, "lisphost: %s\n", error.c_str());
            return false;
        }
        if (step.target.empty()) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
            continue;
        }
        std::string bytes = regfile::editorEncoding(text);
        std::FILE* f = std::fopen(step.target.c_str(), "wb");
        bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (f && std::fclose(f) != 0) written = false;
        if (!written) {
            std::fprintf(stderr, "lisphost: cannot write %s: %s\n", step.target.c_str(),
                         std::strerror(errno));
            return false;
        }
    }
    return true;
}

// (quit) and (exit) end only the file or expression they ran in; an error no handler caught
// ends the run, and under --strict any error does.
int runSteps(const Options& opt) {
    evaluating = 1;
    for (const auto& step : opt.steps) {
        lisp::Outcome o = step.isExpr ? lisp::runText(step.text, true) : lisp::runFile(step.text);
        if (screenFailed() || o == lisp::Outcome::Error) return 1;
        if (o == lisp::Outcome::Quit && !opt.strict) continue;
        if (o != lisp::Outcome::Ok) return opt.strict ? 1 : 0;
    }
    return 0;
}

// ---- The command line ------------------------------------------------------------------------

// Runs the expressions a line completes, with the break flag armed while they run.
bool feedLine(lisp::CommandLine& cl, const std::string& line) {
    evaluating = 1;
    bool goOn = cl.feed(line);
    evaluating = 0;
    return goOn && !screenFailed();
}

// feedLine for a line typed at the terminal, where an exit request ends the session with its
// status.
bool feedTyped(lisp::CommandLine& cl, const std::string& line, int& status) {
    try {
        return feedLine(cl, line);
    } catch (const lisp::ExitRequest& e) {
        status = e.status;
        return false;
    }
}

// The terminal has moved to a new line by itself (after Enter); the screen's account
// of where it stands follows without printing.
void screenAtNewLine() {
    lisphost::setScreenSink([](std::string_view) {});
    lisphost::screenWrite("\n");
    lisphost::setScreenSink(nullptr);
}

#ifndef _WIN32
std::string historyFile() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::filesystem::path dir;
    if (data && *data) {
        dir = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return {};
        dir = std::filesystem::path(home) / ".local" / "share";
    }
    dir /= "lisphost";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return ec ? std::string() : (dir / "history").string();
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

// One line typed at the terminal while an expression runs (getstring, read-line ...); nothing
// when Ctrl-C or Ctrl-D cancels it. Readline redraws only the prompt's last line.
std::optional<std::string> terminalLine(const std::string& prompt) {
    std::size_t nl = prompt.rfind('\n');
    if (nl != std::string::npos) lisphost::screenWrite(prompt.substr(0, nl + 1));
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
                lisphost::screenWrite("\n");
                return std::nullopt;
            }
            continue;
        }
        rl_callback_read_char();
        if (endOfInput) {
            endOfInput = false;
            lisphost::screenWrite("\n");
            return std::nullopt;
        }
        if (acceptedLine) {
            screenAtNewLine();
            return std::exchange(acceptedLine, std::nullopt);
        }
    }
}

void discardTypedLine(lisp::CommandLine& cl) {
    rl_callback_sigcleanup();
    rl_callback_handler_remove();
    lisphost::screenWrite(" *Cancel*\n");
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

void setUpReadline() {
    rl_catch_signals = 0;
    // Bracketed paste ends each line's edit with a carriage return, which would put the
    // *Cancel* of a discarded line over its text; pasted lines arrive one by one instead.
    rl_variable_bind("enable-bracketed-paste", "off");
    rl_basic_word_break_characters = const_cast<char*>(" \t\n\"'();!");
    rl_attempted_completion_function = completeName;
}

int runTerminal(const std::string& banner, bool strict) {
    setUpReadline();
    std::string history = historyFile();
    using_history();
    stifle_history(historySize);
    // An expression over several lines is one entry; the file keeps it whole.
    history_comment_char = '#';
    history_write_timestamps = 1;
    history_multiline_entries = 1;
    if (!history.empty()) {
        read_history(history.c_str());
        // For append_history; the lines typed are the user's own business: 0600.
        int fd = open(history.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) close(fd);
    }

    lisphost::screenWrite(banner + "\n");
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
            lisphost::screenWrite("\n");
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
            if (!history.empty()) append_history(1, history.c_str());
        }
        if (!goOn) break;
        promptInterrupted = 0;
        lisp::freshLine(); // the prompt after text that did not end its line
        rl_callback_handler_install(cl.prompt().c_str(), onLine);
    }
    if (!history.empty()) history_truncate_file(history.c_str(), historySize);
    return status ? status : cl.status();
}
#else
// Windows: plain line input. The console edits the line and keeps a history of its own; a
// Ctrl-C ends the read, which then discards the line.

void setUpReadline() {}

// One line typed at the console while an expression runs (getstring, read-line ...); nothing
// when Ctrl-C or the end of input ends the read.
std::optional<std::string> terminalLine(const std::string& prompt) {
    lisphost::screenWrite(prompt);
    std::string line;
    if (!std::getline(std::cin, line) || lisphost::breakPending()) {
        std::cin.clear();
        lisphost::screenWrite("\n");
        return std::nullopt;
    }
    screenAtNewLine();
    return line;
}

int runTerminal(const std::string& banner, bool strict) {
    lisphost::screenWrite(banner + "\n");
    lisp::CommandLine cl({lisp::Echo::SameLine, strict});
    int status = 0;
    for (;;) {
        lisphost::screenWrite(cl.prompt());
        std::string line;
        bool read = static_cast<bool>(std::getline(std::cin, line));
        if (promptInterrupted) {
            promptInterrupted = 0;
            std::cin.clear();
            lisphost::screenWrite(" *Cancel*\n");
            cl.discard();
            continue;
        }
        if (!read) {
            lisphost::screenWrite("\n");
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
#endif

// From a pipe: no banner, no prompts, only the echo (errors don't end the run, unless strict).
int runPipe(bool strict) {
    lisp::CommandLine cl({lisp::Echo::OwnLine, strict});
    std::string line, before;
    try {
        for (;;) {
            if (!std::getline(std::cin, line)) {
                // A Ctrl-C while the line is awaited interrupts the read (no SA_RESTART): what
                // came of the line is kept and the read goes on.
                if (std::ferror(stdin) && errno == EINTR) {
                    before += line;
                    std::clearerr(stdin);
                    std::cin.clear();
                    continue;
                }
                if (before.empty()) break;
            }
            line.insert(0, std::exchange(before, std::string()));
            if (promptInterrupted) {
                promptInterrupted = 0;
                cl.discard();
            }
            if (!feedLine(cl, line)) return screenFailed() ? 1 : cl.status();
        }
    } catch (const lisp::ExitRequest& e) {
        return e.status;
    }
    cl.endOfInput();
    return screenFailed() ? 1 : cl.status();
}

std::string bannerText() {
    std::string loaded;
    for (lisphost::App* app : lisphost::loadedApps())
        loaded += (loaded.empty() ? "" : ", ") +
                  std::filesystem::path(lisphost::appPath(app)).filename().string();
    return std::string("lisphost ") + LISPHOST_VERSION + ", the AutoLISP command line (" +
           (loaded.empty() ? "no deliverable" : loaded) + " loaded); QUIT or Ctrl-D leaves";
}

} // namespace

int main(int argc, char** argv) {
    openStandardStreams();
    Options opt;
    if (auto status = parse(argc, argv, opt)) {
        if (std::fflush(stdout) != 0) {
            std::fprintf(stderr, "lisphost: write error: %s\n", std::strerror(errno));
            return 1;
        }
        return *status;
    }
    if (!runRegSteps(opt)) return 1;
    if (!opt.regSteps.empty() && opt.steps.empty()) return 0;
    lisp::initBuiltins();
    installInterruptHandler();
    if (!loadDeliverable(opt)) return 2;
    bool terminal = isatty(STDIN_FILENO);
    if (terminal) {
        setUpReadline();
        lisp::setInputSource(terminalLine);
    }
    int status = 0;
    try {
        if (!opt.steps.empty())
            status = runSteps(opt);
        else if (terminal)
            status = runTerminal(bannerText(), opt.strict);
        else
            status = runPipe(opt.strict);
    } catch (const lisp::ExitRequest& e) {
        status = e.status;
    }
    evaluating = 1; // Ctrl-C from here on reaches the unload steps as a break
    unloadAll();
    return screenFailed() ? 1 : status;
}
