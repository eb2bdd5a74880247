// Seeding once per process: the whole plug-in hosted in-process on a clock the test sets, in
// a process of its own, as the first draw of the process is what is under test; and each
// deliverable, which seeds again when it is loaded anew.
#include "host/ads.h"
#include "lisphost/apps/host.h"
#include "lisphost/lang/reader.h"
#include "lisphost/lang/screen.h"
#include "platform/crt.h"
#include "platform/sys.h"
#include "tests/support/accounting.h"
#include "tests/support/plugin.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>
#include <vector>

namespace {

std::time_t clockSeconds = 0;

int fixedClock(clockid_t, struct timespec* ts) {
    ts->tv_sec = clockSeconds;
    ts->tv_nsec = 0;
    return 0;
}

int entry(int message, void* appId) {
    return acrxEntryPoint(static_cast<AcRx::AppMsgCode>(message), appId);
}

// The generator's draws after a seed, on a thread of their own so that the calling thread's
// sequence stays as it is.
std::vector<int> sequence(unsigned seed, int count) {
    std::vector<int> out;
    std::thread([&] {
        crt::srand(seed);
        for (int i = 0; i < count; ++i)
            out.push_back(crt::rand());
    }).join();
    return out;
}

// (orb-%sys-rand 32767) answers the draw itself.
std::vector<int> draws(int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        lisphost::CallResult r = lisphost::invoke("orb-%sys-rand", lisp::readAll("32767"));
        out.push_back(
            r.hasValue && r.value && r.value->kind == lisp::Kind::Int ? lisp::intOf(r.value) : -1);
    }
    return out;
}

TEST(Seeding, FirstCallSeedsFromTheClockAndNoLaterOne) {
    orbtest::AccountingGuard guard;
    ASSERT_TRUE(sys::override("clock_gettime", reinterpret_cast<void*>(fixedClock)));
    std::string error;
    lisphost::App* app;
    {
        lisp::ScreenCapture quiet;
        app = lisphost::attachApp("ORBEL15.ARX", entry, 15, &error);
    }
    ASSERT_NE(app, nullptr) << error;

    clockSeconds = 1766390400;
    const std::vector<int> expected = sequence(1766390400, 9);
    EXPECT_NE(expected, sequence(1, 9)); // the clock's seed, not the thread's first one
    EXPECT_EQ(draws(3), std::vector<int>(expected.begin(), expected.begin() + 3));

    // A second later, and after the drawing-level functions were withdrawn and defined again,
    // the sequence goes on.
    clockSeconds = 1766390401;
    EXPECT_EQ(draws(3), std::vector<int>(expected.begin() + 3, expected.begin() + 6));
    {
        lisp::ScreenCapture quiet;
        EXPECT_EQ(lisphost::sendMessage(app, AcRx::kUnloadDwgMsg), AcRx::kRetOK);
        EXPECT_EQ(lisphost::sendMessage(app, AcRx::kLoadDwgMsg), AcRx::kRetOK);
    }
    EXPECT_EQ(draws(3), std::vector<int>(expected.begin() + 6, expected.end()));

    {
        lisp::ScreenCapture quiet;
        lisphost::unloadApp(app);
    }
    sys::restoreAll();
    guard.check();
}

// A deliverable loaded anew starts with its flag clear and seeds again: within the same second
// it draws the same numbers as before.
class Reloading : public orbtest::PluginTest {
  protected:
    void TearDown() override {
        sys::restoreAll();
        orbtest::PluginTest::TearDown();
    }
};

TEST_P(Reloading, LoadedAnewItSeedsAgain) {
    ASSERT_TRUE(sys::override("clock_gettime", reinterpret_cast<void*>(fixedClock)));
    clockSeconds = 1766397600;
    const std::vector<int> expected = sequence(1766397600, 4);
    EXPECT_EQ(draws(4), expected);
    {
        lisp::ScreenCapture quiet;
        lisphost::unloadApp(app);
        std::string error;
        app = lisphost::loadApp(orbtest::deliverable(release()), &error);
        ASSERT_NE(app, nullptr) << error;
    }
    EXPECT_EQ(draws(4), expected);
}

INSTANTIATE_TEST_SUITE_P(Releases, Reloading, orbtest::allReleases, orbtest::releaseName);

} // namespace
