// The break flag of the stand-ins.
#include "platform/interrupt.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> pendingBreak{false};
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

void setBreakPending(bool pending) {
    pendingBreak.store(pending);
}

bool breakPending() {
    return pendingBreak.load();
}

} // namespace platform
