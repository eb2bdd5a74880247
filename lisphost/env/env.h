// What a script's environment gives beside the language: files and their names, load,
// printing to files, input from the command line, system and environment variables, the
// drawing's units and the registry. Each file registers its functions.
#pragma once

#include "lisphost/lang/value.h"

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

// A system variable another room keeps (the drawing's): getvar answers get(); setvar hands set
// the value, which answers false to refuse it. Without set the variable is read-only.
void addSystemVariable(const char* name, Value (*get)(), bool (*set)(const Value&));

} // namespace lisp
