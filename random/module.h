// RANDOM-ADS's description for the module list.
#pragma once

#include "core/module.h"

namespace random_ads {

inline constexpr FunctionEntry functions[] = {
    {"random-ads-version", moduleVersion},
    {"orb-%sys-rand", notAvailable},
    {"orb-%random-state-p", notAvailable},
    {"orb-%make-random-state", notAvailable},
};

// Its version symbol is not named after the module.
inline constexpr Module module{"RANDOM-ADS", "*RANDOM-VERSION*", 0.41, 25, functions, nullptr,
                               nullptr};

} // namespace random_ads
