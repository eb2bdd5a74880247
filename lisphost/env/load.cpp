// load: Lisp files found on the support path, read as the host reads text files.
#include "lisphost/env/load.h"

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

constexpr SubrDef subrs[] = {
    {"load", load, 1, 2},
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
