// What a script's environment gives beside the language: files and their names, load,
// printing to files, input from the command line, system and environment variables, the
// drawing's units and the registry. Each file registers its functions.
#pragma once

#include <cstdint>

namespace lisp {

void defineFileBuiltins();
void defineLoadBuiltins();
void definePrintBuiltins();
void defineInputBuiltins();
void defineSystemBuiltins();
void defineUnitBuiltins();
void defineRegistryBuiltins();

// The value of an integer system variable (LUNITS, DIMZIN, ...); 0 for none.
std::int32_t systemInt(const char* name);

} // namespace lisp
