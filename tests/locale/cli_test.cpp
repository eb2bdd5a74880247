// The module through the lisphost program as a user runs it, the locale in its environment.
#include "tests/lisp/run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets an environment variable for the programs a test starts, and puts it back after.
class Environment {
  public:
    Environment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~Environment() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(LocaleProgram, GermanUserInUtf8) {
    Environment all("LC_ALL", nullptr), lang("LANG", "de_DE.UTF-8");
    lisptest::Run r = lisptest::lisphost({"-e", "(orb-get-locale-info \"SDECIMAL\")", "-e",
                                          "(orb-get-locale-info \"decimal_point\")", "-e",
                                          "(orb-%sys-codepage)", "-e", "(orb-user-locale)"});
    EXPECT_EQ(r.out, "\",\"\n\",\"\n-535\n1031\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// The host's reals print alike before and after the conventions are read.
TEST(LocaleProgram, NumbersPrintAsBefore) {
    Environment all("LC_ALL", "de_DE.UTF-8");
    lisptest::Run r =
        lisptest::lisphost({"-e", "1.5", "-e", "(orb-get-locale-info \"mon_decimal_point\")", "-e",
                            "(/ 5.0 2)", "-e", "(rtos 2.5)", "-e", "(atof \"3.25\")"});
    EXPECT_EQ(r.out, "1.5\n\",\"\n2.5\n\"2.5000\"\n3.25\n");
    EXPECT_EQ(r.status, 0);
}

TEST(LocaleProgram, UnknownNameFails) {
    Environment all("LC_ALL", "en_US.UTF-8");
    lisptest::Run r = lisptest::lisphost({"-e", "(orb-get-locale-info \"sdecimal\")"});
    EXPECT_EQ(r.out, "(orb-get-locale-info locale-info) bad 1-th argument type:  unknown string\n"
                     "; error: ADS request error\n");
    EXPECT_EQ(r.status, 1);
}

} // namespace
