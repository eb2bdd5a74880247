// The Windows rules for file names that every call taking a name follows: trailing dots and
// spaces, wildcards, device names, the long-name prefix, names without a current directory,
// and the runtime's error texts.
#include "platform/crt.h"
#include "platform/win32.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using orbtest::Scratch;

namespace fs = std::filesystem;

int lastErrno() {
    int value = -1;
    crt::_get_errno(&value);
    return value;
}

std::string failed() {
    return "errno " + std::to_string(lastErrno());
}

std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// What a call answers for a name, as one line of text.
std::string ask(const std::string& call, const std::string& name) {
    const char* n = name.c_str();
    crt::_set_errno(0);
    if (call == "_stat") {
        struct crt::_stat st;
        if (crt::_stat(n, &st) != 0) return failed();
        return hex(st.st_mode) + " " + std::to_string(st.st_size);
    }
    if (call == "attributes") {
        win32::DWORD attributes = win32::GetFileAttributesA(n);
        return attributes == win32::INVALID_FILE_ATTRIBUTES ? "missing" : hex(attributes);
    }
    if (call == "read") { // _open for reading, then what it reads
        int fd = crt::_open(n, crt::_O_RDONLY | crt::_O_BINARY);
        if (fd < 0) return failed();
        std::string text;
        char buffer[64];
        for (int got; (got = crt::_read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(got));
        crt::_close(fd);
        return "read \"" + text + "\"";
    }
    if (call == "write") { // _open for writing, created and truncated, then "new" written
        int fd = crt::_open(n, crt::_O_WRONLY | crt::_O_CREAT | crt::_O_TRUNC | crt::_O_BINARY,
                            crt::_S_IREAD | crt::_S_IWRITE);
        if (fd < 0) return failed();
        int wrote = crt::_write(fd, "new", 3);
        crt::_close(fd);
        return "wrote " + std::to_string(wrote);
    }
    if (call == "remove") return crt::remove(n) == 0 ? "0" : failed();
    if (call == "_mkdir") return crt::_mkdir(n) == 0 ? "0" : failed();
    if (call == "_rmdir") return crt::_rmdir(n) == 0 ? "0" : failed();
    if (call == "_fullpath") {
        char buffer[260];
        return crt::_fullpath(buffer, n, sizeof buffer) ? buffer : failed();
    }
    if (call == "find") { // the names a search delivers, between brackets
        win32::WIN32_FIND_DATAA data;
        win32::HANDLE search = win32::FindFirstFileA(n, &data);
        std::string found = "[";
        if (search != win32::INVALID_HANDLE_VALUE) {
            do
                found += (found.size() > 1 ? " " : "") + std::string(data.cFileName);
            while (win32::FindNextFileA(search, &data));
            win32::FindClose(search);
        }
        return found + "]";
    }
    return "no such call " + call;
}

struct Row {
    const char* call;
    std::string name; // "{}" stands for the scratch directory's Windows form
    std::string answer;
};

std::string filled(std::string text, const std::string& here) {
    for (size_t at; (at = text.find("{}")) != std::string::npos;)
        text.replace(at, 2, here);
    return text;
}

void expectRows(const std::vector<Row>& rows, const std::string& here) {
    for (const Row& row : rows) {
        std::string name = filled(row.name, here);
        EXPECT_EQ(ask(row.call, name), filled(row.answer, here))
            << row.call << " \"" << name << "\"";
    }
}

// The scratch directory's Windows form under the default drives.
std::string windowsForm(const fs::path& native) {
    std::string text = "C:" + native.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

TEST(NameRules, TrailingDotsAndSpacesAreDropped) {
    Scratch dir;
    dir.makeFile("file.txt", "12345");
    dir.makeFile("gone.txt");
    dir.makeDir("sub");
    const std::vector<Row> rows = {
        {"_stat", "file.txt.", "0x81B6 5"},
        {"_stat", "file.txt ", "0x81B6 5"},
        {"_stat", "file.txt. . ", "0x81B6 5"},
        {"_stat", "sub.", "0x41FF 0"},
        {"_stat", "sub\\..\\file.txt.", "0x81B6 5"},
        {"_stat", "file.txt.\\", "errno 2"}, // only the last component: here a directory's
        {"_stat", "file", "errno 2"},
        {"attributes", "file.txt.", "0x20"},
        {"attributes", "sub  ", "0x10"},
        {"read", "file.txt..", "read \"12345\""},
        {"write", "new.txt. ", "wrote 3"},
        {"remove", "gone.txt.", "0"},
        {"remove", "gone.txt", "errno 2"},
        {"_mkdir", "made. ", "0"},
        {"_mkdir", "made", "errno 17"},
        {"_rmdir", "made.", "0"},
        {"find", "file.txt.", "[file.txt]"},
        {"find", "sub ", "[sub]"},
        {"_fullpath", "a.txt. ", "{}\\a.txt"},
        {"_fullpath", "dir\\a.txt.", "{}\\dir\\a.txt"},
        {"_fullpath", "a.txt.\\", "{}\\a.txt.\\"},
        {"_fullpath", "sub\\..", "{}"},
        {"_fullpath", "sub\\.", "{}\\sub"},
        {"_fullpath", "sub\\ ..", "{}\\sub\\"},
    };
    expectRows(rows, windowsForm(dir.root()));
    EXPECT_EQ(dir.read("new.txt"), "new");
    EXPECT_FALSE(fs::exists(dir.native("new.txt. ")));
    EXPECT_FALSE(fs::exists(dir.native("gone.txt")));
    EXPECT_FALSE(fs::exists(dir.native("made")));
}

TEST(NameRules, WildcardsMatchAsWindowsMatches) {
    Scratch dir;
    for (const char* name : {"x", "x1", "x22", "x333", "x.a", "ab.tx", "ab.txt", "ab.txtx",
                             "a.b.tx", "abcd", "abcde", "a.b", "readme", "ReadMe.TXT"})
        dir.makeFile(std::string("w/") + name);
    dir.makeDir("w/sub.d");
    const std::vector<Row> rows = {
        // `?` is one character, or none at the end of a name or before its dot.
        {"find", "w\\x??", "[x x1 x22]"},
        {"find", "w\\x?", "[x x1]"},
        {"find", "w\\????", "[abcd x x1 x22 x333]"}, // no dot: `.` and `..` neither
        {"find", "w\\*.tx?", "[a.b.tx ab.tx ab.txt ReadMe.TXT]"},
        {"find", "w\\ab.?", "[]"},
        {"find", "w\\ab.???", "[ab.tx ab.txt]"},
        {"find", "w\\?.b", "[a.b]"},
        {"find", "w\\a?b", "[]"}, // `?` matches no dot
        // A dot before a wildcard or at the end is a dot, or the end of the name.
        {"find", "w\\*.", "[. .. abcd abcde readme x x1 x22 x333]"},
        {"find", "w\\x.*", "[x x.a]"},
        {"find", "w\\x*.", "[x x1 x22 x333]"},
        {"find", "w\\readme.*", "[readme ReadMe.TXT]"},
        // `*` before a dot stops at the name's last dot; elsewhere it matches anything.
        {"find", "w\\*.*.",
         "[. .. a.b a.b.tx ab.tx ab.txt ab.txtx abcd abcde readme ReadMe.TXT "
         "sub.d x x.a x1 x22 x333]"},
        {"find", "w\\*.b", "[a.b]"},
        {"find", "w\\a*.tx", "[a.b.tx ab.tx]"},
        {"find", "w\\*b*", "[a.b a.b.tx ab.tx ab.txt ab.txtx abcd abcde sub.d]"},
        {"find", "w\\*.d", "[sub.d]"},
        {"find", "w\\*.TXT", "[ab.txt ReadMe.TXT]"},
    };
    expectRows(rows, "");
    EXPECT_EQ(ask("find", "w\\*.*"), ask("find", "w\\*"));
    EXPECT_EQ(ask("find", "w\\*.*."), ask("find", "w\\*"));
}

TEST(NameRules, DeviceNamesInAnyDirectory) {
    Scratch dir;
    dir.makeDir("sub");
    const std::vector<Row> rows = {
        {"write", "nul", "wrote 3"},
        {"write", "NUL", "wrote 3"},
        {"write", "sub\\Nul.txt", "wrote 3"},
        {"write", "missing\\dir\\nul", "wrote 3"},
        {"write", "nul.", "wrote 3"},
        {"write", "nul .log", "wrote 3"},
        {"write", "C:\\nul", "wrote 3"},
        {"write", "\\\\.\\nul", "wrote 3"},
        {"read", "nul", "read \"\""},
        {"_fullpath", "nul", "\\\\.\\nul"},
        {"_fullpath", "sub\\NUL.txt", "\\\\.\\NUL"},
        {"_fullpath", "C:\\x\\con", "\\\\.\\con"},
        {"_fullpath", "com1:", "\\\\.\\com1"},
        {"_fullpath", "\\\\.\\nul", "\\\\.\\nul"},
        {"_stat", "nul", "0x21B6 0"},
        {"_stat", "CON.txt", "0x21B6 0"},
        {"attributes", "nul", "0x20"},
        {"find", "nul", "[]"},
        {"remove", "nul", "errno 13"},
        {"_mkdir", "sub\\con", "errno 13"},
        {"_rmdir", "nul", "errno 13"},
        // The other devices are missing here, as ports on a machine without them.
        {"write", "PRN", "errno 2"},
        {"write", "aux.txt", "errno 2"},
        {"write", "COM1", "errno 2"},
        {"write", "lpt9.dat", "errno 2"},
        {"read", "com5", "errno 2"},
        {"_stat", "prn", "errno 2"},
        {"attributes", "LPT1", "missing"},
        {"remove", "aux", "errno 2"},
        {"_fullpath", "lpt3.x", "\\\\.\\lpt3"},
        // Not device names: ordinary files.
        {"write", "nul1", "wrote 3"},
        {"write", "nulx.txt", "wrote 3"},
        {"write", "com0", "wrote 3"},
        {"write", "lpt10", "wrote 3"},
        {"write", "x.nul", "wrote 3"},
        {"_fullpath", "nul\\x", "{}\\nul\\x"},
    };
    expectRows(rows, windowsForm(dir.root()));
    for (const char* made : {"nul1", "nulx.txt", "com0", "lpt10", "x.nul"})
        EXPECT_EQ(dir.read(made), "new") << made;
    for (const char* device : {"nul", "NUL", "sub/Nul.txt", "nul .log", "PRN", "COM1"})
        EXPECT_FALSE(fs::exists(dir.native(device))) << device;
    EXPECT_FALSE(fs::exists(dir.native("missing")));
}

// CON is standard input when read and standard output when written, lent as those streams
// are: closing it leaves the process's stream open.
TEST(NameRules, ConsoleIsTheStandardStreams) {
    Scratch dir;
    int in = crt::_open("con", crt::_O_RDONLY);
    int out = crt::_open("sub\\CON.log", crt::_O_WRONLY | crt::_O_CREAT | crt::_O_TRUNC);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    EXPECT_EQ(crt::_get_osfhandle(in), 0);
    EXPECT_EQ(crt::_get_osfhandle(out), 1);
    EXPECT_EQ(crt::_close(in), 0);
    EXPECT_EQ(crt::_close(out), 0);
    EXPECT_EQ(crt::_get_osfhandle(1), 1);
    EXPECT_EQ(crt::_open("CON", crt::_O_RDWR), -1); // never both, as on Windows
    EXPECT_EQ(lastErrno(), crt::errnum::noent);
    EXPECT_FALSE(fs::exists(dir.native("con")));
}

TEST(NameRules, LongNamePrefixTakesTheNameAsItStands) {
    Scratch dir;
    dir.makeFile("f.txt", "plain");
    dir.makeFile("dots.", "dotted"); // a Linux name that only the prefix reaches
    dir.makeDir("sub");
    const std::vector<Row> rows = {
        {"read", "\\\\?\\{}\\f.txt", "read \"plain\""},
        {"read", "\\\\?\\{}\\dots.", "read \"dotted\""},
        {"read", "{}\\dots.", "errno 2"}, // without the prefix the dot is dropped
        {"_stat", "\\\\?\\{}\\sub", "0x41FF 0"},
        {"_stat", "\\\\?\\{}\\f.txt ", "errno 2"},
        {"_stat", "\\\\?\\{}\\sub\\..\\f.txt", "errno 2"},
        {"_stat", "\\\\?\\{}\\.\\f.txt", "errno 2"},
        {"_stat", "\\\\?\\{}/f.txt", "errno 2"},
        {"_stat", "\\\\?\\{}\\\\f.txt", "errno 2"},
        {"_stat", "\\\\?\\f.txt", "errno 2"},
        {"_stat", "\\\\?\\UNC\\server\\share\\f.txt", "errno 2"},
        {"attributes", "\\\\?\\{}\\f.txt", "0x20"},
        {"attributes", "\\\\?\\{}\\sub\\", "0x10"},
        {"find", "\\\\?\\{}\\f.*", "[f.txt]"},
        {"find", "\\\\?\\{}\\dots.", "[dots.]"},
        {"write", "\\\\?\\{}\\nul", "wrote 3"}, // no device after the prefix
        {"_mkdir", "\\\\?\\{}\\new ", "0"},
        {"remove", "\\\\?\\{}\\dots.", "0"},
        {"_fullpath", "\\\\?\\{}\\f.txt", "\\\\?\\{}\\f.txt"},
        {"_fullpath", "\\\\?\\{}\\sub\\..\\f.txt", "\\\\?\\{}\\sub\\..\\f.txt"},
    };
    expectRows(rows, windowsForm(dir.root()));
    EXPECT_EQ(dir.read("nul"), "new");
    EXPECT_TRUE(fs::is_directory(dir.native("new ")));
    EXPECT_FALSE(fs::exists(dir.native("dots.")));
    // The drive letter may be given in either case.
    std::string lower = windowsForm(dir.root());
    lower[0] = 'c';
    EXPECT_EQ(ask("read", "\\\\?\\" + lower + "\\f.txt"), "read \"plain\"");
}

// The current directory D:\gone is removed: names from a drive's root still resolve, names
// relative to the current directory do not.
TEST(NameRules, AbsoluteNamesWithoutACurrentDirectory) {
    Scratch dir;
    dir.makeFile("d/f.txt", "on d");
    dir.makeFile("e/g.txt", "on e");
    dir.makeDir("d/gone");
    dir.setSetting("ORBEL_DRIVES", "D=" + dir.native("d") + ";E=" + dir.native("e"));
    dir.chdir("d/gone");
    fs::remove(dir.native("d/gone"));
    const std::vector<Row> rows = {
        {"_fullpath", "D:\\f.txt", "D:\\f.txt"},
        {"_fullpath", "\\f.txt", "D:\\f.txt"},
        {"_fullpath", "/x/../f.txt", "D:\\f.txt"},
        {"_fullpath", "E:g.txt", "E:\\g.txt"}, // another drive: its root
        {"_fullpath", "{}", "{}"},
        {"read", "\\f.txt", "read \"on d\""},
        {"read", "E:\\g.txt", "read \"on e\""},
        {"_stat", "\\", "0x41FF 0"},
        {"attributes", "\\f.txt", "0x20"},
        {"find", "\\*.txt", "[f.txt]"},
        {"write", "\\new.txt", "wrote 3"},
        {"_fullpath", "f.txt", "errno 2"},
        {"_fullpath", "", "errno 2"},
        {"_fullpath", "..\\f.txt", "errno 2"},
        {"_fullpath", "D:f.txt", "errno 2"}, // the current drive: its current directory
        {"read", "f.txt", "errno 2"},
        {"find", "*", "[]"},
    };
    expectRows(rows, windowsForm(dir.native("e")));
    EXPECT_EQ(dir.read("d/new.txt"), "new");
    EXPECT_EQ(win32::GetCurrentDirectoryA(0, nullptr), 0u);
}

TEST(NameRules, RuntimeErrorTexts) {
    const char* const texts[] = {
        "No error",
        "Operation not permitted",
        "No such file or directory",
        "No such process",
        "Interrupted function call",
        "Input/output error",
        "No such device or address",
        "Arg list too long",
        "Exec format error",
        "Bad file descriptor",
        "No child processes",
        "Resource temporarily unavailable",
        "Not enough space",
        "Permission denied",
        "Bad address",
        "Unknown error",
        "Resource device",
        "File exists",
        "Improper link",
        "No such device",
        "Not a directory",
        "Is a directory",
        "Invalid argument",
        "Too many open files in system",
        "Too many open files",
        "Inappropriate I/O control operation",
        "Unknown error",
        "File too large",
        "No space left on device",
        "Invalid seek",
        "Read-only file system",
        "Too many links",
        "Broken pipe",
        "Domain error",
        "Result too large",
        "Unknown error",
        "Resource deadlock avoided",
        "Unknown error",
        "Filename too long",
        "No locks available",
        "Function not implemented",
        "Directory not empty",
        "Illegal byte sequence",
    };
    ASSERT_EQ(std::size(texts), static_cast<size_t>(crt::_sys_nerr));
    for (int num = 0; num < crt::_sys_nerr; ++num)
        EXPECT_STREQ(crt::strerror(num), texts[num]) << num;
    for (int num : {-1, 43, 44, 80, 100, 32767})
        EXPECT_STREQ(crt::strerror(num), "Unknown error") << num;
}

} // namespace
