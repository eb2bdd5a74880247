// The Windows API stand-in: attributes, file search, short names, current directory, drives.
#include "platform/win32.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <ostream>
#include <unistd.h>
#include <vector>

namespace {

using orbtest::Scratch;

using namespace win32;
namespace fs = std::filesystem;

constexpr std::time_t knownTime = 1000000000; // 2001-09-09 01:46:40 UTC

void setWriteTime(const std::string& path, std::time_t t) {
    fs::last_write_time(
        path, fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(t)));
}

// A directory "list" with names that sort differently with and without regard to case,
// files with and without extensions, a hidden and a read-only file, a subdirectory, a link
// to it, a dangling link and a sparse file above 4 GB.
class Win32Files : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"Alpha.txt", "alpha.TXT", "gamma", "_under", ".hidden"})
            dir.makeFile(std::string("list/") + name);
        dir.makeFile("list/Beta.txt", "beta");
        dir.makeFile("list/ro.txt");
        fs::permissions(dir.native("list/ro.txt"), fs::perms(0444));
        dir.makeDir("list/sub");
        dir.makeDir("list/.cfg");
        dir.makeFile("list/sub/inner.txt");
        fs::create_directory_symlink("sub", dir.native("list/zlink"));
        fs::create_symlink("nowhere", dir.native("list/dangling"));
        dir.makeFile("list/big.bin");
        EXPECT_EQ(::truncate(dir.native("list/big.bin").c_str(), (5LL << 32) + 7), 0);
        setWriteTime(dir.native("list/gamma"), knownTime);
    }

    // The names a search delivers, with each entry's attributes.
    static std::vector<std::pair<std::string, DWORD>> search(const char* pattern) {
        std::vector<std::pair<std::string, DWORD>> found;
        WIN32_FIND_DATAA data;
        HANDLE handle = FindFirstFileA(pattern, &data);
        if (handle == INVALID_HANDLE_VALUE) return found;
        do
            found.emplace_back(data.cFileName, data.dwFileAttributes);
        while (FindNextFileA(handle, &data));
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES) << pattern;
        EXPECT_EQ(FindClose(handle), TRUE);
        return found;
    }

    static std::vector<std::string> names(const char* pattern) {
        std::vector<std::string> only;
        for (const auto& [name, attributes] : search(pattern))
            only.push_back(name);
        return only;
    }

    Scratch dir;
};

using Names = std::vector<std::string>;

TEST_F(Win32Files, AttributesOfNames) {
    constexpr DWORD missing = INVALID_FILE_ATTRIBUTES;
    struct Case {
        const char* name;
        DWORD attributes;
    };
    const Case cases[] = {
        {"list\\gamma", 0x20},
        {"list\\ro.txt", 0x21},
        {"list\\.hidden", 0x22},
        {"list\\.cfg", 0x12},
        {"list", 0x10},
        {"list\\", 0x10},
        {"list/", 0x10},
        {"list\\zlink", 0x10},
        {"list\\sub\\..\\gamma", 0x20},
        {".", 0x10},
        {"C:", 0x10},
        {"C:\\", 0x10},
        {"\\", 0x10},
        {"list\\gamma\\", missing},
        {"list\\missing", missing},
        {"list\\*.txt", missing},
        {"list\\gamm?", missing},
        {"", missing},
        {"list\\dangling", missing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFileAttributesA(c.name), c.attributes) << c.name;
    EXPECT_EQ(GetFileAttributesA(nullptr), missing);
}

TEST_F(Win32Files, SearchOrderAndAttributes) {
    const std::vector<std::pair<std::string, DWORD>> all = {
        {".", 0x10},         {"..", 0x10},        {".cfg", 0x12},     {".hidden", 0x22},
        {"Alpha.txt", 0x20}, {"alpha.TXT", 0x20}, {"Beta.txt", 0x20}, {"big.bin", 0x20},
        {"dangling", 0x20},  {"gamma", 0x20},     {"ro.txt", 0x21},   {"sub", 0x10},
        {"zlink", 0x10},     {"_under", 0x20},
    };
    EXPECT_EQ(search("list\\*"), all);
    EXPECT_EQ(search("list/*.*"), all);
}

TEST_F(Win32Files, WildcardPatterns) {
    struct Case {
        const char* pattern;
        Names found;
    };
    const Case cases[] = {
        {"list\\*.txt", {"Alpha.txt", "alpha.TXT", "Beta.txt", "ro.txt"}},
        {"list\\A*", {"Alpha.txt", "alpha.TXT"}},
        {"list\\?????", {"gamma", "sub", "zlink"}}, // `?` also matches none at the end
        {"list\\g?mm?", {"gamma"}},
        {"list\\*a", {"gamma"}},
        {"list\\.*", {".", "..", ".cfg", ".hidden"}},
        {"list\\gamma.*", {"gamma"}},
        {"list\\*.", {".", "..", "dangling", "gamma", "sub", "zlink", "_under"}},
        {"list\\sub\\*", {".", "..", "inner.txt"}},
        {"list\\nothing*", {}},
        {"missing\\*", {}},
        {"list\\gamma\\*", {}},
        {"li*\\gamma", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(c.pattern), c.found) << c.pattern;
}

TEST_F(Win32Files, PatternsWithoutWildcardsFindOneEntry) {
    struct Case {
        const char* pattern;
        Names found;
    };
    const Case cases[] = {
        {"list\\gamma", {"gamma"}},
        {"list\\sub", {"sub"}}, // the directory itself, not its contents
        {"list\\sub\\..\\Beta.txt", {"Beta.txt"}},
        {"list\\dangling", {"dangling"}},
        {"list\\Gamma", {}}, // names are case-sensitive on these volumes
        {"list\\missing", {}},
        {"list\\", {}},
        {"C:", {}},
        {"C:\\", {}},
        {"\\", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(c.pattern), c.found) << c.pattern;
}

TEST_F(Win32Files, FailuresSetTheLastError) {
    WIN32_FIND_DATAA data;
    struct Case {
        const char* pattern;
        DWORD error;
    };
    for (Case c :
         {Case{"list\\nothing*", ERROR_FILE_NOT_FOUND}, Case{"list\\", ERROR_FILE_NOT_FOUND},
          Case{"list\\missing", ERROR_FILE_NOT_FOUND}, Case{"missing\\*", ERROR_PATH_NOT_FOUND}}) {
        SetLastError(0);
        EXPECT_EQ(FindFirstFileA(c.pattern, &data), INVALID_HANDLE_VALUE) << c.pattern;
        EXPECT_EQ(GetLastError(), c.error) << c.pattern;
    }
}

TEST_F(Win32Files, EntryData) {
    WIN32_FIND_DATAA data;
    HANDLE handle = FindFirstFileA("list\\big.bin", &data);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeHigh, 5u);
    EXPECT_EQ(data.nFileSizeLow, 7u);
    EXPECT_STREQ(data.cAlternateFileName, "");
    FindClose(handle);

    handle = FindFirstFileA("list\\gam*", &data);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    std::uint64_t written = std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 |
                            data.ftLastWriteTime.dwLowDateTime;
    EXPECT_EQ(written, (knownTime + 11644473600ULL) * 10000000);
    EXPECT_EQ(data.nFileSizeLow, 0u);
    FindClose(handle);
}

TEST_F(Win32Files, SearchHandleLifecycle) {
    WIN32_FIND_DATAA data;
    HANDLE handle = FindFirstFileA("list\\gamma", &data);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindNextFileA(handle, &data), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_EQ(FindClose(handle), TRUE);
    EXPECT_EQ(FindClose(handle), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(FindNextFileA(handle, &data), FALSE);
    EXPECT_EQ(FindClose(INVALID_HANDLE_VALUE), FALSE);
}

// A drive's root has no `.` and `..`; `X:pattern` searches the drive's current directory.
TEST_F(Win32Files, SearchesOnAMappedDrive) {
    dir.setSetting("ORBEL_DRIVES", "D=" + dir.native("list"));
    const Names root = {".cfg",     ".hidden", "Alpha.txt", "alpha.TXT", "Beta.txt", "big.bin",
                        "dangling", "gamma",   "ro.txt",    "sub",       "zlink",    "_under"};
    EXPECT_EQ(names("D:\\*.*"), root);
    EXPECT_EQ(names("D:*.*"), root); // D: is not current: its root
    EXPECT_EQ(names("D:\\sub\\*"), (Names{".", "..", "inner.txt"}));
    dir.chdir("list/sub");
    EXPECT_EQ(names("D:*"), (Names{".", "..", "inner.txt"}));
    EXPECT_EQ(names("*.txt"), Names{"inner.txt"});
    EXPECT_EQ(names("\\B*"), (Names{"Beta.txt", "big.bin"}));
}

// What a search reports of one entry.
struct Entry {
    std::string name;
    DWORD attributes;
    std::uint64_t size;
    std::int64_t written; // seconds since 1970

    bool operator==(const Entry&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Entry& e) {
        return out << e.name << " 0x" << std::hex << e.attributes << std::dec << " " << e.size
                   << " " << e.written;
    }
};

std::vector<Entry> entries(const char* pattern) {
    std::vector<Entry> found;
    WIN32_FIND_DATAA data;
    HANDLE handle = FindFirstFileA(pattern, &data);
    if (handle == INVALID_HANDLE_VALUE) return found;
    do {
        std::uint64_t ticks = std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 |
                              data.ftLastWriteTime.dwLowDateTime;
        found.push_back({data.cFileName, data.dwFileAttributes,
                         std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow,
                         static_cast<std::int64_t>(ticks / 10000000) - 11644473600});
    } while (FindNextFileA(handle, &data));
    FindClose(handle);
    return found;
}

// A directory large enough that its entries' status is read by several threads. Each
// numbered entry has its own size and write time, so an entry described by another's status
// shows; directories, read-only and hidden entries are spread through it, and names that
// order differently with and without regard to case, or only past their 16th byte, follow.
TEST(Win32LargeSearch, DeliversEveryEntryInOrderWithItsOwnStatus) {
    Scratch dir;
    constexpr int count = 5000;
    auto nameOf = [](int i) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%c%04d", i % 13 == 0 ? "." : "", i % 2 ? 'F' : 'f', i);
        return std::string(name);
    };
    std::vector<Entry> hidden, plain;
    for (int i = 0; i < count; ++i) {
        std::string name = nameOf(i), path = dir.native("big/" + name);
        bool isDir = i % 11 == 0, readOnly = i % 7 == 0;
        if (isDir) {
            dir.makeDir("big/" + name);
        } else {
            dir.makeFile("big/" + name);
            ASSERT_EQ(::truncate(path.c_str(), i), 0);
        }
        setWriteTime(path, knownTime + i);
        if (readOnly) fs::permissions(path, fs::perms(isDir ? 0555 : 0444));
        DWORD attributes = (isDir ? 0x10 : 0x20) | (readOnly ? 0x01 : 0) | (i % 13 ? 0 : 0x02);
        (i % 13 ? plain : hidden)
            .push_back({name, attributes, isDir ? 0u : unsigned(i), knownTime + i});
    }
    using Named = std::pair<std::string, DWORD>;
    const std::vector<Named> tail = {
        {"long-common-prefix-a", 0x20},
        {"LONG-COMMON-PREFIX-B", 0x20},
        {"zdangling", 0x20},
        {"zlink", 0x10},
        {"ZZ", 0x20},
        {"Zz", 0x20},
        {"zz", 0x20},
        {"_under", 0x20},
        {"\xC3\xA9t\xC3\xA9", 0x20},
    };
    for (const auto& [name, attributes] : tail)
        if (attributes == 0x20 && name != "zdangling") dir.makeFile("big/" + name);
    fs::create_symlink("nowhere", dir.native("big/zdangling"));
    fs::create_directory_symlink("F0011", dir.native("big/zlink"));

    std::vector<Entry> all = entries("big\\*");
    ASSERT_EQ(all.size(), 2 + count + tail.size());
    EXPECT_EQ(all[0].name, ".");
    EXPECT_EQ(all[1].name, "..");
    std::vector<Entry> numbered = hidden;
    numbered.insert(numbered.end(), plain.begin(), plain.end());
    for (size_t i = 0; i < numbered.size(); ++i)
        ASSERT_EQ(all[2 + i], numbered[i]) << "at " << i;
    std::vector<Named> tailFound;
    for (size_t i = 2 + count; i < all.size(); ++i)
        tailFound.emplace_back(all[i].name, all[i].attributes);
    EXPECT_EQ(tailFound, tail);

    // A search too small for threads describes the same entries alike.
    std::vector<Entry> few = entries("big\\F01*");
    std::vector<Entry> same;
    std::copy_if(all.begin(), all.end(), std::back_inserter(same),
                 [](const Entry& e) { return e.name.size() == 5 && e.name.substr(1, 2) == "01"; });
    EXPECT_EQ(few.size(), 92u); // F0100 to f0199, less the 8 hidden ones
    EXPECT_EQ(few, same);
}

// More batches of names than helper threads at once, in names that share long prefixes (up
// to 40 bytes), differ only in case or only in length: the order is the upper-cased names'
// order, then the names' own, and each entry keeps its own size.
TEST(Win32LargeSearch, ManyBatchesKeepTheOrderAndEachEntrysStatus) {
    Scratch dir;
    dir.makeDir("many");
    constexpr int count = 40000;
    std::vector<std::pair<std::string, std::uint64_t>> made;
    const std::string prefixes[] = {"a", "report-of-the-quarter-", "REPORT-OF-THE-QUARTER-",
                                    "report-of-the-quarter-and-the-year-so-far-", "B"};
    for (int i = 0; i < count; ++i) {
        std::string name = prefixes[i % 5] + std::to_string(i * 7919 % count);
        if (i % 17 == 0) name += "x";
        std::string path = dir.native("many/" + name);
        dir.makeFile("many/" + name);
        ASSERT_EQ(::truncate(path.c_str(), i), 0);
        made.emplace_back(name, static_cast<std::uint64_t>(i));
    }
    auto upper = [](std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return s;
    };
    std::sort(made.begin(), made.end(), [&](const auto& a, const auto& b) {
        std::string x = upper(a.first), y = upper(b.first);
        auto bytes = [](const std::string& t) {
            return std::vector<unsigned char>(t.begin(), t.end());
        };
        if (x != y) return bytes(x) < bytes(y);
        return a.first < b.first;
    });
    std::vector<Entry> found = entries("many\\*");
    ASSERT_EQ(found.size(), 2 + made.size());
    for (size_t i = 0; i < made.size(); ++i) {
        ASSERT_EQ(found[2 + i].name, made[i].first) << "at " << i;
        ASSERT_EQ(found[2 + i].size, made[i].second) << made[i].first;
    }
}

TEST_F(Win32Files, ShortPathIsTheNameItself) {
    const char* name = "list\\Beta.txt";
    const DWORD length = static_cast<DWORD>(std::strlen(name));
    char buffer[64];
    EXPECT_EQ(GetShortPathNameA(name, buffer, sizeof buffer), length);
    EXPECT_STREQ(buffer, name);
    EXPECT_EQ(GetShortPathNameA("list\\sub\\", buffer, sizeof buffer), 9u);
    EXPECT_STREQ(buffer, "list\\sub\\");

    for (DWORD size : {DWORD{0}, DWORD{1}, length}) {
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(GetShortPathNameA(name, buffer, size), length + 1) << size;
        EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '#'));
    }
    EXPECT_EQ(GetShortPathNameA(name, nullptr, 0), length + 1);

    SetLastError(0);
    EXPECT_EQ(GetShortPathNameA("list\\missing", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Win32System, CurrentDirectorySizeProtocol) {
    Scratch dir;
    dir.makeDir("work");
    dir.setSetting("ORBEL_DRIVES", "D=" + dir.root().string());
    dir.chdir("work");
    const std::string cwd = "D:\\work";
    const DWORD length = static_cast<DWORD>(cwd.size());
    char buffer[32];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), length);
    EXPECT_EQ(buffer, cwd);
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetCurrentDirectoryA(length, buffer), length + 1);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '#'));
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), length + 1);

    dir.setSetting("ORBEL_DRIVES", "C=" + dir.native("elsewhere"));
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), 0u);
}

TEST(Win32System, DrivesAndVersion) {
    Scratch dir;
    EXPECT_EQ(GetLogicalDrives(), 0x4u);
    dir.setSetting("ORBEL_DRIVES", "a=/mnt/a;D=/mnt/d;Z=/z");
    EXPECT_EQ(GetLogicalDrives(), 0x200000Du);
    EXPECT_EQ(GetVersion(), 0x1DB10106u);
}

} // namespace
