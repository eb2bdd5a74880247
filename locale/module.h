// ORBLOCAL-ADS's description for the module list.
#pragma once

#include "core/module.h"

namespace orblocal {

inline constexpr FunctionEntry functions[] = {
    {"orblocal-ads-version", moduleVersion}, {"orb-%sys-codepage", notAvailable},
    {"orb-%sys-oemcp", notAvailable},        {"orb-%sys-locale", notAvailable},
    {"orb-user-locale", notAvailable},       {"orb-get-locale-info", notAvailable},
};

inline constexpr Module module{
    "ORBLOCAL-ADS", "*ORBLOCAL-ADS-VERSION*", 0.31, 29, functions, nullptr, nullptr};

} // namespace orblocal
