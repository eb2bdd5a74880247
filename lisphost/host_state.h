// What the host calls and the host's own services share: the applications and the call
// in progress. Internal to the host library.
#pragma once

#include "lisphost/host.h"
#include "lisphost/records.h"

#include <map>
#include <optional>
#include <string>

namespace lisphost {

struct App {
    std::string path;    // as loaded
    std::string winPath; // Windows form, what acedGetAppName answers
    void* module = nullptr;
    EntryPoint entry = nullptr;
    int release = 0;
    std::map<int, std::string> defined; // function code -> upper-case name
    std::string clash;                  // a name another application defines already
};

// The invocation in progress: its function code, its arguments (as values, and as a chain
// in each layout once asked for) and the result set so far.
struct Call {
    int code = -1;
    const Value* args = nullptr; // the caller's, for the length of the call
    AdsRecord* adsArgs = nullptr;
    AcedRecord* acedArgs = nullptr;
    bool hasValue = false;
    Value value;
    int resultType = 0;
};

// The application that the host is talking to (the one being sent a message), or null.
App* currentApp();
// The call in progress, or null outside a call.
Call* currentCall();

// The host's handling of acedDefun and acedUndef for the current application.
int defineFunction(const char* name, int code);
int undefineFunction(const char* name, int code);

} // namespace lisphost
