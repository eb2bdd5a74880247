// The substitute host's system services on Linux: dlopen, /proc, the stack's resource limit,
// the stand-ins' drive mapping for Windows names and their settings.
#include "lisphost/os/system.h"

#include "platform/interrupt.h"
#include "platform/settings.h"
#include "platform/winpath.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace lisphost::os {

void* openLibrary(const std::string& path, std::string& error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) error = dlerror();
    return library;
}

void* librarySymbol(void* library, const char* name) {
    return dlsym(library, name);
}

void closeLibrary(void* library) {
    dlclose(library);
}

std::string programFile() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::size_t stackSize() {
    constexpr rlim_t fallback = 8u << 20, ceiling = 256u << 20;
    rlimit limit{};
    rlim_t size = getrlimit(RLIMIT_STACK, &limit) == 0 ? limit.rlim_cur : fallback;
    if (size == RLIM_INFINITY || size > ceiling) size = ceiling;
    return static_cast<std::size_t>(size);
}

// "C:" and the Linux path when no mapped drive holds it.
std::string windowsForm(const std::string& path) {
    std::string abs = std::filesystem::absolute(path).lexically_normal().string();
    if (std::optional<std::string> win = winpath::toWindows(abs)) return *win;
    std::replace(abs.begin(), abs.end(), '/', '\\');
    return "C:" + abs;
}

// A relative name that no drive holds (the current directory lies outside every drive) is
// taken from the current directory, its backslashes being separators as they are in Lisp.
std::string nativeName(std::string_view name) {
    if (std::optional<winpath::Location> loc = winpath::locate(name))
        if (std::optional<std::string> n = loc->native()) return *n;
    std::string native(name);
    bool relative = !native.empty() && native[0] != '/' && native[0] != '\\' &&
                    !(native.size() >= 2 && native[1] == ':');
    if (relative)
        for (char& c : native)
            if (c == '\\') c = '/';
    return native;
}

std::string windowsName(const std::string& native) {
    std::optional<std::string> win = winpath::toWindows(native);
    return win ? *win : native;
}

std::optional<std::string> currentDirectory() {
    return winpath::currentDirectory();
}

std::string tempDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp && *tmp == '/' ? tmp : "/tmp").lexically_normal().string();
}

const char* setting(const char* name) {
    return platform::setting(name);
}

std::tm localTime(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

// Directly, not through stdio: each text is out before the call returns, in order with what
// the plug-in writes to descriptor 1.
int writeStandardOutput(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n > 0)
            text.remove_prefix(static_cast<std::size_t>(n));
        else if (n == 0)
            return ENOSPC;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

void noteBreak(bool pending) {
    platform::setBreakPending(pending);
}

} // namespace lisphost::os
