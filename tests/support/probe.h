// Test support: an application linked into the test itself, for code compiled into the test
// (the 2000 record layout). It defines one function, "probe", whose handler each test sets;
// the handler's own status is kept, as the entry point folds RSERR and RTCAN alike into
// kRetError.
#pragma once

#include "lisphost/host.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace orbtest {

// Attaches the probe application under a name of the test's choosing (what acedGetAppName
// answers).
lisphost::App* attachProbe(const std::string& name);

struct ProbeRun {
    int status = 0; // what the handler returned
    lisphost::CallResult result;
    std::string screen;
};

// Runs a handler as the probe's body, with arguments read from text.
ProbeRun runProbe(std::function<int()> handler, const std::string& args = "");

// Attaches the probe for each test and detaches it after, checking that nothing the host
// handed out is left over.
class ProbeTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    lisphost::App* app = nullptr;

  private:
    lisphost::Accounting before_;
};

} // namespace orbtest
