// The user's break as the stand-ins see it. A Ctrl-C arrives as a signal that interrupts a
// blocking system call; the stand-ins continue a call interrupted for any other reason, and
// fail one interrupted while a break is pending (EINTR), so that a read of a terminal or a
// FIFO, or an open of a FIFO, gives way to the break. The host sets the flag with its own
// break flag. Internal to platform/, lisphost and tests.
#pragma once

namespace platform {

// Async-signal-safe.
void setBreakPending(bool pending);
bool breakPending();

} // namespace platform
