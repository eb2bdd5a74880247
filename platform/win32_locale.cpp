// Windows API national language support over ICU's locale data: code pages, locale
// identifiers and the 100 locale items, written as Windows writes them (numbers as decimal
// text, grouping as "3;0", pictures in Windows' notation, SDAYNAME1 Monday) in the ANSI code
// page. A locale's items are worked out once and kept.
#include "platform/nls.h"
#include "platform/settings.h"
#include "platform/win32.h"

#include <unicode/calendar.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/ucnv.h>
#include <unicode/ucurr.h>
#include <unicode/uloc.h>
#include <unicode/ulocdata.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace win32 {

namespace {

using icu::UnicodeString;

// ---- Pictures and patterns -----------------------------------------------------------------

bool isSpace(UChar32 c) {
    return c == ' ' || c == 0x00A0 || c == 0x202F || c == 0x2009;
}

// An ICU date or time pattern in Windows' picture notation: years as yyyy, weekdays as
// ddd/dddd, the day period as tt; letters Windows does not know are dropped. Quoted literal
// text keeps its quotes, which Windows reads alike; ICU's no-break spaces become spaces.
UnicodeString windowsPicture(const UnicodeString& pattern) {
    UnicodeString out;
    int32_t n = pattern.length();
    for (int32_t i = 0; i < n;) {
        UChar c = pattern.charAt(i);
        if (c == '\'') {
            int32_t end = pattern.indexOf(u'\'', i + 1);
            if (end < 0) end = n - 1;
            out.append(pattern, i, end - i + 1);
            i = end + 1;
            continue;
        }
        int32_t run = 1;
        while (i + run < n && pattern.charAt(i + run) == c)
            ++run;
        i += run;
        switch (c) {
        case 'y':
        case 'Y':
        case 'u': out.append(u"yyyy"); break;
        case 'M':
        case 'L': out.append(UnicodeString(std::min(run, 4), u'M', std::min(run, 4))); break;
        case 'd': out.append(UnicodeString(std::min(run, 2), u'd', std::min(run, 2))); break;
        case 'E':
        case 'c':
        case 'e': out.append(run >= 4 ? u"dddd" : u"ddd"); break;
        case 'G': out.append(u"gg"); break;
        case 'h':
        case 'K': out.append(UnicodeString(std::min(run, 2), u'h', std::min(run, 2))); break;
        case 'H':
        case 'k': out.append(UnicodeString(std::min(run, 2), u'H', std::min(run, 2))); break;
        case 'm':
        case 's': out.append(UnicodeString(std::min(run, 2), c, std::min(run, 2))); break;
        case 'a':
        case 'b':
        case 'B': out.append(u"tt"); break;
        default:
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) break; // no Windows field
            for (int32_t k = 0; k < run; ++k)
                out.append(isSpace(c) ? u' ' : c);
        }
    }
    return out;
}

UnicodeString datePattern(icu::DateFormat::EStyle style, const icu::Locale& locale, bool time) {
    std::unique_ptr<icu::DateFormat> format(
        time ? icu::DateFormat::createTimeInstance(style, locale)
             : icu::DateFormat::createDateInstance(style, locale));
    UnicodeString pattern;
    if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get()))
        simple->toPattern(pattern);
    return windowsPicture(pattern);
}

// A picture with its quoted text blanked out, so that only its fields and separators are
// looked at.
UnicodeString fieldsOf(const UnicodeString& picture) {
    UnicodeString out(picture);
    bool quoted = false;
    for (int32_t i = 0; i < out.length(); ++i) {
        if (out.charAt(i) == '\'') quoted = !quoted;
        if (quoted || out.charAt(i) == '\'') out.setCharAt(i, u' ');
    }
    return out;
}

// The first character of a picture that is no field letter and no blank: its separator.
UnicodeString separatorOf(const UnicodeString& picture) {
    const UnicodeString fields = fieldsOf(picture);
    for (int32_t i = 0; i < fields.length(); ++i) {
        UChar c = fields.charAt(i);
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && c != ' ') return UnicodeString(c);
    }
    return UnicodeString();
}

// 0 month-day-year, 1 day-month-year, 2 year-month-day, by where the fields stand; a weekday
// (ddd, dddd) is no day.
int fieldOrder(const UnicodeString& picture) {
    const UnicodeString fields = fieldsOf(picture);
    int32_t m = fields.indexOf(u"M"), y = fields.indexOf(u"y"), d = -1;
    for (int32_t i = 0; i < fields.length() && d < 0; ++i)
        if (fields.charAt(i) == 'd') {
            int32_t run = 1;
            while (i + run < fields.length() && fields.charAt(i + run) == 'd')
                ++run;
            if (run <= 2) d = i;
            i += run - 1;
        }
    if (y >= 0 && (m < 0 || y < m) && (d < 0 || y < d)) return 2;
    if (d >= 0 && m >= 0 && d < m) return 1;
    return 0;
}

// Whether the picture has a field of exactly `length` letters `c`.
bool hasRun(const UnicodeString& quotedPicture, UChar c, int length) {
    const UnicodeString picture = fieldsOf(quotedPicture);
    UnicodeString run(length, c, length);
    for (int32_t at = picture.indexOf(run); at >= 0; at = picture.indexOf(run, at + 1)) {
        bool before = at > 0 && picture.charAt(at - 1) == c;
        bool after = at + length < picture.length() && picture.charAt(at + length) == c;
        if (!before && !after) return true;
    }
    return false;
}

// "3;0" from the grouping of a number pattern ("#,##0.###"); "3;2;0" for "#,##,##0.###".
std::string groupingOf(const UnicodeString& pattern) {
    UnicodeString positive = pattern.tempSubString(
        0, pattern.indexOf(u';') < 0 ? pattern.length() : pattern.indexOf(u';'));
    int32_t end = positive.indexOf(u'.');
    if (end < 0) end = positive.length();
    int32_t last = positive.lastIndexOf(u',', 0, end);
    if (last < 0) return "0";
    auto digits = [&](int32_t from, int32_t to) {
        int count = 0;
        for (int32_t i = from; i < to; ++i)
            if (positive.charAt(i) == '#' ||
                (positive.charAt(i) >= '0' && positive.charAt(i) <= '9'))
                ++count;
        return count;
    };
    int primary = digits(last + 1, end);
    int32_t before = positive.lastIndexOf(u',', 0, last);
    int secondary = before < 0 ? primary : digits(before + 1, last);
    std::string out = std::to_string(primary) + ";";
    if (secondary != primary) out += std::to_string(secondary) + ";";
    return out + "0";
}

// A number or currency pattern's shape, one character per part: '-' the sign, '$' the symbol,
// 'n' the number, ' ' a space, '(' and ')'. The negative shape is the pattern's own, else the
// sign before the positive one.
std::string shapeOf(const UnicodeString& part) {
    std::string shape;
    bool inNumber = false;
    for (int32_t i = 0; i < part.length(); ++i) {
        UChar c = part.charAt(i);
        if (c == '#' || c == ',' || c == '.' || (c >= '0' && c <= '9')) {
            if (!inNumber) shape += 'n';
            inNumber = true;
            continue;
        }
        inNumber = false;
        if (c == 0x00A4) {
            if (shape.empty() || shape.back() != '$') shape += '$';
        } else if (c == '-' || c == '(' || c == ')') {
            shape += static_cast<char>(c);
        } else if (isSpace(c)) {
            shape += ' ';
        }
    }
    return shape;
}

std::string negativeShape(const UnicodeString& pattern) {
    int32_t semi = pattern.indexOf(u';');
    if (semi >= 0) return shapeOf(pattern.tempSubString(semi + 1));
    return "-" + shapeOf(pattern);
}

int indexIn(const char* const* table, int count, const std::string& shape, int fallback) {
    for (int i = 0; i < count; ++i)
        if (shape == table[i]) return i;
    return fallback;
}

// Windows' numbering of negative numbers and currency amounts.
const char* const negativeNumbers[] = {"(n)", "-n", "- n", "n-", "n -"};
const char* const negativeCurrencies[] = {"($n)", "-$n",  "$-n",   "$n-",   "(n$)", "-n$",
                                          "n-$",  "n$-",  "-n $",  "-$ n",  "n $-", "$ n-",
                                          "$ -n", "n- $", "($ n)", "(n $)", "$- n"};

// Where the sign of a currency shape stands: 0 parentheses, 1 before amount and symbol, 2 after
// them, 3 right before the symbol, 4 right after it.
int signPosition(const std::string& shape) {
    if (shape.find('(') != shape.npos) return 0;
    if (!shape.empty() && shape.front() == '-') return 1;
    if (!shape.empty() && shape.back() == '-') return 2;
    if (shape.find("-$") != shape.npos) return 3;
    return 4;
}

// ---- Texts in the ANSI code page ------------------------------------------------------------

// Characters the code page lacks become '?', as Windows' conversion has them.
std::string encoded(const UnicodeString& text, unsigned codePage) {
    std::string out;
    if (codePage == 65001) return text.toUTF8String(out);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(nls::converterName(codePage).c_str(), &status);
    if (U_FAILURE(status)) return text.toUTF8String(out);
    ucnv_setSubstChars(converter, "?", 1, &status);
    status = U_ZERO_ERROR;
    int32_t size = ucnv_fromUChars(converter, nullptr, 0, text.getBuffer(), text.length(), &status);
    out.resize(static_cast<std::size_t>(size));
    status = U_ZERO_ERROR;
    ucnv_fromUChars(converter, out.data(), size + 1, text.getBuffer(), text.length(), &status);
    ucnv_close(converter);
    return out;
}

// ---- One locale's items ----------------------------------------------------------------------

using Items = std::map<LCTYPE, std::string>;

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFF);
    return text;
}

// Works out every item of a place, with localized names in the user's language.
Items itemsOf(const nls::Place& place, unsigned codePage, const std::string& uiLanguage) {
    Items items;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(place.language.c_str(), place.country.c_str());
    const icu::Locale ui(uiLanguage.c_str());
    const icu::Locale& english = icu::Locale::getEnglish();
    const nls::WindowsFacts facts = nls::windowsFacts(place);
    const unsigned lcid = nls::lcidOf(place);
    auto text = [&](LCTYPE type, const UnicodeString& value) {
        items[type] = encoded(value, codePage);
    };
    auto ascii = [&](LCTYPE type, const std::string& value) { items[type] = value; };
    auto number = [&](LCTYPE type, long value) { items[type] = std::to_string(value); };
    UnicodeString s;

    // Language and country.
    ascii(LOCALE_ILANGUAGE, hex4(lcid));
    ascii(LOCALE_IDEFAULTLANGUAGE, hex4(lcid));
    text(LOCALE_SLANGUAGE, locale.getDisplayName(ui, s));
    ascii(LOCALE_SABBREVLANGNAME, facts.abbreviation);
    text(LOCALE_SNATIVELANGNAME, locale.getDisplayLanguage(locale, s));
    text(LOCALE_SENGLANGUAGE, locale.getDisplayLanguage(english, s));
    number(LOCALE_ICOUNTRY, facts.countryCode);
    number(LOCALE_IDEFAULTCOUNTRY, facts.countryCode);
    text(LOCALE_SCOUNTRY, locale.getDisplayCountry(ui, s));
    ascii(LOCALE_SABBREVCTRYNAME, locale.getISO3Country());
    text(LOCALE_SNATIVECTRYNAME, locale.getDisplayCountry(locale, s));
    text(LOCALE_SENGCOUNTRY, locale.getDisplayCountry(english, s));
    ascii(LOCALE_SISO639LANGNAME, place.language);
    ascii(LOCALE_SISO3166CTRYNAME, place.country);
    number(LOCALE_IDEFAULTCODEPAGE, facts.oemCodePage);
    number(LOCALE_IDEFAULTANSICODEPAGE, facts.ansiCodePage);
    number(LOCALE_ICALENDARTYPE, facts.calendar);
    number(LOCALE_IOPTIONALCALENDAR, facts.calendar);

    // Numbers.
    icu::DecimalFormatSymbols symbols(locale, status);
    using Sym = icu::DecimalFormatSymbols;
    const UnicodeString decimal = symbols.getSymbol(Sym::kDecimalSeparatorSymbol);
    text(LOCALE_SDECIMAL, decimal);
    text(LOCALE_STHOUSAND, symbols.getSymbol(Sym::kGroupingSeparatorSymbol));
    // Windows' list separator gives way to a decimal comma.
    ascii(LOCALE_SLIST, decimal == u"," ? ";" : ",");
    UnicodeString numberPattern, currencyPattern;
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> numbers(icu::NumberFormat::createInstance(locale, status));
    if (auto* df = dynamic_cast<icu::DecimalFormat*>(numbers.get())) df->toPattern(numberPattern);
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> money(
        icu::NumberFormat::createCurrencyInstance(locale, status));
    if (auto* df = dynamic_cast<icu::DecimalFormat*>(money.get())) df->toPattern(currencyPattern);
    ascii(LOCALE_SGROUPING, groupingOf(numberPattern));
    ascii(LOCALE_IDIGITS, "2"); // Windows shows two decimals where ICU allows three
    ascii(LOCALE_ILZERO, "1");
    UnicodeString digits = symbols.getSymbol(Sym::kZeroDigitSymbol);
    for (Sym::ENumberFormatSymbol d = Sym::kOneDigitSymbol; d <= Sym::kNineDigitSymbol;
         d = static_cast<Sym::ENumberFormatSymbol>(d + 1))
        digits += symbols.getSymbol(d);
    text(LOCALE_SNATIVEDIGITS, digits);
    number(LOCALE_INEGNUMBER, indexIn(negativeNumbers, 5, negativeShape(numberPattern), 1));
    ascii(LOCALE_SPOSITIVESIGN, ""); // Windows writes positive numbers without a sign
    text(LOCALE_SNEGATIVESIGN, symbols.getSymbol(Sym::kMinusSignSymbol));

    // Money.
    text(LOCALE_SCURRENCY, symbols.getSymbol(Sym::kCurrencySymbol));
    text(LOCALE_SINTLSYMBOL, symbols.getSymbol(Sym::kIntlCurrencySymbol));
    text(LOCALE_SMONDECIMALSEP, symbols.getSymbol(Sym::kMonetarySeparatorSymbol));
    text(LOCALE_SMONTHOUSANDSEP, symbols.getSymbol(Sym::kMonetaryGroupingSeparatorSymbol));
    ascii(LOCALE_SMONGROUPING, groupingOf(currencyPattern));
    UChar currency[4] = {};
    status = U_ZERO_ERROR;
    ucurr_forLocale(locale.getName(), currency, 4, &status);
    status = U_ZERO_ERROR;
    int32_t fraction = ucurr_getDefaultFractionDigits(currency, &status);
    number(LOCALE_ICURRDIGITS, U_SUCCESS(status) ? fraction : 2);
    number(LOCALE_IINTLCURRDIGITS, U_SUCCESS(status) ? fraction : 2);
    const std::string positive = shapeOf(currencyPattern.tempSubString(
        0, currencyPattern.indexOf(u';') < 0 ? currencyPattern.length()
                                             : currencyPattern.indexOf(u';')));
    const bool prefix = positive.find('$') < positive.find('n');
    const bool spaced =
        positive.find("$ ") != positive.npos || positive.find(" $") != positive.npos;
    number(LOCALE_ICURRENCY, (prefix ? 0 : 1) + (spaced ? 2 : 0));
    const std::string negative = negativeShape(currencyPattern);
    number(LOCALE_INEGCURR, indexIn(negativeCurrencies, 17, negative, prefix ? 1 : 8));
    number(LOCALE_IPOSSYMPRECEDES, prefix);
    number(LOCALE_IPOSSEPBYSPACE, spaced);
    number(LOCALE_INEGSYMPRECEDES, negative.find('$') < negative.find('n'));
    number(LOCALE_INEGSEPBYSPACE,
           negative.find("$ ") != negative.npos || negative.find(" $") != negative.npos ||
               negative.find("$- ") != negative.npos || negative.find(" -$") != negative.npos);
    const int negativeSign = signPosition(negative);
    number(LOCALE_INEGSIGNPOSN, negativeSign);
    // Positive amounts show no sign; Windows places the one they would have right before a
    // leading symbol, else before the amount.
    number(LOCALE_IPOSSIGNPOSN, prefix ? 3 : 1);

    // Dates and times.
    const UnicodeString shortDate = datePattern(icu::DateFormat::kShort, locale, false);
    const UnicodeString longDate = datePattern(icu::DateFormat::kFull, locale, false);
    const UnicodeString time = datePattern(icu::DateFormat::kMedium, locale, true);
    text(LOCALE_SSHORTDATE, shortDate);
    text(LOCALE_SLONGDATE, longDate);
    text(LOCALE_STIMEFORMAT, time);
    text(LOCALE_SDATE, separatorOf(shortDate));
    {
        // The time separator: the character after the hour field.
        const UnicodeString fields = fieldsOf(time);
        int32_t i = 0;
        while (i < fields.length() && fields.charAt(i) != 'h' && fields.charAt(i) != 'H')
            ++i;
        while (i < fields.length() && (fields.charAt(i) == 'h' || fields.charAt(i) == 'H'))
            ++i;
        text(LOCALE_STIME,
             i < fields.length() ? UnicodeString(fields.charAt(i)) : UnicodeString(u":"));
    }
    number(LOCALE_IDATE, fieldOrder(shortDate));
    number(LOCALE_ILDATE, fieldOrder(longDate));
    number(LOCALE_ITIME, fieldsOf(time).indexOf(u'H') >= 0);
    number(LOCALE_ICENTURY, shortDate.indexOf(u"yyyy") >= 0);
    number(LOCALE_ITLZERO, hasRun(time, u'H', 2) || hasRun(time, u'h', 2));
    number(LOCALE_IDAYLZERO, hasRun(shortDate, u'd', 2));
    number(LOCALE_IMONLZERO, hasRun(shortDate, u'M', 2));

    status = U_ZERO_ERROR;
    icu::DateFormatSymbols names(locale, status);
    using Names = icu::DateFormatSymbols;
    int32_t count = 0;
    const UnicodeString* ampm = names.getAmPmStrings(count);
    text(LOCALE_S1159, count > 0 ? ampm[0] : UnicodeString());
    text(LOCALE_S2359, count > 1 ? ampm[1] : UnicodeString());
    // ICU counts weekdays from Sunday at 1; Windows' first day name is Monday's.
    const UnicodeString* days = names.getWeekdays(count, Names::FORMAT, Names::WIDE);
    const UnicodeString* shortDays =
        names.getWeekdays(count, Names::STANDALONE, Names::ABBREVIATED);
    for (int i = 0; i < 7 && count >= 8; ++i) {
        text(LOCALE_SDAYNAME1 + i, days[1 + (i + 1) % 7]);
        text(LOCALE_SABBREVDAYNAME1 + i, shortDays[1 + (i + 1) % 7]);
    }
    // Stand-alone forms: the nominative month names and the abbreviations without periods
    // that Windows has.
    const UnicodeString* months = names.getMonths(count, Names::STANDALONE, Names::WIDE);
    for (int i = 0; i < 12; ++i)
        text(LOCALE_SMONTHNAME1 + i, i < count ? months[i] : UnicodeString());
    const UnicodeString* shortMonths =
        names.getMonths(count, Names::STANDALONE, Names::ABBREVIATED);
    for (int i = 0; i < 12; ++i)
        text(LOCALE_SABBREVMONTHNAME1 + i, i < count ? shortMonths[i] : UnicodeString());
    text(LOCALE_SMONTHNAME13, count > 12 ? months[12] : UnicodeString());
    text(LOCALE_SABBREVMONTHNAME13, count > 12 ? shortMonths[12] : UnicodeString());

    status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
    int firstDay = U_SUCCESS(status) ? calendar->getFirstDayOfWeek(status) : UCAL_SUNDAY;
    number(LOCALE_IFIRSTDAYOFWEEK, (firstDay + 5) % 7);
    int minimalDays = U_SUCCESS(status) ? calendar->getMinimalDaysInFirstWeek() : 1;
    number(LOCALE_IFIRSTWEEKOFYEAR, minimalDays == 1 ? 0 : minimalDays == 7 ? 1 : 2);
    status = U_ZERO_ERROR;
    UMeasurementSystem measure = ulocdata_getMeasurementSystem(locale.getName(), &status);
    number(LOCALE_IMEASURE, U_SUCCESS(status) && measure == UMS_US);
    return items;
}

struct ItemCache {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<const Items>> byKey;
};

std::shared_ptr<const Items> itemsFor(const nls::Place& place, unsigned codePage,
                                      const std::string& uiLanguage) {
    static ItemCache* cache = new ItemCache; // asked until the process ends
    std::string key =
        place.language + "_" + place.country + "." + std::to_string(codePage) + "/" + uiLanguage;
    std::lock_guard guard(cache->lock);
    auto& slot = cache->byKey[key];
    if (!slot) slot = std::make_shared<const Items>(itemsOf(place, codePage, uiLanguage));
    return slot;
}

// The user's own items, asked for most, found without building a key while the settings
// stay as they were.
std::shared_ptr<const Items> userItems() {
    static std::mutex lock;
    static unsigned generation = ~0u;
    static std::shared_ptr<const Items>* items = new std::shared_ptr<const Items>;
    std::lock_guard guard(lock);
    unsigned now = platform::settingsGeneration();
    if (now != generation || !*items) {
        const nls::NamedLocale user = nls::userLocale();
        *items = itemsFor(user.place, user.ansiCodePage, user.place.language);
        generation = now;
    }
    return *items;
}

std::optional<nls::Place> placeOf(LCID locale, const nls::NamedLocale& user) {
    if (locale == LOCALE_USER_DEFAULT || locale == 0) return user.place;
    if (locale == LOCALE_SYSTEM_DEFAULT) return nls::systemLocale().place;
    return nls::placeOfLcid(locale);
}

} // namespace

UINT GetACP() {
    return nls::userLocale().ansiCodePage;
}

UINT GetOEMCP() {
    return nls::userLocale().oemCodePage;
}

LCID GetSystemDefaultLCID() {
    return nls::lcidOf(nls::systemLocale().place);
}

LCID GetUserDefaultLCID() {
    return nls::lcidOf(nls::userLocale().place);
}

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
    if (size < 0 || (size > 0 && !data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::shared_ptr<const Items> items = locale == LOCALE_USER_DEFAULT ? userItems() : nullptr;
    if (!items) {
        const nls::NamedLocale user = nls::userLocale();
        std::optional<nls::Place> place = placeOf(locale, user);
        if (!place) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        items = itemsFor(*place, user.ansiCodePage, user.place.language);
    }
    auto it = items->find(type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP));
    if (it == items->end()) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const std::string& text = it->second;
    const int needed = static_cast<int>(text.size()) + 1;
    if (size == 0) return needed;
    if (needed > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(data, text.c_str(), text.size() + 1);
    return needed;
}

} // namespace win32
