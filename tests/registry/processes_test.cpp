// The store as processes share it: lisphost programs writing through registry-write, eight
// killed with SIGKILL in the middle of their writes, eight writing at once, and a value
// written by one run read by the next.
#include "platform/settings.h"
#include "platform/win32.h"
#include "tests/lisp/run.h"
#include "tests/registry/fixture.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace win32;

// A lisphost program running one expression, with ORBEL_REGISTRY naming the test's store and
// its standard output on a pipe.
class Child {
  public:
    Child(const std::string& store, const std::string& expr) {
        int out[2];
        if (pipe(out) != 0) return;
        std::vector<std::string> env{"ORBEL_REGISTRY=" + store};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("ORBEL_REGISTRY=", 0) != 0) env.push_back(*e);
        std::vector<std::string> args{lisptest::program(), "-e", expr};
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv, envp;
            for (auto& a : args)
                argv.push_back(a.data());
            for (auto& e : env)
                envp.push_back(e.data());
            argv.push_back(nullptr);
            envp.push_back(nullptr);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            wait();
        }
        if (out_ >= 0) close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0 && out_ >= 0; }
    // Reads what the child printed, until the end or until `lines` complete lines are in.
    const std::string& read(std::size_t lines = ~std::size_t{0}) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (countLines() < lines && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) continue;
            char buf[4096];
            ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) break;
            text_.append(buf, static_cast<std::size_t>(n));
        }
        return text_;
    }
    void killNow() { kill(pid_, SIGKILL); }
    // The exit status, -1 after a signal.
    int wait() {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    std::size_t countLines() const { return std::count(text_.begin(), text_.end(), '\n'); }
    pid_t pid_ = -1;
    int out_ = -1;
    std::string text_;
};

class Processes : public regtest::RegistryTest {
  protected:
    // The REG_SZ text stored under HKCU\<subKey>, or "missing".
    std::string text(const std::string& subKey, const std::string& name) {
        Stored s = stored(HKEY_CURRENT_USER, subKey.c_str(), name.c_str());
        if (s.type != REG_SZ || s.bytes.empty()) return "missing";
        return s.bytes.substr(0, s.bytes.size() - 1);
    }
};

constexpr int writers = 8;

// Every value a child printed was written had answered success before it was printed, so
// each one is on disk, however the child ended.
TEST_F(Processes, AValueThatWasWrittenSurvivesAKill) {
    constexpr std::size_t printed = 40; // by each child before the kill
    std::vector<std::unique_ptr<Child>> children;
    for (int w = 0; w < writers; ++w) {
        std::string key = "HKCU\\\\Software\\\\Kill\\\\W" + std::to_string(w);
        children.push_back(std::make_unique<Child>(storePath, R"((setq i 0)
            (while T
              (registry-write ")" + key + R"(" (itoa i) (strcat "value " (itoa i)))
              (princ (strcat (itoa i) "\n"))
              (setq i (1+ i))))"));
        ASSERT_TRUE(children.back()->started());
    }
    std::vector<std::string> out;
    for (auto& c : children)
        out.push_back(c->read(printed));
    for (auto& c : children) {
        c->killNow();
        EXPECT_EQ(c->wait(), -1);
    }
    for (int w = 0; w < writers; ++w) {
        std::string key = "Software\\Kill\\W" + std::to_string(w);
        std::istringstream lines(out[w]);
        std::string line;
        std::size_t confirmed = 0;
        while (std::getline(lines, line) && lines.good()) { // the last, cut line may be half out
            EXPECT_EQ(text(key, line), "value " + line) << key << " " << line;
            ++confirmed;
        }
        EXPECT_GE(confirmed, printed) << key;
    }
    // The store opens again and takes writes.
    put(HKEY_CURRENT_USER, "Software\\Kill", "after", REG_SZ, std::string("ok", 3));
    EXPECT_EQ(text("Software\\Kill", "after"), "ok");
}

TEST_F(Processes, EightWritersAtOnceLoseNothing) {
    constexpr int values = 100;
    std::vector<std::unique_ptr<Child>> children;
    for (int w = 0; w < writers; ++w) {
        std::string expr = "(setq i 0) (repeat " + std::to_string(values) +
                           " (registry-write (strcat \"HKCU\\\\Software\\\\Many\\\\W" +
                           std::to_string(w) + "\\\\K\" (itoa i)) \"v\" (itoa i)) (setq i (1+ i)))";
        children.push_back(std::make_unique<Child>(storePath, expr));
        ASSERT_TRUE(children.back()->started());
    }
    for (auto& c : children) {
        std::string out = c->read();
        EXPECT_EQ(c->wait(), 0) << out;
    }
    int found = 0;
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < values; ++i)
            found += text("Software\\Many\\W" + std::to_string(w) + "\\K" + std::to_string(i),
                          "v") == std::to_string(i);
    EXPECT_EQ(found, writers * values);
}

TEST_F(Processes, AValueWrittenByOneRunIsReadByTheNext) {
    Child write(storePath, R"((registry-write "HKCU\\Software\\x" "n" 5))");
    EXPECT_EQ(write.read(), "5\n");
    EXPECT_EQ(write.wait(), 0);
    Child read(storePath, R"((registry-read "HKCU\\Software\\x" "n"))");
    EXPECT_EQ(read.read(), "5\n");
    EXPECT_EQ(read.wait(), 0);
}

} // namespace
