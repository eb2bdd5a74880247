// INIFILE: single entries of INI files, read and written through the system's profile calls.
#pragma once

namespace inifile {

// ---- Handlers, in function-table order --------------------------------------------------

int inifile_get();
int inifile_set();

} // namespace inifile
