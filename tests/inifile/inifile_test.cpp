// INIFILE from Lisp: inifile-get and inifile-set on files of many shapes, the 255-character
// answer, the names answered for empty names, files in the Windows directory, writes that
// never delete, argument errors; and the program's own command line.
#include "host/ads.h"
#include "platform/sys.h"
#include "tests/lisp/run.h"
#include "tests/support/ini_shapes.h"
#include "tests/support/plugin.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using orbtest::call;

std::string lispString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string args(std::initializer_list<std::string_view> texts) {
    std::string out;
    for (std::string_view t : texts)
        out += (out.empty() ? "" : " ") + lispString(t);
    return out;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The test's scratch directory: "win" in it is the Windows directory, of the stand-ins in
// this process and of every process the test starts, and "cwd" the current directory.
struct Dirs {
    orbtest::Scratch scratch;
    const fs::path& root = scratch.root();

    Dirs() {
        scratch.makeDir("win");
        scratch.makeDir("cwd");
        scratch.chdir("cwd");
        scratch.setEnv("ORBEL_WINDIR", win().string());
        scratch.setSetting("ORBEL_WINDIR", win().string());
    }
    fs::path win() const { return root / "win"; }
};

class IniFile : public orbtest::PluginTest {
  protected:
    // The text a reply holds; "<void>" for no value.
    static std::string text(const orbtest::Reply& r) {
        if (!r.hasValue) return "<void>";
        if (!lisp::is(r.value, lisp::Kind::Str)) return "not a string: " + r.printed();
        return lisp::strOf(r.value);
    }

    Dirs dir;
};

// ---- File shapes ---------------------------------------------------------------------------

TEST_P(IniFile, FileShapesReadThenWritten) {
    for (const initest::Shape& s : initest::shapes) {
        SCOPED_TRACE(s.name);
        writeFile(dir.win() / "shape.ini", s.before);
        for (const initest::Read& r : s.reads) {
            orbtest::Reply got = call("inifile-get", args({r.section, r.key, "shape.ini"}));
            EXPECT_TRUE(got.ok());
            EXPECT_EQ(text(got), r.value ? r.value : "<void>") << r.section << " / " << r.key;
        }
        orbtest::Reply set = call("inifile-set", args({s.section, s.key, s.value, "shape.ini"}));
        EXPECT_EQ(set.printed(), "T");
        EXPECT_EQ(readFile(dir.win() / "shape.ini"), s.after);
        EXPECT_EQ(text(call("inifile-get", args({s.section, s.key, "shape.ini"}))),
                  s.readBack ? s.readBack : s.value);
    }
}

// ---- Reading -------------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    const char *section, *entry;
    std::string answer;
};

TEST_P(IniFile, ReadAnswers) {
    writeFile(dir.win() / "r.ini", "; settings\r\n[first]\r\nlong=" + std::string(300, 'x') +
                                       "\r\nempty=\r\n\r\n[second]\r\n  one = 1\r\ntwo=2\r\n"
                                       "[hidden]\r\n;note=n\r\nshown=s\r\n");
    const ReadCase cases[] = {
        {"ValueOf300Characters", "first", "long", std::string(255, 'x')},
        {"EmptyValue", "first", "empty", "<void>"},
        {"MissingEntry", "first", "none", "<void>"},
        {"MissingSection", "third", "one", "<void>"},
        {"EmptySectionAnswersTheFirstSection", "", "one", "first"},
        {"EmptyEntryAnswersTheFirstEntry", "second", "", "one"},
        {"BothEmpty", "", "", "first"},
        {"EmptyEntryOfAMissingSection", "third", "", "<void>"},
        {"Value", "SECOND", "One", "1"},
        {"EmptyEntryPassesOverAHiddenEntry", "hidden", "", "shown"},
        {"HiddenEntryByItsWholeName", "hidden", ";note", "n"},
    };
    for (const ReadCase& c : cases) {
        orbtest::Reply r = call("inifile-get", args({c.section, c.entry, "r.ini"}));
        EXPECT_TRUE(r.ok()) << c.name;
        EXPECT_EQ(text(r), c.answer) << c.name;
        EXPECT_EQ(r.screen, "") << c.name;
    }
    orbtest::Reply missing = call("inifile-get", args({"first", "long", "none.ini"}));
    EXPECT_EQ(missing.printed(), "<void>") << "a missing file";
}

// ---- Writing -------------------------------------------------------------------------------

TEST_P(IniFile, BareFileNameIsInTheWindowsDirectory) {
    writeFile(dir.root / "cwd" / "t.ini", "[a]\r\nk=in the current directory\r\n");
    EXPECT_EQ(call("inifile-get", args({"a", "k", "t.ini"})).printed(), "<void>");
    EXPECT_EQ(call("inifile-set", args({"a", "k", "v", "t.ini"})).printed(), "T");
    EXPECT_EQ(readFile(dir.win() / "t.ini"), "[a]\r\nk=v\r\n");
    EXPECT_EQ(text(call("inifile-get", args({"a", "k", "t.ini"}))), "v");
    EXPECT_EQ(readFile(dir.root / "cwd" / "t.ini"), "[a]\r\nk=in the current directory\r\n");
    EXPECT_EQ(text(call("inifile-get", args({"a", "k", ".\\t.ini"}))), "in the current directory");
}

TEST_P(IniFile, SetNeverDeletes) {
    writeFile(dir.win() / "d.ini", "[a]\r\nk=v\r\nj=w\r\n");
    EXPECT_EQ(call("inifile-set", args({"a", "k", "", "d.ini"})).printed(), "T");
    EXPECT_EQ(call("inifile-set", args({"a", "", "", "d.ini"})).printed(), "T");
    EXPECT_EQ(call("inifile-set", args({"", "", "", "d.ini"})).printed(), "T");
    EXPECT_EQ(readFile(dir.win() / "d.ini"), "[a]\r\nk=\r\nj=w\r\n=\r\n[]\r\n=\r\n");
    EXPECT_EQ(text(call("inifile-get", args({"a", "j", "d.ini"}))), "w");
}

TEST_P(IniFile, RefusedWriteAnswersNothing) {
    writeFile(dir.win() / "ro.ini", "[a]\r\nk=v\r\n");
    fs::permissions(dir.win() / "ro.ini", fs::perms(0444));
    const char* refused[][4] = {
        {"a", "k", "w", "ro.ini"},
        {"a", "k", "w", "no\\such\\dir\\x.ini"},
        {"a", "k", "two\nlines", "new.ini"},
    };
    for (const auto& c : refused) {
        orbtest::Reply r = call("inifile-set", args({c[0], c[1], c[2], c[3]}));
        EXPECT_TRUE(r.ok()) << c[3];
        EXPECT_EQ(r.printed(), "<void>") << c[3];
        EXPECT_EQ(r.screen, "") << c[3];
    }
    EXPECT_EQ(orbtest::orbErrno(), "nil");
    EXPECT_EQ(readFile(dir.win() / "ro.ini"), "[a]\r\nk=v\r\n");
    EXPECT_FALSE(fs::exists(dir.win() / "new.ini"));
}

// ---- Failures of the system ----------------------------------------------------------------

// The calls a signal interrupts or the system cuts short; a plain failure is a counted fault.
int sysCalls = 0;
template <class F> F* systemCall(const char* name) {
    return reinterpret_cast<F*>(sys::original(name));
}
ssize_t writeTwoBytes(int fd, const void* buffer, std::size_t count) {
    return systemCall<decltype(::write)>("write")(fd, buffer, count < 2 ? count : 2);
}
ssize_t writeInterrupted(int fd, const void* buffer, std::size_t count) {
    if (++sysCalls % 2) {
        errno = EINTR;
        return -1;
    }
    return writeTwoBytes(fd, buffer, count);
}
ssize_t readInterrupted(int fd, void* buffer, std::size_t count) {
    if (++sysCalls % 2) {
        errno = EINTR;
        return -1;
    }
    return systemCall<decltype(::read)>("read")(fd, buffer, count < 3 ? count : 3);
}
int openInterrupted(const char* path, int flags, mode_t mode) {
    if (++sysCalls % 2) {
        errno = EINTR;
        return -1;
    }
    return systemCall<int(const char*, int, mode_t)>("open")(path, flags, mode);
}

// A failure of the system is no error: no result, no report, and the file as it was (the old
// bytes whole, never half a new file); a call the system interrupts or cuts short is continued
// and does its work.
TEST_P(IniFile, FailuresOfTheSystemLoseNothing) {
    struct Case {
        const char* name;
        const char* call; // the one that fails
        int error;        // it fails with this from its first call on, or
        void* fake;       // does this
        bool works;       // the interruption is overcome
    };
    const Case cases[] = {
        {"no space", "write", ENOSPC, nullptr, false},
        {"short writes", "write", 0, reinterpret_cast<void*>(writeTwoBytes), true},
        {"interrupted writes", "write", 0, reinterpret_cast<void*>(writeInterrupted), true},
        {"I/O error reading", "read", EIO, nullptr, false},
        {"interrupted reads", "read", 0, reinterpret_cast<void*>(readInterrupted), true},
        {"no descriptor left", "open", EMFILE, nullptr, false},
        {"interrupted opens", "open", 0, reinterpret_cast<void*>(openInterrupted), true},
        {"I/O error flushing", "fsync", EIO, nullptr, false},
    };
    const std::string before = "; kept\r\n[a]\r\nk=old\r\nother=1\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.win() / "f.ini", before);
        sysCalls = 0;
        ASSERT_TRUE(c.fake ? sys::override(c.call, c.fake)
                           : sys::fail(c.call, 1, c.error, sys::fromThenOn));
        orbtest::Reply set = call("inifile-set", args({"a", "k", "new", "f.ini"}));
        orbtest::Reply get = call("inifile-get", args({"a", "other", "f.ini"}));
        sys::restoreAll();
        EXPECT_TRUE(set.ok());
        EXPECT_EQ(set.screen, "");
        EXPECT_EQ(set.printed(), c.works ? "T" : "<void>");
        bool readFails =
            std::string(c.call) != "write" && std::string(c.call) != "fsync" && !c.works;
        EXPECT_EQ(text(get), readFails ? "<void>" : "1");
        EXPECT_EQ(readFile(dir.win() / "f.ini"),
                  c.works ? "; kept\r\n[a]\r\nk=new\r\nother=1\r\n" : before);
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.win()))
            ++files;
        EXPECT_EQ(files, 1u) << "a temporary file left behind";
    }
    EXPECT_EQ(orbtest::orbErrno(), "nil");
}

// A write that waits for another program's lock gives way to the user's break: RTCAN, no
// report, *ORB-ERRNO* as it was and the file as it was.
int pauseThenBreak(const struct timespec*, struct timespec*) {
    lisphost::setBreak(true);
    return 0;
}
// A wait in the kernel could never give way: the fake refuses it rather than hang the test.
int flockWithoutEndlessWait(int fd, int operation) {
    if ((operation & LOCK_EX) && !(operation & LOCK_NB)) return errno = EDEADLK, -1;
    return systemCall<int(int, int)>("flock")(fd, operation);
}

TEST_P(IniFile, BreakEndsTheWaitForAnotherProgramsLock) {
    const std::string before = "[a]\r\nk=v\r\n";
    writeFile(dir.win() / "l.ini", before);
    int held = ::open(dir.win().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    sys::override("flock", reinterpret_cast<void*>(flockWithoutEndlessWait));
    sys::override("nanosleep", reinterpret_cast<void*>(pauseThenBreak));
    orbtest::Reply r = call("inifile-set", args({"a", "k", "w", "l.ini"}));
    sys::restoreAll();
    lisphost::setBreak(false);
    ::close(held);
    EXPECT_EQ(r.status, RTCAN);
    EXPECT_EQ(r.printed(), "<void>");
    EXPECT_EQ(r.screen, "");
    EXPECT_EQ(orbtest::orbErrno(), "nil");
    EXPECT_EQ(readFile(dir.win() / "l.ini"), before);
    // With the lock let go the same write is done.
    EXPECT_EQ(call("inifile-set", args({"a", "k", "w", "l.ini"})).printed(), "T");
}

// ---- Arguments -----------------------------------------------------------------------------

struct ErrorCase {
    const char* function;
    const char* args;
    int bad; // the argument reported
};

TEST_P(IniFile, ArgumentErrorsAreReportedTwice) {
    const ErrorCase cases[] = {
        {"inifile-get", "", 1},
        {"inifile-get", "1 \"k\" \"e.ini\"", 1},
        {"inifile-get", "\"a\" nil \"e.ini\"", 2},
        {"inifile-get", "\"a\" \"k\"", 3},
        {"inifile-set", "'a \"k\" \"v\" \"e.ini\"", 1},
        {"inifile-set", "\"a\" 2.5 \"v\" \"e.ini\"", 2},
        {"inifile-set", "\"a\" \"k\" 7 \"e.ini\"", 3},
        {"inifile-set", "\"a\" \"k\" \"v\"", 4},
        {"inifile-set", "\"a\" \"k\" \"v\" (\"e.ini\")", 4},
    };
    for (const ErrorCase& c : cases) {
        lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
        std::string usage = std::string(c.function) == "inifile-get"
                                ? "(inifile-get section entry filename)"
                                : "(inifile-set section entry string filename)";
        std::string line =
            usage + " bad " + std::to_string(c.bad) + "-th argument type:  no string\n";
        orbtest::Reply r = call(c.function, c.args);
        EXPECT_EQ(r.answer, AcRx::kRetError) << c.function << " " << c.args;
        EXPECT_EQ(r.printed(), "<void>") << c.function << " " << c.args;
        EXPECT_EQ(r.screen, line + line) << c.function << " " << c.args;
        EXPECT_EQ(orbtest::orbErrno(), "10") << c.function << " " << c.args;
    }
    EXPECT_FALSE(fs::exists(dir.win() / "e.ini"));
}

TEST_P(IniFile, VersionWhateverTheArguments) {
    for (const char* a : {"", "1 \"x\"", "nil"}) {
        orbtest::Reply r = call("inifile-version", a);
        EXPECT_EQ(r.printed(), "0.21") << a;
        EXPECT_EQ(r.screen, "") << a;
    }
}

INSTANTIATE_TEST_SUITE_P(AllReleases, IniFile, orbtest::allReleases, orbtest::releaseName);

// ---- The program ---------------------------------------------------------------------------

TEST(IniFileProgram, SetThenGetFromTheCommandLine) {
    Dirs dir;
    lisptest::Run r = lisptest::lisphost(
        {"-e", R"((inifile-set "a" "k" "v" "t.ini"))", "-e", R"((inifile-get "a" "k" "t.ini"))"},
        "", (dir.root / "cwd").string());
    EXPECT_EQ(r.out, "T\n\"v\"\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(dir.win() / "t.ini"), "[a]\r\nk=v\r\n");
    EXPECT_FALSE(fs::exists(dir.root / "cwd" / "t.ini"));
}

} // namespace
