// File queries and file times: directory and readable tests, size, attributes, times,
// deletion and the run time; the argument errors of the whole module.
#include "host/codes.h"
#include "tests/fileext/fixture.h"

#include "platform/sys.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

using orbtest::call;

namespace fileexttest {
namespace {

class FileQueries : public FileExt {};

using AcRx::kRetError;

struct Case {
    const char* args; // Lisp text; {} stands for the fixture directory
    const char* printed;
};

TEST_P(FileQueries, DirectoryTestDropsOneTrailingSeparator) {
    const Case cases[] = {
        {R"("{}/sub")", "T"},       {R"("{}/sub/")", "T"},
        {R"("{}/sub\\")", "T"},     {R"("{}/sub//")", "nil"},
        {R"("{}/sub\\\\")", "nil"}, {R"("{}/a.txt")", "nil"},
        {R"("{}/a.txt/")", "nil"},  {R"("{}/missing")", "nil"},
        {R"("{}/su?")", "nil"},     {R"("{}/*")", "nil"},
        {R"("C:\\tmp")", "T"},      {R"("C:\\")", "nil"}, // seen as the bare drive C:
        {R"("C:")", "nil"},         {R"("\\")", "nil"},   // becomes the empty name
        {R"("")", "nil"},
    };
    for (const Case& c : cases) {
        orbtest::Reply r = call("orb-%file-directory-p", withRoot(c.args));
        EXPECT_TRUE(r.ok()) << c.args;
        EXPECT_EQ(r.printed(), c.printed) << c.args;
    }
}

TEST_P(FileQueries, ReadableTestKeepsTheSeparator) {
    const Case cases[] = {
        {R"("{}/a.txt")", "T"},  {R"("{}/ro.txt")", "T"},    {R"("{}/sub")", "T"},
        {R"("{}/sub/")", "nil"}, {R"("{}/missing")", "nil"}, {R"("{}/a.*")", "nil"},
        {R"("C:\\")", "T"},      {R"("")", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call("orb-%file-readable-p", withRoot(c.args)).printed(), c.printed) << c.args;
}

TEST_P(FileQueries, SizeInTheNarrowestType) {
    sparseFile("3g", 3000000000ull);
    sparseFile("7g", (1ull << 32) + 3000000000ull); // only the low 32 bits are seen
    sparseFile("4g", (1ull << 32) + 100);
    struct SizeCase {
        const char* name;
        int type;
        double size;
    };
    const SizeCase cases[] = {
        {"a.txt", RTSHORT, 100}, {"b.dat", RTLONG, 40000}, {"3g", RTREAL, 3e9},
        {"7g", RTREAL, 3e9},     {"4g", RTSHORT, 100},     {"noext", RTSHORT, 5},
    };
    for (const SizeCase& c : cases) {
        orbtest::Reply r = call("orb-%file-size", at(c.name));
        EXPECT_EQ(r.resultType, c.type) << c.name;
        EXPECT_EQ(numberOf(r), c.size) << c.name;
    }
    EXPECT_EQ(call("orb-%file-size", at("missing")).printed(), "nil");
    EXPECT_EQ(call("orb-%file-size", at("*.dat")).printed(), "nil");
    EXPECT_EQ(call("orb-%file-size", at("sub/")).printed(), "nil");
}

TEST_P(FileQueries, AttributesAsWindowsBits) {
    const Case cases[] = {
        {R"("{}/a.txt")", "32"},    {R"("{}/ro.txt")", "33"},   {R"("{}/.hidden")", "34"},
        {R"("{}/sub")", "16"},      {R"("{}/sub\\")", "16"},    {R"("C:\\")", "16"},
        {R"("{}/missing")", "nil"}, {R"("{}/a.txt\\")", "nil"}, {R"("{}/*")", "nil"},
        {R"("")", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call("orb-%file-attrib", withRoot(c.args)).printed(), c.printed) << c.args;
}

// 2001-03-04 05:06:07 one hour east of UTC.
constexpr long long knownTime = 983678767;

TEST_P(FileQueries, ModificationTimeInSecondsAndAsCdate) {
    setModTime("a.txt", knownTime);
    orbtest::Reply seconds = call("orb-%file-modtime", at("a.txt"));
    EXPECT_EQ(seconds.resultType, RTREAL);
    EXPECT_EQ(numberOf(seconds), knownTime);
    orbtest::Reply cdate = call("orb-%file-systime", at("a.txt"));
    EXPECT_EQ(cdate.resultType, RTREAL);
    EXPECT_NEAR(numberOf(cdate), 20010304.050607, 1e-8);
    // The seconds fed back as they came give the same cdate, to the last bit.
    lisphost::CallResult again =
        lisphost::invoke("orb-%internal-time->cdate", lisp::cons(seconds.value, nullptr));
    EXPECT_EQ(lisp::realOf(again.value), numberOf(cdate));

    EXPECT_EQ(call("orb-%file-modtime", at("missing")).printed(), "nil");
    EXPECT_EQ(call("orb-%file-systime", at("missing")).printed(), "nil");
    EXPECT_EQ(call("orb-%file-systime", at("sub/")).printed(), "nil");
}

TEST_P(FileQueries, FileDatedBefore1970) {
    setModTime("a.txt", -304707111); // 1960-05-06 07:08:09 UTC
    EXPECT_EQ(numberOf(call("orb-%file-modtime", at("a.txt"))), -304707111);
    EXPECT_NEAR(numberOf(call("orb-%file-systime", at("a.txt"))), 19600506.080809, 1e-8);
}

TEST_P(FileQueries, CdateOfSecondsInLocalTime) {
    struct TimeCase {
        const char* zone;
        const char* seconds;
        double cdate;
    };
    const TimeCase cases[] = {
        {"ORB-1", "0", 19700101.01},
        {"ORB-1", "983678767", 20010304.050607},
        {"ORB-1", "983678767.9", 20010304.050607}, // truncated toward zero
        {"ORB-1", "-1", 19700101.005959},
        {"UTC0", "0", 19700101.0},
        {"UTC0", "2147483647", 20380119.031407},
        {"UTC0", "-2147483648", 19011213.204552},                 // the earliest count there is
        {"ORB-1ORBS,M3.5.0,M10.5.0/3", "993988800", 20010701.14}, // summer time, UTC+2
        {"ORB-1ORBS,M3.5.0,M10.5.0/3", "983678767", 20010304.050607},
    };
    for (const TimeCase& c : cases) {
        setZone(c.zone);
        orbtest::Reply r = call("orb-%internal-time->cdate", c.seconds);
        EXPECT_EQ(r.resultType, RTREAL) << c.zone << " " << c.seconds;
        EXPECT_NEAR(numberOf(r), c.cdate, 1e-8) << c.zone << " " << c.seconds;
    }
}

// Every second of a day, after 1970 and before it, reads back as its own digits: the
// nearest double to YYYYMMDD.HHMMSS, not a neighbour, so six decimals give the time.
TEST_P(FileQueries, CdateDigitsForEverySecondOfADay) {
    setZone("UTC0");
    struct Day {
        long long start;
        const char* date;
    };
    const Day days[] = {{983664000, "20010304"}, {-86400, "19691231"}};
    for (const Day& day : days) {
        int wrong = 0;
        for (int s = 0; s < 86400; ++s) {
            lisphost::CallResult r = lisphost::invoke(
                "orb-%internal-time->cdate",
                lisp::cons(lisp::makeInt(static_cast<std::int32_t>(day.start + s)), nullptr));
            char digits[32], shown[32];
            std::snprintf(digits, sizeof digits, "%s.%02d%02d%02d", day.date, s / 3600, s / 60 % 60,
                          s % 60);
            double want = std::strtod(digits, nullptr);
            double got =
                r.hasValue && lisp::is(r.value, lisp::Kind::Real) ? lisp::realOf(r.value) : 0.0;
            std::snprintf(shown, sizeof shown, "%.6f", got);
            if ((got != want || std::string(shown) != digits) && ++wrong <= 3)
                ADD_FAILURE() << digits << " gave " << shown;
        }
        EXPECT_EQ(wrong, 0) << day.date;
    }
}

TEST_P(FileQueries, DeleteRemovesOnlyWritableFiles) {
    EXPECT_EQ(call("orb-file-delete", at("a.txt")).printed(), "T");
    EXPECT_FALSE(fs::exists(root / "a.txt"));
    EXPECT_EQ(call("orb-file-delete", at("a.txt")).printed(), "nil");
    EXPECT_EQ(call("orb-file-delete", at("ro.txt")).printed(), "nil");
    EXPECT_TRUE(fs::exists(root / "ro.txt"));
    EXPECT_EQ(call("orb-file-delete", at("sub")).printed(), "nil");
    EXPECT_TRUE(fs::is_directory(root / "sub"));
}

// A file that a BINIO handle holds open is not deleted, as on Windows, so what is written to
// it later is not lost; closed, it can be.
TEST_P(FileQueries, DeleteRefusesAFileHeldOpen) {
    orbtest::Reply opened = call("binio-fopen", at("a.txt") + R"( "r+")");
    ASSERT_TRUE(opened.ok() && lisp::is(opened.value, lisp::Kind::Int)) << opened.screen;
    std::string h = opened.printed();
    EXPECT_EQ(call("orb-file-delete", at("a.txt")).printed(), "nil");
    EXPECT_TRUE(call("binio-fputc", h + " 65").ok());
    EXPECT_TRUE(call("binio-fclose", h).ok());
    ASSERT_TRUE(fs::exists(root / "a.txt"));
    EXPECT_EQ(fs::file_size(root / "a.txt"), 100u);
    EXPECT_EQ(call("orb-file-delete", at("a.txt")).printed(), "T");
    EXPECT_FALSE(fs::exists(root / "a.txt"));
}

TEST_P(FileQueries, RunTimeCountsWallClockHundredths) {
    lisp::setSymbolValue("*ORB-ERRNO*", lisp::makeInt(7));
    orbtest::Reply before = call("orb-%get-internal-run-time", "\"ignored\" 5");
    ASSERT_TRUE(before.ok());
    EXPECT_TRUE(lisp::is(before.value, lisp::Kind::Int)) << before.printed();
    // Asleep, a processor-time count would not move.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    orbtest::Reply after = call("orb-%get-internal-run-time");
    EXPECT_GE(numberOf(after) - numberOf(before), 15);
    EXPECT_EQ(orbtest::orbErrno(), "7");
}

timespec fixedMonotonic;
int fixedClock(clockid_t, timespec* ts) {
    *ts = fixedMonotonic;
    return 0;
}

// With the platform's clock fixed, the run time stands still, and moves by exactly what the
// clock moved, in hundredths.
TEST_P(FileQueries, RunTimeFromAFixedClock) {
    ::clock_gettime(CLOCK_MONOTONIC, &fixedMonotonic); // after the platform's start
    sys::override("clock_gettime", reinterpret_cast<void*>(fixedClock));
    double first = numberOf(call("orb-%get-internal-run-time"));
    EXPECT_EQ(numberOf(call("orb-%get-internal-run-time")), first);
    long long ns = fixedMonotonic.tv_nsec + 2500000000LL; // 2.5 s later
    fixedMonotonic.tv_sec += static_cast<time_t>(ns / 1000000000);
    fixedMonotonic.tv_nsec = static_cast<long>(ns % 1000000000);
    EXPECT_EQ(numberOf(call("orb-%get-internal-run-time")) - first, 250);
    sys::restoreAll();
}

TEST_P(FileQueries, FailedQueriesLeaveErrnoAlone) {
    lisp::setSymbolValue("*ORB-ERRNO*", lisp::makeInt(7));
    const char* functions[] = {"orb-%file-directory-p",
                               "orb-%file-readable-p",
                               "orb-%file-systime",
                               "orb-%file-modtime",
                               "orb-%file-size",
                               "orb-file-delete",
                               "orb-%file-attrib",
                               "orb-%directory-files",
                               "orb-%mkdir",
                               "orb-%rmdir",
                               "orb-%dos-filename"};
    for (const char* fn : functions) {
        orbtest::Reply r = call(fn, at("missing/x"));
        EXPECT_TRUE(r.ok()) << fn;
        EXPECT_EQ(r.printed(), "nil") << fn;
        EXPECT_EQ(r.screen, "") << fn;
    }
    EXPECT_EQ(orbtest::orbErrno(), "7");
}

// ---- Argument errors of the module --------------------------------------------------------

struct ErrorCase {
    const char* function;
    const char* args;
    const char* screen;
    const char* errnoText;
};

#define NO_STRING_TWICE(usage)                                                                     \
    usage " bad 1-th argument type:  no string\n" usage " bad 1-th argument type:  no string\n"

const ErrorCase errorCases[] = {
    {"orb-%file-directory-p", "", NO_STRING_TWICE("(orb-%file-directory-p filename)"), "10"},
    {"orb-%file-readable-p", "5", NO_STRING_TWICE("(orb-%file-readable-p filename)"), "10"},
    {"orb-%file-systime", "nil", NO_STRING_TWICE("(orb-%file-systime filename)"), "10"},
    {"orb-%file-modtime", "a", NO_STRING_TWICE("(orb-%file-modtime filename)"), "10"},
    {"orb-%file-size", "5", NO_STRING_TWICE("(orb-%file-size filename)"), "10"},
    {"orb-file-delete", "(\"a\")", NO_STRING_TWICE("(orb-file-delete filename)"), "10"},
    {"orb-%file-attrib", "1.5", NO_STRING_TWICE("(orb-%file-attrib filename)"), "10"},
    {"orb-%mkdir", "", NO_STRING_TWICE("(orb-%mkdir dirname)"), "10"},
    {"orb-%rmdir", "3", NO_STRING_TWICE("(orb-%rmdir dirname)"), "10"},
    {"orb-%fullpath", "T", NO_STRING_TWICE("(orb-%fullpath filename)"), "10"},
    {"orb-%dos-filename", "", NO_STRING_TWICE("(orb-%dos-filename filename)"), "10"},
    {"orb-%internal-time->cdate", "\"0\"",
     "(orb-%internal-time->cdate modtime) bad 1-th argument type:  no integer\n"
     "(orb-%internal-time->cdate modtime) bad 1-th argument type:  no number\n",
     "24"},
    {"orb-%internal-time->cdate", "",
     "(orb-%internal-time->cdate modtime) bad 1-th argument type:  no integer\n"
     "(orb-%internal-time->cdate modtime) bad 1-th argument type:  no number\n",
     "24"},
    {"orb-%directory-files", "5",
     "(orb-%directory-files dir [fspec [flag]]) bad 1-th argument type:  no string\n"
     "(orb-%directory-files dir [fspec [flag]]) invalid filename\n",
     "104"},
    {"orb-%directory-files", "",
     "(orb-%directory-files dir [fspec [flag]]) bad 1-th argument type:  no string\n"
     "(orb-%directory-files dir [fspec [flag]]) invalid filename\n",
     "104"},
};

TEST_P(FileQueries, ArgumentErrorsAreReportedTwice) {
    for (const ErrorCase& c : errorCases) {
        lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
        orbtest::Reply r = call(c.function, c.args);
        EXPECT_EQ(r.answer, kRetError) << c.function << " " << c.args;
        EXPECT_EQ(r.printed(), "<void>") << c.function << " " << c.args;
        EXPECT_EQ(r.screen, c.screen) << c.function << " " << c.args;
        EXPECT_EQ(orbtest::orbErrno(), c.errnoText) << c.function << " " << c.args;
    }
}

INSTANTIATE_TEST_SUITE_P(AllReleases, FileQueries, orbtest::allReleases, orbtest::releaseName);

} // namespace
} // namespace fileexttest
