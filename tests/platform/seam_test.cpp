// The fault seam: each Linux call of the stand-ins can be replaced by name and put back, and
// the C runtime and the Windows API answer a failure of the system in their own terms.
#include "platform/crt.h"
#include "platform/sys.h"
#include "platform/win32.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using orbtest::Scratch;

// Replaces a call until the fixture puts every call back.
template <class F> void replace(const char* name, F* function) {
    ASSERT_TRUE(sys::override(name, reinterpret_cast<void*>(function))) << name;
}
template <class F> F* systemCall(const char* name) {
    return reinterpret_cast<F*>(sys::original(name));
}

int runtimeErrno() {
    int value = -1;
    crt::_get_errno(&value);
    return value;
}

// What the fakes below share: a fixed time.
struct timespec monotonicNow, realNow;

ssize_t writeNoSpace(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}
// Passes at most two bytes on to the system.
ssize_t writeTwoBytes(int fd, const void* buffer, std::size_t count) {
    return systemCall<decltype(::write)>("write")(fd, buffer, count < 2 ? count : 2);
}
int clockFixed(clockid_t clock, struct timespec* ts) {
    *ts = clock == CLOCK_MONOTONIC ? monotonicNow : realNow;
    return 0;
}

class Seam : public ::testing::Test {
  protected:
    void TearDown() override { sys::restoreAll(); }

    // A runtime descriptor on a new file of the scratch directory.
    int create(const char* name) {
        int fd = crt::_open(name, crt::_O_BINARY | crt::_O_RDWR | crt::_O_CREAT,
                            crt::_S_IREAD | crt::_S_IWRITE);
        EXPECT_GE(fd, 0) << name;
        return fd;
    }

    Scratch dir;
};

TEST_F(Seam, ACallReplacedByNameAndPutBack) {
    EXPECT_FALSE(sys::override("no-such-call", reinterpret_cast<void*>(writeNoSpace)));
    EXPECT_EQ(sys::original("no-such-call"), nullptr);
    int fd = create("f.bin");
    replace("write", writeNoSpace);
    EXPECT_EQ(crt::_write(fd, "abc", 3), -1);
    EXPECT_EQ(runtimeErrno(), crt::errnum::nospc);
    EXPECT_STREQ(crt::strerror(runtimeErrno()), "No space left on device");
    ASSERT_TRUE(sys::override("write", nullptr)); // this one call back
    EXPECT_EQ(crt::_write(fd, "abc", 3), 3);
    replace("write", writeNoSpace);
    sys::restoreAll();
    EXPECT_EQ(crt::_write(fd, "de", 2), 2);
    crt::_close(fd);
    EXPECT_EQ(dir.read("f.bin"), "abcde");
}

// A counted fault fails the calls it names, in a row of six one-byte writes, and lets the
// others through: "x" for a call that fails, "." for one that writes.
TEST_F(Seam, ACountedFaultFailsTheCallsItNames) {
    struct Case {
        int nth, times;
        const char* calls;
    } const cases[] = {
        {1, 1, "x....."}, {3, 1, "..x..."}, {2, 2, ".xx..."}, {4, sys::fromThenOn, "...xxx"},
        {7, 1, "......"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        int fd = create("row.bin");
        ASSERT_TRUE(sys::fail("write", c.nth, ENOSPC, c.times));
        std::string seen, written;
        for (char byte : std::string("abcdef")) {
            crt::_set_errno(0);
            if (crt::_write(fd, &byte, 1) == 1) {
                seen += '.';
                written += byte;
            } else {
                seen += 'x';
                EXPECT_EQ(runtimeErrno(), crt::errnum::nospc);
            }
        }
        EXPECT_EQ(seen, c.calls);
        EXPECT_EQ(sys::counted("write"), 6);
        sys::restoreAll();
        EXPECT_EQ(sys::counted("write"), 0);
        crt::_close(fd);
        EXPECT_EQ(dir.read("row.bin"), written);
        crt::remove("row.bin");
    }
}

// A fault lies over whatever the call is, a replacement set before it or after it; arming it
// again counts afresh, and putting the one call back disarms it and drops the replacement.
TEST_F(Seam, AFaultOverAReplacement) {
    int fd = create("layered.bin");
    replace("write", writeTwoBytes);
    ASSERT_TRUE(sys::fail("write", 2, EIO));
    EXPECT_EQ(crt::_write(fd, "abcd", 4), 2);
    EXPECT_EQ(crt::_write(fd, "cd", 2), -1);
    EXPECT_EQ(runtimeErrno(), crt::errnum::io);
    EXPECT_EQ(crt::_write(fd, "cd", 2), 2);
    sys::restoreAll();

    ASSERT_TRUE(sys::fail("write", 2, EIO));
    replace("write", writeTwoBytes); // beneath the fault, which stays armed
    EXPECT_EQ(crt::_write(fd, "efgh", 4), 2);
    EXPECT_EQ(crt::_write(fd, "gh", 2), -1);
    EXPECT_EQ(sys::counted("write"), 2);
    ASSERT_TRUE(sys::fail("write", 1, ENOSPC));
    EXPECT_EQ(sys::counted("write"), 0);
    EXPECT_EQ(crt::_write(fd, "gh", 2), -1);
    EXPECT_EQ(runtimeErrno(), crt::errnum::nospc);

    ASSERT_TRUE(sys::override("write", nullptr));
    EXPECT_EQ(sys::counted("write"), 0);
    EXPECT_EQ(crt::_write(fd, "ghij", 4), 4);
    crt::_close(fd);
    EXPECT_EQ(dir.read("layered.bin"), "abcdefghij");
}

TEST_F(Seam, CallsWithoutAFailureAreRefused) {
    EXPECT_FALSE(sys::fail("no-such-call", 1, EIO));
    EXPECT_FALSE(sys::fail("free", 1, EIO));
    EXPECT_FALSE(sys::fail("freelocale", 1, EIO));
    EXPECT_FALSE(sys::fail("nl_langinfo_l", 1, EIO));
    EXPECT_FALSE(sys::fail("write", 0, EIO));
    EXPECT_FALSE(sys::fail("write", 1, EIO, 0));
    EXPECT_FALSE(sys::count("no-such-call"));
    // Counting is no failure: free may be counted.
    ASSERT_TRUE(sys::count("free"));
    crt::free(crt::_fullpath(nullptr, "x", 0));
    EXPECT_EQ(sys::counted("free"), 1);
    EXPECT_EQ(sys::counted("malloc"), 0); // never armed
}

// A failure of the system as the runtime's error number, and what the runtime keeps of it.
TEST_F(Seam, FailuresInTheRuntimesNumbering) {
    struct Case {
        const char* label;
        const char* call;
        int linuxError;
        std::function<bool()> failsAsExpected; // the call under the fault
        int error;
    };
    char byte;
    int fd = create("data.bin");
    ASSERT_EQ(crt::_write(fd, "xyz", 3), 3);
    crt::_lseek(fd, 0, crt::_SEEK_SET);
    const Case cases[] = {
        {"write: no space", "write", ENOSPC, [&] { return crt::_write(fd, "abc", 3) == -1; },
         crt::errnum::nospc},
        {"read: I/O error", "read", EIO, [&] { return crt::_read(fd, &byte, 1) == -1; },
         crt::errnum::io},
        {"open: too many files", "open", EMFILE,
         [] { return crt::_open("other.bin", crt::_O_RDONLY) == -1; }, crt::errnum::mfile},
        {"_fullpath: no memory", "malloc", ENOMEM,
         [] { return crt::_fullpath(nullptr, "x", 0) == nullptr; }, crt::errnum::nomem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        crt::_set_errno(0);
        ASSERT_TRUE(sys::fail(c.call, 1, c.linuxError, sys::fromThenOn));
        EXPECT_TRUE(c.failsAsExpected());
        EXPECT_EQ(runtimeErrno(), c.error);
        sys::restoreAll();
    }
    // Nothing was consumed, written or handed out under the faults.
    EXPECT_EQ(crt::_read(fd, &byte, 1), 1);
    EXPECT_EQ(byte, 'x');
    int next = create("next.bin");
    EXPECT_EQ(next, fd + 1); // the failed open took no descriptor
    crt::_close(next);
    crt::_close(fd);
    EXPECT_EQ(dir.read("data.bin"), "xyz");
}

// The runtime answers a short write with its count; continuing it is the caller's part.
TEST_F(Seam, AShortWriteAnswersItsCount) {
    int fd = create("short.bin");
    replace("write", writeTwoBytes);
    EXPECT_EQ(crt::_write(fd, "abcdef", 6), 2);
    EXPECT_EQ(crt::_write(fd, "cdef", 4), 2);
    crt::_close(fd);
    EXPECT_EQ(dir.read("short.bin"), "abcd");
}

// A directory that cannot be read to its end gives no search rather than part of a listing
// passing for the whole; the directory is closed all the same.
TEST_F(Seam, AListingThatFailsHalfWay) {
    for (const char* name : {"a", "b", "c", "d", "e"})
        dir.makeFile(std::string("list/") + name);
    auto listing = [](std::vector<std::string>* names) {
        win32::WIN32_FIND_DATAA data;
        win32::HANDLE search = win32::FindFirstFileA("list\\*", &data);
        if (search == win32::INVALID_HANDLE_VALUE) return false;
        do
            names->emplace_back(data.cFileName);
        while (win32::FindNextFileA(search, &data));
        return win32::FindClose(search) == win32::TRUE;
    };
    // After ".", ".." and one name, in whatever order the system reads.
    ASSERT_TRUE(sys::fail("readdir", 4, EIO));
    ASSERT_TRUE(sys::count("closedir"));
    std::vector<std::string> names;
    EXPECT_FALSE(listing(&names));
    EXPECT_EQ(win32::GetLastError(), win32::ERROR_GEN_FAILURE);
    EXPECT_EQ(sys::counted("readdir"), 4);
    EXPECT_EQ(sys::counted("closedir"), 1);

    EXPECT_TRUE(listing(&names));
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a", "b", "c", "d", "e"}));
    EXPECT_EQ(sys::counted("closedir"), 2);
}

TEST_F(Seam, GoneCurrentDirectory) {
    ASSERT_TRUE(sys::fail("getcwd", 1, ENOENT, sys::fromThenOn));
    char buffer[64];
    EXPECT_EQ(win32::GetCurrentDirectoryA(sizeof buffer, buffer), 0u);
    EXPECT_EQ(win32::GetLastError(), win32::ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(crt::_fullpath(buffer, "x", sizeof buffer), nullptr); // relative to nothing
    sys::restoreAll();
    EXPECT_EQ(crt::_fullpath(buffer, "x", sizeof buffer), buffer);
}

// With the clocks fixed, time() answers the fixed second and clock() stands still until the
// fixed monotonic time moves, then counts exactly what it moved.
TEST_F(Seam, FixedTimeSource) {
    monotonicNow = {5000, 250000000};
    realNow = {1700000000, 999999999};
    replace("clock_gettime", clockFixed);
    std::time_t stored = 0;
    EXPECT_EQ(crt::time(&stored), 1700000000);
    EXPECT_EQ(stored, 1700000000);
    std::int32_t first = crt::clock();
    EXPECT_EQ(crt::clock(), first);
    monotonicNow.tv_sec += 1;
    monotonicNow.tv_nsec += 500000000; // 5001.75 s
    EXPECT_EQ(crt::clock() - first, 1500);
}

} // namespace
