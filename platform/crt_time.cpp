// The C runtime's clock and calendar: a wall clock since the runtime started, and local time
// that also covers the years before 1970. Both clocks are read through the fault seam, so a
// test can fix the time.
#include "platform/crt_detail.h"
#include "platform/sys.h"

#include <time.h>

namespace crt {
namespace {

// Milliseconds on the system's monotonic clock; 0 when it cannot be read.
std::int64_t monotonicMilliseconds() {
    struct timespec ts;
    if (sys::clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    return std::int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

// Taken when the runtime is loaded into the process, as the Windows runtime starts its clock.
const std::int64_t started = monotonicMilliseconds();

std::tm calendar; // localtime's static record

} // namespace

std::int32_t clock() {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(monotonicMilliseconds() - started));
}

std::time_t time(std::time_t* out) {
    struct timespec ts;
    if (sys::clock_gettime(CLOCK_REALTIME, &ts) != 0) {
        detail::failFromSystem();
        if (out) *out = -1;
        return -1;
    }
    if (out) *out = ts.tv_sec;
    return ts.tv_sec;
}

std::tm* localtime(const std::time_t* t) {
    if (!t) {
        detail::fail(errnum::inval);
        return nullptr;
    }
    ::tzset(); // localtime_r need not read TZ again by itself
    if (!::localtime_r(t, &calendar)) {
        detail::fail(errnum::inval);
        return nullptr;
    }
    return &calendar;
}

} // namespace crt
