// The registry stand-in: the Windows behaviour of keys, values and names over the store, the
// buffer-size protocols and Windows' limits, a store file that is no registry store or that
// cannot be opened or made, waiting for another program's lock, the runtime's descriptor
// table with the store open, and environment expansion.
#include "platform/crt.h"
#include "platform/interrupt.h"
#include "platform/registry_store.h"
#include "platform/settings.h"
#include "platform/sys.h"
#include "platform/win32.h"
#include "tests/support/regstore.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using orbtest::Scratch;

using namespace win32;
namespace fs = std::filesystem;

// Each test has a store of its own in its scratch directory.
class Registry : public ::testing::Test {
  protected:
    void SetUp() override {
        storePath = dir.native("reg/store.sqlite3");
        platform::setSetting("ORBEL_REGISTRY", storePath.c_str());
    }
    void TearDown() override {
        for (HKEY k : opened)
            RegCloseKey(k);
        sys::restoreAll();
        platform::setBreakPending(false);
        platform::setBeforeKeyInsert(nullptr);
        platform::resetSettings();
    }

    HKEY create(HKEY root, const char* path) {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &k, nullptr),
                  ERROR_SUCCESS)
            << path;
        opened.push_back(k);
        return k;
    }
    LONG open(HKEY root, const char* path, REGSAM access, HKEY* out) {
        LONG rc = RegOpenKeyExA(root, path, 0, access, out);
        if (rc == ERROR_SUCCESS) opened.push_back(*out);
        return rc;
    }
    void setString(HKEY k, const char* name, const std::string& bytes, DWORD type = REG_SZ) {
        ASSERT_EQ(RegSetValueExA(k, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
    // The subkey names of a key, enumerated until the end.
    std::vector<std::string> subkeys(HKEY k) {
        std::vector<std::string> names;
        char name[256];
        for (DWORD i = 0;; ++i) {
            DWORD size = sizeof name;
            LONG rc = RegEnumKeyExA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS) break;
            EXPECT_EQ(rc, ERROR_SUCCESS);
            if (rc != ERROR_SUCCESS) break;
            EXPECT_EQ(size, std::strlen(name));
            names.push_back(name);
        }
        return names;
    }

    Scratch dir;
    std::string storePath;
    std::vector<HKEY> opened;
};

using Names = std::vector<std::string>;

TEST_F(Registry, TheFourRootsExistFromTheStartAndCannotBeDeleted) {
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
        HKEY k;
        EXPECT_EQ(open(root, "", KEY_READ, &k), ERROR_SUCCESS);
        EXPECT_EQ(subkeys(k), Names{});
        EXPECT_EQ(RegDeleteKeyA(root, ""), ERROR_ACCESS_DENIED);
    }
    EXPECT_TRUE(fs::exists(storePath));
}

TEST_F(Registry, NamesCompareWithoutCaseAndKeepTheirCase) {
    HKEY app = create(HKEY_CURRENT_USER, "Software\\MyApp");
    setString(app, "Colour", std::string("red", 4));
    HKEY again;
    ASSERT_EQ(open(HKEY_CURRENT_USER, "SOFTWARE\\myapp", KEY_READ, &again), ERROR_SUCCESS);
    char data[16];
    DWORD type = 0, size = sizeof data;
    ASSERT_EQ(
        RegQueryValueExA(again, "COLOUR", nullptr, &type, reinterpret_cast<BYTE*>(data), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(data, "red");
    // Creating with other case opens the existing key; its name stays as first written.
    DWORD disposition = 0;
    HKEY same;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\MYAPP", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &same, &disposition),
              ERROR_SUCCESS);
    opened.push_back(same);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    HKEY software;
    ASSERT_EQ(open(HKEY_CURRENT_USER, "Software", KEY_READ, &software), ERROR_SUCCESS);
    EXPECT_EQ(subkeys(software), Names{"MyApp"});
}

TEST_F(Registry, SubkeyPaths) {
    create(HKEY_CURRENT_USER, "a/b\\c");
    struct Row {
        const char* path;
        LONG answer;
    } rows[] = {
        {"a/b", ERROR_SUCCESS},           {"a/b\\c", ERROR_SUCCESS},
        {"a/b\\c\\", ERROR_SUCCESS},      {"A/B\\C", ERROR_SUCCESS},
        {"\\a/b", ERROR_BAD_PATHNAME},    {"a", ERROR_FILE_NOT_FOUND},
        {"a/b\\\\c", ERROR_BAD_PATHNAME}, {"a/b\\d", ERROR_FILE_NOT_FOUND},
    };
    for (const Row& r : rows) {
        HKEY k = nullptr;
        EXPECT_EQ(open(HKEY_CURRENT_USER, r.path, KEY_READ, &k), r.answer) << r.path;
        if (r.answer != ERROR_SUCCESS) {
            EXPECT_EQ(k, nullptr) << r.path;
        }
    }
    HKEY root;
    ASSERT_EQ(open(HKEY_CURRENT_USER, nullptr, KEY_READ, &root), ERROR_SUCCESS);
    EXPECT_EQ(subkeys(root), Names{"a/b"}); // `/` is part of a name
}

TEST_F(Registry, SubkeysEnumerateInTheOrderOfTheirUpperCasedNames) {
    HKEY top = create(HKEY_LOCAL_MACHINE, "Order");
    for (const char* name : {"b", "_x", "A", "c", "Zed", "a1"})
        create(top, name);
    create(top, "b\\deeper"); // not listed: only the keys directly below
    // Upper-cased, `_` (0x5F) comes after the letters; lower-cased it would come first.
    EXPECT_EQ(subkeys(top), (Names{"A", "a1", "b", "c", "Zed", "_x"}));
}

TEST_F(Registry, NameBufferTooSmallAnswersMoreDataAndWritesNothing) {
    HKEY top = create(HKEY_CURRENT_USER, "Names");
    create(top, "Seven77");
    char name[8];
    std::memset(name, '#', sizeof name);
    DWORD size = 7; // room for the letters, not the terminator
    EXPECT_EQ(RegEnumKeyExA(top, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::string(name, sizeof name), std::string(8, '#'));
    size = 8;
    EXPECT_EQ(RegEnumKeyExA(top, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 7u);
    EXPECT_STREQ(name, "Seven77");
    EXPECT_EQ(RegEnumKeyExA(top, 1, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

TEST_F(Registry, ValueQueriesFollowTheSizeProtocol) {
    HKEY k = create(HKEY_CURRENT_USER, "Values");
    const BYTE four[] = {1, 2, 3, 4};
    ASSERT_EQ(RegSetValueExA(k, "bin", 0, REG_BINARY, four, 4), ERROR_SUCCESS);
    setString(k, "bare", "abc");           // no terminator
    setString(k, "", std::string("d", 2)); // the default value
    setString(k, "empty", "");

    struct Row {
        const char* name;
        DWORD type;
        std::string data; // as read back
    } rows[] = {
        {"bin", REG_BINARY, std::string("\1\2\3\4", 4)},
        {"bare", REG_SZ, "abc"}, // as stored: no terminator added
        {"", REG_SZ, std::string("d", 2)},
        {nullptr, REG_SZ, std::string("d", 2)},
        {"empty", REG_SZ, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name ? r.name : "(null)");
        DWORD type = 0, size = 0;
        ASSERT_EQ(RegQueryValueExA(k, r.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(size, r.data.size());
        BYTE buf[16];
        std::memset(buf, 0xEE, sizeof buf);
        if (!r.data.empty()) {
            size = static_cast<DWORD>(r.data.size()) - 1;
            EXPECT_EQ(RegQueryValueExA(k, r.name, nullptr, &type, buf, &size), ERROR_MORE_DATA);
            EXPECT_EQ(size, r.data.size());
            EXPECT_EQ(buf[0], 0xEE);
        }
        size = sizeof buf;
        ASSERT_EQ(RegQueryValueExA(k, r.name, nullptr, &type, buf, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, r.type);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), r.data);
    }
    DWORD size = 4;
    BYTE buf[4];
    EXPECT_EQ(RegQueryValueExA(k, "missing", nullptr, nullptr, buf, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, AccessRightsAndKeyDeletion) {
    create(HKEY_CURRENT_USER, "Del\\Parent\\Child");
    HKEY readOnly;
    ASSERT_EQ(open(HKEY_CURRENT_USER, "Del", KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(readOnly, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1),
              ERROR_ACCESS_DENIED);

    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Del\\Parent"), ERROR_ACCESS_DENIED); // subkeys
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Del\\Nothing"), ERROR_FILE_NOT_FOUND);
    HKEY child;
    ASSERT_EQ(open(HKEY_CURRENT_USER, "Del\\Parent\\Child", KEY_ALL_ACCESS, &child), ERROR_SUCCESS);
    setString(child, "v", "x");
    EXPECT_EQ(RegDeleteKeyA(readOnly, "parent\\CHILD"), ERROR_SUCCESS);
    // The handle outlives its key; the values went with it.
    EXPECT_EQ(RegSetValueExA(child, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1),
              ERROR_KEY_DELETED);
    HKEY gone;
    EXPECT_EQ(open(HKEY_CURRENT_USER, "Del\\Parent\\Child", KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    HKEY again = create(HKEY_CURRENT_USER, "Del\\Parent\\Child");
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(again, "v", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // An empty subkey names the handle's own key.
    EXPECT_EQ(RegDeleteKeyA(again, ""), ERROR_SUCCESS);
    EXPECT_EQ(open(HKEY_CURRENT_USER, "Del\\Parent\\Child", KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
}

// `levels` key names below one another, the first `top`.
std::string levels(const std::string& top, std::size_t levels) {
    std::string path = top;
    for (std::size_t i = 1; i < levels; ++i)
        path += "\\k";
    return path;
}

std::string times(std::size_t n, const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += text;
    return out;
}

// A key is made with a name of at most 255 characters (UTF-16 units, as Windows counts them),
// at most 512 levels below its root; otherwise the creation is refused and nothing is made.
TEST_F(Registry, KeysAreMadeWithinWindowsLimits) {
    const std::string umlaut = "\xC3\xBC", beyond16 = "\xF0\x9F\x98\x80"; // two, four bytes
    struct Row {
        const char* what;
        std::string path; // below HKEY_CURRENT_USER; its first name is the row's own
        LONG answer;
    } rows[] = {
        {"a name of 255 characters", std::string(255, 'a'), ERROR_SUCCESS},
        {"a name of 256 characters", std::string(256, 'b'), ERROR_INVALID_PARAMETER},
        {"255 characters of two bytes", times(255, umlaut), ERROR_SUCCESS},
        {"256 characters of two bytes", "c" + times(255, umlaut), ERROR_INVALID_PARAMETER},
        {"254 units in pairs and one more", times(127, beyond16) + "d", ERROR_SUCCESS},
        {"256 units in pairs", times(128, beyond16), ERROR_INVALID_PARAMETER},
        {"a name too long on the way", "e\\" + std::string(256, 'e') + "\\f",
         ERROR_INVALID_PARAMETER},
        {"512 levels", levels("g", 512), ERROR_SUCCESS},
        {"513 levels", levels("h", 513), ERROR_INVALID_PARAMETER},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        HKEY k = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, r.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &k, &disposition),
                  r.answer);
        if (r.answer == ERROR_SUCCESS) {
            opened.push_back(k);
            EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
        } else {
            EXPECT_EQ(k, nullptr);
            std::string top = r.path.substr(0, r.path.find('\\'));
            EXPECT_EQ(open(HKEY_CURRENT_USER, top.c_str(), KEY_READ, &k), ERROR_FILE_NOT_FOUND);
        }
    }
    // The levels count from the root, whatever handle a path starts from.
    HKEY mid;
    ASSERT_EQ(open(HKEY_CURRENT_USER, levels("g", 500).c_str(), KEY_ALL_ACCESS, &mid),
              ERROR_SUCCESS);
    HKEY k;
    EXPECT_EQ(RegCreateKeyExA(mid, levels("x", 12).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &k, nullptr),
              ERROR_SUCCESS);
    opened.push_back(k);
    EXPECT_EQ(RegCreateKeyExA(mid, levels("y", 13).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &k, nullptr),
              ERROR_INVALID_PARAMETER);
    // An existing key is opened whatever its name's length.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, std::string(255, 'a').c_str(), 0, nullptr, 0,
                              KEY_READ, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    opened.push_back(k);
}

// Keys that a store holds beyond those limits, put there by an older version or another tool,
// are opened and listed like any other; only new keys below the deepest are refused.
TEST_F(Registry, KeysStoredBeyondTheLimitsAreOpenedAndListed) {
    HKEY old = create(HKEY_CURRENT_USER, "Old");
    const std::string longName(300, 'n'), longerName(3000, 'N');
    orbtest::OtherProgram other(storePath);
    ASSERT_TRUE(other.putKeys("Old", {longName}));
    ASSERT_TRUE(other.putKeys("Old", {longerName}));
    ASSERT_TRUE(other.putKeys("Old", std::vector<std::string>(600, "deep")));
    std::vector<std::string> names;
    std::vector<char> name(4096);
    for (DWORD i = 0;; ++i) {
        DWORD size = static_cast<DWORD>(name.size());
        if (RegEnumKeyExA(old, i, name.data(), &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name.data(), size);
    }
    EXPECT_EQ(names, (Names{"deep", longName, longerName}));
    HKEY k;
    EXPECT_EQ(open(old, longerName.c_str(), KEY_READ, &k), ERROR_SUCCESS);
    std::string deepest = "Old";
    for (int i = 0; i < 600; ++i)
        deepest += "\\deep";
    ASSERT_EQ(open(HKEY_CURRENT_USER, deepest.c_str(), KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    setString(k, "v", "still written");
    HKEY below;
    EXPECT_EQ(RegCreateKeyExA(k, "below", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &below, nullptr),
              ERROR_INVALID_PARAMETER);
}

// A write takes the store's lock when it begins, before it reads: another program that tries
// to write between a creation's read and its write finds the store locked, and the creation
// goes through. Were the lock taken only at the write, the other's write would come first and
// this one fail, every time.
TEST_F(Registry, AWriteHoldsTheStoreFromItsReadToItsWrite) {
    create(HKEY_CURRENT_USER, "Race");
    static orbtest::OtherProgram* other;
    static int otherGotIn;
    orbtest::OtherProgram program(storePath);
    other = &program;
    otherGotIn = -1;
    platform::setBeforeKeyInsert(+[] { otherGotIn = other->putKeys("Race", {"theirs"}); });
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Race\\ours", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    opened.push_back(k);
    platform::setBeforeKeyInsert(nullptr);
    EXPECT_EQ(otherGotIn, 0);
    EXPECT_TRUE(program.putKeys("Race", {"theirs"})); // once the call is over
    HKEY race;
    ASSERT_EQ(open(HKEY_CURRENT_USER, "Race", KEY_READ, &race), ERROR_SUCCESS);
    EXPECT_EQ(subkeys(race), (Names{"ours", "theirs"}));
}

int clockReads;

int realClock(clockid_t clock, timespec* ts) {
    return reinterpret_cast<int (*)(clockid_t, timespec*)>(sys::original("clock_gettime"))(clock,
                                                                                           ts);
}

// Ctrl-C pressed while a call waits: the break flag set on the wait's third look at the clock.
int clockWithABreak(clockid_t clock, timespec* ts) {
    if (clock == CLOCK_MONOTONIC && ++clockReads == 3) platform::setBreakPending(true);
    return realClock(clock, ts);
}

// Ten seconds pass between two looks at the clock.
int hurriedClock(clockid_t clock, timespec* ts) {
    int rc = realClock(clock, ts);
    if (clock == CLOCK_MONOTONIC) ts->tv_sec += 10 * clockReads++;
    return rc;
}

// While another program holds the store's lock, a write waits: the user's break ends the wait
// (ERROR_CANCELLED), and so does the limit of 60 s (a failure, the reason on standard error).
TEST_F(Registry, AWaitForAnotherProgramsLockEndsWithABreakOrTheLimit) {
    HKEY k = create(HKEY_CURRENT_USER, "Wait");
    orbtest::OtherProgram other(storePath);
    ASSERT_TRUE(other.lock());
    struct Row {
        const char* what;
        bool breakFirst;
        int (*clock)(clockid_t, timespec*);
        LONG answer;
        std::string said;
    } rows[] = {
        {"a break before the wait", true, nullptr, ERROR_CANCELLED, ""},
        {"a break during the wait", false, clockWithABreak, ERROR_CANCELLED, ""},
        {"the limit passing", false, hurriedClock, ERROR_REGISTRY_IO_FAILED,
         "orbel: registry store " + storePath +
             ": another program has held it locked for 60 s; the call fails\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int call = 0; call < 2; ++call) {
            platform::setBreakPending(r.breakFirst);
            clockReads = 0;
            if (r.clock) sys::override("clock_gettime", reinterpret_cast<void*>(r.clock));
            ::testing::internal::CaptureStderr();
            HKEY made = nullptr;
            LONG rc = call == 0
                          ? RegSetValueExA(k, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2)
                          : RegCreateKeyExA(k, "new", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made,
                                            nullptr);
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), r.said);
            EXPECT_EQ(rc, r.answer) << call;
            sys::restoreAll();
            platform::setBreakPending(false);
        }
    }
    other.unlock();
    setString(k, "v", "after");
    HKEY made;
    EXPECT_EQ(open(k, "new", KEY_READ, &made), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, TheStoreOutlivesItsConnection) {
    setString(create(HKEY_USERS, "Kept"), "v", "yes");
    // Another file, then this one again: what is read comes from the file.
    std::string other = dir.native("other.sqlite3");
    platform::setSetting("ORBEL_REGISTRY", other.c_str());
    HKEY k;
    EXPECT_EQ(open(HKEY_USERS, "Kept", KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    platform::setSetting("ORBEL_REGISTRY", storePath.c_str());
    ASSERT_EQ(open(HKEY_USERS, "Kept", KEY_READ, &k), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(k, "v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);

    // The schema as the README gives it, for a look with sqlite3.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(storePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT k.name, v.name, v.type, v.data FROM keys k JOIN vals v"
                                 " ON v.key = k.id JOIN keys p ON k.parent = p.id"
                                 " WHERE p.name = 'HKEY_USERS'",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "Kept");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "v");
    EXPECT_EQ(sqlite3_column_int(st, 2), 1);
    EXPECT_EQ(std::string(static_cast<const char*>(sqlite3_column_blob(st, 3)),
                          sqlite3_column_bytes(st, 3)),
              "yes");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(Registry, TheDefaultPlaceIsUnderTheUsersDataDirectory) {
    platform::setSetting("ORBEL_REGISTRY", nullptr);
    platform::setSetting("XDG_DATA_HOME", dir.native("data").c_str());
    create(HKEY_CURRENT_USER, "x");
    EXPECT_TRUE(fs::exists(dir.native("data/orbel/registry.sqlite3")));
    platform::setSetting("XDG_DATA_HOME", nullptr);
    platform::setSetting("HOME", dir.native("home").c_str());
    create(HKEY_CURRENT_USER, "x");
    EXPECT_TRUE(fs::exists(dir.native("home/.local/share/orbel/registry.sqlite3")));
}

// Files that are no registry store: every call fails, one line on standard error names the
// file, and the file is left byte for byte as it was.
TEST_F(Registry, AStoreFileOfAnotherKindIsNeverOverwritten) {
    std::string garbage = dir.native("garbage.sqlite3");
    dir.makeFile("garbage.sqlite3", std::string(8192, 'x'));
    std::string foreign = dir.native("foreign.sqlite3");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE keys (a); INSERT INTO keys VALUES (1)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    for (const std::string& file : {garbage, foreign}) {
        SCOPED_TRACE(file);
        std::string before = dir.read(fs::path(file).filename());
        platform::setSetting("ORBEL_REGISTRY", file.c_str());
        ::testing::internal::CaptureStderr();
        HKEY k = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_READ, &k), ERROR_BADDB);
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &k, nullptr),
                  ERROR_BADDB);
        EXPECT_EQ(
            RegSetValueExA(HKEY_CURRENT_USER, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1),
            ERROR_BADDB);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(file), std::string::npos) << err;
        EXPECT_EQ(dir.read(fs::path(file).filename()), before);
    }
}

// A store that could not be opened is opened again by the next call, as what failed (a
// directory that could not be made, the descriptors all taken) may have passed.
TEST_F(Registry, AStoreThatCouldNotBeOpenedIsTriedAgainByTheNextCall) {
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    struct Row {
        const char* what;
        std::function<void()> fail;
        const char* reason;
    } rows[] = {
        {"its directory cannot be made",
         [] { sys::fail("mkdir", 1, EACCES, sys::fromThenOn); },
         "Permission denied"},
        {"no descriptor is left",
         [] {
             // No number is below 0: the descriptors open stay open, no other opens.
             rlimit limit{};
             getrlimit(RLIMIT_NOFILE, &limit);
             limit.rlim_cur = 0;
             setrlimit(RLIMIT_NOFILE, &limit);
         },
         "unable to open database file"},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string path = dir.native("again" + std::to_string(++n) + "/store.sqlite3");
        platform::setSetting("ORBEL_REGISTRY", path.c_str());
        ::testing::internal::CaptureStderr();
        r.fail();
        HKEY k = nullptr;
        LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_READ, &k);
        setrlimit(RLIMIT_NOFILE, &files);
        sys::restoreAll();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, ERROR_REGISTRY_IO_FAILED);
        EXPECT_NE(err.find(r.reason), std::string::npos) << err;
        EXPECT_EQ(open(HKEY_CURRENT_USER, "", KEY_READ, &k), ERROR_SUCCESS);
        EXPECT_TRUE(fs::exists(path));
    }
}

// The disk full while the store is laid out: the call fails, and what standard error says is
// the full disk. SQLite's own system calls make every write fail so.
TEST_F(Registry, AFullDiskWhileTheStoreIsMadeIsReportedAsSuch) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    ASSERT_NE(vfs, nullptr);
    auto noSpace = +[](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    auto noSpaceAt = +[](int, const void*, std::size_t, off_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    vfs->xSetSystemCall(vfs, "write", reinterpret_cast<sqlite3_syscall_ptr>(noSpace));
    vfs->xSetSystemCall(vfs, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(noSpaceAt));
    vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(noSpaceAt));
    ::testing::internal::CaptureStderr();
    HKEY k = nullptr;
    LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr);
    vfs->xSetSystemCall(vfs, nullptr, nullptr); // every call back
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(err, "orbel: registry store " + storePath +
                       ": cannot be used (database or disk is full)\n");
    // With room again, the next call makes it.
    create(HKEY_CURRENT_USER, "x");
}

// The store's own descriptors are the process's, never the runtime's.
TEST_F(Registry, TheStoresDescriptorsAreNoRuntimeDescriptors) {
    setString(create(HKEY_CURRENT_USER, "Fd"), "v", "x");
    std::vector<int> storeFds;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        fs::path target = fs::read_symlink(entry.path(), ec);
        if (!ec && target.string().rfind(storePath, 0) == 0)
            storeFds.push_back(std::stoi(entry.path().filename().string()));
    }
    ASSERT_GE(storeFds.size(), 2u) << "the store, its journal and index are open";
    for (int fd : storeFds) {
        EXPECT_EQ(crt::_get_osfhandle(fd), -1) << fd;
        EXPECT_EQ(crt::_write(fd, "x", 1), -1) << fd;
        EXPECT_EQ(crt::_close(fd), -1) << fd;
    }
    HKEY k;
    EXPECT_EQ(open(HKEY_CURRENT_USER, "Fd", KEY_READ, &k), ERROR_SUCCESS);
}

TEST(ExpandEnvironmentStrings, ReplacesKnownNamesAndLeavesOthers) {
    ::setenv("ORB_EXP_A", "alpha", 1);
    ::setenv("ORB_EXP_EMPTY", "", 1);
    struct Row {
        const char* source;
        const char* expanded;
    } rows[] = {
        {"%ORB_EXP_A%", "alpha"},
        {"x%ORB_EXP_A%y%ORB_EXP_A%", "xalphayalpha"},
        {"%orb_exp_a%", "alpha"}, // names compare without regard to case
        {"%ORB_EXP_NONE%\\bin", "%ORB_EXP_NONE%\\bin"},
        {"%ORB_EXP_NONE%ORB_EXP_A%", "%ORB_EXP_NONE%ORB_EXP_A%"},
        {"[%ORB_EXP_EMPTY%]", "[]"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"%ORB_EXP_A", "%ORB_EXP_A"},
        {"", ""},
    };
    for (const Row& r : rows) {
        char out[64];
        DWORD n = ExpandEnvironmentStringsA(r.source, out, sizeof out);
        EXPECT_EQ(n, std::strlen(r.expanded) + 1) << r.source;
        EXPECT_STREQ(out, r.expanded) << r.source;
    }
    ::unsetenv("ORB_EXP_A");
    ::unsetenv("ORB_EXP_EMPTY");
}

TEST(ExpandEnvironmentStrings, NeverWritesPastTheSizeGiven) {
    ::setenv("ORB_EXP_B", "0123456789", 1);
    char out[16];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(ExpandEnvironmentStringsA("<%ORB_EXP_B%>", out, 12), 13u);
    EXPECT_EQ(std::string(out, sizeof out), std::string(16, '#'));
    EXPECT_EQ(ExpandEnvironmentStringsA("<%ORB_EXP_B%>", nullptr, 0), 13u);
    EXPECT_EQ(ExpandEnvironmentStringsA("<%ORB_EXP_B%>", out, 13), 13u);
    EXPECT_STREQ(out, "<0123456789>");
    EXPECT_EQ(ExpandEnvironmentStringsA(nullptr, out, 13), 0u);
    ::unsetenv("ORB_EXP_B");
}

} // namespace
