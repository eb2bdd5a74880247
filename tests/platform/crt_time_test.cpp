// The C runtime's clock and local time.
#include "platform/crt.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using orbtest::Scratch;

struct Calendar {
    int year, month, day, hour, minute, second, isdst;
    bool operator==(const Calendar&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Calendar& c) {
    return out << c.year << '-' << c.month << '-' << c.day << ' ' << c.hour << ':' << c.minute
               << ':' << c.second << " dst " << c.isdst;
}

Calendar localCalendar(std::time_t t) {
    const std::tm* tm = crt::localtime(&t);
    if (!tm) return {};
    return {tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour,
            tm->tm_min,         tm->tm_sec,     tm->tm_isdst};
}

TEST(CrtLocaltime, ZoneRulesFromTzAlsoBefore1970) {
    Scratch dir;
    struct Case {
        const char* tz;
        std::time_t t;
        Calendar local;
    };
    const Case cases[] = {
        {"UTC0", 0, {1970, 1, 1, 0, 0, 0, 0}},
        {"CET-1", 0, {1970, 1, 1, 1, 0, 0, 0}}, // one hour east, no daylight saving
        {"CET-1", -1, {1970, 1, 1, 0, 59, 59, 0}},
        {"CET-1", -86400 * 365, {1969, 1, 1, 1, 0, 0, 0}},
        {"UTC0", -2208988800, {1900, 1, 1, 0, 0, 0, 0}},
        {"EST5EDT,M3.2.0,M11.1.0", 993988800, {2001, 7, 1, 8, 0, 0, 1}},
        {"EST5EDT,M3.2.0,M11.1.0", 978307200, {2000, 12, 31, 19, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        dir.setEnv("TZ", c.tz);
        EXPECT_EQ(localCalendar(c.t), c.local) << c.tz << " at " << c.t;
    }
    EXPECT_EQ(crt::localtime(nullptr), nullptr);
}

// The Windows clock counts elapsed time, not processor time: it advances while asleep.
TEST(CrtClock, CountsWallClockMilliseconds) {
    std::int32_t before = crt::clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::int32_t after = crt::clock();
    EXPECT_GE(before, 0);
    EXPECT_GE(after - before, 30);
    EXPECT_EQ(crt::_CLOCKS_PER_SEC, 1000);
}

} // namespace
