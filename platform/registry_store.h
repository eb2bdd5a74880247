// What the registry stand-in offers beside the Windows calls: several calls as one
// transaction, for a tool that must change the store whole or not at all (an import), and a
// hook for tests. Internal to platform/, lisphost and tests.
#pragma once

#include <functional>

namespace platform {

// Runs `body`, whose registry calls on this thread share one transaction: committed when it
// answers true, rolled back when it answers false or the commit fails. Other processes wait
// until it ends. False when nothing was committed.
bool registryTransaction(const std::function<bool()>& body);

// For tests: `hook` runs inside every creation of a key, after the store was read and before
// the new key is written (within the call's transaction, on the calling thread), so that a
// test can let another writer try the store at that moment. Null for none.
void setBeforeKeyInsert(void (*hook)());

} // namespace platform
