// ORBLOCAL-ADS's description for the module list.
#pragma once

#include "core/module.h"
#include "locale/locale.h"

namespace locale {

inline constexpr FunctionEntry functions[] = {
    {"orblocal-ads-version", moduleVersion}, {"orb-%sys-codepage", orb_sys_codepage},
    {"orb-%sys-oemcp", orb_sys_oemcp},       {"orb-%sys-locale", orb_sys_locale},
    {"orb-user-locale", orb_user_locale},    {"orb-get-locale-info", orb_get_locale_info},
};

inline constexpr Module module{
    "ORBLOCAL-ADS", "*ORBLOCAL-ADS-VERSION*", 0.31, 29, functions, nullptr, nullptr};

} // namespace locale
