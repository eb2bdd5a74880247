// The host's own services: applications, invocation, the text screen, the break flag and
// the accounting of host memory.
#include "lisphost/host_state.h"

#include "platform/winpath.h"

#include <dlfcn.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_set>

namespace lisphost {
namespace {

struct State {
    std::vector<std::unique_ptr<App>> owned;
    std::vector<App*> apps;
    App* current = nullptr;
    Call* call = nullptr;
    ScreenSink sink;
    bool atLineStart = true;
    std::unordered_set<const void*> records, texts;
    long faults = 0;
};

// Outside State, so that a signal handler touches nothing but this flag.
volatile std::sig_atomic_t breakFlag = 0;

State& state() {
    static auto* s = new State;
    return *s;
}

// Makes an application the one the host talks to for as long as the scope lasts.
class Talking {
  public:
    explicit Talking(App* app) : saved_(state().current) { state().current = app; }
    ~Talking() { state().current = saved_; }

  private:
    App* saved_;
};

// The file's name as the plug-in sees file names; "C:" and the Linux path when no mapped
// drive holds it.
std::string windowsForm(const std::string& path) {
    std::string abs = std::filesystem::absolute(path).lexically_normal().string();
    if (std::optional<std::string> win = winpath::toWindows(abs)) return *win;
    std::replace(abs.begin(), abs.end(), '/', '\\');
    return "C:" + abs;
}

void forget(App* app) {
    auto& s = state();
    s.apps.erase(std::remove(s.apps.begin(), s.apps.end(), app), s.apps.end());
    s.owned.erase(std::remove_if(s.owned.begin(), s.owned.end(),
                                 [app](const auto& p) { return p.get() == app; }),
                  s.owned.end());
}

void closeModule(App* app) {
    if (app->module) dlclose(app->module);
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
    for (const auto& [code, name] : app->defined) {
        Value sym = lisp::intern(name);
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
    sendMessage(raw, 1); // kInitAppMsg
    sendMessage(raw, 3); // kLoadDwgMsg
    if (raw->clash.empty()) return raw;
    std::string why = raw->path + ": function " + raw->clash + " is defined by another application";
    // Its definitions stopped at the clash, so its load steps never ran: no kUnloadDwgMsg,
    // whose unload steps would withdraw the modules of the application already there.
    sendMessage(raw, 2); // kUnloadAppMsg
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
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return fail(dlerror());
    auto entry = reinterpret_cast<EntryPoint>(dlsym(module, "acrxEntryPoint"));
    auto version = reinterpret_cast<int (*)()>(dlsym(module, "acrxGetApiVersion"));
    if (!entry || !version) {
        dlclose(module);
        return fail(path + ": not an application (no acrxEntryPoint)");
    }
    auto app = std::make_unique<App>();
    app->path = path;
    app->winPath = windowsForm(path);
    app->module = module;
    app->entry = entry;
    app->release = version();
    if (auto setPtp = reinterpret_cast<void (*)(void*)>(dlsym(module, "_SetacrxPtp")))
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
    sendMessage(app, 4); // kUnloadDwgMsg
    sendMessage(app, 2); // kUnloadAppMsg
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
    lisp::symOf(sym).value = std::make_shared<ExtFunc>(upper, app, code);
    app->defined[code] = upper;
    return rt::NORM;
}

int undefineFunction(const char* name, int code) {
    App* app = currentApp();
    if (!app || !name) return rt::ERROR;
    Value sym = lisp::intern(name);
    if (!sym) return rt::ERROR;
    const Value& v = lisp::symOf(sym).value;
    if (lisp::is(v, lisp::Kind::Exrxsubr)) {
        const auto& fn = static_cast<const ExtFunc&>(*v);
        if (fn.app == app && fn.code == code) lisp::symOf(sym).value = nullptr;
    }
    app->defined.erase(code);
    return rt::NORM;
}

// ---- Invocation ---------------------------------------------------------------------------------

std::string ExtFunc::printed() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "#<EXRXSUBR @%016llx ",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    return buf + name + ">";
}

CallResult invoke(const ExtFunc& fn, const Value& args) {
    auto& s = state();
    Call call;
    call.code = fn.code;
    call.args = args;
    Call* outer = s.call;
    s.call = &call;
    int answer = sendMessage(fn.app, 5); // kInvkSubrMsg
    s.call = outer;
    releaseChain(call.adsArgs);
    releaseChain(call.acedArgs);
    return CallResult{answer, call.hasValue, std::move(call.value), call.resultType};
}

CallResult invoke(std::string_view name, const Value& args) {
    Value v = lisp::symbolValue(name);
    if (!lisp::is(v, lisp::Kind::Exrxsubr))
        throw std::runtime_error("no function definition: " + lisp::upperCase(name));
    return invoke(static_cast<const ExtFunc&>(*v), args);
}

// ---- Text screen
// ----------------------------------------------------------------------------------

void setScreenSink(ScreenSink sink) {
    state().sink = std::move(sink);
}

void screenWrite(std::string_view text) {
    if (text.empty()) return;
    auto& s = state();
    if (s.sink) {
        s.sink(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    s.atLineStart = text.back() == '\n';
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

void setBreak(bool pending) {
    breakFlag = pending ? 1 : 0;
}
bool breakPending() {
    return breakFlag != 0;
}

// ---- Host memory
// --------------------------------------------------------------------------------------

void* allocRecord(std::size_t size) {
    void* r = std::calloc(1, size);
    if (!r) throw std::bad_alloc();
    state().records.insert(r);
    return r;
}

void releaseRecord(void* record) {
    if (state().records.erase(record)) {
        std::free(record);
    } else {
        ++state().faults;
        std::fprintf(stderr, "lisphost: release of a record the host never handed out (%p)\n",
                     record);
    }
}

char* allocText(std::size_t size) {
    char* t = static_cast<char*>(std::malloc(size ? size : 1));
    if (!t) throw std::bad_alloc();
    state().texts.insert(t);
    return t;
}

char* copyText(const char* text) {
    std::size_t n = std::char_traits<char>::length(text) + 1;
    char* t = allocText(n);
    std::copy(text, text + n, t);
    return t;
}

void releaseText(void* text) {
    if (state().texts.erase(text)) {
        std::free(text);
    } else {
        ++state().faults;
        std::fprintf(stderr, "lisphost: release of a text the host never handed out (%p)\n", text);
    }
}

Accounting accounting() {
    auto& s = state();
    return Accounting{static_cast<long>(s.records.size()), static_cast<long>(s.texts.size()),
                      s.faults};
}

} // namespace lisphost
