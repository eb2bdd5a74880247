// orb-%sys-rand: the result's type as the bound's type decides it, the closed range from 0 to
// the bound, the sound value where an integer result leaves 0 to 4294967295, and the spread
// of the draws. The module also runs in-process here (2000 record layout), so that the test
// can seed the generator the handler draws from and hand it a bound that arrives as RTLONG
// whatever its value; the deliverables are loaded as the host loads them.
#include "host/ads.h"
#include "lisphost/apps/host.h"
#include "lisphost/lang/printer.h"
#include "platform/crt.h"
#include "random_ads/random.h"
#include "tests/support/plugin.h"
#include "tests/support/probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace {

using random_ads::orb_sys_rand;

struct Drawn {
    int answer = -1;
    int type = 0;                       // the result's record type
    lisp::Kind kind = lisp::Kind::Real; // the value the host made of it
    double value = -1;
    std::string screen;
};

Drawn drawn(const lisphost::CallResult& r, std::string screen) {
    Drawn d{r.answer, r.resultType, lisp::Kind::Real, -1, std::move(screen)};
    if (!r.hasValue || !r.value) return d;
    d.kind = r.value->kind;
    if (d.kind == lisp::Kind::Int) d.value = lisp::intOf(r.value);
    if (d.kind == lisp::Kind::Real) d.value = lisp::realOf(r.value);
    return d;
}

// The handler, with the first argument turned into an RTLONG record of its value on the way
// in: a 32-bit integer as a caller other than lisphost may send it.
int sysRandFirstAsLong() {
    struct resbuf* first = acedGetArgs(); // the chain argBegin will see
    if (first && first->restype == RTSHORT) {
        std::int32_t value = first->resval.rint;
        first->restype = RTLONG;
        first->resval.rlong = value;
    }
    return orb_sys_rand();
}

// A seed after which the generator's next draw is `r`, found by trying seeds in turn.
unsigned seedFor(int r) {
    static std::map<int, unsigned> found;
    auto it = found.find(r);
    if (it != found.end()) return it->second;
    for (unsigned seed = 0;; ++seed) {
        crt::srand(seed);
        if (crt::rand() == r) return found[r] = seed;
    }
}

// ---- The result's type -----------------------------------------------------------------------

enum Result { Integer, Real };

struct TypeCase {
    const char* args;
    bool firstAsLong; // the first argument arrives as RTLONG (in-process only)
    Result result;
    double low, high; // the closed range
};

const TypeCase typeCases[] = {
    {"", false, Real, 0, 1},
    {"6", false, Integer, 0, 6},
    {"6 nil", false, Integer, 0, 6},
    {"32767", false, Integer, 0, 32767},
    {"6", true, Real, 0, 6}, // a 32-bit integer gives a real whatever its value
    {"6 nil", true, Real, 0, 6},
    {"40000", false, Real, 0, 40000},
    {"40000 nil", false, Real, 0, 40000},
    {"6.5", false, Real, 0, 6.5},
    {"6.5 nil", false, Real, 0, 6.5},
    {"6.0", false, Real, 0, 6},
    {"6.0 nil", false, Integer, 0, 6},
    {"6.0 6.0", false, Integer, 0, 6},
    {"40000.0 nil", false, Integer, 0, 40000},
    {"\"x\"", false, Real, 0, 1},
    {"\"x\" 6", false, Real, 0, 1},
    {"(6) nil", false, Real, 0, 1},
    {"nil 6", false, Real, 0, 1},
    {"T", false, Real, 0, 1},
    // Beyond 0 to 4294967295: the value between the bound and 0, an integer where it fits.
    {"-6", false, Integer, -6, 0},
    {"-6.0 nil", false, Integer, -6, 0},
    {"-6.0", false, Real, -6, 0},
    {"-40000", false, Real, -40000, 0},
};

void checkTypes(const TypeCase& c, const std::function<Drawn()>& draw) {
    for (int i = 0; i < 50; ++i) {
        Drawn d = draw();
        ASSERT_EQ(d.answer, 0) << c.args;
        if (c.result == Integer) {
            ASSERT_EQ(d.kind, lisp::Kind::Int) << c.args << " gave " << d.value;
            // The narrowest type: a 16-bit integer where the value fits one.
            ASSERT_EQ(d.type, d.value >= -32768 && d.value <= 32767 ? RTSHORT : RTLONG) << c.args;
        } else {
            ASSERT_EQ(d.kind, lisp::Kind::Real) << c.args;
            ASSERT_EQ(d.type, RTREAL) << c.args;
        }
        ASSERT_GE(d.value, c.low) << c.args;
        ASSERT_LE(d.value, c.high) << c.args;
        ASSERT_EQ(d.screen, "") << c.args; // never a report
    }
}

struct InProcess : orbtest::ProbeTest {
    void SetUp() override {
        orbtest::ProbeTest::SetUp();
        run(""); // the first call seeds from the clock; later seeds are the test's
    }
    void TearDown() override {
        EXPECT_EQ(lisp::prin1(lisp::symbolValue("*ORB-ERRNO*")), "nil");
        orbtest::ProbeTest::TearDown();
    }
    Drawn run(const std::string& args, int (*handler)() = orb_sys_rand) {
        orbtest::ProbeRun r = orbtest::runProbe(handler, args);
        EXPECT_EQ(r.status, RSRSLT) << args;
        return drawn(r.result, r.screen);
    }
    // The result when the generator draws r.
    Drawn runDrawing(int r, const std::string& args, int (*handler)() = orb_sys_rand) {
        crt::srand(seedFor(r));
        return run(args, handler);
    }
};

TEST_F(InProcess, ResultTypeFollowsTheBound) {
    for (const TypeCase& c : typeCases)
        checkTypes(c,
                   [&] { return run(c.args, c.firstAsLong ? sysRandFirstAsLong : orb_sys_rand); });
}

class Deliverable : public orbtest::PluginTest {};

TEST_P(Deliverable, ResultTypeFollowsTheBound) {
    for (const TypeCase& c : typeCases) {
        if (c.firstAsLong) continue; // lisphost sends a small integer as RTSHORT
        checkTypes(c, [&] {
            orbtest::Reply r = orbtest::call("orb-%sys-rand", c.args);
            lisphost::CallResult result{r.answer, r.hasValue, r.value, r.resultType};
            return drawn(result, r.screen);
        });
    }
    EXPECT_EQ(orbtest::orbErrno(), "nil");
}

INSTANTIATE_TEST_SUITE_P(Releases, Deliverable, orbtest::allReleases, orbtest::releaseName);

// ---- The range -------------------------------------------------------------------------------

struct RangeCase {
    const char* args;
    int draw; // what the generator gives
    int type; // the result's record type
    double value;
};

const RangeCase rangeCases[] = {
    {"", 0, RTREAL, 0.0},
    {"", 32767, RTREAL, 1.0},
    {"6", 0, RTSHORT, 0},
    {"6", 32766, RTSHORT, 5}, // the bound comes only with the largest draw
    {"6", 32767, RTSHORT, 6},
    {"32767", 12345, RTSHORT, 12345},
    {"6.0", 32767, RTREAL, 6.0},
    {"6.0 nil", 32767, RTSHORT, 6},
    {"6.5", 32767, RTREAL, 6.5},
    {"40000", 32767, RTREAL, 40000.0},
    {"40000.0 nil", 32767, RTLONG, 40000},
    {"2147483647.0 nil", 32767, RTLONG, 2147483647},
    // retUnsigned's reals above 2147483647
    {"4294967295.0 nil", 32767, RTREAL, 4294967295.0},
    {"5e9 nil", 16383, RTREAL, 2499923703.0},
    {"3e9 nil", 16384, RTLONG, 1500045777},
    // Beyond 0 to 4294967295: an integer between the bound and 0 where it fits 32 bits, an
    // integral real otherwise; never the 32-bit pattern of the value.
    {"-6", 0, RTSHORT, 0},
    {"-6", 16384, RTSHORT, -3},
    {"-6", 32767, RTSHORT, -6},
    {"-6.0 nil", 32767, RTSHORT, -6},
    {"-40000.0 nil", 32767, RTLONG, -40000},
    {"-2147483648.0 nil", 32767, RTLONG, -2147483648.0},
    {"-3e9 nil", 32767, RTREAL, -3e9},
    {"-3e9 nil", 1, RTLONG, -91555},
    {"5e9 nil", 32767, RTREAL, 5e9},
    {"5e9 nil", 0, RTSHORT, 0},
    {"1e20 nil", 32767, RTREAL, 1e20},
};

TEST_F(InProcess, ZeroAndTheBoundAreBothReached) {
    for (const RangeCase& c : rangeCases) {
        Drawn d = runDrawing(c.draw, c.args);
        EXPECT_EQ(d.type, c.type) << c.args << " drawing " << c.draw;
        EXPECT_EQ(d.value, c.value) << c.args << " drawing " << c.draw;
    }
}

// ---- The spread -------------------------------------------------------------------------------

// 60,000 draws of (orb-%sys-rand 5) against the share of the 32768 draws of the generator that
// give each answer: 0 to 4 about a fifth each, 5 only for the largest draw (merged into 4, as
// a cell expects too few for the test). Fixed seed, so the figure is the same on every run;
// the threshold lies far above the 0.1 % point of chi-square with 4 degrees of freedom
// (18.5), yet draws taken modulo the bound, or a generator that covers only part of its
// range, land far beyond it.
TEST_F(InProcess, DrawsOfFiveSpreadAsTheScalingSays) {
    constexpr int draws = 60000, cells = 5;
    double expected[cells] = {};
    for (int r = 0; r <= 32767; ++r)
        expected[std::min(5 * r / 32767, cells - 1)] += draws / 32768.0;
    int seen[cells] = {};
    crt::srand(20261222);
    for (int i = 0; i < draws; ++i) {
        Drawn d = run("5");
        ASSERT_EQ(d.kind, lisp::Kind::Int);
        ASSERT_GE(d.value, 0);
        ASSERT_LE(d.value, 5);
        ++seen[std::min(static_cast<int>(d.value), cells - 1)];
    }
    double chi2 = 0;
    for (int k = 0; k < cells; ++k)
        chi2 += (seen[k] - expected[k]) * (seen[k] - expected[k]) / expected[k];
    EXPECT_LT(chi2, 40.0) << seen[0] << " " << seen[1] << " " << seen[2] << " " << seen[3] << " "
                          << seen[4];
}

} // namespace
