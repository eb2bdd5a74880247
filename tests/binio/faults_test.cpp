// Failures of the system under BINIO, caused through the platform's fault seam: a write that
// fails is reported with the runtime's error and ends the call, what was written before it
// stays written; a short write is continued; a read that fails is reported instead of passing
// for the end of the file; an open that fails is code 100. And the platform is one per process:
// the deliverable's handles are the test's runtime descriptors, its drives the test's settings.
#include "platform/crt.h"
#include "platform/settings.h"
#include "platform/sys.h"
#include "tests/binio/binio_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

using AcRx::kRetError;
using biniotest::Step;
using orbtest::call;
using orbtest::orbErrno;

namespace {

const std::string noSpace = "No space left on device";
const std::string ioError = "Input/output error";
const std::string brokenPipe = "Broken pipe";

// Passes at most three bytes on to the system.
ssize_t writeThreeBytes(int fd, const void* buffer, std::size_t count) {
    return reinterpret_cast<decltype(::write)*>(sys::original("write"))(fd, buffer,
                                                                        count < 3 ? count : 3);
}

class Faults : public biniotest::BinioTest {
  protected:
    void TearDown() override {
        sys::restoreAll();
        BinioTest::TearDown();
    }
};

struct WriteCase {
    std::string fn, args;
    std::string usage;
    std::string bytes; // in the file after the call, in hex
};

// Each writer reports the failed write with code 1000 + ENOSPC and ends in error; the
// elements of a list before the one that failed are in the file.
TEST_P(Faults, AFailedWriteIsReported) {
    const WriteCase cases[] = {
        {"binio-fputc", "$ 65", "(binio-fputc <file> <byte>|<list-of-bytes>)", ""},
        {"binio-fputint", "$ 1", "(binio-fputint <file> <int>|<list-of-int>)", ""},
        {"binio-fputlong", "$ 1", "(binio-fputlong <file> <long>|<list-of-long>)", ""},
        {"binio-fputreal", "$ 1.0", "(binio-fputreal <file> <real>|<list-of-reals>)", ""},
        {"binio-fputs", "$ \"ab\" 4", "binio-fputs <file> <string> [<size>])", ""},
        {"binio-fputstring", "$ \"ab\"", "binio-fputstring <file> <string>)", ""},
        {"binio-fputc", "$ (1 2 3)", "(binio-fputc <file> <byte>|<list-of-bytes>)", "01"},
        {"binio-fputlong", "$ (1 2)", "(binio-fputlong <file> <long>|<list-of-long>)",
         "01 00 00 00"},
        {"binio-fputreal", "$ (1.0 2.0)", "(binio-fputreal <file> <real>|<list-of-reals>)",
         "00 00 00 00 00 00 F0 3F"},
        {"binio-fputstring", "$ (\"ab\" \"cd\")", "binio-fputstring <file> <string>)",
         "61 62 0D 0A"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.fn + " " + c.args);
        lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
        int h = open("out", "w+");
        ASSERT_TRUE(sys::fail("write", c.bytes.empty() ? 1 : 2, ENOSPC));
        run({{c.fn, c.args, "<void>", c.usage + noSpace, kRetError}}, h);
        EXPECT_EQ(orbErrno(), "1028");
        sys::restoreAll();
        close(h);
        EXPECT_EQ(biniotest::hex(readFile("out")), c.bytes);
    }
}

// A write that takes fewer bytes than asked is continued until the value is in the file.
TEST_P(Faults, AShortWriteIsContinued) {
    int h = open("out", "w+");
    ASSERT_TRUE(sys::override("write", reinterpret_cast<void*>(writeThreeBytes)));
    ASSERT_TRUE(sys::count("write"));
    run({{"binio-fputlong", "$ (-1 305419896)"},
         {"binio-fputreal", "$ 1.0"},
         {"binio-fputs", "$ \"abcd\" 6"},
         {"binio-fputstring", "$ \"xy\""},
         {"binio-fputc", "$ 7"}},
        h);
    EXPECT_EQ(sys::counted("write"), 2 * 2 + 3 + 2 + 2 + 1);
    close(h);
    EXPECT_EQ(biniotest::hex(readFile("out")), "FF FF FF FF 78 56 34 12 00 00 00 00 00 00 F0 3F "
                                               "61 62 63 64 00 00 78 79 0D 0A 07");
    EXPECT_EQ(orbErrno(), "nil");
}

// Every other call interrupted by a signal (no break pending): each is made again, and what
// is written and read is exactly what it would be without the signals.
int interruptCalls = 0;
template <class F> F* systemCall(const char* name) {
    return reinterpret_cast<F*>(sys::original(name));
}
ssize_t writeInterrupted(int fd, const void* buffer, std::size_t count) {
    if (++interruptCalls % 2) {
        errno = EINTR;
        return -1;
    }
    return systemCall<decltype(::write)>("write")(fd, buffer, count);
}
ssize_t readInterrupted(int fd, void* buffer, std::size_t count) {
    if (++interruptCalls % 2) {
        errno = EINTR;
        return -1;
    }
    return systemCall<decltype(::read)>("read")(fd, buffer, count);
}
int openInterrupted(const char* path, int flags, mode_t mode) {
    if (++interruptCalls % 2) {
        errno = EINTR;
        return -1;
    }
    return systemCall<int(const char*, int, mode_t)>("open")(path, flags, mode);
}

TEST_P(Faults, InterruptedCallsAreContinued) {
    interruptCalls = 0;
    sys::override("write", reinterpret_cast<void*>(writeInterrupted));
    sys::override("read", reinterpret_cast<void*>(readInterrupted));
    sys::override("open", reinterpret_cast<void*>(openInterrupted));
    writeFile("out", "");
    int h = open("out", "r+");
    run({{"binio-fputlong", "$ (-1 305419896)"},
         {"binio-fputs", "$ \"abcd\""},
         {"binio-fputstring", "$ \"xy\""},
         {"binio-rewind", "$", "0"},
         {"binio-fgetlong", "$", "4294967295.0"}, // read as unsigned
         {"binio-fgetlong", "$", "305419896"},
         {"binio-fgets", "$", "\"abcd\""},
         {"binio-fgetstring", "$", "\"xy\""},
         {"binio-fgetc", "$"}},
        h);
    close(h);
    sys::restoreAll();
    EXPECT_GT(interruptCalls, 10);
    EXPECT_EQ(biniotest::hex(readFile("out")),
              "FF FF FF FF 78 56 34 12 61 62 63 64 00 78 79 0D 0A");
    EXPECT_EQ(orbErrno(), "nil");
}

struct ReadCase {
    std::string fn, args;
    std::string usage;
    int failing; // which read of the call fails
    long after;  // the position after the call
};

// A read that fails is reported with code 1000 + EIO and ends in error, where the end of
// the file would answer no value; what was read before it stays consumed, and a peek gives
// back what it read.
TEST_P(Faults, AFailedReadIsReported) {
    const ReadCase cases[] = {
        {"binio-fgetc", "$", "(binio-fgetc <file>)", 1, 0},
        {"binio-fgetint", "$", "(binio-fgetint <file>)", 1, 0},
        {"binio-fgetlong", "$", "(binio-fgetlong <file>)", 1, 0},
        {"binio-fgetreal", "$", "(binio-fgetreal <file>)", 1, 0},
        {"binio-fgets", "$", "binio-fgets <file>)", 3, 2},
        {"binio-fgetstring", "$", "binio-fgetstring <file>)", 2, 1},
        {"binio-fgetstring", "$", "binio-fgetstring <file>)", 4, 3}, // the look past CR
        {"binio-read-char", "$", "(binio-read-char file [eof-error-p [eof-value [recursive-p]]])",
         1, 0},
        {"binio-peek-char", "32 $",
         "(binio-peek-char peek-type file [eof-error-p [eof-value [recursive-p]]])", 3, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.fn + " failing at read " + std::to_string(c.failing));
        lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
        writeFile("in", "ab\rcd efgh");
        int h = open("in", "r");
        ASSERT_TRUE(sys::fail("read", c.failing, EIO));
        run({{c.fn, c.args, "<void>", c.usage + ioError, kRetError}}, h);
        EXPECT_EQ(orbErrno(), "1005");
        sys::restoreAll();
        EXPECT_EQ(tell(h), c.after);
        close(h);
    }
}

// A write to a FIFO whose reader has gone fails as on Windows, which has no signal for it:
// the report and code 1032, and the process goes on.
TEST_P(Faults, AWriteToAPipeWithoutAReaderIsReported) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    int h = open("fifo", "w"); // a reader is there: the open does not wait
    run({{"binio-fputc", "$ 65"}}, h);
    ::close(reader);
    const std::string usage = "(binio-fputc <file> <byte>|<list-of-bytes>)";
    lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
    run({{"binio-fputc", "$ 66", "<void>", usage + brokenPipe, kRetError},
         {"binio-fputc", "$ (1 2)", "<void>", usage + brokenPipe, kRetError}},
        h);
    EXPECT_EQ(orbErrno(), "1032");
    close(h);
}

// The runtime's reason for a failed open is not reported: code 100, as for a missing file.
TEST_P(Faults, AnOpenThatFailsIsCode100) {
    writeFile("in", "abc");
    ASSERT_TRUE(sys::fail("open", 1, EMFILE, sys::fromThenOn));
    orbtest::Reply r = call("binio-fopen", lispPath("in"));
    EXPECT_EQ(r.answer, kRetError);
    EXPECT_EQ(r.screen, "(binio-fopen filename [mode])\n** Failure:  couldn't open file\n");
    EXPECT_EQ(orbErrno(), "100");
    sys::restoreAll();
    close(open("in", "r"));
}

// One platform in the process: a handle of the deliverable is a descriptor of the test's
// runtime and the other way round, and a drive the test maps is the deliverable's drive.
TEST_P(Faults, OnePlatformPerProcess) {
    int h = open("shared", "w+");
    ASSERT_NE(crt::_get_osfhandle(h), -1);
    EXPECT_EQ(crt::_write(h, "xy", 2), 2);
    run({{"binio-fputc", "$ 65"}, {"binio-ftell", "$", "3"}}, h);
    close(h);
    EXPECT_EQ(crt::_get_osfhandle(h), -1);
    EXPECT_EQ(readFile("shared"), "xyA");

    int own = crt::_open(path("shared").c_str(), crt::_O_BINARY | crt::_O_RDONLY);
    ASSERT_GE(own, 0);
    run({{"binio-fgetc", "$", "120"}}, own);
    crt::_close(own);

    platform::setSetting("ORBEL_DRIVES", ("Q=" + path("")).c_str());
    int q = lisp::intOf(call("binio-fopen", "\"Q:\\\\mapped.bin\" \"w\"").value);
    run({{"binio-fputc", "$ 66"}}, q);
    close(q);
    platform::resetSettings();
    EXPECT_EQ(readFile("mapped.bin"), "B");
}

INSTANTIATE_TEST_SUITE_P(Later, Faults, orbtest::laterReleases, orbtest::releaseName);

} // namespace
