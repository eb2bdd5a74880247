// The function table and what the entry point does with the host's messages: define every
// entry when a drawing is loaded, withdraw them again, and run the handler of a called code.
#pragma once

#include "core/module.h"

// Every module's entries end to end; an entry's index is its function code.
extern const FunctionEntry* const functionTable;
extern const int functionCount;

// Defines every entry in code order, then runs the modules' load steps; 0 when the host
// refused a definition, which ends it there: later entries stay undefined and no module is
// loaded.
int defineAll();
// Withdraws every entry, then runs the modules' unload steps.
void undefineAll();
// The status of the handler of the called function code; 0 for a code outside the table.
int dispatchCall();
