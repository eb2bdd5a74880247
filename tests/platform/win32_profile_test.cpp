// The profile stand-in: reading and writing INI files as Windows does, the buffer protocol of
// the answers, where a file name lies, and writes that replace the file whole under a lock.
#include "platform/interrupt.h"
#include "platform/settings.h"
#include "platform/sys.h"
#include "platform/win32.h"
#include "tests/support/ini_shapes.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace {

using orbtest::Scratch;

using namespace win32;
namespace fs = std::filesystem;

// Answer of GetPrivateProfileStringA: the count, and the buffer's bytes up to the count and two
// more, within the buffer; '#' where the call wrote nothing.
struct Got {
    DWORD count;
    std::string bytes;
};

// A scratch directory for each test; "win" in it is the Windows directory.
class Profile : public ::testing::Test {
  protected:
    void SetUp() override { platform::setSetting("ORBEL_WINDIR", dir.native("win").c_str()); }
    void TearDown() override {
        sys::restoreAll();
        platform::resetSettings();
    }

    static Got get(const char* section, const char* key, const char* file, DWORD size = 256,
                   const char* fallback = "") {
        std::vector<char> buffer(size + 4, '#');
        DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, file);
        return {n, std::string(buffer.data(), std::min<std::size_t>(size, n + 2))};
    }
    // The value read, or "<none>" when the count is 0.
    static std::string value(const char* section, const char* key, const char* file) {
        Got g = get(section, key, file);
        return g.count ? g.bytes.substr(0, g.count) : "<none>";
    }
    // The names of a directory, to see that no temporary file stays behind.
    std::set<std::string> namesIn(const std::string& rel) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.native(rel)))
            names.insert(entry.path().filename().string());
        return names;
    }

    Scratch dir;
};

// ---- File shapes ---------------------------------------------------------------------------

class Shapes : public Profile, public ::testing::WithParamInterface<initest::Shape> {};

TEST_P(Shapes, ReadThenWritten) {
    const initest::Shape& s = GetParam();
    dir.makeFile("win/shape.ini", s.before);
    for (const initest::Read& r : s.reads)
        EXPECT_EQ(value(r.section, r.key, "shape.ini"), r.value ? r.value : "<none>")
            << "[" << r.section << "] " << r.key;
    ASSERT_EQ(WritePrivateProfileStringA(s.section, s.key, s.value, "shape.ini"), TRUE);
    EXPECT_EQ(dir.read("win/shape.ini"), s.after);
    EXPECT_EQ(value(s.section, s.key, "shape.ini"), s.readBack ? s.readBack : s.value);
    EXPECT_EQ(namesIn("win"), (std::set<std::string>{"shape.ini"}));
}

INSTANTIATE_TEST_SUITE_P(Profile, Shapes, ::testing::ValuesIn(initest::shapes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The buffer protocol -------------------------------------------------------------------

struct BufferCase {
    const char* name;
    const char* section;
    const char* key;
    DWORD size;
    const char* fallback;
    DWORD count;
    std::string bytes;
};

void PrintTo(const BufferCase& c, std::ostream* os) {
    *os << c.name;
}

class Buffers : public Profile, public ::testing::WithParamInterface<BufferCase> {};

const std::string listed = "[alpha]\r\none=1\r\n;Hidden=yes\r\ntwo=2\r\n=nameless\r\n[]\r\n"
                           "[beta]\r\n[broken\r\nfour=4\r\n[ALPHA]\r\nthree=3\r\n[gamma]\r\nlong=" +
                           std::string(300, 'x') + "\r\n";

TEST_P(Buffers, CountAndBytes) {
    const BufferCase& c = GetParam();
    dir.makeFile("win/l.ini", listed);
    Got g = get(c.section, c.key, "l.ini", c.size, c.fallback);
    EXPECT_EQ(g.count, c.count);
    EXPECT_EQ(g.bytes, c.bytes);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Profile, Buffers,
    ::testing::ValuesIn(std::vector<BufferCase>{
        {"SectionNames", nullptr, "x", 64, "", 17, "alpha\0beta\0gamma\0\0#"s},
        {"KeyNamesOfTheFirstSection", "Alpha", nullptr, 64, "", 8, "one\0two\0\0#"s},
        {"KeyNamesOfAMissingSection", "delta", nullptr, 64, "", 0, "\0\0"s},
        {"KeyNamesAfterAHeaderWithoutBracket", "beta", nullptr, 64, "", 5, "four\0\0#"s},
        {"NoSectionOfAHeaderWithoutBracket", "broken", nullptr, 64, "", 0, "\0\0"s},
        {"KeyOfAHeaderWithoutBracket", "broken", "four", 64, "", 0, "\0#"s},
        {"HiddenKeyByItsWholeName", "ALPHA", ";hidden", 64, "", 3, "yes\0#"s},
        {"NamesCutInsideAName", nullptr, nullptr, 9, "", 7, "alpha\0b\0\0"s},
        {"NamesCutAtANameEnd", nullptr, nullptr, 8, "", 6, "alpha\0\0\0"s},
        {"NamesInTwoBytes", nullptr, nullptr, 2, "", 0, "\0\0"s},
        {"NamesInOneByte", nullptr, nullptr, 1, "", 0, "\0"s},
        {"NamesJustFitting", nullptr, nullptr, 18, "", 17, "alpha\0beta\0gamma\0\0"s},
        {"NamesOneByteShort", nullptr, nullptr, 17, "", 15, "alpha\0beta\0gamm\0\0"s},
        {"LongValueCut", "gamma", "long", 256, "", 255, std::string(255, 'x') + '\0'},
        {"ValueJustFitting", "gamma", "long", 301, "", 300, std::string(300, 'x') + '\0'},
        {"ValueInOneByte", "alpha", "one", 1, "", 0, "\0"s},
        {"MissingKeyAnswersTheDefault", "alpha", "nine", 64, "dflt \t", 4, "dflt\0#"s},
        {"DefaultCut", "alpha", "nine", 3, "dflt", 2, "df\0"s},
        {"NullDefault", "alpha", "nine", 64, nullptr, 0, "\0#"s},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Profile, MissingOrUnreadableFileAnswersTheDefault) {
    EXPECT_EQ(get("a", "k", "none.ini", 64, "d").bytes, "d\0#"s);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(get(nullptr, nullptr, "none.ini").count, 0u);
    dir.makeDir("win/dir.ini");
    EXPECT_EQ(get("a", "k", "dir.ini", 64, "d").bytes, "d\0#"s);
    EXPECT_EQ(get("a", "k", "", 64, "d").bytes, "d\0#"s);
    char buffer[4] = "abc";
    EXPECT_EQ(GetPrivateProfileStringA("a", "k", "d", buffer, 0, "none.ini"), 0u);
    EXPECT_STREQ(buffer, "abc");
}

// ---- Where the file lies -------------------------------------------------------------------

TEST_F(Profile, BareNameIsInTheWindowsDirectoryMadeWhenFirstWritten) {
    platform::setSetting("ORBEL_WINDIR", dir.native("deep/er/win").c_str());
    EXPECT_EQ(value("a", "k", "t.ini"), "<none>");
    EXPECT_FALSE(fs::exists(dir.native("deep"))) << "reading makes nothing";
    ASSERT_EQ(WritePrivateProfileStringA("a", "k", "v", "t.ini"), TRUE);
    EXPECT_EQ(dir.read("deep/er/win/t.ini"), "[a]\r\nk=v\r\n");
    EXPECT_FALSE(fs::exists(dir.native("t.ini")));
    EXPECT_EQ(value("a", "k", "t.ini"), "v");
    EXPECT_EQ(value("a", "k", dir.native("deep/er/win/t.ini").c_str()), "v");
    // A relative one is taken from the current directory.
    platform::setSetting("ORBEL_WINDIR", "rel/win");
    ASSERT_EQ(WritePrivateProfileStringA("a", "k", "r", "t.ini"), TRUE);
    EXPECT_EQ(dir.read("rel/win/t.ini"), "[a]\r\nk=r\r\n");
}

TEST_F(Profile, WindowsDirectoryWithoutItsSetting) {
    platform::setSetting("ORBEL_WINDIR", nullptr);
    platform::setSetting("XDG_DATA_HOME", dir.native("data").c_str());
    ASSERT_EQ(WritePrivateProfileStringA("a", "k", "xdg", "t.ini"), TRUE);
    EXPECT_EQ(dir.read("data/orbel/windows/t.ini"), "[a]\r\nk=xdg\r\n");

    // A relative XDG_DATA_HOME does not count: the home directory's default stands.
    platform::setSetting("XDG_DATA_HOME", "relative");
    platform::setSetting("HOME", dir.native("home").c_str());
    ASSERT_EQ(WritePrivateProfileStringA("a", "k", "home", "t.ini"), TRUE);
    EXPECT_EQ(dir.read("home/.local/share/orbel/windows/t.ini"), "[a]\r\nk=home\r\n");

    platform::setSetting("XDG_DATA_HOME", nullptr);
    platform::setSetting("HOME", nullptr);
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", "v", "t.ini"), FALSE);
    EXPECT_EQ(value("a", "k", "t.ini"), "<none>");
}

TEST_F(Profile, NamesWithADirectoryGoThroughThePathView) {
    dir.makeDir("sub");
    for (const char* name : {"sub\\t.ini", "sub/t.ini", ".\\sub\\t.ini"})
        ASSERT_EQ(WritePrivateProfileStringA("a", name, "1", name), TRUE) << name;
    EXPECT_EQ(dir.read("sub/t.ini"), "[a]\r\nsub\\t.ini=1\r\nsub/t.ini=1\r\n.\\sub\\t.ini=1\r\n");
    std::string full = "C:" + dir.native("sub\\t.ini");
    for (char& c : full)
        if (c == '/') c = '\\';
    EXPECT_EQ(value("a", "sub/t.ini", full.c_str()), "1");
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", "v", "missing\\t.ini"), FALSE);
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", "v", "sub\\"), FALSE);
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", "v", ""), FALSE);
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", "v", "s*\\t.ini"), FALSE);
}

// ---- Writing -------------------------------------------------------------------------------

TEST_F(Profile, NewFileInWindowsLayout) {
    ASSERT_EQ(WritePrivateProfileStringA("Sec", "Key", "Value", "n.ini"), TRUE);
    ASSERT_EQ(WritePrivateProfileStringA("Sec", "Other", "", "n.ini"), TRUE);
    ASSERT_EQ(WritePrivateProfileStringA("Next", "k", "v", "n.ini"), TRUE);
    ASSERT_EQ(WritePrivateProfileStringA("", "", "", "n.ini"), TRUE);
    EXPECT_EQ(dir.read("win/n.ini"),
              "[Sec]\r\nKey=Value\r\nOther=\r\n[Next]\r\nk=v\r\n[]\r\n=\r\n");
    EXPECT_EQ(value("", "", "n.ini"), "<none>") << "an empty value";
}

TEST_F(Profile, NullValueDeletesTheKeyAndNullKeyTheSection) {
    dir.makeFile("win/d.ini", "[a]\r\nx=1\r\nX=2\r\ny=3\r\n; b\r\n[b]\r\nz=4\r\n[c]\nw=5");
    ASSERT_EQ(WritePrivateProfileStringA("a", "x", nullptr, "d.ini"), TRUE);
    EXPECT_EQ(dir.read("win/d.ini"), "[a]\r\ny=3\r\n; b\r\n[b]\r\nz=4\r\n[c]\nw=5");
    ASSERT_EQ(WritePrivateProfileStringA("A", nullptr, nullptr, "d.ini"), TRUE);
    EXPECT_EQ(dir.read("win/d.ini"), "[b]\r\nz=4\r\n[c]\nw=5");
    ASSERT_EQ(WritePrivateProfileStringA("c", "w", nullptr, "d.ini"), TRUE);
    EXPECT_EQ(dir.read("win/d.ini"), "[b]\r\nz=4\r\n[c]\n");
    // Nothing to delete: the file stays, and a missing one is not made.
    ASSERT_EQ(WritePrivateProfileStringA("q", nullptr, nullptr, "d.ini"), TRUE);
    ASSERT_EQ(WritePrivateProfileStringA("b", "q", nullptr, "d.ini"), TRUE);
    EXPECT_EQ(dir.read("win/d.ini"), "[b]\r\nz=4\r\n[c]\n");
    ASSERT_EQ(WritePrivateProfileStringA("a", nullptr, nullptr, "none.ini"), TRUE);
    EXPECT_FALSE(fs::exists(dir.native("win/none.ini")));
}

TEST_F(Profile, WhatWouldNotReadBackIsRefused) {
    dir.makeFile("win/r.ini", "[a]\r\nk=v\r\n");
    struct {
        const char *section, *key, *value;
    } refused[] = {
        {nullptr, "k", "v"}, {"a", "k", "v\r\nx=1"}, {"a", "k\nj", "v"}, {"a]b", "k", "v"},
        {"a\nb", "k", "v"},  {"a", "k=j", "v"},      {"a", " [k", "v"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(WritePrivateProfileStringA(r.section, r.key, r.value, "r.ini"), FALSE)
            << (r.section ? r.section : "null") << " / " << r.key;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(dir.read("win/r.ini"), "[a]\r\nk=v\r\n");
}

TEST_F(Profile, PermissionBitsKept) {
    dir.makeFile("win/p.ini", "[a]\r\nk=v\r\n");
    fs::permissions(dir.native("win/p.ini"), fs::perms(0640));
    ASSERT_EQ(WritePrivateProfileStringA("a", "k", "w", "p.ini"), TRUE);
    EXPECT_EQ(fs::status(dir.native("win/p.ini")).permissions(), fs::perms(0640));
    EXPECT_EQ(dir.read("win/p.ini"), "[a]\r\nk=w\r\n");
}

TEST_F(Profile, FileReachedThroughALinkIsWrittenWhereItLies) {
    dir.makeFile("real/target.ini", "[a]\r\nk=v\r\n");
    dir.makeDir("win");
    fs::create_symlink("../real/target.ini", dir.native("win/link.ini"));
    ASSERT_EQ(WritePrivateProfileStringA("a", "k", "w", "link.ini"), TRUE);
    EXPECT_TRUE(fs::is_symlink(dir.native("win/link.ini")));
    EXPECT_EQ(dir.read("real/target.ini"), "[a]\r\nk=w\r\n");
    EXPECT_EQ(namesIn("win"), (std::set<std::string>{"link.ini"}));
    EXPECT_EQ(namesIn("real"), (std::set<std::string>{"target.ini"}));
}

TEST_F(Profile, ReadOnlyFileOrDirectoryRefusesTheWrite) {
    dir.makeFile("win/ro.ini", "[a]\r\nk=v\r\n");
    fs::permissions(dir.native("win/ro.ini"), fs::perms(0444));
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", "w", "ro.ini"), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", nullptr, "ro.ini"), FALSE);
    EXPECT_EQ(dir.read("win/ro.ini"), "[a]\r\nk=v\r\n");
    EXPECT_EQ(value("a", "k", "ro.ini"), "v");

    dir.makeFile("win/rw.ini", "[a]\r\nk=v\r\n");
    fs::permissions(dir.native("win"), fs::perms(0555));
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", "w", "rw.ini"), FALSE);
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", "w", "new.ini"), FALSE);
    fs::permissions(dir.native("win"), fs::perms(0755));
    EXPECT_EQ(dir.read("win/rw.ini"), "[a]\r\nk=v\r\n");
    EXPECT_EQ(namesIn("win"), (std::set<std::string>{"ro.ini", "rw.ini"}));
}

// A failing call anywhere in the replacement leaves the old file whole and no temporary file.
TEST_F(Profile, FailedReplacementKeepsTheOldFile) {
    auto halfWrite = +[](int fd, const void* b, std::size_t n) -> ssize_t {
        return ::write(fd, b, n > 1 ? n / 2 : n);
    };
    struct Fault {
        const char* call;
        int nth; // the call that fails with ENOSPC, and every one after it
        void* replacement = nullptr;
    } const faults[] = {
        {"write", 1},
        {"write", 2, reinterpret_cast<void*>(halfWrite)}, // half of it, then the disk is full
        {"fsync", 1},
        {"rename", 1},
        {"fchmod", 1},
    };
    const std::string before = "[a]\r\nk=v\r\n";
    dir.makeFile("win/f.ini", before);
    for (const Fault& f : faults) {
        if (f.replacement) {
            ASSERT_TRUE(sys::override(f.call, f.replacement));
        }
        ASSERT_TRUE(sys::fail(f.call, f.nth, ENOSPC, sys::fromThenOn)) << f.call;
        EXPECT_EQ(WritePrivateProfileStringA("a", "k", "a much longer value", "f.ini"), FALSE)
            << f.call;
        sys::restoreAll();
        EXPECT_EQ(dir.read("win/f.ini"), before) << f.call;
        EXPECT_EQ(namesIn("win"), (std::set<std::string>{"f.ini"})) << f.call;
    }
}

TEST_F(Profile, TemporaryFileOfADeadWriterIsReplaced) {
    dir.makeFile("win/s.ini", "[a]\r\nk=v\r\n");
    dir.makeFile("win/.s.ini.orbel-tmp", "[a]\r\nk=half");
    ASSERT_EQ(WritePrivateProfileStringA("a", "k", "w", "s.ini"), TRUE);
    EXPECT_EQ(dir.read("win/s.ini"), "[a]\r\nk=w\r\n");
    EXPECT_EQ(namesIn("win"), (std::set<std::string>{"s.ini"}));
}

// ---- Waiting for another writer ------------------------------------------------------------

// Time as the wait sees it: a clock that moves only when the wait pauses, so that a minute's
// wait takes no time and a break comes at a chosen pause.
std::int64_t fakeNanos = 0;
int pausesBeforeBreak = -1; // the pause after which the user breaks; -1 for none
int pauses = 0;

int fakeClock(clockid_t, struct timespec* ts) {
    ts->tv_sec = fakeNanos / 1000000000;
    ts->tv_nsec = fakeNanos % 1000000000;
    return 0;
}
int fakePause(const struct timespec* duration, struct timespec*) {
    fakeNanos += std::int64_t(duration->tv_sec) * 1000000000 + duration->tv_nsec;
    if (++pauses == pausesBeforeBreak) platform::setBreakPending(true);
    return 0;
}
// A lock taken by waiting in the kernel could never give way: the fake refuses such a wait.
int flockWithoutEndlessWait(int fd, int operation) {
    if ((operation & LOCK_EX) && !(operation & LOCK_NB)) {
        ADD_FAILURE() << "a wait for the lock that neither a break nor a time limit can end";
        return errno = EDEADLK, -1;
    }
    return reinterpret_cast<int (*)(int, int)>(sys::original("flock"))(fd, operation);
}

TEST_F(Profile, WaitForAnotherWritersLockEndsAtABreakOrAfterAMinute) {
    const std::string before = "[a]\r\nk=v\r\n";
    dir.makeFile("win/l.ini", before);
    // Another writer's lock: flock locks of two opens conflict, even in one process.
    int held = ::open(dir.native("win").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    sys::override("clock_gettime", reinterpret_cast<void*>(fakeClock));
    sys::override("nanosleep", reinterpret_cast<void*>(fakePause));
    sys::override("flock", reinterpret_cast<void*>(flockWithoutEndlessWait));

    struct Case {
        const char* name;
        int breakAfter; // pauses; -1 for no break
        DWORD error;
        std::int64_t minMillis, maxMillis; // how long the wait lasted
        std::string said;
    };
    const Case cases[] = {
        {"a break during the wait", 3, ERROR_CANCELLED, 0, 100, ""},
        {"a break before the wait", 0, ERROR_CANCELLED, 0, 0, ""},
        {"no break", -1, ERROR_TIMEOUT, 60000, 60000,
         "orbel: profile file " + dir.native("win/l.ini") +
             ": another program has held its directory's lock for 60 s; the write is given up\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakeNanos = 0;
        pauses = 0;
        pausesBeforeBreak = c.breakAfter;
        platform::setBreakPending(c.breakAfter == 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(WritePrivateProfileStringA("a", "k", "w", "l.ini"), FALSE);
        DWORD error = GetLastError();
        std::string said = ::testing::internal::GetCapturedStderr();
        platform::setBreakPending(false);
        EXPECT_EQ(error, c.error);
        EXPECT_GE(fakeNanos / 1000000, c.minMillis);
        EXPECT_LE(fakeNanos / 1000000, c.maxMillis);
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(dir.read("win/l.ini"), before);
    }
    // A break pending while no one holds the lock ends nothing.
    ::close(held);
    platform::setBreakPending(true);
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", "w", "l.ini"), TRUE);
    platform::setBreakPending(false);
    EXPECT_EQ(dir.read("win/l.ini"), "[a]\r\nk=w\r\n");
    EXPECT_EQ(namesIn("win"), (std::set<std::string>{"l.ini"}));
}

// ---- Processes ---------------------------------------------------------------------------

constexpr int writers = 8;
const std::string padding(200, '.');

// What a writer acknowledges: its number and the key's.
struct Ack {
    int writer;
    int key;
};

std::string keyName(int writer, int key) {
    return "w" + std::to_string(writer) + "k" + std::to_string(key);
}

// The writer processes of a test, killed and reaped when the test ends early.
struct Children {
    std::vector<pid_t> pids;
    ~Children() {
        for (pid_t pid : pids)
            if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
    }
    // Waits for all: their statuses, each reaped once.
    std::vector<int> reap() {
        std::vector<int> statuses;
        for (pid_t& pid : pids) {
            int status = -1;
            if (pid > 0 && ::waitpid(pid, &status, 0) == pid) pid = 0;
            statuses.push_back(status);
        }
        return statuses;
    }
};

// Writer `writer` in a child process: keys first..last of section "s", each acknowledged down
// the pipe once its write has been answered TRUE. It starts when a byte comes through goFd.
pid_t startWriter(int writer, int first, int last, int ackFd, int goFd) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    char go;
    if (goFd >= 0 && ::read(goFd, &go, 1) != 1) ::_exit(3);
    for (int i = first; i <= last; ++i) {
        std::string key = keyName(writer, i);
        std::string value = key + padding;
        if (!WritePrivateProfileStringA("s", key.c_str(), value.c_str(), "w.ini")) ::_exit(1);
        Ack ack{writer, i};
        if (ackFd >= 0 && ::write(ackFd, &ack, sizeof ack) != sizeof ack) ::_exit(2);
    }
    ::_exit(0);
}

// The count of keys of each writer in a file of writes of keys 0, 1, 2 ... by each; false when
// the file is anything else (a torn line, a key out of turn).
bool wholeRuns(const std::string& text, std::vector<int>& counts) {
    counts.assign(writers, 0);
    if (!text.starts_with("[s]\r\n")) return text.empty();
    for (std::size_t at = 5; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return false;
        std::string line = text.substr(at, end - at);
        at = end + 2;
        int writer = line.size() > 1 ? line[1] - '0' : -1;
        if (writer < 0 || writer >= writers) return false;
        std::string key = keyName(writer, counts[writer]);
        if (line != key + "=" + key + padding) return false;
        ++counts[writer];
    }
    return true;
}

// Eight writers at once, killed all at once after some acknowledgements, again and again: the
// file holds whole entries, every acknowledged one and at most the one each was writing.
TEST_F(Profile, WritersKilledMidLoopLeaveAWholeFile) {
    std::vector<int> next(writers, 0);
    for (int acks : {5, 23, 1, 40}) {
        int ackFds[2], goFds[2];
        ASSERT_EQ(::pipe(ackFds), 0);
        ASSERT_EQ(::pipe(goFds), 0);
        Children children;
        for (int w = 0; w < writers; ++w) {
            children.pids.push_back(startWriter(w, next[w], next[w] + 100000, ackFds[1], goFds[0]));
            ASSERT_GT(children.pids.back(), 0);
        }
        ::close(ackFds[1]);
        ::close(goFds[0]);
        ASSERT_EQ(::write(goFds[1], std::string(writers, 'g').data(), writers), writers);
        ::close(goFds[1]);
        std::vector<int> last(next.begin(), next.end());
        for (int& l : last)
            --l;
        Ack ack;
        for (int i = 0; i < acks; ++i) {
            ASSERT_EQ(::read(ackFds[0], &ack, sizeof ack), ssize_t(sizeof ack));
            last[ack.writer] = ack.key;
        }
        for (pid_t pid : children.pids)
            ::kill(pid, SIGKILL);
        for (int status : children.reap())
            EXPECT_TRUE(WIFSIGNALED(status)) << status;
        // Acknowledgements sent before the kill but not yet read.
        while (::read(ackFds[0], &ack, sizeof ack) == sizeof ack)
            last[ack.writer] = ack.key;
        ::close(ackFds[0]);

        std::string text = dir.read("win/w.ini");
        std::vector<int> counts;
        ASSERT_TRUE(wholeRuns(text, counts)) << "a file of whole entries:\n" << text;
        for (int w = 0; w < writers; ++w) {
            EXPECT_GE(counts[w], last[w] + 1) << "every acknowledged entry of writer " << w;
            EXPECT_LE(counts[w], last[w] + 2) << "at most the one being written by " << w;
            if (last[w] >= 0) {
                std::string key = keyName(w, last[w]);
                EXPECT_EQ(value("s", key.c_str(), "w.ini"), key + padding);
            }
            next[w] = counts[w];
        }
    }
    // Another write takes the place of a dead writer's temporary file.
    ASSERT_EQ(WritePrivateProfileStringA("t", "k", "v", "w.ini"), TRUE);
    EXPECT_EQ(namesIn("win"), (std::set<std::string>{"w.ini"}));
}

TEST_F(Profile, EightWriterProcessesLoseNoEntry) {
    constexpr int perWriter = 150;
    int goFds[2];
    ASSERT_EQ(::pipe(goFds), 0);
    Children children;
    for (int w = 0; w < writers; ++w) {
        children.pids.push_back(startWriter(w, 0, perWriter - 1, -1, goFds[0]));
        ASSERT_GT(children.pids.back(), 0);
    }
    ASSERT_EQ(::write(goFds[1], std::string(writers, 'g').data(), writers), writers);
    for (int status : children.reap())
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(goFds[0]);
    ::close(goFds[1]);

    std::vector<char> buffer(1024 * 1024);
    DWORD n = GetPrivateProfileStringA("s", nullptr, "", buffer.data(),
                                       static_cast<DWORD>(buffer.size()), "w.ini");
    std::set<std::string> keys;
    for (const char* p = buffer.data(); p < buffer.data() + n; p += std::strlen(p) + 1)
        keys.insert(p);
    EXPECT_EQ(keys.size(), std::size_t(writers) * perWriter);
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < perWriter; ++i)
            EXPECT_TRUE(keys.contains(keyName(w, i))) << keyName(w, i);
    std::vector<int> counts;
    EXPECT_TRUE(wholeRuns(dir.read("win/w.ini"), counts));
    EXPECT_EQ(counts, std::vector<int>(writers, perWriter));
}

} // namespace
