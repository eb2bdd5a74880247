// The host side of the plug-in interface: loads plug-in applications, defines their functions
// in the Lisp world, invokes them with argument chains and takes their results, and keeps the
// break flag and an account of every record and text it hands out.
#pragma once

#include "lisphost/lang/eval.h"
#include "lisphost/lang/value.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lisphost {

using lisp::Value;

struct App;
struct Definition;
struct AdsRecord;
struct AcedRecord;

// ---- Applications -------------------------------------------------------------------------

// Loads a deliverable: dlopen, find acrxEntryPoint, send kInitAppMsg, then kLoadDwgMsg.
// Answers null with a reason when the file is no application or its functions clash with
// those of an application already loaded.
App* loadApp(const std::string& path, std::string* error);
// An application linked into the host's own process, under a name of its choosing: it
// gets the same messages as a loaded one.
using EntryPoint = int (*)(int message, void* appId);
App* attachApp(const std::string& name, EntryPoint entry, int release, std::string* error);
// Sends kUnloadDwgMsg, then kUnloadAppMsg, then closes the file.
void unloadApp(App* app);
// Any application message; answers the entry point's return code.
int sendMessage(App* app, int message);

const std::vector<App*>& loadedApps();
App* findApp(std::string_view pathOrName);
const std::string& appPath(const App* app);    // the file as loaded (native form)
const std::string& appWinPath(const App* app); // the same in Windows form
int appRelease(const App* app);                // what its acrxGetApiVersion answers

// ---- Plug-in functions --------------------------------------------------------------------

// A function an application defined with acedDefun; the value of its symbol. It may outlive
// its definition and its application: invoke tells whether it still stands before the
// application is reached.
struct ExtFunc final : lisp::Foreign {
    std::string name; // upper case
    App* app;         // not to be followed unless the definition still stands
    int code;
    int release; // its application's, which decides the layout of its argument records
    lisp::Ref<Definition> definition; // stands no more once undefined or its application unloaded
    ExtFunc(std::string n, App* a, int c, int r, lisp::Ref<Definition> d);
    ~ExtFunc() override;
    std::string typeName() const override { return "EXRXSUBR"; }
    std::string printed() const override;
    // The evaluator's call: the arguments stream into the record chain as they are evaluated.
    Value call(lisp::ArgFeed& args) const override;
};

// The arguments of one call in the record chain the application reads with acedGetArgs,
// in the layout of its release; each value goes into the chain once, as it is added (the
// evaluator adds each argument as it evaluates it). The chain is the host's and is released
// with this object.
class CallArgs {
  public:
    explicit CallArgs(int release);
    CallArgs(int release, const Value& list); // each element of a list, in turn
    ~CallArgs();
    CallArgs(const CallArgs&) = delete;
    CallArgs& operator=(const CallArgs&) = delete;
    void add(const Value& v);
    void* chain() const;
    bool packed() const { return packed_; }

  private:
    bool packed_; // releases 13 and 14: the value right after the type code
    union {
        AdsRecord* ads;
        AcedRecord* aced;
    } head_{};   // first record, or null for a call without arguments
    void* tail_; // where the next record is linked on: the head, or the last one's rbnext
};

struct CallResult {
    int answer = 0;        // kRetOK when the call gives its value, else kRetError
    bool hasValue = false; // false for the void result
    Value value;
    int resultType = 0; // the record type the result came as (RTSHORT, RTLONG, RTLB, ...)
    // The handler's status (RSRSLT, RSERR, RTCAN, RTERROR). A function without a registered
    // handler is called through kInvkSubrMsg, whose answer only tells RSRSLT from RSERR.
    int status = 0;
};

// A function value whose application is gone, or which its application has undefined.
struct NoFunction : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Calls a plug-in function: the handler its application registered for the function's code
// with acedRegFunc, called directly, or else the application's entry point with
// kInvkSubrMsg. acedGetFunCode answers the function's code for the length of the call.
// Throws NoFunction (before anything is called) when the function no longer stands.
CallResult invoke(const ExtFunc& fn, CallArgs& args);
// The same with a list of argument values.
CallResult invoke(const ExtFunc& fn, const Value& args);
// The same by the name of a symbol whose value is a plug-in function; throws NoFunction
// when it holds none.
CallResult invoke(std::string_view name, const Value& args);
// Sends kInvkSubrMsg for any function code, defined or not, with a list of argument values,
// as the host does for a function without a registered handler: for tests of an entry
// point's dispatch by code.
CallResult sendInvoke(App* app, int code, const Value& args);

// ---- Text screen ---------------------------------------------------------------------------

// The marked forms of the host's failure report and alert box on the text screen.
std::string failureLine(std::string_view text);
std::string alertBlock(std::string_view text);

// ---- Break flag ------------------------------------------------------------------------------

// Async-signal-safe: a Ctrl-C handler may set the flag.
void setBreak(bool pending);
bool breakPending();

// ---- Deliverables -----------------------------------------------------------------------------

// Finds a file of a deliverable by path or name: as given, with ".arx", then beside the
// program. Empty when none exists.
std::string findDeliverable(std::string_view nameOrPath);
// The directory of the running program.
std::string programDirectory();

// arxload, arxunload and arx.
void defineApplicationBuiltins();

// ---- Accounting --------------------------------------------------------------------------------

struct Accounting {
    long records = 0; // records handed out and not yet released
    long texts = 0;   // acad_malloc blocks not yet released
    long faults = 0;  // releases of memory the host never handed out
};
Accounting accounting();

} // namespace lisphost
