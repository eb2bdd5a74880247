// ORBLOCAL-ADS: the code pages and locale identifiers in force as plain integers, and
// orb-get-locale-info, which answers one Windows locale item or one member of the runtime's
// conventions per call, reading the conventions with the runtime switched to the user's
// locale for the length of the call.
#include "locale/locale.h"

#include "args/args.h"
#include "locale/names.h"
#include "platform/crt.h"
#include "platform/win32.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace locale {

namespace {

// Receives every answer of GetLocaleInfoA that orb-get-locale-info asks for.
constexpr int answerSize = 2048;
char answer[answerSize];

// The runtime's name for the user's locale: language abbreviation, "_", country abbreviation.
constexpr std::size_t localeNameSize = 16;

// A Windows value as AutoLISP gets it: its low 16 bits, read as signed.
int retLow16(std::uint32_t value) {
    acedRetInt(static_cast<std::int16_t>(value & 0xFFFF));
    return RSRSLT;
}

// "ENU_USA" for English (United States); empty when an abbreviation cannot be had or the
// name would not fit, so that the runtime's locale is then left as it is.
void userLocaleName(char (&name)[localeNameSize]) {
    name[0] = '\0';
    std::string text;
    if (win32::GetLocaleInfoA(win32::LOCALE_USER_DEFAULT, win32::LOCALE_SABBREVLANGNAME, answer,
                              answerSize) == 0)
        return;
    text = answer;
    text += '_';
    if (win32::GetLocaleInfoA(win32::LOCALE_USER_DEFAULT, win32::LOCALE_SABBREVCTRYNAME, answer,
                              answerSize) == 0)
        return;
    text += answer;
    if (text.size() < localeNameSize) std::memcpy(name, text.c_str(), text.size() + 1);
}

// A char member of the conventions as a signed 8-bit number.
struct resbuf* numberRecord(char member) {
    struct resbuf* rb = acutNewRb(RTSHORT);
    if (rb) rb->resval.rint = static_cast<short>(static_cast<signed char>(member));
    return rb;
}

// A grouping text as the elements of a list, one number per character; none for an empty
// text.
struct resbuf* groupingList(const char* text) {
    if (!text || !*text) return nullptr;
    struct resbuf* head = numberRecord(*text);
    struct resbuf* tail = head;
    for (const char* c = text + 1; tail && *c; ++c)
        tail = tail->rbnext = numberRecord(*c);
    if (!tail) {
        acutRelRb(head);
        return nullptr;
    }
    return head;
}

// The answer for a member of the conventions, by its place in lconv's order.
struct resbuf* conventionAnswer(const crt::lconv* c, unsigned member, bool* list) {
    const char* const texts[] = {
        c->decimal_point,     c->thousands_sep,     nullptr, c->int_curr_symbol, c->currency_symbol,
        c->mon_decimal_point, c->mon_thousands_sep, nullptr, c->positive_sign,   c->negative_sign};
    const char numbers[] = {c->int_frac_digits, c->frac_digits,   c->p_cs_precedes,
                            c->p_sep_by_space,  c->n_cs_precedes, c->n_sep_by_space,
                            c->p_sign_posn,     c->n_sign_posn};
    *list = member == 2 || member == 7;
    if (member == 2) return groupingList(c->grouping);
    if (member == 7) return groupingList(c->mon_grouping);
    if (member < 10) return stringRecord(texts[member] ? texts[member] : "");
    if (member < 18) return numberRecord(numbers[member - 10]);
    return nullptr;
}

// The answer for the name at the cursor; none for a name of neither kind, an argument that
// is no string, or an item Windows does not answer. A list answer comes as its elements.
struct resbuf* answerFor(const crt::lconv* conventions, bool* list) {
    const struct resbuf* arg = argCursor.current;
    if (!arg || arg->restype != RTSTR || !arg->resval.rstring) return nullptr;
    const char* key = arg->resval.rstring;
    const Name* name = findName(key, std::strlen(key));
    if (!name) return nullptr;
    if (name->kind == NameKind::convention) return conventionAnswer(conventions, name->value, list);
    if (win32::GetLocaleInfoA(win32::LOCALE_USER_DEFAULT, name->value, answer, answerSize) == 0)
        return nullptr;
    return stringRecord(answer);
}

} // namespace

int orb_sys_codepage() {
    argBegin("(orb-%sys-codepage)");
    return retLow16(win32::GetACP());
}

int orb_sys_oemcp() {
    argBegin("(orb-%sys-oemcp)");
    if (acedUsrBrk()) return RTCAN;
    return retLow16(win32::GetOEMCP());
}

int orb_sys_locale() {
    argBegin("(orb-%sys-locale)");
    return retLow16(win32::GetSystemDefaultLCID());
}

int orb_user_locale() {
    argBegin("(orb-%user-locale)");
    return retLow16(win32::GetUserDefaultLCID());
}

int orb_get_locale_info() {
    argBegin("(orb-get-locale-info locale-info)");
    if (acedUsrBrk()) return RTCAN;
    char name[localeNameSize];
    userLocaleName(name);
    const char* current = crt::setlocale(crt::_LC_ALL, nullptr);
    const std::string kept = current ? current : "C";
    if (name[0]) crt::setlocale(crt::_LC_ALL, name); // refused: the current one stays
    // The answer has texts of its own, so it is released once the host has its copy.
    bool list = false;
    struct resbuf* result = answerFor(crt::localeconv(), &list);
    if (result) {
        if (list)
            acedRetList(result);
        else
            acedRetVal(result);
        acutRelRb(result);
    }
    crt::setlocale(crt::_LC_ALL, kept.c_str());
    if (!result) {
        argFail(ERR_UNKNOWN_STRING);
        return RTERROR;
    }
    return RSRSLT;
}

} // namespace locale
