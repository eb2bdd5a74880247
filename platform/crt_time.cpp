// The C runtime's clock and calendar: a wall clock since the runtime started, and local time
// that also covers the years before 1970.
#include "platform/crt_detail.h"

#include <chrono>
#include <time.h>

namespace crt {
namespace {

using Clock = std::chrono::steady_clock;

// Set when the runtime is loaded into the process, as the Windows runtime starts its clock.
const Clock::time_point started = Clock::now();

std::tm calendar; // localtime's static record

} // namespace

std::int32_t clock() {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(elapsed.count()));
}

std::time_t time(std::time_t* out) {
    std::time_t now = std::time(nullptr);
    if (out) *out = now;
    return now;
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
