// The applications: loading and unloading deliverables, the messages the host sends them,
// the functions they define, and the break flag they read.
#include "lisphost/apps/state.h"

#include "lisphost/os/system.h"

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
};

// Outside State, so that a signal handler touches nothing but this flag.
volatile std::sig_atomic_t breakFlag = 0;

// Made when the library is loaded and never torn down: applications may still call in
// while the process exits.
State& theState = *new State;
inline State& state() {
    return theState;
}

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

constinit App* talkingTo = nullptr;
constinit Call* callInProgress = nullptr;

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

// ---- Break flag --------------------------------------------------------------------------------

// The system's layer hears of it too: a system call the break interrupted then fails instead
// of waiting on.
void setBreak(bool pending) {
    breakFlag = pending ? 1 : 0;
    os::noteBreak(pending);
}
bool breakPending() {
    return breakFlag != 0;
}

} // namespace lisphost
