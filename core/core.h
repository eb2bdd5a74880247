// The module core: function table and dispatch, the module registry, and the helpers that
// read and set AutoLISP symbols and edit the lists they hold.
#pragma once

#include "host/ads.h"

// ---- Function table and dispatch -------------------------------------------------------

#include "core/module.h"

// Every module's entries end to end; an entry's index is its function code.
extern const FunctionEntry* const functionTable;
extern const int functionCount;

int defineAll();
int undefineAll();
int dispatchCall();

// ---- Module registry -------------------------------------------------------------------

// The modules in load order. Unloading runs from the second one on and ends with the first.
extern const Module* const moduleList[];
extern const int moduleCount;
// The module whose entries hold a function code; null for a code outside the table.
const Module* moduleOf(int code);

int moduleAdd(const char* name);
int moduleRemove(const char* name);
void loadModules();
void unloadModules();

// ---- Symbols and lists -----------------------------------------------------------------

// The value of a global symbol; 1 when it has one, the chain then being the caller's.
int symValue(struct resbuf** value, const char* name);
// Sets a global symbol to one value of the given type; 0 when no record could be had.
int symSet(const char* name, int type, const union ads_u_val& value);
// A text of the host's allocator, for a string record to own.
char* hostCopy(const char* text);

struct resbuf* listAdjoin(struct resbuf* list, struct resbuf* item);
struct resbuf* listRemove(struct resbuf* list, const struct resbuf* item);
int rbEqual(const struct resbuf* a, const struct resbuf* b);

// ---- Handlers of the core module -------------------------------------------------------

namespace orbel {
int orbel_ads_path();
int orbel_ads_directory();
} // namespace orbel
