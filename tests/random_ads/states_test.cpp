// orb-%random-state-p and orb-%make-random-state through each deliverable, and the sys-rand
// calls of the README through the lisphost program as a user types them.
#include "host/ads.h"
#include "lisphost/apps/host.h"
#include "lisphost/lang/screen.h"
#include "random_ads/random.h"
#include "tests/lisp/run.h"
#include "tests/support/plugin.h"
#include "tests/support/probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

class RandomState : public orbtest::PluginTest {};

TEST_P(RandomState, PredicateTakesTheListOfTheFixedForm) {
    struct Case {
        const char* args;
        const char* answer;
    };
    const Case cases[] = {
        {R"((":RANDOM-STATE" "GLIBC2.36" 70000))", "T"},
        {R"((":RANDOM-STATE" "GLIBC" -70000))", "T"},
        {R"((":RANDOM-STATE" "GLIBC" 70000 "more" (1 2)))", "T"}, // later elements not examined
        {R"((":RANDOM-STATE" "GLIBC" 70000) 1)", "T"},
        {R"((":RANDOM-STATE" "GLIBC" 5))", "nil"}, // a 16-bit integer does not qualify
        {R"((":RANDOM-STATE" "GLIBC" 70000.0))", "nil"},
        {R"((":RANDOM-STATE" "GLIBC" "70000"))", "nil"},
        {R"((":random-state" "GLIBC" 70000))", "nil"},
        {R"((":RANDOM-STATE " "GLIBC" 70000))", "nil"},
        {R"((":RANDOM-STAT" "GLIBC" 70000))", "nil"},
        {R"((":RANDOM-STATE" "glibc" 70000))", "nil"},
        {R"((":RANDOM-STATE" "GLIB" 70000))", "nil"},
        {R"((":RANDOM-STATE" ("GLIBC") 70000))", "nil"},
        {R"(((":RANDOM-STATE") "GLIBC" 70000))", "nil"},
        {R"((":RANDOM-STATE" "GLIBC" (70000)))", "nil"},
        {R"((":RANDOM-STATE" "GLIBC" . 70000))", "nil"},
        {R"((":RANDOM-STATE" "GLIBC"))", "nil"},
        {R"((":RANDOM-STATE"))", "nil"},
        {R"(("GLIBC" ":RANDOM-STATE" 70000))", "nil"},
        {R"(((":RANDOM-STATE" "GLIBC" 70000)))", "nil"},
        {R"(1 (":RANDOM-STATE" "GLIBC" 70000))", "nil"}, // only the first argument counts
        {R"(":RANDOM-STATE")", "nil"},
        {"nil", "nil"},
        {"70000", "nil"},
        {"", "nil"},
    };
    for (const Case& c : cases) {
        orbtest::Reply r = orbtest::call("orb-%random-state-p", c.args);
        EXPECT_TRUE(r.ok()) << c.args;
        EXPECT_EQ(r.printed(), c.answer) << c.args;
        EXPECT_EQ(r.screen, "") << c.args;
    }
    EXPECT_EQ(orbtest::orbErrno(), "nil");
}

// The alert comes with the first call in the process only, also across reloading the drawing;
// every call fails without a value and without an error code.
TEST_P(RandomState, MakingOneAlertsOnceAndAlwaysFails) {
    const std::string alert = lisphost::alertBlock(
        "orb-%make-random-state not defined.\nGNU glibc random () not compiled in.");
    struct Step {
        const char* args;
        bool reloadFirst; // unload and load the drawing-level functions before the call
        std::string screen;
    };
    const Step steps[] = {
        {"", false, alert},
        {"", false, ""},
        {R"((":RANDOM-STATE" "GLIBC" 70000))", false, ""},
        {"", true, ""},
    };
    for (const Step& s : steps) {
        if (s.reloadFirst) {
            lisp::ScreenCapture quiet;
            EXPECT_EQ(lisphost::sendMessage(app, AcRx::kUnloadDwgMsg), AcRx::kRetOK);
            EXPECT_EQ(lisphost::sendMessage(app, AcRx::kLoadDwgMsg), AcRx::kRetOK);
        }
        orbtest::Reply r = orbtest::call("orb-%make-random-state", s.args);
        EXPECT_EQ(r.answer, AcRx::kRetError) << s.args;
        EXPECT_EQ(r.printed(), "<void>") << s.args;
        EXPECT_EQ(r.screen, s.screen) << s.args;
        EXPECT_EQ(orbtest::orbErrno(), "nil") << s.args;
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, RandomState, orbtest::allReleases, orbtest::releaseName);

// The status itself is RSERR, which the entry point folds into kRetError.
struct StateInProcess : orbtest::ProbeTest {};

TEST_F(StateInProcess, MakingOneEndsWithRserr) {
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(orbtest::runProbe(random_ads::orb_make_random_state).status, RSERR);
}

// An integer, an integer and a real, each in its range.
TEST(Program, SysRandAnswersByTheBoundsType) {
    for (const char* app : {"orbel13", "orbel14", "orbel15"}) {
        lisptest::Run run =
            lisptest::lisphost({"--app", app, "-e", "(orb-%sys-rand 6)", "-e",
                                "(orb-%sys-rand 6.0 nil)", "-e", "(orb-%sys-rand)"});
        ASSERT_EQ(run.status, 0) << app << ": " << run.err;
        std::istringstream lines(run.out);
        std::string integer1, integer2, real;
        ASSERT_TRUE(std::getline(lines, integer1) && std::getline(lines, integer2) &&
                    std::getline(lines, real))
            << run.out;
        for (const std::string& n : {integer1, integer2}) {
            ASSERT_EQ(n.find_first_not_of("0123456789"), std::string::npos) << app << ": " << n;
            EXPECT_LE(std::stoi(n), 6) << app;
        }
        ASSERT_NE(real.find('.'), std::string::npos) << app << ": " << real;
        double value = std::strtod(real.c_str(), nullptr);
        EXPECT_GE(value, 0.0) << app;
        EXPECT_LE(value, 1.0) << app;
    }
}

} // namespace
