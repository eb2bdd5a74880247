// load: Lisp files found on the support path, read as the host reads text files; commands
// that load their file when first run (autoload, autoarxload).
#include "lisphost/env/load.h"

#include "lisphost/apps/host.h"
#include "lisphost/env/env.h"
#include "lisphost/env/files.h"
#include "lisphost/lang/builtins.h"
#include "lisphost/lang/printer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace lisp {
namespace {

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

// Reads and evaluates every expression of a file; answers the last value.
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
    return evalSource(source);
}

// A name without an extension is a .lsp file first.
std::optional<std::string> findLispFile(const std::string& name) {
    if (extensionDot(name) == std::string::npos)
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

// Into every open document and those opened later: this one is all there is.
Value vl_load_all(Args a) {
    return load(a.first(1));
}

// ---- Commands loaded when first run ----------------------------------------------------------

enum class FileKind { lisp, application };

// A stub's call: (run FILE C:NAME KIND). The file's C:NAME replaces the stub and runs.
Value runAutoloaded(Args a) {
    const std::string& file = strOf(a[0]);
    const std::string& name = strOf(a[1]);
    bool lisp = intOf(a[2]) == static_cast<int>(FileKind::lisp);
    Value stub = symbolValue(name);
    std::optional<std::string> path;
    if (lisp)
        path = findLispFile(file);
    else if (std::string found = lisphost::findDeliverable(file); !found.empty())
        path = found;
    if (!path) {
        writeText(nullptr, "\nThe file " + file + (lisp ? "(.lsp)" : "(.arx)") +
                               " was not found in your search path folders.\n"
                               "Check the installation of the support files and try again.");
        return quietValue();
    }
    writeText(nullptr, "\nInitializing...");
    if (lisp) {
        loadSource(*path, file);
    } else {
        Value arxload = symbolValue("ARXLOAD");
        Value arg = makeStr(file);
        applyFunction(arxload, std::span<const Value>(&arg, 1));
    }
    Value command = symbolValue(name);
    if (command == stub || !isFunction(command)) raise(file + " does not define " + name);
    return applyFunction(command, {});
}

const Value& autoloadRunner() {
    static const Value runner = [] {
        auto s = make<Subr>("AUTOLOAD");
        s->fn = runAutoloaded;
        s->minArgs = s->maxArgs = 3;
        return Value(s);
    }();
    return runner;
}

// Each command of the list that is not defined yet becomes C:NAME, which loads the file and
// then runs the C:NAME the file defines.
Value predefine(Args a, FileKind kind) {
    const std::string& file = stringArg(a[0]);
    for (const Value& item : listItems(listArg(a[1]))) {
        std::string name = "C:" + upperCase(stringArg(item));
        if (symbolValue(name)) continue;
        ListBuilder call;
        call.add(autoloadRunner());
        call.add(makeStr(file));
        call.add(makeStr(name));
        call.add(makeInt(static_cast<int>(kind)));
        setSymbolValue(name, makeFunction(name, cons(nullptr, cons(call.take(), nullptr))));
    }
    return nullptr;
}

Value autoload(Args a) {
    return predefine(a, FileKind::lisp);
}

Value autoarxload(Args a) {
    return predefine(a, FileKind::application);
}

constexpr SubrDef subrs[] = {
    {"load", load, 1, 2},
    {"vl-load-all", vl_load_all, 1, 1},
    {"autoload", autoload, 2, 2},
    {"autoarxload", autoarxload, 2, 2},
};

} // namespace

void defineLoadBuiltins() {
    defineSubrs(subrs);
}

Value loadFile(const std::string& name) {
    std::string path = name;
    if (!isFile(path) && extensionDot(name) == std::string::npos) path += ".lsp";
    return loadSource(path, name);
}

Outcome runFile(const std::string& path) {
    beginExpression();
    return runGuarded([&] { return loadFile(path); }, Echo::None);
}

} // namespace lisp
