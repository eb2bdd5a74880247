// What the Windows locale calls and the C runtime's setlocale share: the user's and the
// system's locale as Linux names them, the facts about a locale that only Windows defines
// (its language abbreviation, code pages, calendar, country code), the Windows code page of a
// Linux code set and back, and the reading of the names Windows gives languages and
// countries. Internal to platform/.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nls {

// A locale as its ISO codes: "de" and "DE".
struct Place {
    std::string language; // ISO 639, lower case
    std::string country;  // ISO 3166 alpha-2, upper case
    bool operator==(const Place&) const = default;
};

// A locale that Linux names: the environment's for the user, the machine's for the system.
struct NamedLocale {
    Place place;           // en-US for C and POSIX
    std::string linuxName; // as named ("de_DE.UTF-8"); "C" when none is named
    bool posix = false;    // C, POSIX or nothing named
    unsigned ansiCodePage; // 65001 for UTF-8, else the Windows code page of the code set
    unsigned oemCodePage;  // 65001 for UTF-8, else the language's OEM code page
};

// LC_ALL, else LANG (through platform::setting), re-read when a setting changes.
NamedLocale userLocale();
// LC_ALL, else LANG, of /etc/default/locale or /etc/locale.conf, else the user's.
NamedLocale systemLocale();

// Facts only Windows defines, from a table of ours: the language abbreviation ("ENU", "DEU"),
// the default ANSI and OEM code pages (0 and 1 for a locale Windows serves only in Unicode),
// the calendar type, the country's telephone code (Windows' country code, 0 when unknown).
struct WindowsFacts {
    std::string abbreviation;
    unsigned ansiCodePage;
    unsigned oemCodePage;
    unsigned calendar;
    unsigned countryCode;
};
WindowsFacts windowsFacts(const Place& place);

// The locale identifier of a place, or LOCALE_CUSTOM_UNSPECIFIED; and back.
unsigned lcidOf(const Place& place);
std::optional<Place> placeOfLcid(unsigned lcid);

// The Windows code page of a Linux code set ("UTF-8" 65001, "ISO-8859-1" 1252, "KOI8-R"
// 20866 ...), 0 when there is none.
unsigned codePageOfCodeset(std::string_view codeset);
// The Linux code sets that carry a code page's texts, the exact one first.
std::vector<std::string> codesetsOfCodePage(unsigned codePage);
// The converter name of a code page for ICU.
std::string converterName(unsigned codePage);

// A language as Windows names it for setlocale: its abbreviation ("DEU", which also names a
// country) or its English name ("German"), without regard to case; and a country by its
// abbreviation ("DEU") or English name ("Germany").
std::optional<Place> languageOfWindowsName(std::string_view name);
std::optional<std::string> countryOfWindowsName(std::string_view name);
// "German_Germany".
std::string englishName(const Place& place);

} // namespace nls
