// The locales Linux names, the facts only Windows defines, code sets and code pages, and the
// Windows names of languages and countries.
#include "platform/nls.h"

#include "platform/settings.h"
#include "platform/sys.h"
#include "platform/win32.h"

#include <unicode/locid.h>
#include <unicode/uloc.h>

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

namespace nls {
namespace {

// ---- Facts only Windows defines ------------------------------------------------------------

struct LanguageRow {
    const char* language;
    unsigned ansi, oem; // the language's default code pages
};

// By script family, as Windows groups its code pages.
const LanguageRow languages[] = {
    {"en", 1252, 850},  {"de", 1252, 850}, {"fr", 1252, 850}, {"es", 1252, 850}, {"it", 1252, 850},
    {"nl", 1252, 850},  {"pt", 1252, 850}, {"da", 1252, 850}, {"sv", 1252, 850}, {"nb", 1252, 850},
    {"nn", 1252, 850},  {"no", 1252, 850}, {"fi", 1252, 850}, {"is", 1252, 850}, {"ca", 1252, 850},
    {"eu", 1252, 850},  {"gl", 1252, 850}, {"id", 1252, 850}, {"ms", 1252, 850}, {"af", 1252, 850},
    {"ga", 1252, 850},  {"pl", 1250, 852}, {"cs", 1250, 852}, {"sk", 1250, 852}, {"hu", 1250, 852},
    {"sl", 1250, 852},  {"hr", 1250, 852}, {"ro", 1250, 852}, {"sq", 1250, 852}, {"ru", 1251, 866},
    {"uk", 1251, 866},  {"be", 1251, 866}, {"bg", 1251, 866}, {"sr", 1251, 855}, {"mk", 1251, 866},
    {"el", 1253, 737},  {"tr", 1254, 857}, {"az", 1254, 857}, {"he", 1255, 862}, {"ar", 1256, 720},
    {"fa", 1256, 720},  {"ur", 1256, 720}, {"et", 1257, 775}, {"lv", 1257, 775}, {"lt", 1257, 775},
    {"vi", 1258, 1258}, {"th", 874, 874},  {"ja", 932, 932},  {"ko", 949, 949},  {"zh", 936, 936},
};

struct LocaleRow {
    const char* locale;         // language_COUNTRY
    const char* abbreviation;   // Windows' three letters
    unsigned ansi = 0, oem = 0; // where they differ from the language's
    unsigned calendar = 1;      // 1 Gregorian, 7 Thai Buddhist
};

const LocaleRow locales[] = {
    {"en_US", "ENU", 1252, 437},
    {"en_GB", "ENG"},
    {"en_AU", "ENA"},
    {"en_CA", "ENC"},
    {"en_NZ", "ENZ"},
    {"en_IE", "ENI"},
    {"en_ZA", "ENS", 1252, 437},
    {"en_IN", "ENN", 1252, 437},
    {"de_DE", "DEU"},
    {"de_CH", "DES"},
    {"de_AT", "DEA"},
    {"de_LU", "DEL"},
    {"de_LI", "DEC"},
    {"fr_FR", "FRA"},
    {"fr_BE", "FRB"},
    {"fr_CA", "FRC"},
    {"fr_CH", "FRS"},
    {"fr_LU", "FRL"},
    {"es_ES", "ESN"},
    {"es_MX", "ESM"},
    {"es_AR", "ESS"},
    {"it_IT", "ITA"},
    {"it_CH", "ITS"},
    {"nl_NL", "NLD"},
    {"nl_BE", "NLB"},
    {"pt_BR", "PTB"},
    {"pt_PT", "PTG"},
    {"da_DK", "DAN"},
    {"sv_SE", "SVE"},
    {"sv_FI", "SVF"},
    {"nb_NO", "NOR"},
    {"nn_NO", "NON"},
    {"fi_FI", "FIN"},
    {"is_IS", "ISL"},
    {"ca_ES", "CAT"},
    {"eu_ES", "EUQ"},
    {"pl_PL", "PLK"},
    {"cs_CZ", "CSY"},
    {"sk_SK", "SKY"},
    {"hu_HU", "HUN"},
    {"sl_SI", "SLV"},
    {"hr_HR", "HRV"},
    {"ro_RO", "ROM"},
    {"bg_BG", "BGR"},
    {"ru_RU", "RUS"},
    {"uk_UA", "UKR"},
    {"be_BY", "BEL"},
    {"el_GR", "ELL"},
    {"tr_TR", "TRK"},
    {"he_IL", "HEB"},
    {"ar_SA", "ARA"},
    {"et_EE", "ETI"},
    {"lv_LV", "LVI"},
    {"lt_LT", "LTH"},
    {"vi_VN", "VIT"},
    {"th_TH", "THA", 0, 0, 7},
    {"ja_JP", "JPN"},
    {"ko_KR", "KOR"},
    {"zh_CN", "CHS"},
    {"zh_SG", "ZHI"},
    {"zh_TW", "CHT", 950, 950},
    {"zh_HK", "ZHH", 950, 950},
    {"hi_IN", "HIN"},
    {"id_ID", "IND"},
    {"ms_MY", "MSL"},
};

struct CountryRow {
    const char* country;
    unsigned code;
};

// Telephone codes, which Windows uses as country codes (Canada is 2 there).
const CountryRow countries[] = {
    {"US", 1},   {"CA", 2},   {"RU", 7},   {"EG", 20},  {"ZA", 27},  {"GR", 30},  {"NL", 31},
    {"BE", 32},  {"FR", 33},  {"ES", 34},  {"HU", 36},  {"IT", 39},  {"RO", 40},  {"CH", 41},
    {"AT", 43},  {"GB", 44},  {"DK", 45},  {"SE", 46},  {"NO", 47},  {"PL", 48},  {"DE", 49},
    {"MX", 52},  {"AR", 54},  {"BR", 55},  {"MY", 60},  {"AU", 61},  {"ID", 62},  {"NZ", 64},
    {"SG", 65},  {"TH", 66},  {"JP", 81},  {"KR", 82},  {"VN", 84},  {"CN", 86},  {"TR", 90},
    {"IN", 91},  {"IR", 98},  {"PT", 351}, {"LU", 352}, {"IE", 353}, {"IS", 354}, {"FI", 358},
    {"BG", 359}, {"LT", 370}, {"LV", 371}, {"EE", 372}, {"BY", 375}, {"UA", 380}, {"HR", 385},
    {"SI", 386}, {"CZ", 420}, {"SK", 421}, {"LI", 423}, {"HK", 852}, {"TW", 886}, {"SA", 966},
    {"IL", 972},
};

// ---- Code sets --------------------------------------------------------------------------------

struct CodesetRow {
    const char* codeset; // as Linux names it
    unsigned codePage;
    const char* converter; // ICU's name for the code page's texts
};

// A code set's code page is that of its first row; a code page's code sets are its rows in
// order, the exact one first. ISO-8859-1 answers 1252, its Windows superset and Western
// Europe's ANSI code page, whose texts agree with it wherever it has a character.
const CodesetRow codesets[] = {
    {"UTF-8", 65001, "UTF-8"},
    {"ISO-8859-15", 28605, "ISO-8859-15"},
    {"ISO-8859-1", 1252, "windows-1252"},
    {"ISO-8859-15", 1252, nullptr},
    {"CP1252", 1252, nullptr},
    {"ISO-8859-2", 28592, "ISO-8859-2"},
    {"ISO-8859-5", 28595, "ISO-8859-5"},
    {"ISO-8859-7", 28597, "ISO-8859-7"},
    {"ISO-8859-9", 28599, "ISO-8859-9"},
    {"ISO-8859-13", 28603, "ISO-8859-13"},
    {"KOI8-R", 20866, "KOI8-R"},
    {"KOI8-U", 21866, "KOI8-U"},
    {"CP1251", 1251, "windows-1251"},
    {"CP1255", 1255, "windows-1255"},
    {"EUC-JP", 20932, "EUC-JP"},
    {"SHIFT_JIS", 932, "windows-932"},
    {"SJIS", 932, nullptr},
    {"GBK", 936, "windows-936"},
    {"GB2312", 936, nullptr},
    {"GB18030", 54936, "GB18030"},
    {"BIG5", 950, "windows-950"},
    {"BIG5-HKSCS", 950, nullptr},
    {"EUC-KR", 949, "windows-949"},
    {"TIS-620", 874, "windows-874"},
    {"EUC-TW", 51950, "EUC-TW"},
};

// Code set names compare without case, dashes and underscores ("utf8", "UTF-8").
std::string squeezed(std::string_view name) {
    std::string out;
    for (char c : name)
        if (c != '-' && c != '_')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

const LanguageRow* languageRow(const std::string& language) {
    for (const LanguageRow& row : languages)
        if (language == row.language) return &row;
    return nullptr;
}

const LocaleRow* localeRow(const Place& place) {
    const std::string name = place.language + "_" + place.country;
    for (const LocaleRow& row : locales)
        if (name == row.locale) return &row;
    return nullptr;
}

// ---- Locales Linux names ----------------------------------------------------------------------

// A place with its country filled in ("de" is de-DE), as ICU's likely subtags have it.
Place completed(const std::string& language, const std::string& country) {
    Place place{language, country};
    if (place.country.empty()) {
        UErrorCode status = U_ZERO_ERROR;
        char full[ULOC_FULLNAME_CAPACITY];
        uloc_addLikelySubtags(language.c_str(), full, sizeof full, &status);
        char region[ULOC_COUNTRY_CAPACITY] = "";
        if (U_SUCCESS(status)) uloc_getCountry(full, region, sizeof region, &status);
        place.country = U_SUCCESS(status) ? region : "";
    }
    return place;
}

// The code set of an installed Linux locale, or empty when it is not installed.
std::string installedCodeset(const std::string& linuxName) {
    locale_t loc = sys::newlocale(LC_ALL_MASK, linuxName.c_str(), static_cast<locale_t>(0));
    if (!loc) return {};
    std::string codeset = sys::nl_langinfo_l(CODESET, loc);
    sys::freelocale(loc);
    return codeset;
}

// language[_COUNTRY][.codeset][@modifier]
NamedLocale fromLinuxName(const char* value) {
    NamedLocale named;
    std::string name = value && *value ? value : "C";
    named.linuxName = name;
    std::string_view rest = name;
    std::string codeset;
    if (auto at = rest.find('@'); at != rest.npos) rest = rest.substr(0, at);
    if (auto dot = rest.find('.'); dot != rest.npos) {
        codeset = std::string(rest.substr(dot + 1));
        rest = rest.substr(0, dot);
    }
    std::string language(rest.substr(0, rest.find('_')));
    std::string country =
        rest.find('_') == rest.npos ? "" : std::string(rest.substr(rest.find('_') + 1));
    named.posix = language == "C" || language == "POSIX";
    if (named.posix) {
        named.place = {"en", "US"};
    } else {
        std::transform(language.begin(), language.end(), language.begin(), ::tolower);
        std::transform(country.begin(), country.end(), country.begin(), ::toupper);
        named.place = completed(language, country);
    }
    // The code set the system gives the locale decides, then the one its name gives.
    std::string installed = named.posix ? "" : installedCodeset(name);
    unsigned codePage = codePageOfCodeset(installed.empty() ? codeset : installed);
    WindowsFacts facts = windowsFacts(named.place);
    if (codePage == 0) codePage = named.posix && codeset.empty() ? 1252 : facts.ansiCodePage;
    if (codePage == 0) codePage = 65001; // a language Windows serves only in Unicode
    named.ansiCodePage = codePage;
    named.oemCodePage = codePage == 65001 ? 65001 : facts.oemCodePage;
    return named;
}

std::string environmentName() {
    const char* all = platform::setting("LC_ALL");
    if (all && *all) return all;
    const char* lang = platform::setting("LANG");
    return lang ? lang : "";
}

// The value of LC_ALL, else LANG, in a file of shell assignments; empty when neither is there.
std::string machineName(const char* path) {
    int fd = sys::open(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = sys::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 65536;)
        text.append(buffer, static_cast<std::size_t>(n));
    sys::close(fd);
    std::string all, lang;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == text.npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.starts_with("export ")) line.remove_prefix(7);
        auto eq = line.find('=');
        if (eq == line.npos) continue;
        std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        while (!value.empty() &&
               (value.back() == ' ' || value.back() == '\r' || value.back() == '\t'))
            value.remove_suffix(1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (key == "LC_ALL") all = value;
        if (key == "LANG") lang = value;
    }
    return all.empty() ? lang : all;
}

struct Cache {
    std::mutex lock;
    unsigned generation = ~0u;
    NamedLocale user, system;
};

Cache& cache() {
    static Cache* c = new Cache; // asked until the process ends
    return *c;
}

void refresh(Cache& c) {
    unsigned generation = platform::settingsGeneration();
    if (generation == c.generation) return;
    c.user = fromLinuxName(environmentName().c_str());
    std::string machine = machineName("/etc/default/locale");
    if (machine.empty()) machine = machineName("/etc/locale.conf");
    c.system = machine.empty() ? c.user : fromLinuxName(machine.c_str());
    c.generation = generation;
}

// ---- Windows names of languages and countries ---------------------------------------------------

struct NameMaps {
    std::map<std::string, std::string> languages; // lower-case English name -> ISO 639
    std::map<std::string, std::string> countries; // lower-case English name or ISO3 -> ISO 3166
};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), ::tolower);
    return out;
}

const NameMaps& nameMaps() {
    static const NameMaps maps = [] {
        NameMaps m;
        const icu::Locale& english = icu::Locale::getEnglish();
        for (const char* const* code = uloc_getISOLanguages(); *code; ++code) {
            icu::UnicodeString name;
            std::string text;
            icu::Locale(*code).getDisplayLanguage(english, name).toUTF8String(text);
            m.languages.emplace(lower(text), *code);
        }
        for (const char* const* code = uloc_getISOCountries(); *code; ++code) {
            icu::Locale place("", *code);
            icu::UnicodeString name;
            std::string text;
            place.getDisplayCountry(english, name).toUTF8String(text);
            m.countries.emplace(lower(text), *code);
            m.countries.emplace(lower(place.getISO3Country()), *code);
        }
        return m;
    }();
    return maps;
}

} // namespace

NamedLocale userLocale() {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    refresh(c);
    return c.user;
}

NamedLocale systemLocale() {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    refresh(c);
    return c.system;
}

WindowsFacts windowsFacts(const Place& place) {
    WindowsFacts facts{"", 0, 1, 1, 0};
    if (const LanguageRow* row = languageRow(place.language)) {
        facts.ansiCodePage = row->ansi;
        facts.oemCodePage = row->oem;
    }
    if (const LocaleRow* row = localeRow(place)) {
        facts.abbreviation = row->abbreviation;
        if (row->ansi) facts.ansiCodePage = row->ansi;
        if (row->oem) facts.oemCodePage = row->oem;
        facts.calendar = row->calendar;
    } else {
        // Windows' abbreviations begin with the language's two letters; without a row of
        // ours, the three-letter ISO code stands in.
        std::string code = icu::Locale(place.language.c_str()).getISO3Language();
        facts.abbreviation = code.empty() ? place.language : code;
        std::transform(facts.abbreviation.begin(), facts.abbreviation.end(),
                       facts.abbreviation.begin(), ::toupper);
    }
    for (const CountryRow& row : countries)
        if (place.country == row.country) facts.countryCode = row.code;
    return facts;
}

unsigned lcidOf(const Place& place) {
    std::string name = place.language + "_" + place.country;
    std::uint32_t lcid = uloc_getLCID(name.c_str());
    return lcid ? lcid : win32::LOCALE_CUSTOM_UNSPECIFIED;
}

std::optional<Place> placeOfLcid(unsigned lcid) {
    char name[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    // A sort identifier above the language identifier does not change the locale.
    uloc_getLocaleForLCID(lcid & 0xFFFF, name, sizeof name, &status);
    if (U_FAILURE(status) || !*name) return std::nullopt;
    char language[ULOC_LANG_CAPACITY], country[ULOC_COUNTRY_CAPACITY];
    uloc_getLanguage(name, language, sizeof language, &status);
    uloc_getCountry(name, country, sizeof country, &status);
    if (U_FAILURE(status)) return std::nullopt;
    return completed(language, country);
}

unsigned codePageOfCodeset(std::string_view codeset) {
    if (codeset.empty()) return 0;
    std::string key = squeezed(codeset);
    for (const CodesetRow& row : codesets)
        if (squeezed(row.codeset) == key) return row.codePage;
    return 0;
}

std::vector<std::string> codesetsOfCodePage(unsigned codePage) {
    std::vector<std::string> out;
    for (const CodesetRow& row : codesets)
        if (row.codePage == codePage) out.emplace_back(row.codeset);
    return out;
}

std::string converterName(unsigned codePage) {
    for (const CodesetRow& row : codesets)
        if (row.codePage == codePage && row.converter) return row.converter;
    return "windows-" + std::to_string(codePage);
}

std::optional<Place> languageOfWindowsName(std::string_view name) {
    for (const LocaleRow& row : locales)
        if (sameText(name, row.abbreviation)) {
            std::string_view locale = row.locale;
            return Place{std::string(locale.substr(0, 2)), std::string(locale.substr(3))};
        }
    const NameMaps& maps = nameMaps();
    auto it = maps.languages.find(lower(name));
    if (it == maps.languages.end()) return std::nullopt;
    return completed(it->second, "");
}

std::optional<std::string> countryOfWindowsName(std::string_view name) {
    const NameMaps& maps = nameMaps();
    auto it = maps.countries.find(lower(name));
    if (it == maps.countries.end()) return std::nullopt;
    return it->second;
}

std::string englishName(const Place& place) {
    const icu::Locale& english = icu::Locale::getEnglish();
    icu::Locale locale(place.language.c_str(), place.country.c_str());
    icu::UnicodeString language, country;
    std::string text;
    locale.getDisplayLanguage(english, language).toUTF8String(text);
    text += '_';
    locale.getDisplayCountry(english, country).toUTF8String(text);
    return text;
}

} // namespace nls
