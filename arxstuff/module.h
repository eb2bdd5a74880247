// ARXSTUFF's description for the module list. The Release 13 build carries only the
// version function.
#pragma once

#include "arxstuff/arxstuff.h"
#include "core/module.h"

namespace arxstuff {

inline constexpr FunctionEntry functions[] = {
    {"arxstuff-version", moduleVersion},
#if ORBEL_RELEASE >= 14
    {"orb-massprop", orb_massprop},
#endif
};

inline constexpr Module module{"ARXSTUFF", "*ARXSTUFF-VERSION*", 0.11, 67, functions, nullptr,
                               nullptr};

} // namespace arxstuff
