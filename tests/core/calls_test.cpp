// How the host calls an application's functions, as AutoLISP code sees it: a registered
// handler directly, with its status deciding the outcome; a function without one through
// the invoke message. The probe application defines one function of each kind.
#include "host/ads.h"
#include "lisphost/apps/host.h"
#include "lisphost/lang/eval.h"
#include "lisphost/lang/printer.h"
#include "lisphost/lang/screen.h"
#include "lisphost/lang/toplevel.h"
#include "tests/support/probe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Calls : orbtest::ProbeTest {
    void SetUp() override {
        lisp::initBuiltins();
        orbtest::ProbeTest::SetUp();
    }
    // Runs a top-level expression as the command line does; answers the text screen.
    static std::string top(const std::string& text) {
        lisp::ScreenCapture screen;
        lisp::beginExpression();
        lisp::runText(text, true);
        return screen.take();
    }
};

struct StatusCase {
    int status;          // what the handler returns
    const char* direct;  // the screen of (probe), called directly
    int directStatus;    // what the host sees
    const char* message; // the screen of (probe-message), through kInvkSubrMsg
    int messageStatus;
};

const StatusCase statusCases[] = {
    {RSRSLT, "42\n", RSRSLT, "42\n", RSRSLT},
    {RSERR, "; error: ADS request error\n", RSERR, "; error: ADS request error\n", RSERR},
    {RTCAN, "; error: Function cancelled\n", RTCAN, "; error: ADS request error\n", RSERR},
    {RTERROR, "; error: ADS request error\n", RTERROR, "; error: ADS request error\n", RSERR},
};

TEST_F(Calls, StatusDecidesTheOutcome) {
    for (const StatusCase& c : statusCases) {
        SCOPED_TRACE(c.status);
        orbtest::setProbeBody([&] {
            acedRetInt(42);
            return c.status;
        });
        EXPECT_EQ(top("(probe)"), c.direct);
        EXPECT_EQ(top("(probe-message)"), c.message);
        EXPECT_EQ(lisphost::invoke("probe", nullptr).status, c.directStatus);
        EXPECT_EQ(lisphost::invoke("probe-message", nullptr).status, c.messageStatus);
    }
}

// The handler reads the function's code and the arguments as the host put them into the
// chain, once, in the order they were evaluated.
TEST_F(Calls, HandlerSeesItsCodeAndArguments) {
    orbtest::setProbeBody([] {
        std::string seen = std::to_string(acedGetFunCode()) + ":";
        for (const resbuf* rb = acedGetArgs(); rb; rb = rb->rbnext)
            seen += " " + std::to_string(rb->restype);
        acedRetStr(seen.c_str());
        return RSRSLT;
    });
    const std::string types = std::to_string(RTSHORT) + " " + std::to_string(RTSTR) + " " +
                              std::to_string(RTLB) + " " + std::to_string(RTSHORT) + " " +
                              std::to_string(RTLE);
    EXPECT_EQ(top("(probe 1 \"a\" '(2))"), "\"0: " + types + "\"\n");
    EXPECT_EQ(top("(probe-message 1 \"a\" '(2))"), "\"1: " + types + "\"\n");
    EXPECT_EQ(top("(probe)"), "\"0:\"\n");
    // A call among the arguments has a chain of its own.
    EXPECT_EQ(top("(strcat (probe (probe-message 7) 8))"),
              "\"0: " + std::to_string(RTSTR) + " " + std::to_string(RTSHORT) + "\"\n");
}

// An error while the arguments are evaluated ends the call before the application is
// reached; the records made so far go back to the host (the fixture checks the account).
TEST_F(Calls, ErrorAmongTheArgumentsCallsNothing) {
    int calls = 0;
    orbtest::setProbeBody([&] {
        ++calls;
        return RSRSLT;
    });
    EXPECT_EQ(top("(probe 1 \"two\" '(3 4) (car 5))"), "; error: bad argument type: consp 5\n");
    EXPECT_EQ(calls, 0);
}

// A function kept in a variable is called only while its definition stands.
TEST_F(Calls, UndefinedFunctionIsNotCalled) {
    int calls = 0;
    orbtest::setProbeBody([&] {
        ++calls;
        acedRetT();
        return RSRSLT;
    });
    top("(setq kept probe)");
    EXPECT_EQ(top("(kept)"), "T\n");
    {
        lisp::ScreenCapture quiet;
        lisphost::sendMessage(app, AcRx::kUnloadDwgMsg);
    }
    EXPECT_EQ(top("(kept)"), "; error: no function definition: PROBE\n");
    EXPECT_EQ(calls, 1);
}

} // namespace
