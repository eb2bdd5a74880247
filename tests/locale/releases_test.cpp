// The module in each deliverable, loaded as the host loads it: all three answer alike, and
// the host's accounting (checked when each test ends) shows every answer released.
#include "host/ads.h"
#include "platform/settings.h"
#include "tests/support/plugin.h"

namespace {

using orbtest::call;

class Releases : public orbtest::PluginTest {
  protected:
    void SetUp() override {
        platform::setSetting("LC_ALL", nullptr);
        platform::setSetting("LANG", "de_DE.UTF-8");
        orbtest::PluginTest::SetUp();
    }
    void TearDown() override {
        orbtest::PluginTest::TearDown();
        platform::resetSettings();
    }
};

TEST_P(Releases, AnswerAlike) {
    const struct {
        const char* function;
        const char* args;
        const char* printed;
        int type;
    } rows[] = {
        {"orblocal-ads-version", "", "0.31", RTREAL},
        {"orb-%sys-codepage", "", "-535", RTSHORT},
        {"orb-%sys-oemcp", "", "-535", RTSHORT},
        {"orb-user-locale", "", "1031", RTSHORT},
        {"orb-%sys-locale", "1 2", "1031", RTSHORT},
        {"orb-get-locale-info", "\"SDECIMAL\"", "\",\"", RTSTR},
        {"orb-get-locale-info", "\"SLONGDATE\"", "\"dddd, d. MMMM yyyy\"", RTSTR},
        {"orb-get-locale-info", "\"IFIRSTDAYOFWEEK\"", "\"0\"", RTSTR},
        {"orb-get-locale-info", "\"thousands_sep\"", "\".\"", RTSTR},
        {"orb-get-locale-info", "\"mon_grouping\"", "(3)", RTLB},
        {"orb-get-locale-info", "\"frac_digits\"", "2", RTSHORT},
    };
    for (const auto& r : rows) {
        orbtest::Reply reply = call(r.function, r.args);
        EXPECT_TRUE(reply.ok()) << r.function << " " << r.args << reply.screen;
        EXPECT_EQ(reply.printed(), r.printed) << r.function << " " << r.args;
        EXPECT_EQ(reply.resultType, r.type) << r.function << " " << r.args;
    }
    orbtest::Reply failed = call("orb-get-locale-info", "14");
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.screen,
              "(orb-get-locale-info locale-info) bad 1-th argument type:  unknown string\n");
    EXPECT_EQ(orbtest::orbErrno(), "25");
}

INSTANTIATE_TEST_SUITE_P(AllReleases, Releases, orbtest::allReleases, orbtest::releaseName);

} // namespace
