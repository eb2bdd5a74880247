// REGISTRY's description for the module list.
#pragma once

#include "core/module.h"

namespace registry {

inline constexpr FunctionEntry functions[] = {
    {"registry-version", moduleVersion},    {"registry-read", notAvailable},
    {"registry-write", notAvailable},       {"registry-delete", notAvailable},
    {"registry-descendents", notAvailable},
};

inline constexpr Module module{"REGISTRY", "*REGISTRY-VERSION*", 0.41, 59, functions, nullptr,
                               nullptr};

} // namespace registry
