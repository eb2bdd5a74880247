// The module registry: the modules in load order, and the steps that announce each one to
// AutoLISP code (its version symbol, its name in *MODULES*) and withdraw it again.
#pragma once

#include "core/module.h"

// The modules in load order. Unloading runs from the second one on and ends with the first.
extern const Module* const moduleList[];
extern const int moduleCount;
// The module whose entries hold a function code; null for a code outside the table.
const Module* moduleOf(int code);

// Add a name to *MODULES* and take it out again. Both store the list back whatever they
// could do: a name they cannot make a record for is neither added nor removed.
void moduleAdd(const char* name);
void moduleRemove(const char* name);
void loadModules();
void unloadModules();
