// Test support: loads a deliverable into the substitute host and calls its functions the
// way AutoLISP does, with arguments written as Lisp text.
#pragma once

#include "host/codes.h"
#include "lisphost/apps/host.h"
#include "lisphost/lang/printer.h"
#include "lisphost/lang/reader.h"
#include "tests/support/accounting.h"

#include <gtest/gtest.h>

#include <string>

namespace orbtest {

// The file of a deliverable in the build tree: orbel13.arx, orbel14.arx, orbel15.arx.
std::string deliverable(int release);

// What one call gave: kRetOK when it gives its value, else kRetError; the result (printed in
// prin1 form, or "<void>" for the void result); what the call showed on the text screen;
// and the handler's own status.
struct Reply {
    int answer = 0;
    bool hasValue = false;
    lisp::Value value;
    std::string screen;
    int resultType = 0; // the record type of the result: RTSHORT, RTLONG, ...
    int status = 0;     // RSRSLT, RSERR, RTCAN or RTERROR
    std::string printed() const { return hasValue ? lisp::prin1(value) : "<void>"; }
    bool ok() const { return answer == AcRx::kRetOK; }
};

// Calls a plug-in function with the arguments read from text: call("binio-fputc", "3 72").
Reply call(const std::string& name, const std::string& args = "");

// The value of *ORB-ERRNO* in prin1 form ("nil" when unset).
std::string orbErrno();

// Loads one deliverable for each test and unloads it after, checking that nothing the
// host handed out is left over. Parameterised by release; use INSTANTIATE with
// orbtest::allReleases or orbtest::releases(...).
class PluginTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override;
    void TearDown() override;
    int release() const { return GetParam(); }
    lisphost::App* app = nullptr;

  private:
    AccountingGuard accounting_;
};

std::string releaseName(const ::testing::TestParamInfo<int>& info);

inline const auto allReleases = ::testing::Values(13, 14, 15);
inline const auto laterReleases = ::testing::Values(14, 15);

} // namespace orbtest
