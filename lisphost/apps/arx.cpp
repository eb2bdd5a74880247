// Deliverables from Lisp: arxload, arxunload and arx, and where the host finds a deliverable
// named by a script or the command line.
#include "lisphost/apps/host.h"

#include "lisphost/lang/builtins.h"
#include "lisphost/lang/printer.h"
#include "lisphost/os/system.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lisphost {
namespace {

namespace fs = std::filesystem;
using lisp::Args;

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The answer of arxload and arxunload when they fail: onfailure if given, else an error.
Value failure(Args a, const std::string& what, const std::string& why) {
    if (a.size() > 1) return a[1];
    lisp::raise(what + " failed: " + why);
}

App* loadedAs(const std::string& path) {
    std::error_code ec;
    for (App* app : loadedApps())
        if (fs::equivalent(appPath(app), path, ec)) return app;
    return nullptr;
}

Value arxload(Args a) {
    const std::string& name = lisp::stringArg(a[0]);
    std::string path = findDeliverable(name);
    if (path.empty()) return failure(a, "ARXLOAD", lisp::prin1(a[0]) + " not found");
    if (loadedAs(path)) return failure(a, "ARXLOAD", lisp::prin1(a[0]) + " is loaded already");
    std::string error;
    if (loadApp(path, &error)) return a[0];
    // The host names the file by its full path; the message names it as given.
    if (error.rfind(path + ": ", 0) == 0) error.erase(0, path.size() + 2);
    return failure(a, "ARXLOAD", lisp::prin1(a[0]) + ": " + error);
}

Value arxunload(Args a) {
    const std::string& name = lisp::stringArg(a[0]);
    App* app = findApp(name);
    if (!app) {
        std::string path = findDeliverable(name);
        if (!path.empty()) app = loadedAs(path);
    }
    if (!app) return failure(a, "ARXUNLOAD", lisp::prin1(a[0]) + " is not loaded");
    unloadApp(app);
    return a[0];
}

Value arx(Args) {
    lisp::ListBuilder names;
    for (App* app : loadedApps())
        names.add(lisp::makeStr(fs::path(appPath(app)).filename().string()));
    return names.take();
}

constexpr lisp::SubrDef subrs[] = {
    {"arxload", arxload, 1, 2},
    {"arxunload", arxunload, 1, 2},
    {"arx", arx, 0, 0},
};

} // namespace

void defineApplicationBuiltins() {
    lisp::defineSubrs(subrs);
}

std::string programDirectory() {
    std::string exe = os::programFile();
    return exe.empty() ? exe : fs::path(exe).parent_path().string();
}

std::string findDeliverable(std::string_view nameOrPath) {
    fs::path given(nameOrPath);
    std::vector<fs::path> candidates{given};
    if (given.extension().empty()) candidates.push_back(fs::path(nameOrPath).concat(".arx"));
    if (!given.has_parent_path()) {
        fs::path dir = programDirectory();
        std::size_t n = candidates.size();
        for (std::size_t i = 0; i < n; ++i)
            candidates.push_back(dir / candidates[i]);
    }
    for (const fs::path& p : candidates)
        if (isFile(p)) return fs::absolute(p).lexically_normal().string();
    return {};
}

} // namespace lisphost
