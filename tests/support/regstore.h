// The registry store as another program sees it, through SQLite itself: holding its write
// lock, trying to write while a call of ours is half-way, and putting keys straight into it,
// as an older store or another tool may hold them, past the limits the registry calls keep
// to. Never waits for a lock.
#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace orbtest {

class OtherProgram {
  public:
    explicit OtherProgram(const std::string& store);
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // Takes the store's write lock (BEGIN IMMEDIATE); false when another holds it.
    bool lock();
    // Ends what lock() began: the keys put in meanwhile go in.
    void unlock();
    // Puts a chain of keys below the existing key HKEY_CURRENT_USER\<parent>, each below the
    // one before, in one transaction; false when the store's lock is held by another.
    bool putKeys(const std::string& parent, const std::vector<std::string>& chain);

  private:
    sqlite3* db_ = nullptr;
};

} // namespace orbtest
