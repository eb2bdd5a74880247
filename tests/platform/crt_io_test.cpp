// The C runtime's descriptor I/O: the Windows mode table, its own descriptor table, seeking.
#include "platform/crt.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using orbtest::Scratch;

using namespace crt;

int lastErrno() {
    int value = -1;
    _get_errno(&value);
    return value;
}

std::string readAll(int fd) {
    std::string text;
    char c;
    while (_read(fd, &c, 1) == 1)
        text += c;
    return text;
}

constexpr int modeR = 0x8000, modeRPlus = 0x8002, modeW = 0x8101, modeWPlus = 0x8301,
              modeA = 0x8109;

// The five flag words of the BINIO mode table on an existing ten-byte file: three bytes
// written right after the open.
TEST(CrtOpen, ModeTableOnAnExistingFile) {
    struct Case {
        const char* label;
        int oflag;
        bool writes;
        bool reads;
        const char* after;
    };
    const Case cases[] = {
        {"r", modeR, false, true, "0123456789"},
        {"r+", modeRPlus, true, true, "abc3456789"},
        {"w: in place, length kept", modeW, true, false, "abc3456789"},
        {"w+: truncated", modeWPlus, true, false, "abc"},
        {"a: at the end", modeA, true, false, "0123456789abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scratch dir;
        dir.makeFile("ten.bin", "0123456789");
        int fd = _open("ten.bin", c.oflag, _S_IREAD | _S_IWRITE);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(_tell(fd), 0);
        EXPECT_EQ(_write(fd, "abc", 3), c.writes ? 3 : -1);
        if (!c.writes) {
            EXPECT_EQ(lastErrno(), errnum::badf);
        }
        char byte;
        EXPECT_EQ(_read(fd, &byte, 1), c.reads ? 1 : -1);
        EXPECT_EQ(_close(fd), 0);
        EXPECT_EQ(dir.read("ten.bin"), c.after);
    }
}

TEST(CrtOpen, AppendWritesAtTheEndAfterASeekToTheStart) {
    Scratch dir;
    dir.makeFile("log.txt", "0123456789");
    int fd = _open("log.txt", modeA, _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(_tell(fd), 0);
    EXPECT_EQ(_write(fd, "ab", 2), 2);
    EXPECT_EQ(_tell(fd), 12);
    EXPECT_EQ(_lseek(fd, 0, _SEEK_SET), 0);
    EXPECT_EQ(_write(fd, "cd", 2), 2);
    EXPECT_EQ(_tell(fd), 14);
    _close(fd);
    EXPECT_EQ(dir.read("log.txt"), "0123456789abcd");
}

TEST(CrtOpen, CreatingModesMakeAMissingFileTheOthersFail) {
    Scratch dir;
    for (int oflag : {modeW, modeWPlus, modeA}) {
        int fd = _open("new.bin", oflag, _S_IREAD | _S_IWRITE);
        ASSERT_GE(fd, 0) << std::hex << oflag;
        EXPECT_EQ(_write(fd, "\r\n", 2), 2); // bytes as given, no line-end translation
        _close(fd);
        EXPECT_EQ(dir.read("new.bin"), "\r\n");
        std::filesystem::remove(dir.native("new.bin"));
    }
    for (int oflag : {modeR, modeRPlus}) {
        EXPECT_EQ(_open("new.bin", oflag, 0), -1);
        EXPECT_EQ(lastErrno(), errnum::noent);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.native("new.bin")));
}

TEST(CrtOpen, PermissionsOfACreatedFile) {
    Scratch dir;
    mode_t oldMask = ::umask(022);
    int fd = _open("rw.bin", modeW, _S_IREAD | _S_IWRITE);
    int ro = _open("ro.bin", modeW, _S_IREAD);
    ::umask(oldMask);
    ASSERT_GE(fd, 0);
    ASSERT_GE(ro, 0);
    EXPECT_EQ(_write(ro, "x", 1), 1); // the descriptor that created it may still write
    _close(fd);
    _close(ro);
    struct stat st;
    ASSERT_EQ(::stat(dir.native("rw.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(dir.native("ro.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    // Windows refuses to write a read-only file, whoever asks.
    EXPECT_EQ(_open("ro.bin", modeRPlus, 0), -1);
    EXPECT_EQ(lastErrno(), errnum::acces);
    EXPECT_EQ(_open("ro.bin", modeWPlus, 0), -1);
    EXPECT_EQ(dir.read("ro.bin"), "x");
}

TEST(CrtOpen, NamesThatCannotBeOpened) {
    Scratch dir;
    dir.makeDir("sub");
    dir.makeFile("f.bin", "data");
    struct Case {
        const char* name;
        int oflag;
        int err;
    };
    const Case cases[] = {
        {"sub", modeR, errnum::acces}, // a directory, even read only
        {"sub", modeW, errnum::acces},
        {"f.bin\\", modeR, errnum::noent}, // a file written as a directory
        {"", modeR, errnum::noent},
        {"f*.bin", modeR, errnum::noent},
        {"missing\\f.bin", modeW, errnum::noent},
        {"f.bin\\x", modeW, errnum::noent},
        {"f.bin", _O_WRONLY | _O_RDWR, errnum::inval},
        {"f.bin", _O_CREAT | _O_EXCL | _O_WRONLY, errnum::exist},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_open(c.name, c.oflag, _S_IREAD | _S_IWRITE), -1) << c.name;
        EXPECT_EQ(lastErrno(), c.err) << c.name;
    }
    EXPECT_EQ(_open(nullptr, modeR, 0), -1);
}

TEST(CrtOpen, NamesGoThroughThePathView) {
    Scratch dir;
    dir.makeDir("d/sub");
    dir.makeFile("d/sub/f.bin", "via D");
    dir.setSetting("ORBEL_DRIVES", "D=" + dir.native("d"));
    for (const char* name : {"D:\\sub\\f.bin", "d:/sub//f.bin", "D:\\x\\..\\sub\\.\\f.bin"}) {
        int fd = _open(name, modeR, 0);
        ASSERT_GE(fd, 0) << name;
        EXPECT_EQ(readAll(fd), "via D");
        _close(fd);
    }
    EXPECT_EQ(_open("E:\\f.bin", modeR, 0), -1);
}

TEST(CrtDescriptors, LowestFreeNumberIsHandedOut) {
    Scratch dir;
    dir.makeFile("a", "A");
    int first = _open("a", modeR, 0);
    int second = _open("a", modeR, 0);
    int third = _open("a", modeR, 0);
    ASSERT_GE(first, 3);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, first + 2);
    _close(second);
    EXPECT_EQ(_open("a", modeR, 0), second);
    EXPECT_GE(_get_osfhandle(first), 0);
    _close(first);
    EXPECT_EQ(_get_osfhandle(first), -1);
    _close(second);
    _close(third);
    EXPECT_EQ(_close(third), -1);
    EXPECT_EQ(lastErrno(), errnum::badf);
}

// A Linux descriptor the runtime did not hand out, say the host's own database, must not be
// reachable: not for status, not for writing, not for closing.
TEST(CrtDescriptors, ForeignDescriptorsAreNotOpenInTheRuntime) {
    Scratch dir;
    dir.makeFile("host.db", "precious");
    int foreign = ::open(dir.native("host.db").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(foreign, 3);
    struct _stat st;
    EXPECT_EQ(_fstat(foreign, &st), -1);
    EXPECT_EQ(lastErrno(), errnum::badf);
    EXPECT_EQ(_get_osfhandle(foreign), -1);
    EXPECT_EQ(_write(foreign, "x", 1), -1);
    EXPECT_EQ(lastErrno(), errnum::badf);
    EXPECT_EQ(_lseek(foreign, 0, _SEEK_END), -1);
    EXPECT_EQ(_close(foreign), -1);
    EXPECT_EQ(::fcntl(foreign, F_GETFD), FD_CLOEXEC); // still open
    ::close(foreign);
    EXPECT_EQ(dir.read("host.db"), "precious");
    for (int fd : {-1, 255, 2048, 1 << 30}) {
        EXPECT_EQ(_fstat(fd, &st), -1) << fd;
        EXPECT_EQ(_get_osfhandle(fd), -1) << fd;
    }
}

TEST(CrtDescriptors, StandardStreamsAreOpen) {
    struct _stat st;
    for (int fd : {0, 1, 2}) {
        EXPECT_EQ(_fstat(fd, &st), 0) << fd;
        EXPECT_EQ(_get_osfhandle(fd), fd) << fd;
    }
    EXPECT_EQ(_write(2, "", 0), 0);
}

// Any program the platform is loaded into, started with 0, 1 and 2 closed, has them open on
// /dev/null before its first file is opened: the file gets a number of its own. This test
// runs itself again so (the child's part is the same test with ORBEL_STREAMS_CHILD set).
TEST(CrtDescriptors, ClosedStandardStreamsAreOpenedAtLoad) {
    if (std::getenv("ORBEL_STREAMS_CHILD")) {
        struct stat null {
        }, st{};
        ASSERT_EQ(::stat("/dev/null", &null), 0);
        for (int fd : {0, 1, 2}) {
            ASSERT_EQ(::fstat(fd, &st), 0) << fd;
            EXPECT_EQ(st.st_rdev, null.st_rdev) << fd;
        }
        Scratch dir;
        dir.makeFile("a", "A");
        int h = _open("a", modeR, 0);
        EXPECT_GE(_get_osfhandle(h), 3);
        _close(h);
        return;
    }
    pid_t pid = fork();
    if (pid == 0) {
        setenv("ORBEL_STREAMS_CHILD", "1", 1);
        for (int fd : {0, 1, 2})
            ::close(fd);
        execl("/proc/self/exe", "platform_tests",
              "--gtest_filter=CrtDescriptors.ClosedStandardStreamsAreOpenedAtLoad", nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(CrtDescriptors, FstatOfAnOpenFile) {
    Scratch dir;
    dir.makeFile("f.bin", std::string(40000, 'x'));
    int fd = _open("f.bin", modeR, 0);
    struct _stat st;
    ASSERT_EQ(_fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode, 0x81B6);
    EXPECT_EQ(st.st_size, 40000);
    EXPECT_NEAR(st.st_mtime, ::time(nullptr), 60);
    _close(fd);
}

TEST(CrtSeek, FailuresLeaveThePositionAlone) {
    Scratch dir;
    dir.makeFile("ten.bin", "0123456789");
    int fd = _open("ten.bin", modeR, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(_lseek(fd, 4, _SEEK_SET), 4);
    struct Case {
        _off_t offset;
        int origin;
    };
    for (Case c : {Case{0, 5}, Case{0, -1}, Case{-1, _SEEK_SET}, Case{-5, _SEEK_CUR},
                   Case{-11, _SEEK_END}, Case{INT32_MAX, _SEEK_CUR}}) {
        EXPECT_EQ(_lseek(fd, c.offset, c.origin), -1) << c.offset << " from " << c.origin;
        EXPECT_EQ(lastErrno(), errnum::inval);
        EXPECT_EQ(_tell(fd), 4);
    }
    EXPECT_EQ(_lseek(fd, -1, _SEEK_END), 9);
    EXPECT_EQ(_lseek(fd, -2, _SEEK_CUR), 7);
    EXPECT_EQ(_lseek(fd, 20, _SEEK_SET), 20); // beyond the end is allowed
    char c;
    EXPECT_EQ(_read(fd, &c, 1), 0);
    _close(fd);
}

} // namespace
