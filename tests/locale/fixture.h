// ORBLOCAL-ADS compiled into the test and hosted in-process, each handler run as the body of a
// probe function, with the user's locale set through the platform's settings.
#pragma once

#include "args/args.h"
#include "lisphost/apps/host.h"
#include "lisphost/lang/printer.h"
#include "tests/support/probe.h"

#include <gtest/gtest.h>

#include <string>

namespace localetest {

struct Outcome {
    int status = 0;
    int type = 0;      // the result's record type: RTSTR, RTSHORT, RTLB ...
    std::string value; // a string's own bytes; other values in prin1 form; "<void>" for none
    std::string screen;
};

class LocaleTest : public orbtest::ProbeTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The user's locale as the environment would name it: LANG, with LC_ALL unset.
    void useLocale(const char* lang);
    Outcome run(int (*handler)(), const std::string& args = "");
    // orb-get-locale-info of one name.
    Outcome info(const std::string& name);
};

std::string orbErrno();

} // namespace localetest
