#include "tests/support/plugin.h"
#include "lisphost/lang/screen.h"

namespace orbtest {

std::string deliverable(int release) {
    return std::string(ORBEL_BIN_DIR) + "/orbel" + std::to_string(release) + ".arx";
}

Reply call(const std::string& name, const std::string& args) {
    lisp::ScreenCapture screen;
    lisphost::CallResult r = lisphost::invoke(name, lisp::readAll(args));
    return Reply{r.answer, r.hasValue, r.value, screen.take(), r.resultType, r.status};
}

std::string orbErrno() {
    return lisp::prin1(lisp::symbolValue("*ORB-ERRNO*"));
}

void PluginTest::SetUp() {
    accounting_.begin();
    std::string error;
    lisp::ScreenCapture quiet;
    app = lisphost::loadApp(deliverable(release()), &error);
    ASSERT_NE(app, nullptr) << error;
}

void PluginTest::TearDown() {
    if (app) {
        lisp::ScreenCapture quiet;
        lisphost::unloadApp(app);
    }
    lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
    accounting_.check();
}

std::string releaseName(const ::testing::TestParamInfo<int>& info) {
    return "R" + std::to_string(info.param);
}

} // namespace orbtest
