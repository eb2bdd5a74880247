// Global AutoLISP symbols and the lists they hold: reading and setting a symbol, and the list
// edits of the module registry. A chain the helpers build is its caller's; the host copies
// what it is handed.
#pragma once

#include "host/ads.h"

// The value of a global symbol; 1 when it has one, the chain then being the caller's.
int symValue(struct resbuf** value, const char* name);
// Sets a global symbol to one value of the given type; 0, the symbol left as it was, when no
// record could be had or the host did not take it.
int symSet(const char* name, int type, const union ads_u_val& value);
// Takes a global symbol's value away (it reads as nil). It needs no record, so it is what is
// left to do when symSet fails.
void symClear(const char* name);
// A text of the host's allocator, for a string record to own; null when the host has no
// memory.
char* hostCopy(const char* text);

// The list with the item in front unless an equal value is in it; an atom becomes a list.
// When the item is not linked in (an equal value, or no record for the new list's ends),
// it stays the caller's.
struct resbuf* listAdjoin(struct resbuf* list, struct resbuf* item);
// The list without its first element equal to the item, which is released.
struct resbuf* listRemove(struct resbuf* list, const struct resbuf* item);
int rbEqual(const struct resbuf* a, const struct resbuf* b);
