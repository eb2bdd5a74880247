// Test support: an application linked into the test itself, for code compiled into the test
// (the 2000 record layout). It defines two functions whose handler each test sets: "probe",
// whose handler it registers, so that the host calls it directly and sees its status, and
// "probe-message", which the host reaches through the invoke message, whose answer folds
// RSERR, RTCAN and RTERROR alike into kRetError.
#pragma once

#include "lisphost/apps/host.h"
#include "tests/support/accounting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace orbtest {

// Attaches the probe application under a name of the test's choosing (what acedGetAppName
// answers).
lisphost::App* attachProbe(const std::string& name);

// Sets the body of both probe functions.
void setProbeBody(std::function<int()> body);

struct ProbeRun {
    int status = 0; // what the handler returned, as the host saw it
    lisphost::CallResult result;
    std::string screen;
};

// Runs a handler as the body of "probe", with arguments read from text.
ProbeRun runProbe(std::function<int()> handler, const std::string& args = "");

// Attaches the probe for each test and detaches it after, checking that nothing the host
// handed out is left over.
class ProbeTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    lisphost::App* app = nullptr;

  private:
    AccountingGuard accounting_;
};

} // namespace orbtest
