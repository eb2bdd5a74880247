// The Windows registry over an SQLite store shared by every process of the user.
//
//   The store: where it lives, opening it, telling a registry store from any other file,
//     waiting for another program's lock
//   Key handles and subkey paths
//   The registry calls
//   Environment expansion
//
// Schema (application_id 0x4F52424C, user_version 1):
//   keys(id, parent, name, folded, created): parent 0 for the four roots (ids 1 to 4, in the
//     order of the predefined handles); folded is the name upper-cased, unique per parent;
//     created is a FILETIME count, what RegEnumKeyExA answers as the last write
//   vals(key, name, folded, type, data): a key's values; the empty name is the default value
// Every write runs in one IMMEDIATE transaction, so a writer waits for the others (up to the
// limit, or the user's break) instead of failing half-way, and its COMMIT, with the WAL
// journal and synchronous FULL, is on disk before the call answers.
#include "platform/interrupt.h"
#include "platform/registry_store.h"
#include "platform/settings.h"
#include "platform/sys.h"
#include "platform/win32.h"

#include <fcntl.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace win32 {
namespace {

// ---- The store ---------------------------------------------------------------------------

// How long a call waits for a lock that another program holds before it fails.
constexpr std::int64_t waitLimitMillis = 60000;

constexpr const char* schemaText =
    "CREATE TABLE keys (id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL,"
    " folded TEXT NOT NULL, created INTEGER NOT NULL, UNIQUE (parent, folded));"
    "CREATE TABLE vals (key INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY (key, folded)) WITHOUT ROWID;"
    "INSERT INTO keys VALUES (1, 0, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT', 0),"
    " (2, 0, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER', 0),"
    " (3, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE', 0),"
    " (4, 0, 'HKEY_USERS', 'HKEY_USERS', 0);"
    "PRAGMA application_id = 1330790988;"
    "PRAGMA user_version = 1;";

constexpr std::int64_t rootCount = 4;

// The statements the calls run, prepared once per connection.
enum Stmt {
    sBegin,
    sCommit,
    sFindKey,
    sKeyExists,
    sInsertKey,
    sChildCount,
    sChildAt,
    sDeleteKey,
    sDeleteValues,
    sGetValue,
    sPutValue,
    sDeleteValue,
    sValueAt,
    stmtCount
};
constexpr const char* stmtText[stmtCount] = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2",
    "SELECT 1 FROM keys WHERE id = ?1",
    "INSERT INTO keys (parent, name, folded, created) VALUES (?1, ?2, ?3, ?4)",
    "SELECT count(*) FROM keys WHERE parent = ?1",
    "SELECT name, created FROM keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2",
    "DELETE FROM keys WHERE id = ?1",
    "DELETE FROM vals WHERE key = ?1",
    "SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2",
    // Only into a key that is still there: no row changed means the key is gone.
    "INSERT INTO vals (key, name, folded, type, data) SELECT ?1, ?2, ?3, ?4, ?5"
    " WHERE EXISTS (SELECT 1 FROM keys WHERE id = ?1)"
    " ON CONFLICT (key, folded) DO UPDATE SET type = excluded.type, data = excluded.data",
    "DELETE FROM vals WHERE key = ?1 AND folded = ?2",
    "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY folded LIMIT 1 OFFSET ?2",
};

// How the last wait for another program's lock ended, for the call that waited.
enum class WaitEnd { none, broken, tooLong };

struct Store {
    std::recursive_mutex lock; // a batch of calls holds it across them
    bool batch = false;        // inside registryTransaction: the calls share its transaction
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt[stmtCount] = {};
    std::string path;                    // the file the store is, or failed to be, opened from
    unsigned generation = ~0u;           // of the settings the path was derived from
    unsigned epoch = 0;                  // grows with every reopening; handles carry theirs
    DWORD failure = 0;                   // nonzero when the last opening failed
    std::set<std::string> told;          // files already named on standard error
    std::int64_t waitStart = 0;          // monotonic milliseconds when the running wait began
    WaitEnd waitEnd = WaitEnd::none;     // of the running call
    void (*beforeKeyInsert)() = nullptr; // a test's hook, see registry_store.h
};

Store& store() {
    static Store* s = new Store; // outlives every caller, static destructors included
    return *s;
}

// One line on standard error about the store's file; a lasting condition only once.
void tell(Store& s, const std::string& reason, bool once = true) {
    if (once && !s.told.insert(s.path + reason).second) return;
    std::string line = "orbel: registry store " + s.path + ": " + reason + "\n";
    [[maybe_unused]] ssize_t n = sys::write(2, line.data(), line.size());
}

DWORD failureOf(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return ERROR_BADDB;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_BUSY:
        return store().waitEnd == WaitEnd::broken ? ERROR_CANCELLED : ERROR_REGISTRY_IO_FAILED;
    default: return ERROR_REGISTRY_IO_FAILED;
    }
}

std::int64_t monotonicMillis() {
    timespec ts{};
    sys::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// SQLite's busy handler: waits for another program's lock until the user's break or the
// limit, then lets the statement fail with SQLITE_BUSY.
int waitForLock(void* store, int count) {
    Store& s = *static_cast<Store*>(store);
    std::int64_t now = monotonicMillis();
    if (count == 0) s.waitStart = now;
    if (platform::breakPending()) {
        s.waitEnd = WaitEnd::broken;
        return 0;
    }
    if (now - s.waitStart >= waitLimitMillis) {
        s.waitEnd = WaitEnd::tooLong;
        tell(s,
             "another program has held it locked for " + std::to_string(waitLimitMillis / 1000) +
                 " s; the call fails",
             false);
        return 0;
    }
    // Short naps first, as a lock is mostly held for a moment; the signal of a break cuts a
    // nap short.
    sqlite3_sleep(count < 5 ? 1 << count : 25);
    return 1;
}

// Ends a transaction that failed, unless SQLite has already rolled it back itself (as after a
// full disk), where a ROLLBACK would only fail and hide the reason.
void rollBack(sqlite3* db) {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void closeStore(Store& s) {
    for (sqlite3_stmt*& st : s.stmt) {
        sqlite3_finalize(st);
        st = nullptr;
    }
    sqlite3_close_v2(s.db);
    s.db = nullptr;
}

std::string defaultPath() {
    const char* data = platform::setting("XDG_DATA_HOME");
    if (data && *data == '/') return std::string(data) + "/orbel/registry.sqlite3";
    const char* home = platform::setting("HOME");
    if (home && *home == '/') return std::string(home) + "/.local/share/orbel/registry.sqlite3";
    return {};
}

// Makes the directories above the store's file; the file itself SQLite makes.
bool makeParents(const std::string& path) {
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string dir = path.substr(0, at);
        if (sys::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// The store holds what the user stored (passwords among it): it is the user's alone. SQLite
// would make it 0644, so it is made here first, empty, which SQLite takes for a new database;
// its journal files take its permission bits.
void makePrivate(const std::string& path) {
    int fd = sys::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) sys::close(fd);
}

// A store that others may read (made before it was made private, or by another program) is
// narrowed to its owner, journal files too; one that cannot be is named once. By name, as a
// descriptor of the file closed would drop SQLite's locks on it.
void keepPrivate(Store& s) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string path = s.path + suffix;
        struct stat st;
        if (sys::stat(path.c_str(), &st) != 0 || !(st.st_mode & 077)) continue;
        if (sys::chmod(path.c_str(), st.st_mode & 07700) != 0)
            tell(s, std::string("others may read it, and it cannot be made private (") +
                        std::strerror(errno) + ")");
    }
}

// One integer answered by a statement; the SQLite code when it fails.
int queryInt(sqlite3* db, const char* sql, long long* out) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            *out = sqlite3_column_int64(st, 0);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_ERROR;
        }
    }
    sqlite3_finalize(st);
    return rc;
}

// What the file holds: 1 a registry store, 0 nothing yet, -1 something else (the reason
// said); the SQLite code when it cannot be read.
int identify(sqlite3* db, int* kind) {
    // One statement, so that it sees one state of a file another process may be laying out.
    long long answer = -1;
    int rc = queryInt(db,
                      "SELECT CASE WHEN a.application_id = 1330790988 AND u.user_version = 1"
                      " THEN 1 WHEN a.application_id = 0 AND u.user_version = 0"
                      " AND (SELECT count(*) FROM sqlite_master) = 0 THEN 0 ELSE -1 END"
                      " FROM pragma_application_id() a, pragma_user_version() u",
                      &answer);
    *kind = static_cast<int>(answer);
    return rc;
}

// Opens the file and checks, or lays out, the schema. A file of any other kind is only read.
DWORD openStore(Store& s) {
    if (s.path.empty()) {
        tell(s, "no place for it (neither ORBEL_REGISTRY, XDG_DATA_HOME nor HOME is set)");
        return ERROR_REGISTRY_IO_FAILED;
    }
    if (!makeParents(s.path)) {
        tell(s, std::string("cannot make its directory (") + std::strerror(errno) + ")");
        return ERROR_REGISTRY_IO_FAILED;
    }
    makePrivate(s.path);
    int rc =
        sqlite3_open_v2(s.path.c_str(), &s.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        tell(s, std::string("cannot be opened (") + sqlite3_errstr(rc) + ")");
        return ERROR_REGISTRY_IO_FAILED;
    }
    sqlite3_busy_handler(s.db, waitForLock, &s);
    int kind = 0;
    rc = identify(s.db, &kind);
    std::string why; // of a failed layout, taken before the rollback can replace it
    if (rc == SQLITE_OK && kind == 0) {
        // Another process may lay it out first; the transaction decides who does.
        sqlite3_exec(s.db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        rc = sqlite3_exec(s.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = identify(s.db, &kind);
        if (rc == SQLITE_OK && kind == 0)
            rc = sqlite3_exec(s.db, schemaText, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            why = sqlite3_errmsg(s.db);
            rollBack(s.db);
        }
        if (rc == SQLITE_OK) rc = identify(s.db, &kind);
    }
    if (rc == SQLITE_NOTADB) {
        tell(s, "not an SQLite database; the file is left as it is");
        return ERROR_BADDB;
    }
    if (rc == SQLITE_OK && kind != 1) {
        tell(s, "an SQLite database but not a registry store; the file is left as it is");
        return ERROR_BADDB;
    }
    if (rc == SQLITE_OK) keepPrivate(s);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(s.db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr,
                          nullptr, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < stmtCount; ++i)
        rc = sqlite3_prepare_v3(s.db, stmtText[i], -1, SQLITE_PREPARE_PERSISTENT, &s.stmt[i],
                                nullptr);
    if (rc != SQLITE_OK) {
        tell(s, "cannot be used (" + (why.empty() ? sqlite3_errmsg(s.db) : why) + ")");
        return failureOf(rc);
    }
    return ERROR_SUCCESS;
}

// The store for the settings in force, opened again when they named another file, and after
// a failed opening on every call: what failed (no descriptor left, a full disk) may have
// passed.
DWORD useStore(Store& s) {
    unsigned generation = platform::settingsGeneration();
    if (generation == s.generation && !s.failure) return ERROR_SUCCESS;
    s.generation = generation;
    const char* named = platform::setting("ORBEL_REGISTRY");
    std::string path = named && *named ? std::string(named) : defaultPath();
    if (s.db && path == s.path && !s.failure) return ERROR_SUCCESS;
    closeStore(s);
    ++s.epoch;
    s.path = path;
    s.failure = openStore(s);
    if (s.failure) closeStore(s);
    return s.failure;
}

// ---- Statements ---------------------------------------------------------------------------

// A statement of the store, bound and reset for one use.
class Query {
  public:
    Query(Store& s, Stmt which) : st_(s.stmt[which]) {}
    ~Query() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& bind(int i, std::int64_t v) {
        sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    Query& bind(int i, std::string_view text) {
        sqlite3_bind_text(st_, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        return *this;
    }
    Query& bindBlob(int i, const void* data, DWORD size) {
        sqlite3_bind_blob(st_, i, size ? data : "", static_cast<int>(size), SQLITE_STATIC);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or a failure.
    int step() { return rc_ = sqlite3_step(st_); }
    bool row() { return step() == SQLITE_ROW; }
    std::int64_t integer(int col) const { return sqlite3_column_int64(st_, col); }
    std::string_view text(int col) const {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
        return {p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st_, col))};
    }
    std::string_view blob(int col) const {
        auto p = static_cast<const char*>(sqlite3_column_blob(st_, col));
        return {p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st_, col))};
    }
    // The call's answer for the last step: success, or the store's failure.
    DWORD failure() const { return rc_ == SQLITE_ROW || rc_ == SQLITE_DONE ? 0 : failureOf(rc_); }

  private:
    sqlite3_stmt* st_;
    int rc_ = SQLITE_DONE;
};

DWORD runStmt(Store& s, Stmt which) {
    Query q(s, which);
    q.step();
    return q.failure();
}

// A write: one IMMEDIATE transaction, committed when `body` answers success; inside a
// batch, part of the batch's.
template <class Body> LONG inTransaction(Store& s, Body body) {
    if (s.batch) return static_cast<LONG>(body());
    if (DWORD rc = runStmt(s, sBegin)) return static_cast<LONG>(rc);
    DWORD rc = body();
    if (rc == ERROR_SUCCESS) rc = runStmt(s, sCommit);
    if (rc != ERROR_SUCCESS) rollBack(s.db);
    return static_cast<LONG>(rc);
}

// 100-nanosecond intervals since 1601, as FILETIME counts.
std::int64_t fileTimeNow() {
    timespec ts{};
    sys::clock_gettime(CLOCK_REALTIME, &ts);
    return (static_cast<std::int64_t>(ts.tv_sec) + 11644473600LL) * 10000000 + ts.tv_nsec / 100;
}

std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// ---- Key handles and subkey paths ----------------------------------------------------------

} // namespace

// An open key: its row in the store, what it may do, the opening of the store it is of, and
// how many levels below its root it lies.
struct HKEY__ {
    std::int64_t id;
    REGSAM access;
    unsigned epoch;
    std::size_t depth;
};

namespace {

constexpr std::uintptr_t firstRoot = 0x80000000;

bool isRoot(HKEY key) {
    auto v = reinterpret_cast<std::uintptr_t>(key);
    return v >= firstRoot && v < firstRoot + rootCount;
}

// Windows' limits, which a key is created within: its name, in UTF-16 units, and its level
// below the root. Keys a store already holds beyond them are still opened and listed.
constexpr std::size_t maxNameLength = 255;
constexpr std::size_t maxDepth = 512;

// A name's length as Windows counts it: the UTF-16 units of its UTF-8 text.
std::size_t nameLength(std::string_view name) {
    std::size_t units = 0;
    for (char c : name) {
        auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80) ++units;     // not a continuation byte
        if (b >= 0xF0 && b <= 0xF4) ++units; // beyond the 16-bit plane: a surrogate pair
    }
    return units;
}

// The key a handle stands for, with the rights it was opened with.
struct Target {
    std::int64_t id = 0;
    REGSAM access = 0;
    std::size_t depth = 0;
};

DWORD targetOf(const Store& s, HKEY key, Target* out) {
    if (isRoot(key)) {
        *out = {static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(key) - firstRoot + 1),
                KEY_ALL_ACCESS, 0};
        return ERROR_SUCCESS;
    }
    if (!key || key->epoch != s.epoch) return ERROR_INVALID_HANDLE;
    *out = {key->id, key->access, key->depth};
    return ERROR_SUCCESS;
}

// The key names of a subkey path; false for a path with a leading or doubled separator.
bool splitPath(LPCSTR subKey, std::vector<std::string_view>* names) {
    std::string_view rest = subKey ? subKey : "";
    while (!rest.empty()) {
        std::size_t end = rest.find('\\');
        std::string_view name = rest.substr(0, end);
        if (name.empty()) return false;
        names->push_back(name);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return true;
}

DWORD keyExists(Store& s, std::int64_t id) {
    if (id >= 1 && id <= rootCount) return ERROR_SUCCESS;
    Query q(s, sKeyExists);
    q.bind(1, id);
    if (q.row()) return ERROR_SUCCESS;
    return q.failure() ? q.failure() : static_cast<DWORD>(ERROR_KEY_DELETED);
}

// Follows the names down from `id`; ERROR_FILE_NOT_FOUND when one is missing.
DWORD walk(Store& s, std::int64_t id, const std::vector<std::string_view>& names,
           std::int64_t* out) {
    if (DWORD rc = keyExists(s, id)) return rc;
    for (std::string_view name : names) {
        std::string key = folded(name);
        Query q(s, sFindKey);
        q.bind(1, id).bind(2, key);
        if (!q.row()) return q.failure() ? q.failure() : ERROR_FILE_NOT_FOUND;
        id = q.integer(0);
    }
    *out = id;
    return ERROR_SUCCESS;
}

LONG answer(PHKEY result, std::int64_t id, REGSAM access, unsigned epoch, std::size_t depth) {
    HKEY key = new (std::nothrow) HKEY__{id, access, epoch, depth};
    if (!key) return ERROR_NOT_ENOUGH_MEMORY;
    *result = key;
    return ERROR_SUCCESS;
}

// Hands a value's data over with the size protocol of the value calls: the bytes as stored,
// a string without its terminator when it was stored without one, as Windows answers.
LONG deliver(DWORD kind, std::string_view bytes, LPDWORD type, LPBYTE data, LPDWORD size) {
    auto needed = static_cast<DWORD>(bytes.size());
    if (type) *type = kind;
    if (!data) {
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    *size = needed;
    return ERROR_SUCCESS;
}

// Runs a call on the store with the lock held; the store's failure answers for it.
template <class Body> LONG withStore(Body body) {
    Store& s = store();
    std::lock_guard guard(s.lock);
    s.waitEnd = WaitEnd::none;
    if (DWORD rc = useStore(s)) return static_cast<LONG>(rc);
    return body(s);
}

// Where an open or a create starts: the key it names and the names of the subkey path below.
DWORD startOf(Store& s, HKEY key, LPCSTR subKey, Target* from,
              std::vector<std::string_view>* names) {
    if (DWORD rc = targetOf(s, key, from)) return rc;
    return splitPath(subKey, names) ? 0 : ERROR_BAD_PATHNAME;
}

} // namespace

// ---- The registry calls ---------------------------------------------------------------------

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    return withStore([&](Store& s) -> LONG {
        Target from;
        std::vector<std::string_view> names;
        if (DWORD rc = startOf(s, key, subKey, &from, &names)) return rc;
        std::int64_t id = 0;
        if (DWORD rc = walk(s, from.id, names, &id)) return rc;
        return answer(result, id, access, s.epoch, from.depth + names.size());
    });
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access,
                     const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    return withStore([&](Store& s) -> LONG {
        Target from;
        std::vector<std::string_view> names;
        if (DWORD rc = startOf(s, key, subKey, &from, &names)) return rc;
        std::int64_t id = from.id;
        bool created = false;
        std::size_t depth = from.depth;
        LONG rc = inTransaction(s, [&]() -> DWORD {
            if (DWORD rc = keyExists(s, id)) return rc;
            std::int64_t now = fileTimeNow();
            for (std::string_view name : names) {
                ++depth;
                std::string key = folded(name);
                Query find(s, sFindKey);
                find.bind(1, id).bind(2, key);
                if (find.row()) {
                    id = find.integer(0);
                    continue;
                }
                if (find.failure()) return find.failure();
                if (!created && !(from.access & KEY_CREATE_SUB_KEY) && id == from.id)
                    return ERROR_ACCESS_DENIED;
                if (nameLength(name) > maxNameLength || depth > maxDepth)
                    return ERROR_INVALID_PARAMETER;
                if (s.beforeKeyInsert) s.beforeKeyInsert();
                Query add(s, sInsertKey);
                add.bind(1, id).bind(2, name).bind(3, key).bind(4, now);
                if (add.step() != SQLITE_DONE) return add.failure();
                id = sqlite3_last_insert_rowid(s.db);
                created = true;
            }
            return ERROR_SUCCESS;
        });
        if (rc != ERROR_SUCCESS) return rc;
        if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return answer(result, id, access, s.epoch, depth);
    });
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
    if (data && !size) return ERROR_INVALID_PARAMETER;
    return withStore([&](Store& s) -> LONG {
        Target at;
        if (DWORD rc = targetOf(s, key, &at)) return rc;
        if (!(at.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        std::string name = folded(valueName ? valueName : "");
        Query q(s, sGetValue);
        q.bind(1, at.id).bind(2, name);
        // Values go with their key, so only a value not found asks whether the key is gone.
        if (!q.row()) {
            if (q.failure()) return q.failure();
            DWORD rc = keyExists(s, at.id);
            return rc ? rc : ERROR_FILE_NOT_FOUND;
        }
        return deliver(static_cast<DWORD>(q.integer(0)), q.blob(1), type, data, size);
    });
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (!data && size) return ERROR_INVALID_PARAMETER;
    return withStore([&](Store& s) -> LONG {
        Target at;
        if (DWORD rc = targetOf(s, key, &at)) return rc;
        if (!(at.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
        std::string_view name = valueName ? valueName : "";
        std::string fold = folded(name);
        return inTransaction(s, [&]() -> DWORD {
            Query put(s, sPutValue);
            put.bind(1, at.id).bind(2, name).bind(3, fold).bind(4, std::int64_t{type});
            put.bindBlob(5, data, size);
            put.step();
            if (put.failure()) return put.failure();
            return sqlite3_changes(s.db) ? ERROR_SUCCESS : static_cast<DWORD>(ERROR_KEY_DELETED);
        });
    });
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    return withStore([&](Store& s) -> LONG {
        Target from;
        if (DWORD rc = targetOf(s, key, &from)) return rc;
        std::vector<std::string_view> names;
        if (!splitPath(subKey, &names)) return ERROR_BAD_PATHNAME;
        return inTransaction(s, [&]() -> DWORD {
            std::int64_t id = 0;
            if (DWORD rc = walk(s, from.id, names, &id)) return rc;
            if (id <= rootCount) return ERROR_ACCESS_DENIED;
            Query children(s, sChildCount);
            children.bind(1, id);
            if (!children.row()) return children.failure();
            if (children.integer(0) > 0) return ERROR_ACCESS_DENIED;
            Query values(s, sDeleteValues);
            values.bind(1, id);
            if (values.step() != SQLITE_DONE) return values.failure();
            Query row(s, sDeleteKey);
            row.bind(1, id);
            row.step();
            return row.failure();
        });
    });
}

namespace {

// One entry of an enumeration: the row at `index` of `which` among the key's own (its subkeys
// or its values, in the order of their upper-cased names), which the handle needs `right` to
// list. The row's name, column 0, goes out with the size protocol of enumerated names: when
// it does not fit with its terminator, ERROR_MORE_DATA with the size it needs and the buffer
// untouched. `rest` hands over the rest of the row first; its failure leaves the name alone.
template <class Rest>
LONG enumerate(HKEY key, REGSAM right, Stmt which, DWORD index, LPSTR name, LPDWORD nameSize,
               Rest rest) {
    return withStore([&](Store& s) -> LONG {
        Target at;
        if (DWORD rc = targetOf(s, key, &at)) return rc;
        if (!(at.access & right)) return ERROR_ACCESS_DENIED;
        if (DWORD rc = keyExists(s, at.id)) return rc;
        Query q(s, which);
        q.bind(1, at.id).bind(2, std::int64_t{index});
        if (!q.row()) return q.failure() ? q.failure() : ERROR_NO_MORE_ITEMS;
        std::string_view found = q.text(0);
        if (found.size() >= *nameSize) {
            *nameSize = static_cast<DWORD>(found.size()) + 1;
            return ERROR_MORE_DATA;
        }
        if (LONG rc = rest(q)) return rc;
        std::memcpy(name, found.data(), found.size());
        name[found.size()] = '\0';
        *nameSize = static_cast<DWORD>(found.size());
        return ERROR_SUCCESS;
    });
}

} // namespace

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPSTR keyClass,
                   LPDWORD classSize, FILETIME* lastWriteTime) {
    if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
    return enumerate(key, KEY_ENUMERATE_SUB_KEYS, sChildAt, index, name, nameSize,
                     [&](const Query& q) -> LONG {
                         if (classSize) {
                             if (keyClass && *classSize) keyClass[0] = '\0';
                             *classSize = 0;
                         }
                         if (lastWriteTime) {
                             auto t = static_cast<std::uint64_t>(q.integer(1));
                             *lastWriteTime = {static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
                         }
                         return ERROR_SUCCESS;
                     });
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
    return withStore([&](Store& s) -> LONG {
        Target at;
        if (DWORD rc = targetOf(s, key, &at)) return rc;
        if (!(at.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
        std::string fold = folded(valueName ? valueName : "");
        return inTransaction(s, [&]() -> DWORD {
            if (DWORD rc = keyExists(s, at.id)) return rc;
            Query q(s, sDeleteValue);
            q.bind(1, at.id).bind(2, fold);
            q.step();
            if (q.failure()) return q.failure();
            return sqlite3_changes(s.db) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        });
    });
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPDWORD type,
                   LPBYTE data, LPDWORD size) {
    if (!name || !nameSize || (data && !size)) return ERROR_INVALID_PARAMETER;
    return enumerate(key, KEY_QUERY_VALUE, sValueAt, index, name, nameSize, [&](const Query& q) {
        return deliver(static_cast<DWORD>(q.integer(1)), q.blob(2), type, data, size);
    });
}

LONG RegCloseKey(HKEY key) {
    if (isRoot(key)) return ERROR_SUCCESS;
    if (!key) return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

} // namespace win32

bool platform::registryTransaction(const std::function<bool()>& body) {
    using namespace win32;
    Store& s = store();
    std::lock_guard guard(s.lock);
    if (s.batch) return body();
    s.waitEnd = WaitEnd::none;
    if (useStore(s) || runStmt(s, sBegin)) return false;
    s.batch = true;
    bool ok = body();
    s.batch = false;
    if (ok && runStmt(s, sCommit) == ERROR_SUCCESS) return true;
    rollBack(s.db);
    return false;
}

void platform::setBeforeKeyInsert(void (*hook)()) {
    using namespace win32;
    Store& s = store();
    std::lock_guard guard(s.lock);
    s.beforeKeyInsert = hook;
}
