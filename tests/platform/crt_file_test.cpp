// The C runtime's calls on file names: _stat, remove, _mkdir, _rmdir, _fullpath.
#include "platform/crt.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

using orbtest::Scratch;

using namespace crt;
namespace fs = std::filesystem;

int lastErrno() {
    int value = -1;
    _get_errno(&value);
    return value;
}

// Files with and without extensions, a program, a read-only file, a hidden file, a
// subdirectory and a link to it.
class CrtFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.makeFile("plain.txt", std::string(100, 'p'));
        dir.makeFile("noext");
        dir.makeFile("prog.EXE");
        dir.makeFile(".hidden");
        dir.makeFile("ro.txt", "read only");
        fs::permissions(dir.native("ro.txt"), fs::perms(0444));
        dir.makeDir("sub");
        dir.makeFile("sub/inner.txt");
        fs::create_directory_symlink("sub", dir.native("link-to-sub"));
    }
    Scratch dir;
};

TEST_F(CrtFiles, StatModesAndRefusedNames) {
    constexpr int refused = -1;
    struct Case {
        const char* name;
        int mode; // or refused, with errno 2
    };
    const Case cases[] = {
        {"plain.txt", 0x81B6},
        {"noext", 0x81B6},
        {".hidden", 0x81B6},
        {"ro.txt", 0x8124},
        {"prog.EXE", 0x81FF},
        {"sub", 0x41FF},
        {"link-to-sub", 0x41FF},
        {"sub\\inner.txt", 0x81B6},
        {"sub/../plain.txt", 0x81B6},
        {".", 0x41FF},
        {"..", 0x41FF},
        {"\\", 0x41FF},
        {"/", 0x41FF},
        {"C:\\", 0x41FF},
        {"C:/", 0x41FF},
        {"sub\\", refused},
        {"sub/", refused},
        {"sub\\\\", refused},
        {"plain.txt\\", refused},
        {"C:", refused},
        {"C:\\\\", refused},
        {"", refused},
        {"*.txt", refused},
        {"plain.tx?", refused},
        {"missing", refused},
        {"missing\\plain.txt", refused},
        {"plain.txt\\x", refused},
    };
    for (const Case& c : cases) {
        struct _stat st;
        _set_errno(0);
        int answer = _stat(c.name, &st);
        if (c.mode == refused) {
            EXPECT_EQ(answer, -1) << c.name;
            EXPECT_EQ(lastErrno(), errnum::noent) << c.name;
        } else {
            EXPECT_EQ(answer, 0) << c.name;
            EXPECT_EQ(st.st_mode, c.mode) << c.name;
        }
    }
}

TEST_F(CrtFiles, StatSizeAndTime) {
    constexpr std::time_t known = 1000000000; // 2001-09-09 01:46:40 UTC
    fs::last_write_time(
        dir.native("plain.txt"),
        fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(known)));
    dir.makeFile("big.bin");
    ASSERT_EQ(::truncate(dir.native("big.bin").c_str(), 3000000000LL), 0); // sparse
    dir.makeFile("huge.bin");
    ASSERT_EQ(::truncate(dir.native("huge.bin").c_str(), (1LL << 32) + 100), 0);
    struct _stat st;
    ASSERT_EQ(_stat("plain.txt", &st), 0);
    EXPECT_EQ(st.st_size, 100);
    EXPECT_EQ(st.st_mtime, known);
    ASSERT_EQ(_stat("big.bin", &st), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(st.st_size), 3000000000u);
    ASSERT_EQ(_stat("huge.bin", &st), 0);
    EXPECT_EQ(st.st_size, 100); // the low 32 bits
    ASSERT_EQ(_stat("sub", &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_dev, 2u); // C:
}

TEST_F(CrtFiles, RemoveDeletesFilesOnly) {
    struct Case {
        const char* name;
        int err; // 0 for success
    };
    const Case cases[] = {
        {"plain.txt", 0},         {"plain.txt", errnum::noent}, {"sub", errnum::acces},
        {"sub\\", errnum::acces}, {"ro.txt", errnum::acces},    {"noext\\", errnum::noent},
        {"n*", errnum::noent},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(crt::remove(c.name), c.err ? -1 : 0) << c.name;
        if (c.err) {
            EXPECT_EQ(lastErrno(), c.err) << c.name;
        }
    }
    EXPECT_FALSE(fs::exists(dir.native("plain.txt")));
    EXPECT_TRUE(fs::exists(dir.native("sub")));
    EXPECT_TRUE(fs::exists(dir.native("ro.txt")));
    EXPECT_TRUE(fs::exists(dir.native("noext")));
}

// The Windows runtime opens without delete sharing: a file open through it is not deleted,
// under any of its names, until its last descriptor is closed. A link to it is a file of its
// own, and goes.
TEST_F(CrtFiles, RemoveRefusesAFileOpenThroughTheRuntime) {
    fs::create_hard_link(dir.native("plain.txt"), dir.native("second-name.txt"));
    fs::create_symlink("plain.txt", dir.native("link.txt"));
    int first = _open("plain.txt", _O_BINARY | _O_RDWR);
    int second = _open("sub\\..\\plain.txt", _O_BINARY | _O_RDONLY);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    for (const char* name : {"plain.txt", "second-name.txt"}) {
        _set_errno(0);
        EXPECT_EQ(crt::remove(name), -1) << name;
        EXPECT_EQ(lastErrno(), errnum::acces) << name;
    }
    EXPECT_EQ(crt::remove("link.txt"), 0);
    EXPECT_EQ(crt::remove("noext"), 0); // another file
    ASSERT_EQ(_close(first), 0);
    EXPECT_EQ(crt::remove("plain.txt"), -1); // still open once
    EXPECT_EQ(_write(second, "x", 1), -1);   // open for reading only
    ASSERT_EQ(_close(second), 0);
    EXPECT_EQ(crt::remove("plain.txt"), 0);
    EXPECT_EQ(crt::remove("second-name.txt"), 0);
    EXPECT_FALSE(fs::exists(dir.native("plain.txt")));
    EXPECT_FALSE(fs::exists(dir.native("second-name.txt")));
}

TEST_F(CrtFiles, MakeAndRemoveDirectories) {
    struct Case {
        int (*call)(const char*);
        const char* name;
        int err; // 0 for success
    };
    const Case cases[] = {
        {_mkdir, "new", 0},
        {_mkdir, "new", errnum::exist},
        {_mkdir, "sub", errnum::exist},
        {_mkdir, "missing\\new", errnum::noent},
        {_mkdir, "trailing\\", 0},
        {_mkdir, "plain.txt\\x", errnum::noent},
        {_rmdir, "sub", errnum::notempty},
        {_rmdir, "plain.txt", errnum::inval},
        {_rmdir, "missing", errnum::noent},
        {_rmdir, "new", 0},
        {_rmdir, "trailing\\", 0},
        {_rmdir, ".", errnum::acces}, // the current directory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call == _mkdir ? "_mkdir " : "_rmdir ") + c.name);
        _set_errno(0);
        EXPECT_EQ(c.call(c.name), c.err ? -1 : 0);
        EXPECT_EQ(lastErrno(), c.err);
    }
    EXPECT_FALSE(fs::exists(dir.native("new")));
    EXPECT_FALSE(fs::exists(dir.native("trailing")));
    EXPECT_TRUE(fs::exists(dir.native("sub/inner.txt")));
}

// The current directory is D:\sub.
class CrtFullPath : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.makeDir("sub");
        dir.setSetting("ORBEL_DRIVES", "D=" + dir.root().string());
        dir.chdir("sub");
    }
    Scratch dir;
};

TEST_F(CrtFullPath, ResolvedAsText) {
    struct Case {
        const char* name;
        const char* full;
    };
    const Case cases[] = {
        {"", "D:\\sub"},
        {".", "D:\\sub"},
        {"plan.bin", "D:\\sub\\plan.bin"},
        {"a/b", "D:\\sub\\a\\b"},
        {"a\\\\b//c", "D:\\sub\\a\\b\\c"},
        {"a\\", "D:\\sub\\a\\"},
        {"..\\x", "D:\\x"},
        {"\\x", "D:\\x"},
        {"\\", "D:\\"},
        {"C:\\..\\..\\x", "C:\\x"},
        {"C:x", "C:\\x"},
        {"d:x", "D:\\sub\\x"},
        {"no\\such\\dir\\..\\file", "D:\\sub\\no\\such\\file"},
    };
    for (const Case& c : cases) {
        char buffer[260];
        EXPECT_EQ(_fullpath(buffer, c.name, sizeof buffer), buffer) << c.name;
        EXPECT_STREQ(buffer, c.full) << c.name;
    }
}

TEST_F(CrtFullPath, AnswerThatDoesNotFitWritesNothing) {
    const char* full = "D:\\sub\\plan.bin";
    const size_t fits = std::strlen(full) + 1;
    char buffer[64];
    for (size_t size : {size_t{0}, size_t{1}, fits - 1}) {
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(_fullpath(buffer, "plan.bin", size), nullptr) << size;
        EXPECT_EQ(lastErrno(), errnum::range);
        EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '#'));
    }
    EXPECT_EQ(_fullpath(buffer, "plan.bin", fits), buffer);
    EXPECT_STREQ(buffer, full);

    char* allocated = _fullpath(nullptr, "plan.bin", 0);
    ASSERT_NE(allocated, nullptr);
    EXPECT_STREQ(allocated, full);
    crt::free(allocated);
}

} // namespace
