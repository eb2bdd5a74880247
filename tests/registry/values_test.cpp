// registry-read and registry-write: paths, the type each AutoLISP value is written as, the
// bytes stored and what reads back; the limits of the value buffer and of expansion; the
// failures and their reports.
#include "args/args.h"
#include "binio/binio.h"
#include "lisphost/apps/host.h"
#include "lisphost/lang/printer.h"
#include "platform/settings.h"
#include "platform/sys.h"
#include "registry/registry.h"
#include "tests/registry/fixture.h"
#include "tests/support/regstore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace win32;
using namespace registry;
using regtest::lispString;

class Values : public regtest::RegistryTest {};

std::string errnoText() {
    return lisp::prin1(lisp::symbolValue("*ORB-ERRNO*"));
}

struct TypeRow {
    const char* value;   // Lisp text written
    const char* written; // what registry-write answers
    DWORD type;          // stored
    std::string bytes;
    const char* read; // what registry-read answers
    int readType;     // its record type
};

TEST_F(Values, EachValueIsStoredAsItsTypeAndReadsBack) {
    const TypeRow rows[] = {
        {"5", "5", REG_DWORD, std::string("\5\0\0\0", 4), "5", RTSHORT},
        {"-1", "-1", REG_DWORD, "\xFF\xFF\xFF\xFF", "-1", RTSHORT},
        {"-32768", "-32768", REG_DWORD, std::string("\0\x80\xFF\xFF", 4), "-32768", RTSHORT},
        {"100000.0", "100000.0", REG_DWORD, std::string("\xA0\x86\1\0", 4), "100000", RTLONG},
        {"4294967295.0", "4.29497e+009", REG_DWORD, "\xFF\xFF\xFF\xFF", "-1", RTSHORT},
        {"0.0", "0.0", REG_DWORD, std::string(4, '\0'), "0", RTSHORT},
        {"1.5", "1.5", REG_BINARY, std::string("\0\0\0\0\0\0\xF8\x3F", 8), "(0 0 0 0 0 0 -8 63)",
         RTLB},
        {"-1.0", "-1.0", REG_BINARY, std::string("\0\0\0\0\0\0\xF0\xBF", 8),
         "(0 0 0 0 0 0 -16 -65)", RTLB},
        {"4294967296.0", "4.29497e+009", REG_BINARY, std::string("\0\0\0\0\0\0\xF0\x41", 8),
         "(0 0 0 0 0 0 -16 65)", RTLB},
        {"\"text\"", "\"text\"", REG_SZ, std::string("text", 5), "\"text\"", RTSTR},
        {"\"\"", "\"\"", REG_SZ, std::string(1, '\0'), "\"\"", RTSTR},
    };
    for (const TypeRow& r : rows) {
        SCOPED_TRACE(r.value);
        regtest::Outcome w =
            run(registry_write, R"("HKCU\\Software\\Types" "v" )" + std::string(r.value));
        EXPECT_EQ(w.status, RSRSLT) << w.screen;
        EXPECT_EQ(w.value, r.written);
        Stored s = stored(HKEY_CURRENT_USER, "Software\\Types", "v");
        EXPECT_EQ(s.type, r.type);
        EXPECT_EQ(s.bytes, r.bytes);
        regtest::Outcome rd = run(registry_read, R"("HKCU\\Software\\Types" "v")");
        EXPECT_EQ(rd.status, RSRSLT);
        EXPECT_EQ(rd.value, r.read);
        EXPECT_EQ(rd.resultType, r.readType);
    }
    EXPECT_EQ(errnoText(), "nil");
}

struct PathRow {
    const char* path; // as the Lisp string holds it
    HKEY root;
    const char* subKey;
};

TEST_F(Values, PathsNameARootAndASubkeyPath) {
    const PathRow rows[] = {
        {"HKCU\\Software\\P", HKEY_CURRENT_USER, "Software\\P"},
        {"HKEY_CURRENT_USER\\Software\\Q", HKEY_CURRENT_USER, "Software\\Q"},
        {"HKCR\\.p", HKEY_CLASSES_ROOT, ".p"},
        {"HKEY_CLASSES_ROOT\\.q", HKEY_CLASSES_ROOT, ".q"},
        {"HKLM\\Software\\P", HKEY_LOCAL_MACHINE, "Software\\P"},
        {"HKEY_LOCAL_MACHINE\\Software\\Q", HKEY_LOCAL_MACHINE, "Software\\Q"},
        {"HKU\\.DEFAULT\\P", HKEY_USERS, ".DEFAULT\\P"},
        {"HKEY_USERS\\.DEFAULT\\Q", HKEY_USERS, ".DEFAULT\\Q"},
        {"HKCU\\", HKEY_CURRENT_USER, ""}, // the root itself
        {"HKU\\", HKEY_USERS, ""},
        // Without a prefix, byte for byte, the whole path is below HKEY_LOCAL_MACHINE.
        {"Software\\R", HKEY_LOCAL_MACHINE, "Software\\R"},
        {"hkcu\\Software\\S", HKEY_LOCAL_MACHINE, "hkcu\\Software\\S"},
        {"HKCU", HKEY_LOCAL_MACHINE, "HKCU"},
        {"HKCU/Software", HKEY_LOCAL_MACHINE, "HKCU/Software"},
        {"HKEY_CURRENT_USERS\\T", HKEY_LOCAL_MACHINE, "HKEY_CURRENT_USERS\\T"},
    };
    int n = 0;
    for (const PathRow& r : rows) {
        SCOPED_TRACE(r.path);
        std::string value = std::to_string(++n);
        regtest::Outcome w = run(registry_write, lispString(r.path) + " \"v\" " + value);
        EXPECT_EQ(w.value, value);
        EXPECT_EQ(stored(r.root, r.subKey, "v").bytes,
                  std::string(1, char(n)) + std::string(3, '\0'));
        EXPECT_EQ(run(registry_read, lispString(r.path) + " \"v\"").value, value);
    }
    // Names compare without regard to case, so these are the keys written above.
    EXPECT_EQ(run(registry_read, R"("HKCU\\SOFTWARE\\p" "V")").value, "1");
    EXPECT_EQ(run(registry_read, R"("HKEY_CURRENT_USER\\software\\p" "v")").value, "1");
}

// `levels` key names below one another, the first `top`.
std::string levels(const std::string& top, int levels) {
    std::string path = top;
    for (int i = 1; i < levels; ++i)
        path += "\\k";
    return path;
}

// Windows makes no key with a name of more than 255 characters, nor one more than 512 levels
// below its root: the write fails as when the key can be neither opened nor created.
TEST_F(Values, KeysBeyondWindowsLimitsAreNotMade) {
    struct Row {
        std::string path; // below HKEY_CURRENT_USER; its first name is the row's own
        int status;
        const char* value;
    } rows[] = {
        {std::string(255, 'a'), RSRSLT, "1"},
        {std::string(256, 'b'), RSERR, "<void>"},
        {"c\\" + std::string(256, 'c') + "\\d", RSERR, "<void>"},
        {levels("e", 512), RSRSLT, "1"},
        {levels("f", 513), RSERR, "<void>"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path.substr(0, 8) + "... " + std::to_string(r.path.size()));
        regtest::Outcome o = run(registry_write, lispString("HKCU\\" + r.path) + " \"v\" 1");
        EXPECT_EQ(o.status, r.status);
        EXPECT_EQ(o.value, r.value);
        EXPECT_EQ(o.screen, "");
        EXPECT_EQ(keyExists(HKEY_CURRENT_USER, r.path.substr(0, r.path.find('\\')).c_str()),
                  r.status == RSRSLT);
    }
    EXPECT_EQ(errnoText(), "nil");
}

TEST_F(Values, WritingCreatesEveryMissingKeyAndAnswersTheValueItself) {
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "A"));
    regtest::Outcome w = run(registry_write, R"("HKCU\\A\\B\\C" "" "default")");
    EXPECT_EQ(w.value, "\"default\"");
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "A\\B"));
    EXPECT_EQ(stored(HKEY_CURRENT_USER, "A\\B\\C", "").bytes, std::string("default", 8));
    EXPECT_EQ(run(registry_read, R"("HKCU\\A\\B\\C" "")").value, "\"default\"");
}

struct ReadRow {
    const char* what;
    DWORD type;
    std::string bytes;
    std::string read;
};

// Values put in through the stand-in, of every type and size registry-read meets.
TEST_F(Values, ReadingEachTypeAndTheValueBuffersLimit) {
    std::string longest(2047, 'w'); // with its terminator, the whole buffer
    const ReadRow rows[] = {
        {"big-endian", REG_DWORD_BIG_ENDIAN, std::string("\0\1\0\0", 4), "65536"},
        {"big-endian negative", REG_DWORD_BIG_ENDIAN, "\xFF\xFF\xFF\xFE", "-2"},
        {"dword above the long range", REG_DWORD, std::string("\0\0\0\x80", 4), "-2147483648"},
        {"dword of two bytes", REG_DWORD, "\1\1", "nil"},
        {"binary", REG_BINARY, "\x7F\x80\x01", "(127 -128 1)"},
        {"binary of no bytes", REG_BINARY, "", "nil"},
        {"string without terminator", REG_SZ, "bare", "\"bare\""},
        {"string with a zero inside", REG_SZ, std::string("ab\0cd", 6), "\"ab\""},
        {"multi-string", REG_MULTI_SZ, std::string("a\0b\0\0", 5), "<void>"},
        {"qword", REG_QWORD, std::string(8, '\1'), "<void>"},
        {"none", REG_NONE, "", "<void>"},
        {"string of no bytes", REG_SZ, "", "<void>"},
        {"string filling the buffer", REG_SZ, longest + '\0', lispString(longest)},
        {"string one byte over", REG_SZ, longest + "w" + '\0', "nil"},
        {"string filling the buffer without terminator", REG_SZ, longest + "w",
         lispString(longest + "w")},
        {"string over without terminator", REG_SZ, longest + "ww", "nil"},
        {"binary over", REG_BINARY, std::string(2049, '\1'), "nil"},
    };
    for (const ReadRow& r : rows) {
        SCOPED_TRACE(r.what);
        put(HKEY_CURRENT_USER, "Read", "v", r.type, r.bytes);
        regtest::Outcome o = run(registry_read, R"("HKCU\\Read" "v")");
        EXPECT_EQ(o.status, RSRSLT);
        EXPECT_EQ(o.value, r.read);
    }
    // No key: no result; no value: nil.
    EXPECT_EQ(run(registry_read, R"("HKCU\\Nothing" "v")").value, "<void>");
    EXPECT_EQ(run(registry_read, R"("HKCU\\Read" "w")").value, "nil");
}

TEST_F(Values, ExpandableStringsAndTheExpansionLimit) {
    const std::string dirValue = "C:\\Program Files\\Orbel\\Application Data"; // 40
    ::setenv("ORB_REG_DIR", dirValue.c_str(), 1);
    // Sources that expand to 255 and to 256 characters.
    std::string v255(255 - dirValue.size(), 'e');
    std::string v256(256 - dirValue.size(), 'e');
    const ReadRow rows[] = {
        {"known", REG_EXPAND_SZ, std::string("%ORB_REG_DIR%\\bin", 18),
         lispString(dirValue + "\\bin")},
        {"unknown", REG_EXPAND_SZ, std::string("%ORB_REG_NONE%\\x", 17), "\"%ORB_REG_NONE%\\\\x\""},
        {"no terminator", REG_EXPAND_SZ, "%ORB_REG_DIR%\\bin", lispString(dirValue + "\\bin")},
        {"255 after expansion", REG_EXPAND_SZ, "%ORB_REG_DIR%" + v255, lispString(dirValue + v255)},
        {"256 after expansion", REG_EXPAND_SZ, "%ORB_REG_DIR%" + v256, "<void>"},
        // A source cut to 256 characters would expand to a cut text.
        {"source over 256", REG_EXPAND_SZ, std::string(300, 's'), "<void>"},
        {"empty", REG_EXPAND_SZ, std::string(1, '\0'), "\"\""},
        {"of no bytes", REG_EXPAND_SZ, "", "<void>"},
    };
    for (const ReadRow& r : rows) {
        SCOPED_TRACE(r.what);
        put(HKEY_CURRENT_USER, "Expand", "v", r.type, r.bytes);
        regtest::Outcome o = run(registry_read, R"("HKCU\\Expand" "v")");
        EXPECT_EQ(o.value, r.read);
    }
    ::unsetenv("ORB_REG_DIR");
}

struct FailRow {
    int (*handler)();
    const char* args;
    int status;
    const char* value;
    const char* screen;
    const char* orbErrno;
};

TEST_F(Values, ArgumentErrorsAreReportedAndNothingIsWritten) {
    const FailRow rows[] = {
        {registry_read, "", RSERR, "<void>",
         "(registry-read path key) bad 1-th argument type:  no string\n"
         "(registry-read path key) bad 1-th argument type:  no string\n",
         "10"},
        {registry_read, R"("HKCU\\F" 1)", RSERR, "<void>",
         "(registry-read path key) bad 2-th argument type:  no string\n"
         "(registry-read path key) bad 2-th argument type:  no string\n",
         "10"},
        {registry_write, R"(nil "v" 1)", RSERR, "<void>",
         "(registry-write path key value) bad 1-th argument type:  no string\n"
         "(registry-write path key value) bad 1-th argument type:  no string\n",
         "10"},
        {registry_write, R"("HKCU\\F" "v")", RSERR, "<void>",
         "(registry-write path key value) bad 3-th argument type:  bad argument type\n", "22"},
        {registry_write, R"("HKCU\\F" "v" 100000)", RSERR, "<void>",
         "(registry-write path key value) bad 3-th argument type:  bad argument type\n", "22"},
        {registry_write, R"("HKCU\\F" "v" T)", RSERR, "<void>",
         "(registry-write path key value) bad 3-th argument type:  bad argument type\n", "22"},
        {registry_write, R"("HKCU\\F" "v" (1 2))", RSERR, "<void>",
         "(registry-write path key value) bad 3-th argument type:  bad argument type\n", "22"},
    };
    for (const FailRow& r : rows) {
        SCOPED_TRACE(r.args);
        lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
        regtest::Outcome o = run(r.handler, r.args);
        EXPECT_EQ(o.status, r.status);
        EXPECT_EQ(o.value, r.value);
        EXPECT_EQ(o.screen, r.screen);
        EXPECT_EQ(errnoText(), r.orbErrno);
    }
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "F")); // nothing opened or created
}

TEST_F(Values, ABreakEndsRegistryReadBeforeItReads) {
    run(registry_write, R"("HKCU\\Brk" "v" 1)");
    lisphost::setBreak(true);
    regtest::Outcome o = run(registry_read, R"("HKCU\\Brk" "v")");
    EXPECT_EQ(o.status, RTCAN);
    EXPECT_EQ(o.value, "<void>");
    o = run(registry_read, "1 2"); // no argument report either
    EXPECT_EQ(o.status, RTCAN);
    EXPECT_EQ(o.screen, "");
    lisphost::setBreak(false);
    EXPECT_EQ(run(registry_read, R"("HKCU\\Brk" "v")").value, "1");
}

int clockReads;

// Ten seconds pass between two looks at the clock.
int hurriedClock(clockid_t clock, timespec* ts) {
    auto real = reinterpret_cast<int (*)(clockid_t, timespec*)>(sys::original("clock_gettime"));
    int rc = real(clock, ts);
    if (clock == CLOCK_MONOTONIC) ts->tv_sec += 10 * clockReads++;
    return rc;
}

// While another program holds the store locked, a write waits for it: a break ends the wait
// and the call (RTCAN), and so does the limit of 60 s, as a refused write (the reason on
// standard error). The clock is hurried rather than waited for.
TEST_F(Values, ABreakOrTheLimitEndsAWaitForAnotherProgramsLock) {
    run(registry_write, R"("HKCU\\Held" "v" 1)");
    run(registry_write, R"("HKCU\\Held\\sub" "v" 1)");
    orbtest::OtherProgram other(storePath);
    ASSERT_TRUE(other.lock());
    const std::string said = "orbel: registry store " + storePath +
                             ": another program has held it locked for 60 s; the call fails\n";
    struct Row {
        int (*handler)();
        const char* args;
        bool pressBreak; // else the limit passes
        int status;
        const char* value;
    } rows[] = {
        {registry_write, R"("HKCU\\Held" "v" 2)", true, RTCAN, "<void>"},
        {registry_write, R"("HKCU\\Held\\New" "v" 2)", true, RTCAN, "<void>"},
        {registry_write, R"("HKCU\\Held" "sub" nil)", true, RTCAN, "<void>"},
        {registry_delete, R"("HKCU\\Held" "sub")", true, RTCAN, "<void>"},
        {registry_write, R"("HKCU\\Held" "v" 2)", false, RSRSLT, "nil"},
        {registry_write, R"("HKCU\\Held\\New" "v" 2)", false, RSERR, "<void>"},
        {registry_delete, R"("HKCU\\Held" "sub")", false, RSRSLT, "nil"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args + std::string(r.pressBreak ? " with a break" : " past the limit"));
        lisphost::setBreak(r.pressBreak);
        clockReads = 0;
        if (!r.pressBreak) sys::override("clock_gettime", reinterpret_cast<void*>(hurriedClock));
        ::testing::internal::CaptureStderr();
        regtest::Outcome o = run(r.handler, r.args);
        std::string err = ::testing::internal::GetCapturedStderr();
        sys::restoreAll();
        lisphost::setBreak(false);
        EXPECT_EQ(o.status, r.status);
        EXPECT_EQ(o.value, r.value);
        EXPECT_EQ(o.screen, "");
        EXPECT_EQ(err, r.pressBreak ? "" : said);
    }
    other.unlock();
    EXPECT_EQ(run(registry_read, R"("HKCU\\Held" "v")").value, "1");
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Held\\sub"));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Held\\New"));
}

// A store file that is no registry store: registry-write ends with RSERR, no message and no
// error code; registry-read answers no result; the file stays as it was.
TEST_F(Values, AStoreThatIsNoRegistryStore) {
    std::string damaged = dir / "damaged.sqlite3";
    std::ofstream(damaged) << "this is no database, whatever its name says";
    platform::setSetting("ORBEL_REGISTRY", damaged.c_str());
    lisp::setSymbolValue("*ORB-ERRNO*", lisp::makeInt(7));
    ::testing::internal::CaptureStderr();
    regtest::Outcome w = run(registry_write, R"("HKCU\\X" "v" 1)");
    regtest::Outcome r = run(registry_read, R"("HKCU\\X" "v")");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.status, RSERR);
    EXPECT_EQ(w.screen, "");
    EXPECT_EQ(r.status, RSRSLT);
    EXPECT_EQ(r.value, "<void>");
    EXPECT_EQ(errnoText(), "7");
    EXPECT_EQ(err, "orbel: registry store " + damaged +
                       ": not an SQLite database; the file is left as it is\n");
    std::ifstream in(damaged);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "this is no database, whatever its name says");
}

// The store's files are open while the values are used, yet no BINIO handle reaches them.
TEST_F(Values, TheStoresFilesAreNoBinioHandles) {
    ASSERT_EQ(run(registry_write, R"("HKCU\\Fd" "v" "x")").value, "\"x\"");
    std::vector<int> storeFds;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (!ec && target.rfind(storePath, 0) == 0)
            storeFds.push_back(std::stoi(entry.path().filename().string()));
    }
    ASSERT_FALSE(storeFds.empty());
    for (int fd : storeFds) {
        SCOPED_TRACE(fd);
        regtest::Outcome o = run(binio::binio_fputc, std::to_string(fd) + " 65");
        EXPECT_EQ(o.status, RSERR);
        EXPECT_EQ(o.screen, "(binio-fputc <file> <byte>|<list-of-bytes>) file was not open\n");
        EXPECT_EQ(run(binio::binio_fclose, std::to_string(fd)).status, RSERR);
    }
    EXPECT_EQ(run(registry_read, R"("HKCU\\Fd" "v")").value, "\"x\"");
}

} // namespace
