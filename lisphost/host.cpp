// The host's own services: applications, invocation, the text screen, the break flag and
// the accounting of host memory.
#include "lisphost/host_state.h"

#include "lisphost/system.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

namespace lisphost {
namespace {

struct State {
    std::vector<std::unique_ptr<App>> owned;
    std::vector<App*> apps;
    App* current = nullptr;
    Call* call = nullptr;
    ScreenSink sink;
    bool atLineStart = true;
    int writeError = 0; // errno of the first failed write of standard output
};

// Outside State, so that a signal handler touches nothing but this flag.
volatile std::sig_atomic_t breakFlag = 0;

// Made when the library is loaded and never torn down: applications may still call in
// while the process exits.
State& theState = *new State;
inline State& state() {
    return theState;
}

// Makes an application the one the host talks to for as long as the scope lasts.
class Talking {
  public:
    explicit Talking(App* app) : saved_(state().current) { state().current = app; }
    ~Talking() { state().current = saved_; }

  private:
    App* saved_;
};

void forget(App* app) {
    auto& s = state();
    s.apps.erase(std::remove(s.apps.begin(), s.apps.end(), app), s.apps.end());
    s.owned.erase(std::remove_if(s.owned.begin(), s.owned.end(),
                                 [app](const auto& p) { return p.get() == app; }),
                  s.owned.end());
}

void closeModule(App* app) {
    if (app->module) os::closeLibrary(app->module);
    app->module = nullptr;
}

} // namespace

App* currentApp() {
    return state().current;
}
Call* currentCall() {
    return state().call;
}

// ---- Applications ---------------------------------------------------------------------------

namespace {

// Whatever the application left defined can no longer be called; then it goes.
void release(App* app) {
    for (const auto& [code, def] : app->defined) {
        def->standing = false;
        Value sym = lisp::intern(def->name);
        const Value& v = lisp::symOf(sym).value;
        if (lisp::is(v, lisp::Kind::Exrxsubr) && static_cast<const ExtFunc&>(*v).app == app)
            lisp::symOf(sym).value = nullptr;
    }
    closeModule(app);
    forget(app);
}

// Registers an application and sends it the messages of a load; null when its functions
// clash with those of an application already there.
App* startApp(std::unique_ptr<App> app, std::string* error) {
    App* raw = app.get();
    auto& s = state();
    s.owned.push_back(std::move(app));
    s.apps.push_back(raw);
    sendMessage(raw, AcRx::kInitAppMsg);
    sendMessage(raw, AcRx::kLoadDwgMsg);
    if (raw->clash.empty()) return raw;
    std::string why = raw->path + ": function " + raw->clash + " is defined by another application";
    // Its definitions stopped at the clash, so its load steps never ran: no kUnloadDwgMsg,
    // whose unload steps would withdraw the modules of the application already there.
    sendMessage(raw, AcRx::kUnloadAppMsg);
    release(raw);
    if (error) *error = std::move(why);
    return nullptr;
}

} // namespace

App* loadApp(const std::string& path, std::string* error) {
    auto fail = [&](std::string why) -> App* {
        if (error) *error = std::move(why);
        return nullptr;
    };
    std::string why;
    void* module = os::openLibrary(path, why);
    if (!module) return fail(why);
    auto entry = reinterpret_cast<EntryPoint>(os::librarySymbol(module, "acrxEntryPoint"));
    auto version = reinterpret_cast<int (*)()>(os::librarySymbol(module, "acrxGetApiVersion"));
    if (!entry || !version) {
        os::closeLibrary(module);
        return fail(path + ": not an application (no acrxEntryPoint)");
    }
    auto app = std::make_unique<App>();
    app->path = path;
    app->winPath = os::windowsForm(path);
    app->module = module;
    app->entry = entry;
    app->release = version();
    if (auto setPtp = reinterpret_cast<void (*)(void*)>(os::librarySymbol(module, "_SetacrxPtp")))
        setPtp(&state());
    return startApp(std::move(app), error);
}

App* attachApp(const std::string& name, EntryPoint entry, int release, std::string* error) {
    auto app = std::make_unique<App>();
    app->path = name;
    app->winPath = name; // no file: the name stands as given
    app->entry = entry;
    app->release = release;
    return startApp(std::move(app), error);
}

void unloadApp(App* app) {
    if (!app) return;
    sendMessage(app, AcRx::kUnloadDwgMsg);
    sendMessage(app, AcRx::kUnloadAppMsg);
    release(app);
}

int sendMessage(App* app, int message) {
    Talking talking(app);
    return app->entry(message, app);
}

const std::vector<App*>& loadedApps() {
    return state().apps;
}

App* findApp(std::string_view pathOrName) {
    namespace fs = std::filesystem;
    for (App* app : state().apps) {
        fs::path p(app->path);
        if (app->path == pathOrName || p.filename() == pathOrName || p.stem() == pathOrName)
            return app;
    }
    return nullptr;
}

const std::string& appPath(const App* app) {
    return app->path;
}
const std::string& appWinPath(const App* app) {
    return app->winPath;
}
int appRelease(const App* app) {
    return app->release;
}

int defineFunction(const char* name, int code) {
    App* app = currentApp();
    if (!app || !name) return 0;
    std::string upper = lisp::upperCase(name);
    Value sym = lisp::intern(upper);
    if (!sym) return 0;
    const Value& old = lisp::symOf(sym).value;
    if (lisp::is(old, lisp::Kind::Exrxsubr) && static_cast<const ExtFunc&>(*old).app != app) {
        if (app->clash.empty()) app->clash = upper;
        return 0;
    }
    // A name defined again under its code keeps its definition, and the handler registered
    // for it; another name makes a new one, and the old name's values no longer call it.
    lisp::Ref<Definition>& def = app->defined[code];
    if (!def || def->name != upper) {
        if (def) def->standing = false;
        def = lisp::make<Definition>(Definition{app, code, upper, nullptr});
    }
    lisp::symOf(sym).value = lisp::make<ExtFunc>(upper, app, code, app->release, def);
    return RTNORM;
}

int undefineFunction(const char* name, int code) {
    App* app = currentApp();
    if (!app || !name) return RTERROR;
    Value sym = lisp::intern(name);
    if (!sym) return RTERROR;
    const Value& v = lisp::symOf(sym).value;
    if (lisp::is(v, lisp::Kind::Exrxsubr)) {
        const auto& fn = static_cast<const ExtFunc&>(*v);
        if (fn.app == app && fn.code == code) lisp::symOf(sym).value = nullptr;
    }
    auto it = app->defined.find(code);
    if (it != app->defined.end()) {
        it->second->standing = false;
        app->defined.erase(it);
    }
    return RTNORM;
}

int registerHandler(int (*handler)(), int code) {
    App* app = currentApp();
    if (!app) return RTERROR;
    auto it = app->defined.find(code);
    if (it == app->defined.end()) return RTERROR;
    it->second->handler = handler;
    return RTNORM;
}

// ---- Invocation ---------------------------------------------------------------------------------

ExtFunc::ExtFunc(std::string n, App* a, int c, int r, lisp::Ref<Definition> d)
    : Object(lisp::Kind::Exrxsubr), name(std::move(n)), app(a), code(c), release(r),
      definition(std::move(d)) {}

ExtFunc::~ExtFunc() = default;

std::string ExtFunc::printed() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "#<EXRXSUBR @%016llx ",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    return buf + name + ">";
}

namespace {

// One call into an application: the call's code and arguments are the host's answers to
// acedGetFunCode and acedGetArgs while it runs; a registered handler is called directly,
// anything else through the entry point.
CallResult call(App* app, int code, const CallArgs& args, int (*handler)()) {
    auto& s = state();
    Call running;
    running.code = code;
    running.args = args.chain();
    running.packed = args.packed();
    struct Enter {
        Call*& slot;
        Call* outer;
        ~Enter() { slot = outer; }
    } enter{s.call, s.call};
    s.call = &running;
    int status;
    if (handler) {
        Talking talking(app);
        status = handler();
    } else {
        status = sendMessage(app, AcRx::kInvkSubrMsg) == AcRx::kRetOK ? RSRSLT : RSERR;
    }
    return CallResult{status == RSRSLT ? AcRx::kRetOK : AcRx::kRetError, running.hasValue,
                      std::move(running.value), running.resultType, status};
}

} // namespace

CallArgs::CallArgs(int release) : packed_(release < 15) {
    if (packed_)
        tail_ = &head_.ads;
    else
        tail_ = &head_.aced;
}

CallArgs::CallArgs(int release, const Value& list) : CallArgs(release) {
    for (const Value* p = &list; lisp::is(*p, lisp::Kind::Cons); p = &lisp::cdr(*p))
        add(lisp::car(*p));
}

CallArgs::~CallArgs() {
    if (packed_)
        releaseChain(head_.ads);
    else
        releaseChain(head_.aced);
}

void* CallArgs::chain() const {
    return packed_ ? static_cast<void*>(head_.ads) : static_cast<void*>(head_.aced);
}

// What is linked on stays in the chain, so a failure half-way (no memory) leaves nothing
// unreleased; the arguments are then only to be released.
void CallArgs::add(const Value& v) {
    if (packed_) {
        ChainAppender<AdsRecord> out(static_cast<AdsRecord**>(tail_));
        encodeValue(out, v);
        tail_ = out.tail();
    } else {
        ChainAppender<AcedRecord> out(static_cast<AcedRecord**>(tail_));
        encodeValue(out, v);
        tail_ = out.tail();
    }
}

CallResult invoke(const ExtFunc& fn, CallArgs& args) {
    const Definition& def = *fn.definition;
    if (!def.standing) throw NoFunction("no function definition: " + fn.name);
    return call(def.app, def.code, args, def.handler);
}

CallResult invoke(const ExtFunc& fn, const Value& args) {
    CallArgs chain(fn.release, args);
    return invoke(fn, chain);
}

CallResult invoke(std::string_view name, const Value& args) {
    Value v = lisp::symbolValue(name);
    if (!lisp::is(v, lisp::Kind::Exrxsubr))
        throw NoFunction("no function definition: " + lisp::upperCase(name));
    return invoke(static_cast<const ExtFunc&>(*v), args);
}

CallResult sendInvoke(App* app, int code, const Value& args) {
    CallArgs chain(app->release, args);
    return call(app, code, chain, nullptr);
}

// ---- Text screen
// ----------------------------------------------------------------------------------

void setScreenSink(ScreenSink sink) {
    state().sink = std::move(sink);
}

// A write of standard output that the system refuses (a full disk) is kept: nothing more is
// written, and the command line ends the run with the reason.
void screenWrite(std::string_view text) {
    if (text.empty()) return;
    auto& s = state();
    if (s.sink)
        s.sink(text);
    else if (!s.writeError)
        s.writeError = os::writeStandardOutput(text);
    s.atLineStart = text.back() == '\n';
}

int screenWriteError() {
    return state().writeError;
}

bool screenAtLineStart() {
    return state().atLineStart;
}

std::string failureLine(std::string_view text) {
    std::string body(text);
    while (!body.empty() && body.back() == '\n')
        body.pop_back();
    std::string out = state().atLineStart ? "" : "\n";
    return out + "** Failure: " + body + "\n";
}

std::string alertBlock(std::string_view text) {
    std::string out = state().atLineStart ? "" : "\n";
    out += "+-- Alert ----------------------------------\n";
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t nl = rest.find('\n');
        out += "| ";
        out += rest.substr(0, nl);
        out += '\n';
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    }
    out += "+-------------------------------------------\n";
    return out;
}

ScreenCapture::ScreenCapture() {
    setScreenSink([this](std::string_view t) { text_ += t; });
}

ScreenCapture::~ScreenCapture() {
    setScreenSink(nullptr);
}

std::string ScreenCapture::take() {
    std::string t = std::move(text_);
    text_.clear();
    return t;
}

// ---- Break flag
// -------------------------------------------------------------------------------------

// The system's layer hears of it too: a system call the break interrupted then fails instead
// of waiting on.
void setBreak(bool pending) {
    breakFlag = pending ? 1 : 0;
    os::noteBreak(pending);
}
bool breakPending() {
    return breakFlag != 0;
}

// ---- Host memory
// --------------------------------------------------------------------------------------

// Every block the host hands out carries a header that says what it is and where it came
// from, so a release can tell the host's own memory from anything else and the account is
// two counters. Records and short texts come from pools of blocks, as a call hands out and
// takes back a few of each, and a listing many; sanitizer builds take every block from the
// allocator and free it at once, so that a use after release is caught.
namespace {

enum Tag : std::uint64_t {
    recordTag = 0x4f52424c5245434fULL,
    textTag = 0x4f52424c54455854ULL,
    releasedTag = 0x4f52424c44454144ULL,
};

struct alignas(16) Header {
    std::uint64_t tag;
    std::uint32_t pool; // the pool of text blocks it came from, or fromAllocator
};
constexpr std::size_t headerSize = 16;
static_assert(sizeof(Header) == headerSize);
constexpr std::size_t recordBlock = 48; // fits a record of either layout
static_assert(sizeof(AdsRecord) <= recordBlock && sizeof(AcedRecord) <= recordBlock);

constexpr std::uint32_t fromAllocator = ~0u;
constexpr std::size_t textBlocks[] = {64, 128, 256}; // header included

struct Account {
    long records = 0, texts = 0, faults = 0;
};

Account& account() {
    static auto* a = new Account;
    return *a;
}

constinit lisp::BlockPool recordPool{headerSize + recordBlock};
constinit lisp::BlockPool textPools[] = {
    lisp::BlockPool{textBlocks[0]}, lisp::BlockPool{textBlocks[1]}, lisp::BlockPool{textBlocks[2]}};

Header* headerOf(void* block) {
    return reinterpret_cast<Header*>(static_cast<char*>(block) - headerSize);
}

void* blockOf(Header* h) {
    return reinterpret_cast<char*>(h) + headerSize;
}

bool claim(void* block, Tag tag, const char* what) {
    Header* h = headerOf(block);
    if (h->tag == tag) {
        h->tag = releasedTag;
        return true;
    }
    ++account().faults;
    std::fprintf(stderr, "lisphost: release of a %s the host never handed out (%p)\n", what, block);
    return false;
}

} // namespace

void* allocRecord(std::size_t size) {
    if (size > recordBlock) throw std::bad_alloc();
    auto* h = static_cast<Header*>(recordPool.allocate());
    h->tag = recordTag;
    h->pool = fromAllocator;
    ++account().records;
    return std::memset(blockOf(h), 0, recordBlock);
}

void releaseRecord(void* record) {
    if (!claim(record, recordTag, "record")) return;
    --account().records;
    recordPool.release(headerOf(record));
}

char* allocText(std::size_t size) {
    std::size_t need = headerSize + (size ? size : 1);
    Header* h = nullptr;
    std::uint32_t pool = 0;
    while (pool < std::size(textBlocks) && need > textBlocks[pool])
        ++pool;
    if (pool < std::size(textBlocks)) {
        h = static_cast<Header*>(textPools[pool].allocate());
    } else {
        h = static_cast<Header*>(std::malloc(need));
        if (!h) throw std::bad_alloc();
        pool = fromAllocator;
    }
    h->tag = textTag;
    h->pool = pool;
    ++account().texts;
    return static_cast<char*>(blockOf(h));
}

char* copyText(const char* text) {
    std::size_t n = std::char_traits<char>::length(text) + 1;
    char* t = allocText(n);
    std::memcpy(t, text, n);
    return t;
}

void releaseText(void* text) {
    if (!claim(text, textTag, "text")) return;
    --account().texts;
    Header* h = headerOf(text);
    if (h->pool == fromAllocator)
        std::free(h);
    else
        textPools[h->pool].release(h);
}

Accounting accounting() {
    const Account& a = account();
    return Accounting{a.records, a.texts, a.faults};
}

} // namespace lisphost
