// What the substitute host needs of the operating system, one file per system
// (unix/system.cpp, win/system.cpp; the build picks one): an application's library, the
// program's own file, the room on the stack, and file names in the plug-in's Windows form.
#pragma once

#include <cstddef>
#include <string>

namespace lisphost::os {

// Loads a library with every reference resolved; null, with the system's reason in `error`,
// when it cannot be loaded.
void* openLibrary(const std::string& path, std::string& error);
// An exported function of a loaded library, or null.
void* librarySymbol(void* library, const char* name);
void closeLibrary(void* library);

// The running program's file, absolute; empty when the system cannot say.
std::string programFile();

// How many bytes the main thread's stack may grow to.
std::size_t stackSize();

// A file's name as the plug-in sees file names: absolute, in Windows form.
std::string windowsForm(const std::string& path);

} // namespace lisphost::os
