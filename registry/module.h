// REGISTRY's description for the module list.
#pragma once

#include "core/module.h"
#include "registry/registry.h"

namespace registry {

inline constexpr FunctionEntry functions[] = {
    {"registry-version", moduleVersion},
    {"registry-read", registry_read},
    {"registry-write", registry_write},
    {"registry-delete", registry_delete},
    {"registry-descendents", registry_descendents},
};

inline constexpr Module module{"REGISTRY", "*REGISTRY-VERSION*", 0.41, 59, functions, nullptr,
                               nullptr};

} // namespace registry
