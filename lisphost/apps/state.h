// What the host calls, the applications and the invoke path share: the applications and the
// call in progress. Internal to apps/.
#pragma once

#include "lisphost/apps/host.h"
#include "lisphost/apps/records.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace lisphost {

// A function an application defined, and the handler it registered for its code. The
// function values of its name hold it too, by a count of their own (one thread evaluates),
// and see whether it still stands: it stands while its application keeps it.
struct Definition {
    App* app; // not to be followed once it no longer stands
    int code;
    std::string name; // upper case
    int (*handler)() = nullptr;
    bool standing = true;
    std::uint32_t refs = 0; // the Refs that hold it
};

struct App {
    std::string path;    // as loaded
    std::string winPath; // Windows form, what acedGetAppName answers
    void* module = nullptr;
    EntryPoint entry = nullptr;
    int release = 0;
    std::map<int, lisp::Ref<Definition>> defined; // by function code
    std::string clash;                            // a name another application defines already
};

// The invocation in progress: its function code, its arguments (a chain in the layout of
// the application's release, the caller's for the length of the call) and the result set
// so far.
struct Call {
    int code = -1;
    void* args = nullptr;
    bool packed = false;
    bool hasValue = false;
    Value value;
    int resultType = 0;
};

// Where the application the host is talking to and the call in progress are kept: plain
// pointers, constant-initialised and never torn down (applications may still call in while
// the process exits), read inline on every call.
extern constinit App* talkingTo;
extern constinit Call* callInProgress;

// The application that the host is talking to (the one being sent a message), or null.
inline App* currentApp() {
    return talkingTo;
}
// The call in progress, or null outside a call.
inline Call* currentCall() {
    return callInProgress;
}

// Makes an application the one the host talks to for as long as it lives.
class Talking {
  public:
    explicit Talking(App* app) : saved_(talkingTo) { talkingTo = app; }
    ~Talking() { talkingTo = saved_; }
    Talking(const Talking&) = delete;
    Talking& operator=(const Talking&) = delete;

  private:
    App* saved_;
};

// Makes a call the one in progress for as long as it lives.
class CallScope {
  public:
    explicit CallScope(Call* call) : outer_(callInProgress) { callInProgress = call; }
    ~CallScope() { callInProgress = outer_; }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

  private:
    Call* outer_;
};

// The host's handling of acedDefun and acedUndef for the current application.
int defineFunction(const char* name, int code);
int undefineFunction(const char* name, int code);
// acedRegFunc: the handler the host calls for a code of the current application.
int registerHandler(int (*handler)(), int code);

} // namespace lisphost
