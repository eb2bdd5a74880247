// RANDOM-ADS's description for the module list.
#pragma once

#include "core/module.h"
#include "random_ads/random.h"

namespace random_ads {

inline constexpr FunctionEntry functions[] = {
    {"random-ads-version", moduleVersion},
    {"orb-%sys-rand", orb_sys_rand},
    {"orb-%random-state-p", orb_random_state_p},
    {"orb-%make-random-state", orb_make_random_state},
};

// Its version symbol is not named after the module.
inline constexpr Module module{"RANDOM-ADS", "*RANDOM-VERSION*", 0.41, 25, functions, nullptr,
                               nullptr};

} // namespace random_ads
