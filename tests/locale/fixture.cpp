#include "tests/locale/fixture.h"

#include "locale/locale.h"
#include "platform/crt.h"
#include "platform/settings.h"

namespace localetest {

void LocaleTest::SetUp() {
    orbtest::ProbeTest::SetUp();
    useLocale("en_US.UTF-8");
}

void LocaleTest::TearDown() {
    lisphost::setBreak(false);
    crt::setlocale(crt::_LC_ALL, "C");
    platform::resetSettings();
    orbtest::ProbeTest::TearDown();
}

void LocaleTest::useLocale(const char* lang) {
    platform::setSetting("LC_ALL", nullptr);
    platform::setSetting("LANG", lang);
}

Outcome LocaleTest::run(int (*handler)(), const std::string& args) {
    orbtest::ProbeRun r = orbtest::runProbe(handler, args);
    const lisphost::CallResult& c = r.result;
    std::string value = "<void>";
    if (c.hasValue)
        value = lisp::is(c.value, lisp::Kind::Str) ? lisp::strOf(c.value) : lisp::prin1(c.value);
    return {r.status, c.resultType, value, r.screen};
}

Outcome LocaleTest::info(const std::string& name) {
    return run(locale::orb_get_locale_info, lisp::prin1(lisp::makeStr(name)));
}

std::string orbErrno() {
    return lisp::prin1(lisp::symbolValue("*ORB-ERRNO*"));
}

} // namespace localetest
