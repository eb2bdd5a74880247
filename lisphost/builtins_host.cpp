// The host's own functions: loading Lisp files and deliverables, and running files and
// texts at the top level.
#include "lisphost/builtins.h"
#include "lisphost/files.h"

#include "lisphost/host.h"
#include "lisphost/printer.h"
#include "lisphost/reader.h"
#include "lisphost/system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace lisp {
namespace {

namespace fs = std::filesystem;

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Raises the reader's complaint about a text, as AutoLISP words it.
[[noreturn]] void badInput(const Reader& reader, Reader::Status status) {
    if (status == Reader::Status::Incomplete) raise("malformed list on input");
    raise(reader.error() + " on input");
}

// Runs a step as one top-level expression: echo, the report of an error no handler caught.
Outcome guarded(const std::function<Value()>& step, Echo echo) {
    try {
        setLastResultVoid(false);
        Value v = step();
        if (echo != Echo::None && !lastResultVoid() && v != quietValue()) {
            if (echo == Echo::OwnLine) freshLine();
            lisphost::screenWrite(prin1(v) + "\n");
        }
        return Outcome::Ok;
    } catch (const Error& e) {
        freshLine();
        lisphost::screenWrite("; error: " + e.message + "\n");
        return e.message == quitAbort ? Outcome::Quit : Outcome::Error;
    } catch (const Handled&) {
        return Outcome::Handled;
    }
}

Outcome guarded(const std::function<Value()>& step, bool echo) {
    return guarded(step, echo ? Echo::OwnLine : Echo::None);
}

// The answer of arxload and arxunload when they fail: onfailure if given, else an error.
Value failure(Args a, const std::string& what, const std::string& why) {
    if (a.size() > 1) return a[1];
    raise(what + " failed: " + why);
}

lisphost::App* loadedAs(const std::string& path) {
    std::error_code ec;
    for (lisphost::App* app : lisphost::loadedApps())
        if (fs::equivalent(lisphost::appPath(app), path, ec)) return app;
    return nullptr;
}

// Reads and evaluates every expression of a file; answers the last value.
// The whole file; answers 0, or the errno of the failed open or read.
int readWhole(const std::string& path, std::string& out) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return errno ? errno : ENOENT;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        out.append(chunk, n);
    int error = std::ferror(file) ? (errno ? errno : EIO) : 0;
    std::fclose(file);
    return error;
}

Value loadSource(const std::string& path, const std::string& name) {
    std::string raw;
    if (int error = readWhole(path, raw)) {
        std::string failed = "LOAD failed: " + prin1(makeStr(name));
        // A file that is there but cannot be read (no descriptor left, no permission, a
        // directory) says why; one that is not there is reported as the host reports it.
        if (error != ENOENT && error != ENOTDIR) failed += ": " + std::string(std::strerror(error));
        raise(failed);
    }
    // Read as the host reads text files: a CR LF line end is a line feed, also in strings.
    std::string source;
    source.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (raw[i] != '\r' || i + 1 >= raw.size() || raw[i + 1] != '\n') source += raw[i];
    LoadingFile loading(path);
    Reader reader(source);
    Value last;
    for (;;) {
        Value form;
        Reader::Status s = reader.next(form);
        if (s == Reader::Status::End) return last;
        if (s != Reader::Status::Ok) badInput(reader, s);
        last = eval(form);
    }
}

// A name without an extension is a .lsp file first.
std::optional<std::string> findLispFile(const std::string& name) {
    if (fs::path(name).extension().empty())
        if (auto found = findOnSupportPath(name + ".lsp"); found && isFile(*found)) return found;
    auto found = findOnSupportPath(name);
    if (found && isFile(*found)) return found;
    return std::nullopt;
}

Value load(Args a) {
    const std::string& name = stringArg(a[0]);
    std::optional<std::string> path = findLispFile(name);
    if (!path) {
        if (a.size() > 1) return a[1];
        raise("LOAD failed: " + prin1(a[0]));
    }
    return loadSource(*path, name);
}

Value arxload(Args a) {
    const std::string& name = stringArg(a[0]);
    std::string path = findDeliverable(name);
    if (path.empty()) return failure(a, "ARXLOAD", prin1(a[0]) + " not found");
    if (loadedAs(path)) return failure(a, "ARXLOAD", prin1(a[0]) + " is loaded already");
    std::string error;
    if (lisphost::loadApp(path, &error)) return a[0];
    // The host names the file by its full path; the message names it as given.
    if (error.rfind(path + ": ", 0) == 0) error.erase(0, path.size() + 2);
    return failure(a, "ARXLOAD", prin1(a[0]) + ": " + error);
}

Value arxunload(Args a) {
    const std::string& name = stringArg(a[0]);
    lisphost::App* app = lisphost::findApp(name);
    if (!app) {
        std::string path = findDeliverable(name);
        if (!path.empty()) app = loadedAs(path);
    }
    if (!app) return failure(a, "ARXUNLOAD", prin1(a[0]) + " is not loaded");
    lisphost::unloadApp(app);
    return a[0];
}

Value arx(Args) {
    ListBuilder names;
    for (lisphost::App* app : lisphost::loadedApps())
        names.add(makeStr(fs::path(lisphost::appPath(app)).filename().string()));
    return names.take();
}

constexpr SubrDef subrs[] = {
    {"load", load, 1, 2},
    {"arxload", arxload, 1, 2},
    {"arxunload", arxunload, 1, 2},
    {"arx", arx, 0, 0},
};

} // namespace

void defineHostBuiltins() {
    defineSubrs(subrs);
}

void initBuiltins() {
    static bool done = false;
    if (done) return;
    done = true;
    T();
    defineControlBuiltins();
    defineListBuiltins();
    defineMathBuiltins();
    defineTextBuiltins();
    defineHostBuiltins();
    defineDrawingBuiltins();
    defineVlBuiltins();
    defineFileBuiltins();
    defineSystemBuiltins();
    defineInputBuiltins();
    defineRegistryBuiltins();
}

// The program's own file arguments are Linux names, as the shell gives them.
Value loadFile(const std::string& name) {
    std::string path = name;
    if (!isFile(path) && fs::path(name).extension().empty()) path += ".lsp";
    return loadSource(path, name);
}

Outcome runForm(const Value& form, bool echo) {
    return guarded([&] { return eval(form); }, echo);
}

Outcome runForm(const Value& form, Echo echo) {
    return guarded([&] { return eval(form); }, echo);
}

Outcome runText(std::string_view text, bool echo) {
    Reader reader(text);
    for (;;) {
        Value form;
        Reader::Status s = reader.next(form);
        if (s == Reader::Status::End) return Outcome::Ok;
        beginExpression();
        Outcome o = s == Reader::Status::Ok
                        ? runForm(form, echo)
                        : guarded([&]() -> Value { badInput(reader, s); }, echo);
        if (o != Outcome::Ok) return o;
    }
}

Outcome runFile(const std::string& path) {
    beginExpression();
    return guarded([&] { return loadFile(path); }, false);
}

void freshLine() {
    if (!lisphost::screenAtLineStart()) lisphost::screenWrite("\n");
}

std::string programDirectory() {
    std::string exe = lisphost::os::programFile();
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

} // namespace lisp
