// REGISTRY: the Windows registry by path. A path is an optional root prefix ("HKCU\",
// "HKEY_LOCAL_MACHINE\" ...) and a subkey path below that root; values are read and written
// with their type following the AutoLISP type, keys deleted and their subkeys listed.
#pragma once

#include "platform/win32.h"

namespace registry {

// A path split into its root and the subkey path below it (a tail of the path's own text).
struct RegPath {
    win32::HKEY root;
    const char* subKey;
};

// Removes the first root prefix the path begins with, compared byte for byte; without one
// the root is HKEY_LOCAL_MACHINE and the whole path is the subkey path.
RegPath regSplitPath(const char* path);

// Whether a registry call that failed was cut short by the user's break, which also ends a
// wait for another program's lock on the registry: the handler then ends with RTCAN and
// sets no result.
bool regCancelled();

// ---- Handlers, in function-table order ---------------------------------------------------

int registry_read();
int registry_write();
int registry_delete();
int registry_descendents();

} // namespace registry
