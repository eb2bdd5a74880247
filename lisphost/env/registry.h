// The registry's roots by name, as scripts and registry editor files write a key's path.
#pragma once

#include "platform/win32.h"

#include <string_view>

namespace lisp {

struct RegistryRoot {
    const char* name;      // HKEY_CURRENT_USER
    const char* shortName; // HKCU
    win32::HKEY key;
};

// The root a key's path begins with, by its name or short name in any case, and in `rest`
// what follows the first `\` (empty without one); null when the path names no root.
const RegistryRoot* registryRoot(std::string_view path, std::string_view& rest);

} // namespace lisp
