// National language support and the C runtime's locale: GetLocaleInfoA's size protocol and
// failures, locales asked for by identifier, texts in the ANSI code page; setlocale's Windows
// names, refusals and categories, localeconv in the Windows runtime's form, and the
// process's own C locale untouched throughout.
#include "platform/crt.h"
#include "platform/settings.h"
#include "platform/sys.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace win32;

class Locale : public ::testing::Test {
  protected:
    void SetUp() override { use("en_US.UTF-8"); }
    void TearDown() override {
        sys::restoreAll();
        crt::setlocale(crt::_LC_ALL, "C");
        platform::resetSettings();
    }
    void use(const char* lang) {
        platform::setSetting("LC_ALL", nullptr);
        platform::setSetting("LANG", lang);
    }
    // The text of an item, or "<0:code>" when the call answers 0.
    static std::string item(LCID locale, LCTYPE type) {
        char buffer[256];
        int n = GetLocaleInfoA(locale, type, buffer, sizeof buffer);
        if (n == 0) return "<0:" + std::to_string(GetLastError()) + ">";
        EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)) + 1);
        return buffer;
    }
};

TEST_F(Locale, SizeProtocol) {
    // "Monday": 7 with the terminator.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, nullptr, 0), 7);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, buffer, 0), 7);
    EXPECT_EQ(buffer[0], '#');
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, buffer, 6), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(16, '#')); // nothing written
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, buffer, 7), 7);
    EXPECT_STREQ(buffer, "Monday");
    EXPECT_EQ(buffer[7], '#');
    // An empty answer is one character, its terminator.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME13, buffer, 1), 1);
    EXPECT_STREQ(buffer, "");
}

TEST_F(Locale, Failures) {
    char buffer[16];
    const struct {
        LCID locale;
        LCTYPE type;
        DWORD error;
    } rows[] = {
        {LOCALE_USER_DEFAULT, 0x58, ERROR_INVALID_FLAGS}, // the font signature is not answered
        {LOCALE_USER_DEFAULT, 0, ERROR_INVALID_FLAGS},
        {LOCALE_USER_DEFAULT, 0x5B, ERROR_INVALID_FLAGS},
        {LOCALE_USER_DEFAULT, 0x100A, ERROR_INVALID_FLAGS},
        {0x7FFF, LOCALE_SDECIMAL, ERROR_INVALID_PARAMETER}, // no such locale
    };
    for (const auto& r : rows) {
        SetLastError(0);
        EXPECT_EQ(GetLocaleInfoA(r.locale, r.type, buffer, sizeof buffer), 0) << r.type;
        EXPECT_EQ(GetLastError(), r.error) << r.type;
    }
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A locale asked for by identifier answers its own data with names in the user's language,
// in the user's code page; characters the code page lacks come as '?'. The sort identifier
// above the language identifier does not change the locale.
TEST_F(Locale, LocalesByIdentifier) {
    const struct {
        const char* lang;
        LCID locale;
        LCTYPE type;
        const char* text;
    } rows[] = {
        {"en_US.UTF-8", 0x0407, LOCALE_SDAYNAME1, "Montag"},
        {"en_US.UTF-8", 0x10407, LOCALE_SDAYNAME1, "Montag"},
        {"en_US.UTF-8", 0x0407, LOCALE_SLANGUAGE, "German (Germany)"},
        {"en_US.UTF-8", 0x0419, LOCALE_SDAYNAME1,
         "\u043f\u043e\u043d\u0435\u0434\u0435\u043b\u044c\u043d\u0438\u043a"},
        {"de_DE.ISO-8859-1", 0x0419, LOCALE_SDAYNAME1, "???????????"},
        {"de_DE.ISO-8859-1", 0x0409, LOCALE_SLANGUAGE, "Englisch (Vereinigte Staaten)"},
        {"de_DE.ISO-8859-1", 0x0407, LOCALE_SMONTHNAME3, "M\xE4rz"},
        {"de_DE.UTF-8", 0x0407, LOCALE_SMONTHNAME3, "M\u00E4rz"},
        {"en_US.UTF-8", 0x0809, LOCALE_SSHORTDATE, "dd/MM/yyyy"},
        {"en_US.UTF-8", 0x0809, LOCALE_IMEASURE, "0"},
        {"en_US.UTF-8", 0x0809, LOCALE_SABBREVLANGNAME, "ENG"},
        {"en_US.UTF-8", 0x0411, LOCALE_ICURRDIGITS, "0"},
        {"en_US.UTF-8", 0x0411, LOCALE_IDEFAULTANSICODEPAGE, "932"},
        {"en_US.UTF-8", 0x0439, LOCALE_SGROUPING, "3;2;0"},
        {"en_US.UTF-8", 0x040C, LOCALE_STIMEFORMAT, "HH:mm:ss"},
        {"en_US.UTF-8", 0x041E, LOCALE_ICALENDARTYPE, "7"},
        {"en_US.UTF-8", LOCALE_SYSTEM_DEFAULT, LOCALE_SENGLANGUAGE, "English"},
    };
    for (const auto& r : rows) {
        use(r.lang);
        EXPECT_EQ(item(r.locale, r.type), r.text) << r.lang << " " << r.locale << " " << r.type;
    }
}

TEST_F(Locale, SetlocaleNames) {
    const struct {
        const char* lang; // the user's locale
        const char* name;
        const char* answer; // null: refused
    } rows[] = {
        {"en_US.UTF-8", "C", "C"},
        {"en_US.UTF-8", "", "English_United States.utf8"},
        {"de_DE.UTF-8", "", "German_Germany.utf8"},
        {"de_DE.ISO-8859-1", "", "German_Germany.1252"},
        {"C", "", "C"},
        {"en_US.UTF-8", "ENU_USA", "English_United States.utf8"},
        {"en_US.UTF-8", "DEU_DEU", "German_Germany.utf8"},
        {"en_US.UTF-8", "deu_deu", "German_Germany.utf8"},
        {"en_US.UTF-8", "German", "German_Germany.utf8"},
        {"en_US.UTF-8", "DEU", "German_Germany.utf8"},
        {"en_US.UTF-8", "German_Germany.1252", "German_Germany.1252"},
        {"en_US.UTF-8", "German_Germany.65001", "German_Germany.utf8"},
        {"en_US.UTF-8", "english_united states.UTF-8", "English_United States.utf8"},
        {"en_US.UTF-8", "de-DE", "German_Germany.utf8"},
        {"de_DE.ISO-8859-1", "DEU_DEU", "German_Germany.1252"},
        {"de_DE.ISO-8859-1", ".utf8", "German_Germany.utf8"},
        {"de_DE.ISO-8859-1", "ENU_USA", nullptr}, // en_US in code page 1252 is not installed
        {"en_US.UTF-8", "English_United States.1252", nullptr},
        {"en_US.UTF-8", "DES_CHE", nullptr}, // no de_CH here
        {"en_US.UTF-8", "Klingon_Nowhere", nullptr},
        {"en_US.UTF-8", "German_Germany.9999", nullptr},
        {"en_US.UTF-8", "German_Germany.", nullptr},
        {"en_US.UTF-8", "de_DE.UTF-8", nullptr}, // a Linux name is no Windows name
    };
    for (const auto& r : rows) {
        use(r.lang);
        ASSERT_NE(crt::setlocale(crt::_LC_ALL, "C"), nullptr);
        const char* answer = crt::setlocale(crt::_LC_ALL, r.name);
        EXPECT_EQ(answer ? std::string(answer) : "<null>", r.answer ? r.answer : "<null>")
            << r.lang << " " << r.name;
        // A refusal changes nothing; an answer is also what a query gives.
        EXPECT_STREQ(crt::setlocale(crt::_LC_ALL, nullptr), r.answer ? r.answer : "C") << r.name;
    }
}

TEST_F(Locale, CategoriesAndTheirCompositeName) {
    EXPECT_EQ(crt::setlocale(-1, "C"), nullptr);
    EXPECT_EQ(crt::setlocale(6, nullptr), nullptr);
    ASSERT_STREQ(crt::setlocale(crt::_LC_MONETARY, "DEU_DEU"), "German_Germany.utf8");
    const std::string composite = crt::setlocale(crt::_LC_ALL, nullptr);
    EXPECT_EQ(composite, "LC_COLLATE=C;LC_CTYPE=C;LC_MONETARY=German_Germany.utf8;LC_NUMERIC=C;"
                         "LC_TIME=C");
    EXPECT_STREQ(crt::setlocale(crt::_LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(crt::localeconv()->decimal_point, ".");
    EXPECT_STREQ(crt::localeconv()->mon_decimal_point, ",");
    ASSERT_STREQ(crt::setlocale(crt::_LC_ALL, "C"), "C");
    EXPECT_EQ(crt::setlocale(crt::_LC_ALL, composite.c_str()), composite);
    EXPECT_STREQ(crt::localeconv()->mon_decimal_point, ",");
    EXPECT_EQ(crt::setlocale(crt::_LC_ALL, "LC_NUMERIC=Klingon;LC_TIME=C"), nullptr);
    EXPECT_EQ(crt::setlocale(crt::_LC_ALL, nullptr), composite);
}

TEST_F(Locale, ConventionsInTheWindowsForm) {
    crt::lconv* c = crt::localeconv(); // "C": no values, texts empty but the decimal point
    EXPECT_STREQ(c->decimal_point, ".");
    for (const char* text : {c->thousands_sep, c->grouping, c->int_curr_symbol, c->currency_symbol,
                             c->mon_decimal_point, c->mon_thousands_sep, c->mon_grouping,
                             c->positive_sign, c->negative_sign})
        EXPECT_STREQ(text, "");
    for (char member : {c->int_frac_digits, c->frac_digits, c->p_cs_precedes, c->p_sep_by_space,
                        c->n_cs_precedes, c->n_sep_by_space, c->p_sign_posn, c->n_sign_posn})
        EXPECT_EQ(member, crt::_CHAR_MAX);

    ASSERT_NE(crt::setlocale(crt::_LC_ALL, "DEU_DEU"), nullptr);
    c = crt::localeconv();
    EXPECT_STREQ(c->decimal_point, ",");
    EXPECT_STREQ(c->thousands_sep, ".");
    EXPECT_STREQ(c->grouping, "\3"); // Linux has "\3\3": the same groups
    EXPECT_STREQ(c->int_curr_symbol, "EUR");
    EXPECT_STREQ(c->currency_symbol, "\u20AC");
    EXPECT_EQ(c->frac_digits, 2);
    EXPECT_EQ(c->p_cs_precedes, 0);
    EXPECT_EQ(c->p_sep_by_space, 1);
}

// The runtime's locale is its own: the process's C locale and the thread's stay "C".
TEST_F(Locale, TheProcesssLocaleIsUntouched) {
    use("de_DE.UTF-8");
    ASSERT_NE(crt::setlocale(crt::_LC_ALL, ""), nullptr);
    EXPECT_STREQ(crt::localeconv()->decimal_point, ",");
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 1.25);
    EXPECT_STREQ(text, "1.25");
}

// When Linux gives no locale object, the name is refused and the locale in force stays.
TEST_F(Locale, NoLocaleObjectRefusesTheName) {
    ASSERT_STREQ(crt::setlocale(crt::_LC_ALL, "C"), "C");
    ASSERT_TRUE(sys::fail("newlocale", 1, ENOMEM, sys::fromThenOn));
    use("de_DE.utf8"); // a spelling no other test has made an object for
    EXPECT_EQ(crt::setlocale(crt::_LC_ALL, ""), nullptr);
    EXPECT_STREQ(crt::setlocale(crt::_LC_ALL, nullptr), "C");
    EXPECT_STREQ(crt::localeconv()->decimal_point, ".");
}

} // namespace
