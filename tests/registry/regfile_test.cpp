// lisphost --reg-import and --reg-export: registry editor files in each of their encodings,
// the round trip through an exported file, deletions, a file with bad lines, of which
// nothing is imported, and trees and names beyond Windows' limits.
#include "platform/settings.h"
#include "tests/lisp/run.h"
#include "tests/registry/fixture.h"
#include "tests/support/regstore.h"

#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace win32;

std::string utf16(const std::string& utf8) {
    UErrorCode err = U_ZERO_ERROR;
    std::int32_t n = ucnv_convert("UTF-16LE", "UTF-8", nullptr, 0, utf8.data(),
                                  static_cast<std::int32_t>(utf8.size()), &err);
    std::string out(static_cast<std::size_t>(n), '\0');
    err = U_ZERO_ERROR;
    ucnv_convert("UTF-16LE", "UTF-8", out.data(), n, utf8.data(),
                 static_cast<std::int32_t>(utf8.size()), &err);
    return out;
}

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The programs the test runs see the test's store.
class RegFiles : public regtest::RegistryTest {
  protected:
    void SetUp() override {
        RegistryTest::SetUp();
        const char* old = std::getenv("ORBEL_REGISTRY");
        if (old) saved_ = old;
        hadOld_ = old != nullptr;
        ::setenv("ORBEL_REGISTRY", storePath.c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_)
            ::setenv("ORBEL_REGISTRY", saved_.c_str(), 1);
        else
            ::unsetenv("ORBEL_REGISTRY");
        RegistryTest::TearDown();
    }
    std::string writeFile(const std::string& name, const std::string& bytes) {
        std::string path = dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    std::string saved_;
    bool hadOld_ = false;
};

// The same keys and values in each form a file comes in.
const std::string body5 = R"(
[HKEY_CURRENT_USER\Software\Seed]
@="default"
"Name"="Ada \"the\" C:\\path"
"Grüße"="grüße"
"Count"=dword:0000002a
"Bin"=hex:01,02,\
  ff
"Path"=hex(2):25,00,41,00,25,00,5c,00,fc,00,00,00
"Q"=hex(b):01,00,00,00,00,00,00,00

[HKEY_LOCAL_MACHINE\Software\Seed\Inner]
"Gone"="soon"
"Gone"=-
)";

struct Encoding {
    const char* what;
    std::string bytes;
};

TEST_F(RegFiles, ImportsFilesInEachEncoding) {
    std::string body4 = body5;
    // A REGEDIT4 file holds the expandable string in Windows-1252, not UTF-16.
    body4.replace(body4.find("hex(2):25,00,41,00,25,00,5c,00,fc,00,00,00"), 42,
                  "hex(2):25,41,25,5c,fc,00");
    std::string latin = body4;
    for (std::size_t at; (at = latin.find("ü")) != std::string::npos;)
        latin.replace(at, 2, "\xFC");
    for (std::size_t at; (at = latin.find("ß")) != std::string::npos;)
        latin.replace(at, 2, "\xDF");
    const Encoding files[] = {
        {"UTF-16 with byte-order mark",
         "\xFF\xFE" + utf16(crlf("Windows Registry Editor Version 5.00\n" + body5))},
        {"UTF-8", "Windows Registry Editor Version 5.00\n" + body5},
        {"UTF-8 with byte-order mark",
         "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n" + body5},
        {"REGEDIT4 in Windows-1252", crlf("REGEDIT4\n" + latin)},
        {"REGEDIT4 in UTF-8", "REGEDIT4\n" + body4},
    };
    int n = 0;
    for (const Encoding& e : files) {
        SCOPED_TRACE(e.what);
        // Each file on an empty store.
        storePath = dir / ("store" + std::to_string(n) + ".sqlite3");
        platform::setSetting("ORBEL_REGISTRY", storePath.c_str());
        ::setenv("ORBEL_REGISTRY", storePath.c_str(), 1);
        std::string file = writeFile("seed" + std::to_string(++n) + ".reg", e.bytes);
        lisptest::Run r = lisptest::lisphost({"--reg-import", file});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        struct Row {
            const char* name;
            DWORD type;
            std::string bytes;
        } rows[] = {
            {"", REG_SZ, std::string("default", 8)},
            {"name", REG_SZ, std::string("Ada \"the\" C:\\path", 18)},
            {"GRüßE", REG_SZ, std::string("grüße", 8)}, // only ASCII letters fold
            {"Count", REG_DWORD, std::string("\x2A\0\0\0", 4)},
            {"Bin", REG_BINARY, "\x01\x02\xFF"},
            {"Path", REG_EXPAND_SZ, std::string("%A%\\ü", 7)},
            {"Q", REG_QWORD, std::string("\1\0\0\0\0\0\0\0", 8)},
        };
        for (const Row& row : rows) {
            Stored s = stored(HKEY_CURRENT_USER, "Software\\Seed", row.name);
            EXPECT_EQ(s.type, row.type) << row.name;
            EXPECT_EQ(s.bytes, row.bytes) << row.name;
        }
        EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Seed\\Inner"));
        EXPECT_EQ(stored(HKEY_LOCAL_MACHINE, "Software\\Seed\\Inner", "Gone").bytes, "missing");
    }
}

TEST_F(RegFiles, AnExportedFileImportsBackToTheSameKeys) {
    std::string longList; // 60 bytes: over more than one line
    for (int i = 0; i < 60; ++i) {
        char item[4];
        std::snprintf(item, sizeof item, "%02x", i);
        longList += (i ? "," : "") + std::string(item);
    }
    std::string seed = writeFile("seed.reg", "Windows Registry Editor Version 5.00\n" + body5 +
                                                 "\n[HKEY_CURRENT_USER\\Software\\Seed\\b]\n"
                                                 "[HKEY_CURRENT_USER\\Software\\Seed\\A\\deep]\n"
                                                 "\"long\"=hex:" +
                                                 longList + "\n");
    ASSERT_EQ(lisptest::lisphost({"--reg-import", seed}).status, 0);
    lisptest::Run first = lisptest::lisphost({"--reg-export", "HKCU\\Software\\Seed"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(first.out.starts_with("Windows Registry Editor Version 5.00\n\n"
                                      "[HKEY_CURRENT_USER\\Software\\Seed]\n@=\"default\"\n"))
        << first.out;
    EXPECT_NE(first.out.find("[HKEY_CURRENT_USER\\Software\\Seed\\A]\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Seed\\A\\deep]\n"),
              std::string::npos)
        << first.out;

    std::string exported = dir / "exported.reg";
    ASSERT_EQ(lisptest::lisphost({"--reg-export", "HKCU\\Software\\Seed", exported}).status, 0);
    std::string bytes = readFile(exported);
    EXPECT_EQ(bytes, "\xFF\xFE" + utf16(crlf(first.out))); // as the editor writes its files

    std::string remove =
        writeFile("remove.reg", "REGEDIT4\n[-HKEY_CURRENT_USER\\Software\\Seed]\n");
    ASSERT_EQ(lisptest::lisphost({"--reg-import", remove}).status, 0);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Seed"));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Software"));

    ASSERT_EQ(lisptest::lisphost({"--reg-import", exported}).status, 0);
    lisptest::Run again = lisptest::lisphost({"--reg-export", "HKCU\\Software\\Seed", "-"});
    EXPECT_EQ(again.out, first.out);
}

TEST_F(RegFiles, AFileWithBadLinesImportsNothing) {
    std::string file = writeFile("bad.reg", R"(Windows Registry Editor Version 5.00
"early"="before any key"
[HKEY_CURRENT_USER\Software\Half]
"ok"="fine"
"n"=dword:xyz
"b"=hex:1,2,300
rubbish
[HKEY_NOWHERE\x]
"open"="no closing quote
[-HKEY_CURRENT_USER]
)");
    lisptest::Run r = lisptest::lisphost({"--reg-import", file, "-e", "(princ \"ran\")"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "lisphost: " + file + ":2: a value outside a key\n" + "lisphost: " + file +
                         ":5: unreadable value data\n" + "lisphost: " + file +
                         ":6: unreadable value data\n" + "lisphost: " + file +
                         ":7: neither a key, a value nor a comment\n" + "lisphost: " + file +
                         ":8: unknown root key in [HKEY_NOWHERE\\x]\n" + "lisphost: " + file +
                         ":9: unreadable value data\n" + "lisphost: " + file +
                         ":10: a root key cannot be deleted\n" + "lisphost: nothing of " + file +
                         " was imported\n");
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Half"));

    std::string notReg = writeFile("note.txt", "hello\n");
    r = lisptest::lisphost({"--reg-import", notReg});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(notReg + ":1: not a registry file"), std::string::npos) << r.err;
    r = lisptest::lisphost({"--reg-export", "HKCU\\Software\\Nothing"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lisphost: HKCU\\Software\\Nothing: no such key\n");
}

// A tree far deeper than Windows lets one be made, as a store may still hold it (made
// before the limit was kept): exported and deleted whole, however deep.
TEST_F(RegFiles, ATreeThousandsOfLevelsDeepIsExportedAndDeleted) {
    constexpr std::size_t depth = 4000;
    put(HKEY_CURRENT_USER, "Software\\Deep", "v", REG_DWORD, std::string("\1\0\0\0", 4));
    orbtest::OtherProgram other(storePath);
    ASSERT_TRUE(other.putKeys("Software\\Deep", std::vector<std::string>(depth, "d")));
    lisptest::Run r = lisptest::lisphost({"--reg-export", "HKCU\\Software\\Deep"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '[')), depth + 1);
    std::string deepest = "[HKEY_CURRENT_USER\\Software\\Deep";
    for (std::size_t i = 0; i < depth; ++i)
        deepest += "\\d";
    EXPECT_TRUE(r.out.ends_with(deepest + "]\n\n"));
    std::string remove =
        writeFile("remove.reg", "REGEDIT4\n[-HKEY_CURRENT_USER\\Software\\Deep]\n");
    r = lisptest::lisphost({"--reg-import", remove});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Deep"));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Software"));
}

// A file that would make a key Windows refuses (a name of more than 255 characters, more than
// 512 levels below its root) imports nothing; a key the store already holds beyond the
// limits is exported with everything else.
TEST_F(RegFiles, KeysBeyondWindowsLimits) {
    std::string deep = "HKEY_CURRENT_USER\\Software\\Deep";
    for (int level = 3; level <= 512; ++level) // Software is the first level, Deep the second
        deep += "\\k";
    struct Row {
        const char* what;
        std::string key;
        int status;
    } rows[] = {
        {"a name of 255 characters", "HKEY_CURRENT_USER\\Software\\" + std::string(255, 'a'), 0},
        {"a name of 256 characters", "HKEY_CURRENT_USER\\Software\\" + std::string(256, 'b'), 1},
        {"512 levels", deep, 0},
        {"513 levels", deep + "\\k", 1},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string other = "Software\\Other" + std::to_string(++n);
        std::string file = writeFile("limit.reg", "REGEDIT4\n[" + r.key + "]\n\"v\"=\"x\"\n" +
                                                      "[HKEY_CURRENT_USER\\" + other + "]\n");
        lisptest::Run run = lisptest::lisphost({"--reg-import", file});
        EXPECT_EQ(run.status, r.status) << run.err;
        EXPECT_EQ(keyExists(HKEY_CURRENT_USER, other.c_str()), r.status == 0);
        if (r.status == 0) continue;
        EXPECT_EQ(run.err, "lisphost: creating " + r.key +
                               " refused (error 87)\nlisphost: nothing of " + file +
                               " was imported\n");
    }

    const std::string stored(3000, 'n');
    put(HKEY_CURRENT_USER, "Software\\Names", "v", REG_DWORD, std::string("\1\0\0\0", 4));
    orbtest::OtherProgram other(storePath);
    ASSERT_TRUE(other.putKeys("Software\\Names", {stored, "below"}));
    ASSERT_TRUE(other.putKeys("Software\\Names", {"z"}));
    lisptest::Run r = lisptest::lisphost({"--reg-export", "HKCU\\Software\\Names"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string top = "[HKEY_CURRENT_USER\\Software\\Names";
    EXPECT_EQ(r.out, "Windows Registry Editor Version 5.00\n\n" + top +
                         "]\n\"v\"=dword:00000001\n\n" + top + "\\" + stored + "]\n\n" + top +
                         "\\" + stored + "\\below]\n\n" + top + "\\z]\n\n");
}

} // namespace
