#include "tests/support/probe.h"

#include "host/ads.h"
#include "lisphost/reader.h"

namespace orbtest {
namespace {

std::function<int()> handler;
int status = 0;

int probeEntry(int message, void*) {
    if (message == AcRx::kLoadDwgMsg) acedDefun("probe", 0);
    if (message != AcRx::kInvkSubrMsg) return AcRx::kRetOK;
    status = handler();
    return status == RSRSLT ? AcRx::kRetOK : AcRx::kRetError;
}

} // namespace

lisphost::App* attachProbe(const std::string& name) {
    return lisphost::attachApp(name, probeEntry, 15, nullptr);
}

ProbeRun runProbe(std::function<int()> body, const std::string& args) {
    handler = std::move(body);
    status = 0;
    lisphost::ScreenCapture screen;
    lisphost::CallResult r = lisphost::invoke("probe", lisp::readAll(args));
    return ProbeRun{status, r, screen.take()};
}

void ProbeTest::SetUp() {
    before_ = lisphost::accounting();
    app = attachProbe("PROBE.ARX");
    ASSERT_NE(app, nullptr);
    lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
}

void ProbeTest::TearDown() {
    lisphost::unloadApp(app);
    lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
    lisphost::Accounting after = lisphost::accounting();
    EXPECT_EQ(after.records, before_.records) << "records left over";
    EXPECT_EQ(after.texts, before_.texts) << "texts left over";
    EXPECT_EQ(after.faults, 0) << "releases of foreign memory";
}

} // namespace orbtest
