// INIFILE's description for the module list.
#pragma once

#include "core/module.h"
#include "inifile/inifile.h"

namespace inifile {

inline constexpr FunctionEntry functions[] = {
    {"inifile-version", moduleVersion},
    {"inifile-get", inifile_get},
    {"inifile-set", inifile_set},
};

inline constexpr Module module{"INIFILE", "*INIFILE-VERSION*", 0.21, 64, functions, nullptr,
                               nullptr};

} // namespace inifile
