// What the registry stand-in offers beside the Windows calls: several calls as one
// transaction, for a tool that must change the store whole or not at all (an import).
// Internal to platform/, lisphost and tests.
#pragma once

#include <functional>

namespace platform {

// Runs `body`, whose registry calls on this thread share one transaction: committed when it
// answers true, rolled back when it answers false or the commit fails. Other processes wait
// until it ends. False when nothing was committed.
bool registryTransaction(const std::function<bool()>& body);

} // namespace platform
