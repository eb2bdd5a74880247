#include "tests/support/probe.h"

#include "host/ads.h"
#include "lisphost/lang/reader.h"
#include "lisphost/lang/screen.h"

namespace orbtest {
namespace {

std::function<int()> body;

int probe() {
    return body ? body() : RSERR;
}

int probeEntry(int message, void*) {
    switch (message) {
    case AcRx::kLoadDwgMsg:
        acedDefun("probe", 0);
        acedRegFunc(probe, 0);
        acedDefun("probe-message", 1);
        break;
    case AcRx::kUnloadDwgMsg:
        acedUndef("probe", 0);
        acedUndef("probe-message", 1);
        break;
    case AcRx::kInvkSubrMsg:
        if (acedGetFunCode() != 1) return AcRx::kRetError;
        return probe() == RSRSLT ? AcRx::kRetOK : AcRx::kRetError;
    default: break;
    }
    return AcRx::kRetOK;
}

} // namespace

lisphost::App* attachProbe(const std::string& name) {
    return lisphost::attachApp(name, probeEntry, 15, nullptr);
}

void setProbeBody(std::function<int()> handler) {
    body = std::move(handler);
}

ProbeRun runProbe(std::function<int()> handler, const std::string& args) {
    setProbeBody(std::move(handler));
    lisp::ScreenCapture screen;
    lisphost::CallResult r = lisphost::invoke("probe", lisp::readAll(args));
    return ProbeRun{r.status, r, screen.take()};
}

void ProbeTest::SetUp() {
    accounting_.begin();
    app = attachProbe("PROBE.ARX");
    ASSERT_NE(app, nullptr);
    lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
}

void ProbeTest::TearDown() {
    lisphost::unloadApp(app);
    setProbeBody(nullptr);
    lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
    accounting_.check();
}

} // namespace orbtest
