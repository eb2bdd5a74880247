// The program in unlucky circumstances: started with a standard stream closed, writing its
// text screen to a full disk, interrupted by Ctrl-C in a read or an open that waits, and
// loading a file with no descriptor left.
#include "tests/lisp/run.h"
#include "tests/support/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Shell {
    int status = -1;
    std::string out, err;
};

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using orbtest::shellQuoted;

class Streams : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lisphost-streams-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs lisphost with the arguments through the shell, with the redirections given (which
    // may close a stream) before its own of what is left open.
    Shell run(const std::vector<std::string>& args, const std::string& redirections,
              const std::string& prefix = "") {
        std::string command = "cd " + shellQuoted(dir.string()) + " && " + prefix + "exec " +
                              shellQuoted(lisptest::program());
        for (const auto& a : args)
            command += " " + shellQuoted(a);
        command += " " + redirections;
        Shell r;
        int status = std::system(("{ " + command + "; } >" + shellQuoted((dir / ".out").string()) +
                                  " 2>" + shellQuoted((dir / ".err").string()))
                                     .c_str());
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(dir / ".out");
        r.err = slurp(dir / ".err");
        return r;
    }
    fs::path dir;
};

// The screen's text and lisphost's own diagnostics never go into a file the user opened:
// a stream the program was started without is /dev/null.
TEST_F(Streams, ClosedStandardStreamsNeverTakeAUsersFile) {
    struct Case {
        const char* name;
        std::string redirections;
        std::string out, err;
        int status;
    };
    const Case cases[] = {
        {"stdout closed", ">&-", "", "", 0},
        {"stdin closed", "<&-", "3\nscreen\n\"screen\"\n", "", 0},
        {"stderr closed, output full", "2>&- >/dev/full", "", "", 1},
        {"all closed", "<&- >&- 2>&-", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "f");
        Shell r = run({"-e", "(setq h (binio-fopen \"f\" \"w\"))", "-e", "(princ \"screen\")", "-e",
                       "(binio-fclose h)"},
                      c.redirections);
        EXPECT_EQ(slurp(dir / "f"), "");
        EXPECT_EQ(r.status, c.status);
        if (c.redirections.find(">&-") == std::string::npos &&
            c.redirections.find("/dev/full") == std::string::npos) {
            EXPECT_EQ(r.out, c.out);
        }
    }
}

// Like other command-line tools: a write of the text screen that fails ends the run with
// status 1 and one line on standard error.
TEST_F(Streams, FailedWriteOfTheScreenEndsTheRun) {
    const std::string line = "lisphost: write error: No space left on device\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
    };
    const Case cases[] = {
        {"-e", {"--no-app", "-e", "(princ \"x\")", "-e", "(setq y 1)"}, ""},
        {"a file", {"--no-app", "s.lsp"}, ""},
        {"a pipe", {"--no-app"}, "(princ \"x\")\n(setq y 1)\n"},
        {"--version", {"--version"}, ""},
        {"a plug-in's report", {"-e", "(binio-fclose 200)"}, ""},
    };
    std::ofstream(dir / "s.lsp") << "(princ \"x\")\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir / "in") << c.input;
        Shell r = run(c.args, "<in >/dev/full");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, line);
    }
}

// With no descriptor left, load says why it could not read the file that is there.
TEST_F(Streams, LoadSaysWhyAFileThatIsThereCannotBeRead) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime needs descriptors of its own (a pipe to probe memory) and
    // reports false errors without them.
    GTEST_SKIP() << "no descriptor left is no state for a sanitizer build";
#endif
    std::ofstream(dir / "f.lsp") << "(princ \"loaded\")\n";
    // Opens until the system refuses (the report of that one is shown), then loads.
    Shell r = run({"-e",
                   "(while (not (vl-catch-all-error-p (vl-catch-all-apply 'binio-fopen "
                   "'(\"f.lsp\" \"r\")))))",
                   "-e", "(load \"f.lsp\")"},
                  "", "ulimit -n 24; ");
    const std::string failed = "; error: LOAD failed: \"f.lsp\": Too many open files\n";
    ASSERT_GE(r.out.size(), failed.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - failed.size()), failed);
    EXPECT_EQ(r.status, 1);
    r = run({"--no-app", "-e", "(load \"f.lsp\")"}, "");
    EXPECT_EQ(r.out, "loaded\n\"loaded\"\n");
}

// Ctrl-C while a plug-in call waits for input or for a FIFO's other end: the call gives way
// and the expression ends as a break ends it.
class Interrupt : public Streams {
  protected:
    // Runs the expressions with standard input a pipe that stays open and empty; once the
    // screen shows "ready", sends SIGINT (again now and then, until the program ends).
    lisptest::Run interrupt(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) return {};
        pid_t pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            for (int fd : {in[0], in[1], out[0], out[1]})
                close(fd);
            if (chdir(dir.c_str()) != 0) _exit(126);
            std::vector<std::string> argv{lisptest::program()};
            argv.insert(argv.end(), args.begin(), args.end());
            std::vector<char*> cargs;
            for (auto& a : argv)
                cargs.push_back(a.data());
            cargs.push_back(nullptr);
            execv(cargs[0], cargs.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        lisptest::Run r;
        auto start = std::chrono::steady_clock::now();
        bool sent = false;
        for (;;) {
            pollfd p{out[0], POLLIN, 0};
            int ready = poll(&p, 1, 200);
            if (ready > 0) {
                char buf[4096];
                ssize_t n = read(out[0], buf, sizeof buf);
                if (n <= 0) break;
                r.out.append(buf, static_cast<std::size_t>(n));
            }
            bool shown = r.out.find("ready") != std::string::npos;
            bool ended = r.out.find("; error:") != std::string::npos;
            if (shown && !ended && (ready == 0 || !sent)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(sent ? 0 : 300));
                kill(pid, SIGINT);
                sent = true;
            }
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) {
                kill(pid, SIGKILL);
                break;
            }
        }
        close(out[0]);
        close(in[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
};

TEST_F(Interrupt, CtrlCBreaksOffAReadOrAnOpenThatWaits) {
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string expr;
    };
    const Case cases[] = {
        {"read of standard input", "(progn (princ \"ready\") (binio-fgetc 0))"},
        {"open of a FIFO", "(progn (princ \"ready\") (binio-fopen \"fifo\" \"r\"))"},
        {"read of a FIFO",
         "(progn (setq h (binio-fopen \"fifo\" \"r+\")) (princ \"ready\") (binio-fgetc h))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lisptest::Run r = interrupt({"-e", c.expr, "-e", "(princ \"next\")"});
        EXPECT_EQ(r.out, "ready\n; error: Function cancelled\n");
        EXPECT_EQ(r.status, 1);
    }
}

} // namespace
