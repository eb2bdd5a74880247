// What a module is to the core: one constant description that the module's own header
// defines (its name, version symbol and version, its function entries in code order, and its
// load and unload steps). core/modlist.cpp lays the modules' entries end to end into the
// function table and checks at compile time that every module starts at its code.
#pragma once

#include <span>

struct FunctionEntry {
    const char* name; // AutoLISP name, lower case
    int (*handler)();
};

struct Module {
    const char* name;          // as it stands in *MODULES*
    const char* versionSymbol; // set to the version while the module is loaded
    double version;
    int firstCode;                            // function code of the module's first entry
    std::span<const FunctionEntry> functions; // in code order
    void (*load)();   // the module's own set-up after it is announced, or null
    void (*unload)(); // the module's own tear-down after it is withdrawn, or null
};

// The handler of every version function: the version of the module whose entry was called.
// No usage text; arguments are ignored.
int moduleVersion();
