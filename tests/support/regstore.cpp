#include "tests/support/regstore.h"

#include <sqlite3.h>

#include <cstdint>

namespace orbtest {

namespace {

std::string upper(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The row of a key below `parent`, 0 when there is none.
std::int64_t childOf(sqlite3* db, std::int64_t parent, const std::string& name) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2", -1, &st,
                       nullptr);
    sqlite3_bind_int64(st, 1, parent);
    std::string key = upper(name);
    sqlite3_bind_text(st, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::int64_t id = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    return id;
}

} // namespace

OtherProgram::OtherProgram(const std::string& store) {
    sqlite3_open_v2(store.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
}

OtherProgram::~OtherProgram() {
    sqlite3_close_v2(db_);
}

bool OtherProgram::lock() {
    return sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void OtherProgram::unlock() {
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

bool OtherProgram::putKeys(const std::string& parent, const std::vector<std::string>& chain) {
    bool locked = sqlite3_get_autocommit(db_) == 0;
    if (!locked && !lock()) return false;
    std::int64_t id = 2; // HKEY_CURRENT_USER
    for (std::size_t at = 0; id && at < parent.size();) {
        std::size_t end = parent.find('\\', at);
        if (end == std::string::npos) end = parent.size();
        id = childOf(db_, id, parent.substr(at, end - at));
        at = end + 1;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_,
                       "INSERT INTO keys (parent, name, folded, created) VALUES (?1, ?2, ?3, 0)",
                       -1, &st, nullptr);
    bool ok = id != 0;
    for (const std::string& name : chain) {
        if (!ok) break;
        std::string key = upper(name);
        sqlite3_bind_int64(st, 1, id);
        sqlite3_bind_text(st, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        id = sqlite3_last_insert_rowid(db_);
    }
    sqlite3_finalize(st);
    if (!locked) sqlite3_exec(db_, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

} // namespace orbtest
