// The C runtime's locale: Windows locale names mapped to installed Linux locales, held as
// locale objects of the runtime's own and read through them, so that neither the process's
// nor a thread's C locale ever changes.
#include "platform/crt.h"
#include "platform/nls.h"
#include "platform/settings.h"
#include "platform/sys.h"
#include "platform/win32.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace crt {
namespace {

constexpr int categoryCount = 5; // _LC_COLLATE to _LC_TIME
const char* const categoryNames[categoryCount] = {"LC_COLLATE", "LC_CTYPE", "LC_MONETARY",
                                                  "LC_NUMERIC", "LC_TIME"};

struct Setting {
    std::string name;      // the Windows name answered
    std::string linuxName; // the Linux locale behind it
    locale_t object{};     // the runtime's object for it
};

struct Runtime {
    std::mutex lock;
    std::map<std::string, locale_t> objects; // by Linux name, kept for the process's life
    // Windows names already resolved, refusals included, while the settings stay as they were.
    std::map<std::string, std::shared_ptr<const Setting>, std::less<>> resolved;
    unsigned resolvedGeneration = ~0u;
    std::array<std::shared_ptr<const Setting>, categoryCount> categories;
    std::string answer; // of the last setlocale
    // The conventions of each pair of numeric and monetary objects, read once: the objects
    // live as long as the process, and so do these.
    struct Conventions {
        std::array<std::string, 10> texts;
        lconv record{}; // pointing into texts
    };
    std::map<std::pair<locale_t, locale_t>, Conventions> conventions;
    lconv answered{}; // what the last localeconv handed out
};

// The object for a Linux locale, made once; null when Linux has no such locale.
locale_t objectFor(Runtime& rt, const std::string& linuxName) {
    auto it = rt.objects.find(linuxName);
    if (it != rt.objects.end()) return it->second;
    locale_t object = sys::newlocale(LC_ALL_MASK, linuxName.c_str(), static_cast<locale_t>(0));
    if (!object) return nullptr;
    rt.objects.emplace(linuxName, object);
    return object;
}

Runtime& runtime() {
    static Runtime* rt = [] {
        auto* r = new Runtime; // lives as long as the process: the runtime's own state
        r->categories.fill(std::make_shared<const Setting>(Setting{"C", "C", objectFor(*r, "C")}));
        return r;
    }();
    return *rt;
}

std::string codePageText(unsigned codePage) {
    return codePage == 65001 ? "utf8" : std::to_string(codePage);
}

bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A code page as the text after the dot gives it: digits, "utf8" or "utf-8", "ACP" for the
// ANSI code page in force; 0 for anything else.
unsigned codePageOf(std::string_view text, const nls::NamedLocale& user) {
    if (sameText(text, "utf8") || sameText(text, "utf-8")) return 65001;
    if (sameText(text, "acp")) return user.ansiCodePage;
    if (text.empty() || text.size() > 5) return 0;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

// The first installed Linux locale among the candidates.
std::optional<Setting>
firstInstalled(Runtime& rt, const std::vector<std::pair<std::string, std::string>>& candidates) {
    for (const auto& [windows, linuxName] : candidates)
        if (locale_t object = objectFor(rt, linuxName)) return Setting{windows, linuxName, object};
    return std::nullopt;
}

// One Windows locale name (no composite) as a setting, or nullopt when none matches.
std::optional<Setting> resolveAnew(Runtime& rt, std::string_view name) {
    if (name == "C") return Setting{"C", "C", objectFor(rt, "C")};
    const nls::NamedLocale user = nls::userLocale();
    if (name.empty()) {
        if (user.posix) return Setting{"C", "C", objectFor(rt, "C")};
        return firstInstalled(
            rt, {{nls::englishName(user.place) + "." + codePageText(user.ansiCodePage),
                  user.linuxName}});
    }
    unsigned codePage = 0;
    if (auto dot = name.rfind('.'); dot != name.npos) {
        codePage = codePageOf(name.substr(dot + 1), user);
        if (codePage == 0) return std::nullopt;
        name = name.substr(0, dot);
    }
    std::optional<nls::Place> place;
    if (name.empty()) {
        place = user.place; // ".1252": the user's locale in that code page
    } else {
        auto cut = name.find('_');
        if (cut == name.npos && name.find('-') != name.npos) {
            // A locale name of the newer form, "de-DE": its ISO codes.
            cut = name.find('-');
            std::string language(name.substr(0, cut)), country(name.substr(cut + 1));
            for (char& c : language)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (char& c : country)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (language.size() < 2 || language.size() > 3 || country.size() != 2)
                return std::nullopt;
            place = nls::Place{language, country};
        } else {
            place = nls::languageOfWindowsName(name.substr(0, cut));
        }
        if (!place) return std::nullopt;
        if (cut != name.npos && name[cut] == '_') {
            std::string country(name.substr(cut + 1));
            std::optional<std::string> code = nls::countryOfWindowsName(country);
            if (!code && country.size() == 2) {
                for (char& c : country)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                code = country;
            }
            if (!code) return std::nullopt;
            place->country = *code;
        }
    }
    const std::string base = place->language + "_" + place->country;
    const std::string english = nls::englishName(*place);
    std::vector<unsigned> codePages;
    if (codePage) {
        codePages.push_back(codePage);
    } else {
        // Without a code page: the one in force when it is UTF-8, else the language's own;
        // then the language's own in any case.
        unsigned own = nls::windowsFacts(*place).ansiCodePage;
        if (user.ansiCodePage == 65001 || own == 0) codePages.push_back(user.ansiCodePage);
        if (own) codePages.push_back(own);
    }
    std::vector<std::pair<std::string, std::string>> candidates;
    for (unsigned cp : codePages) {
        const std::string windows = english + "." + codePageText(cp);
        if (!user.posix && user.place == *place && user.ansiCodePage == cp)
            candidates.emplace_back(windows, user.linuxName);
        for (const std::string& codeset : nls::codesetsOfCodePage(cp))
            candidates.emplace_back(windows, base + "." + codeset);
    }
    return firstInstalled(rt, candidates);
}

// A name's setting, shared by the categories set to it; null when it is refused.
std::shared_ptr<const Setting> resolve(Runtime& rt, std::string_view name) {
    unsigned generation = platform::settingsGeneration();
    if (generation != rt.resolvedGeneration) {
        rt.resolved.clear();
        rt.resolvedGeneration = generation;
    }
    auto it = rt.resolved.find(name);
    if (it == rt.resolved.end()) {
        std::optional<Setting> s = resolveAnew(rt, name);
        it = rt.resolved
                 .emplace(std::string(name), s ? std::make_shared<const Setting>(*s) : nullptr)
                 .first;
    }
    return it->second;
}

void answerOf(Runtime& rt, int category) {
    if (category != _LC_ALL) {
        rt.answer = rt.categories[category - 1]->name;
        return;
    }
    bool same = true;
    for (const auto& s : rt.categories)
        same = same && (s == rt.categories[0] || s->name == rt.categories[0]->name);
    if (same) {
        rt.answer = rt.categories[0]->name;
        return;
    }
    rt.answer.clear();
    for (int i = 0; i < categoryCount; ++i)
        rt.answer += std::string(i ? ";" : "") + categoryNames[i] + "=" + rt.categories[i]->name;
}

// "LC_COLLATE=...;LC_CTYPE=...;..." as one setting per category; nullopt when it is no such
// answer or names a locale that does not resolve.
using Categories = std::array<std::shared_ptr<const Setting>, categoryCount>;

std::optional<Categories> resolveComposite(Runtime& rt, std::string_view name) {
    Categories out = rt.categories;
    bool any = false;
    while (!name.empty()) {
        auto end = name.find(';');
        std::string_view part = name.substr(0, end);
        name = end == name.npos ? std::string_view() : name.substr(end + 1);
        auto eq = part.find('=');
        if (eq == part.npos) return std::nullopt;
        int index = -1;
        for (int i = 0; i < categoryCount; ++i)
            if (part.substr(0, eq) == categoryNames[i]) index = i;
        if (index < 0) return std::nullopt;
        std::shared_ptr<const Setting> s = resolve(rt, part.substr(eq + 1));
        if (!s) return std::nullopt;
        out[index] = s;
        any = true;
    }
    if (!any) return std::nullopt;
    return out;
}

// Windows' form of a grouping: the last group repeats without being written again, and a
// grouping the locale does not have is empty.
std::string windowsGrouping(const char* grouping) {
    std::string out = grouping ? grouping : "";
    if (!out.empty() && (out[0] == _CHAR_MAX || out[0] == -1)) return "";
    while (out.size() >= 2 && out[out.size() - 1] == out[out.size() - 2])
        out.pop_back();
    return out;
}

} // namespace

char* setlocale(int category, const char* name) {
    if (category < _LC_ALL || category > _LC_TIME) return nullptr;
    Runtime& rt = runtime();
    std::lock_guard guard(rt.lock);
    if (name) {
        std::string_view text = name;
        if (category == _LC_ALL && text.find('=') != text.npos) {
            std::optional<Categories> all = resolveComposite(rt, text);
            if (!all) return nullptr;
            rt.categories = *all;
        } else {
            std::shared_ptr<const Setting> s = resolve(rt, text);
            if (!s) return nullptr;
            if (category == _LC_ALL)
                rt.categories.fill(s);
            else
                rt.categories[category - 1] = s;
        }
    }
    answerOf(rt, category);
    return rt.answer.data();
}

namespace {

void readConventions(locale_t numeric, locale_t monetary, Runtime::Conventions& out) {
    auto item = [](nl_item what, locale_t in) -> const char* {
        const char* text = sys::nl_langinfo_l(what, in);
        return text ? text : "";
    };
    out.texts = {item(DECIMAL_POINT, numeric),
                 item(THOUSANDS_SEP, numeric),
                 windowsGrouping(item(GROUPING, numeric)),
                 item(INT_CURR_SYMBOL, monetary),
                 item(CURRENCY_SYMBOL, monetary),
                 item(MON_DECIMAL_POINT, monetary),
                 item(MON_THOUSANDS_SEP, monetary),
                 windowsGrouping(item(MON_GROUPING, monetary)),
                 item(POSITIVE_SIGN, monetary),
                 item(NEGATIVE_SIGN, monetary)};
    // The international symbol without the separator that C appends to its three letters.
    std::string& intl = out.texts[3];
    if (intl.size() == 4 && intl[3] == ' ') intl.pop_back();
    lconv& c = out.record;
    char** strings[] = {&c.decimal_point,     &c.thousands_sep,   &c.grouping,
                        &c.int_curr_symbol,   &c.currency_symbol, &c.mon_decimal_point,
                        &c.mon_thousands_sep, &c.mon_grouping,    &c.positive_sign,
                        &c.negative_sign};
    for (std::size_t i = 0; i < out.texts.size(); ++i)
        *strings[i] = out.texts[i].data();
    auto member = [&](nl_item what) {
        const char* text = sys::nl_langinfo_l(what, monetary);
        // The member's one character, 0 included; Linux may mark no value with -1.
        return !text || *text == -1 ? _CHAR_MAX : *text;
    };
    c.int_frac_digits = member(INT_FRAC_DIGITS);
    c.frac_digits = member(FRAC_DIGITS);
    c.p_cs_precedes = member(P_CS_PRECEDES);
    c.p_sep_by_space = member(P_SEP_BY_SPACE);
    c.n_cs_precedes = member(N_CS_PRECEDES);
    c.n_sep_by_space = member(N_SEP_BY_SPACE);
    c.p_sign_posn = member(P_SIGN_POSN);
    c.n_sign_posn = member(N_SIGN_POSN);
}

} // namespace

struct lconv* localeconv() {
    Runtime& rt = runtime();
    std::lock_guard guard(rt.lock);
    const std::pair key{rt.categories[_LC_NUMERIC - 1]->object,
                        rt.categories[_LC_MONETARY - 1]->object};
    auto it = rt.conventions.find(key);
    if (it == rt.conventions.end()) {
        it = rt.conventions.try_emplace(key).first;
        readConventions(key.first, key.second, it->second);
    }
    rt.answered = it->second.record;
    return &rt.answered;
}

} // namespace crt
