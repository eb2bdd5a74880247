// Lisp text run against a new drawing, as a script runs it: each test starts with a new
// drawing, and answers are compared in their printed form.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace drawingtest {

class Session : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Evaluates every form of the text; answers the last value in prin1 form, or
    // "error: MESSAGE" when one raised an error.
    static std::string run(const std::string& text);
    // (getvar "ERRNO") after the text ran.
    static int errnoAfter(const std::string& text);
};

} // namespace drawingtest
