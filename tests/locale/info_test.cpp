// orb-get-locale-info: every Windows item and every convention key for English (United
// States) and German (Germany) in UTF-8, and German in ISO-8859-1, whose texts come in code
// page 1252; names that are no key; the runtime's locale after each call; a pending break.
#include "tests/locale/fixture.h"

#include "locale/locale.h"
#include "platform/crt.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace localetest {
namespace {

using locale::orb_get_locale_info;

struct Item {
    const char* name;
    const char* en;
    const char* de;
    const char* legacy = nullptr; // German in code page 1252, where it differs from UTF-8
};

// What Windows answers for en-US and de-DE, but where ICU's newer data is followed (INEGCURR
// of en-US, S1159 and S2359 of de-DE).
const Item items[] = {
    {"ILANGUAGE", "0409", "0407"},
    {"SLANGUAGE", "English (United States)", "Deutsch (Deutschland)"},
    {"SABBREVLANGNAME", "ENU", "DEU"},
    {"SNATIVELANGNAME", "English", "Deutsch"},
    {"ICOUNTRY", "1", "49"},
    {"SCOUNTRY", "United States", "Deutschland"},
    {"SABBREVCTRYNAME", "USA", "DEU"},
    {"SNATIVECTRYNAME", "United States", "Deutschland"},
    {"IDEFAULTLANGUAGE", "0409", "0407"},
    {"IDEFAULTCOUNTRY", "1", "49"},
    {"IDEFAULTCODEPAGE", "437", "850"},
    {"SLIST", ",", ";"},
    {"IMEASURE", "1", "0"},
    {"SDECIMAL", ".", ","},
    {"STHOUSAND", ",", "."},
    {"SGROUPING", "3;0", "3;0"},
    {"IDIGITS", "2", "2"},
    {"ILZERO", "1", "1"},
    {"SNATIVEDIGITS", "0123456789", "0123456789"},
    {"SCURRENCY", "$", "\u20AC", "\x80"},
    {"SINTLSYMBOL", "USD", "EUR"},
    {"SMONDECIMALSEP", ".", ","},
    {"SMONTHOUSANDSEP", ",", "."},
    {"SMONGROUPING", "3;0", "3;0"},
    {"ICURRDIGITS", "2", "2"},
    {"IINTLCURRDIGITS", "2", "2"},
    {"ICURRENCY", "0", "3"},
    {"INEGCURR", "1", "8"},
    {"SDATE", "/", "."},
    {"STIME", ":", ":"},
    {"SSHORTDATE", "M/d/yyyy", "dd.MM.yyyy"},
    {"SLONGDATE", "dddd, MMMM d, yyyy", "dddd, d. MMMM yyyy"},
    {"IDATE", "0", "1"},
    {"ILDATE", "0", "1"},
    {"ITIME", "0", "1"},
    {"ICENTURY", "1", "1"},
    {"ITLZERO", "0", "1"},
    {"IDAYLZERO", "0", "1"},
    {"IMONLZERO", "0", "1"},
    {"S1159", "AM", "AM"},
    {"S2359", "PM", "PM"},
    {"SDAYNAME1", "Monday", "Montag"},
    {"SDAYNAME2", "Tuesday", "Dienstag"},
    {"SDAYNAME3", "Wednesday", "Mittwoch"},
    {"SDAYNAME4", "Thursday", "Donnerstag"},
    {"SDAYNAME5", "Friday", "Freitag"},
    {"SDAYNAME6", "Saturday", "Samstag"},
    {"SDAYNAME7", "Sunday", "Sonntag"},
    {"SABBREVDAYNAME1", "Mon", "Mo"},
    {"SABBREVDAYNAME2", "Tue", "Di"},
    {"SABBREVDAYNAME3", "Wed", "Mi"},
    {"SABBREVDAYNAME4", "Thu", "Do"},
    {"SABBREVDAYNAME5", "Fri", "Fr"},
    {"SABBREVDAYNAME6", "Sat", "Sa"},
    {"SABBREVDAYNAME7", "Sun", "So"},
    {"SMONTHNAME1", "January", "Januar"},
    {"SMONTHNAME2", "February", "Februar"},
    {"SMONTHNAME3", "March", "M\u00E4rz", "M\xE4rz"},
    {"SMONTHNAME4", "April", "April"},
    {"SMONTHNAME5", "May", "Mai"},
    {"SMONTHNAME6", "June", "Juni"},
    {"SMONTHNAME7", "July", "Juli"},
    {"SMONTHNAME8", "August", "August"},
    {"SMONTHNAME9", "September", "September"},
    {"SMONTHNAME10", "October", "Oktober"},
    {"SMONTHNAME11", "November", "November"},
    {"SMONTHNAME12", "December", "Dezember"},
    {"SABBREVMONTHNAME1", "Jan", "Jan"},
    {"SABBREVMONTHNAME2", "Feb", "Feb"},
    {"SABBREVMONTHNAME3", "Mar", "M\u00E4r", "M\xE4r"},
    {"SABBREVMONTHNAME4", "Apr", "Apr"},
    {"SABBREVMONTHNAME5", "May", "Mai"},
    {"SABBREVMONTHNAME6", "Jun", "Jun"},
    {"SABBREVMONTHNAME7", "Jul", "Jul"},
    {"SABBREVMONTHNAME8", "Aug", "Aug"},
    {"SABBREVMONTHNAME9", "Sep", "Sep"},
    {"SABBREVMONTHNAME10", "Oct", "Okt"},
    {"SABBREVMONTHNAME11", "Nov", "Nov"},
    {"SABBREVMONTHNAME12", "Dec", "Dez"},
    {"SPOSITIVESIGN", "", ""},
    {"SNEGATIVESIGN", "-", "-"},
    {"IPOSSIGNPOSN", "3", "1"},
    {"INEGSIGNPOSN", "1", "1"},
    {"IPOSSYMPRECEDES", "1", "0"},
    {"IPOSSEPBYSPACE", "0", "1"},
    {"INEGSYMPRECEDES", "1", "0"},
    {"INEGSEPBYSPACE", "0", "1"},
    {"SISO639LANGNAME", "en", "de"},
    {"SISO3166CTRYNAME", "US", "DE"},
    {"SENGLANGUAGE", "English", "German"},
    {"SENGCOUNTRY", "United States", "Germany"},
    {"STIMEFORMAT", "h:mm:ss tt", "HH:mm:ss"},
    {"IDEFAULTANSICODEPAGE", "1252", "1252"},
    {"ICALENDARTYPE", "1", "1"},
    {"IOPTIONALCALENDAR", "1", "1"},
    {"IFIRSTDAYOFWEEK", "6", "0"},
    {"IFIRSTWEEKOFYEAR", "0", "2"},
    {"SMONTHNAME13", "", ""},
    {"SABBREVMONTHNAME13", "", ""},
    {"INEGNUMBER", "1", "1"},
};

static_assert(std::size(items) == 100);

struct Convention {
    const char* key;
    int type; // RTSTR, RTLB or RTSHORT
    const char* en;
    const char* de;
    const char* legacy; // de_DE.ISO-8859-1
};

// The Linux locales' conventions in the Windows runtime's form.
const Convention conventions[] = {
    {"decimal_point", RTSTR, ".", ",", ","},
    {"thousands_sep", RTSTR, ",", ".", "."},
    {"grouping", RTLB, "(3)", "(3)", "(3)"},
    {"int_curr_symbol", RTSTR, "USD", "EUR", "EUR"},
    {"currency_symbol", RTSTR, "$", "\u20AC", "EUR"},
    {"mon_decimal_point", RTSTR, ".", ",", ","},
    {"mon_thousands_sep", RTSTR, ",", ".", "."},
    {"mon_grouping", RTLB, "(3)", "(3)", "(3)"},
    {"positive_sign", RTSTR, "", "", ""},
    {"negative_sign", RTSTR, "-", "-", "-"},
    {"int_frac_digits", RTSHORT, "2", "2", "2"},
    {"frac_digits", RTSHORT, "2", "2", "2"},
    {"p_cs_precedes", RTSHORT, "1", "0", "0"},
    {"p_sep_by_space", RTSHORT, "0", "1", "1"},
    {"n_cs_precedes", RTSHORT, "1", "0", "0"},
    {"n_sep_by_space", RTSHORT, "0", "1", "1"},
    {"p_sign_posn", RTSHORT, "1", "1", "1"},
    {"n_sign_posn", RTSHORT, "1", "1", "1"},
};

class Info : public LocaleTest {
  protected:
    // Every item and key answered as the column says, the runtime's locale "C" again after
    // each call.
    void checkAll(const char* lang, const char* Item::*itemColumn,
                  const char* Convention::*keyColumn, bool legacy) {
        useLocale(lang);
        for (const Item& item : items) {
            const char* expected = legacy && item.legacy ? item.legacy : item.*itemColumn;
            Outcome o = info(item.name);
            EXPECT_EQ(o.status, RSRSLT) << lang << " " << item.name << o.screen;
            EXPECT_EQ(o.type, RTSTR) << lang << " " << item.name;
            EXPECT_EQ(o.value, expected) << lang << " " << item.name;
            EXPECT_STREQ(crt::setlocale(crt::_LC_ALL, nullptr), "C") << item.name;
        }
        for (const Convention& c : conventions) {
            Outcome o = info(c.key);
            EXPECT_EQ(o.status, RSRSLT) << lang << " " << c.key << o.screen;
            EXPECT_EQ(o.type, c.type) << lang << " " << c.key;
            EXPECT_EQ(o.value, c.*keyColumn) << lang << " " << c.key;
            EXPECT_STREQ(crt::setlocale(crt::_LC_ALL, nullptr), "C") << c.key;
        }
        EXPECT_EQ(orbErrno(), "nil");
    }
};

TEST_F(Info, EnglishUnitedStates) {
    checkAll("en_US.UTF-8", &Item::en, &Convention::en, false);
}

TEST_F(Info, GermanGermany) {
    checkAll("de_DE.UTF-8", &Item::de, &Convention::de, false);
}

TEST_F(Info, GermanInALegacyCodeSet) {
    checkAll("de_DE.ISO-8859-1", &Item::de, &Convention::legacy, true);
}

// The C locale counts as English (United States) for the Windows items; its runtime name,
// ENU_USA, maps to no installed locale of code page 1252, so the runtime's own "C"
// conventions are read: no grouping, no values.
TEST_F(Info, CLocaleReadsTheRuntimesConventions) {
    useLocale("C");
    const struct {
        const char* name;
        int status;
        const char* value;
    } rows[] = {
        {"SDECIMAL", RSRSLT, "."},           {"SABBREVLANGNAME", RSRSLT, "ENU"},
        {"decimal_point", RSRSLT, "."},      {"thousands_sep", RSRSLT, ""},
        {"currency_symbol", RSRSLT, ""},     {"int_frac_digits", RSRSLT, "127"},
        {"n_sign_posn", RSRSLT, "127"},      {"grouping", RTERROR, "<void>"},
        {"mon_grouping", RTERROR, "<void>"},
    };
    for (const auto& row : rows) {
        Outcome o = info(row.name);
        EXPECT_EQ(o.status, row.status) << row.name;
        EXPECT_EQ(o.value, row.value) << row.name;
    }
}

TEST_F(Info, NamesOfNeitherTableAreUnknown) {
    const std::string report =
        "(orb-get-locale-info locale-info) bad 1-th argument type:  unknown string\n";
    const char* const args[] = {
        "\"Decimal_Point\"",
        "\"sdecimal\"",
        "\"LOCALE_SDECIMAL\"",
        "\"SDECIMAL \"",
        "\"\"",
        "\"S115\"",
        "\"IDEFAULTANSICODEPAGEX\"",
        "\"SMONTHNAME14\"",
        "\"decimal_point2\"",
        "14",
        "1.5",
        "'(\"SDECIMAL\")",
        "nil",
        "",
    };
    for (const char* arg : args) {
        lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
        Outcome o = run(orb_get_locale_info, arg);
        EXPECT_EQ(o.status, RTERROR) << arg;
        EXPECT_EQ(o.value, "<void>") << arg;
        EXPECT_EQ(o.screen, report) << arg;
        EXPECT_EQ(orbErrno(), "25") << arg;
    }
}

TEST_F(Info, ArgumentsAfterTheFirstAreIgnored) {
    Outcome o = run(orb_get_locale_info, "\"SDECIMAL\" 14 \"nonsense\"");
    EXPECT_EQ(o.status, RSRSLT);
    EXPECT_EQ(o.value, ".");
}

// Whatever the runtime's locale was before a call, it is again after it, also when the call
// fails and when the categories differ.
TEST_F(Info, TheRuntimesLocaleIsSwitchedBack) {
    useLocale("de_DE.UTF-8");
    const char* const before[] = {"C", "English_United States.utf8", "DEU_DEU"};
    for (const char* name : before) {
        ASSERT_NE(crt::setlocale(crt::_LC_ALL, name), nullptr) << name;
        const std::string kept = crt::setlocale(crt::_LC_ALL, nullptr);
        for (const char* key : {"decimal_point", "SDECIMAL", "grouping", "sdecimal"}) {
            info(key);
            EXPECT_EQ(crt::setlocale(crt::_LC_ALL, nullptr), kept) << name << " " << key;
        }
        EXPECT_STREQ(crt::localeconv()->decimal_point, std::string(name) == "DEU_DEU" ? "," : ".");
    }
    ASSERT_NE(crt::setlocale(crt::_LC_NUMERIC, "ENU_USA"), nullptr);
    const std::string mixed = crt::setlocale(crt::_LC_ALL, nullptr);
    EXPECT_NE(mixed.find("LC_NUMERIC=English_United States.utf8"), std::string::npos) << mixed;
    EXPECT_EQ(info("decimal_point").value, ",");
    EXPECT_EQ(crt::setlocale(crt::_LC_ALL, nullptr), mixed);
    EXPECT_STREQ(crt::localeconv()->decimal_point, ".");
}

// The host's own number printing never follows the switch.
TEST_F(Info, TheHostsNumbersStayAsTheyAre) {
    useLocale("de_DE.UTF-8");
    EXPECT_EQ(info("decimal_point").value, ",");
    EXPECT_EQ(lisp::prin1(lisp::makeReal(1.5)), "1.5");
    char text[16];
    std::snprintf(text, sizeof text, "%g", 2.5);
    EXPECT_STREQ(text, "2.5");
}

// A pending break ends the call at once: no result, no report, the locale untouched.
TEST_F(Info, BreakEndsTheCallWithRtcan) {
    lisphost::setBreak(true);
    for (const char* arg : {"\"SDECIMAL\"", "\"nonsense\""}) {
        Outcome o = run(orb_get_locale_info, arg);
        EXPECT_EQ(o.status, RTCAN) << arg;
        EXPECT_EQ(o.value, "<void>") << arg;
        EXPECT_EQ(o.screen, "") << arg;
    }
    EXPECT_EQ(orbErrno(), "nil");
    EXPECT_STREQ(crt::setlocale(crt::_LC_ALL, nullptr), "C");
}

// Every answer is released after the host has copied it: many calls, and the host's
// accounting shows nothing left over.
TEST_F(Info, AnswersAreReleased) {
    useLocale("de_DE.UTF-8");
    orbtest::AccountingGuard accounting;
    for (int i = 0; i < 50; ++i)
        for (const char* key :
             {"SMONTHNAME3", "grouping", "frac_digits", "currency_symbol", "nope"})
            info(key);
    accounting.check();
}

} // namespace
} // namespace localetest
