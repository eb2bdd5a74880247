// Loading and unloading: the functions defined, the version symbols and *MODULES*.
#include "tests/support/plugin.h"

using orbtest::call;

namespace {

std::string printedSymbol(const char* name) { return lisp::prin1(lisp::symbolValue(name)); }

class Modules : public orbtest::PluginTest {};

TEST_P(Modules, LoadAnnouncesEveryModule) {
    EXPECT_EQ(printedSymbol("*MODULES*"), R"(("ARXSTUFF" "INIFILE" "RANDOM-ADS" "REGISTRY" "BINIO" "FILEEXT" "ORBLOCAL-ADS" "ORBEL-ADS"))");
    EXPECT_EQ(printedSymbol("*BINIO-VERSION*"), "2.26");
    EXPECT_EQ(call("binio-version").printed(), "2.26");
}

INSTANTIATE_TEST_SUITE_P(AllReleases, Modules, orbtest::allReleases, orbtest::releaseName);

} // namespace
