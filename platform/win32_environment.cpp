// Environment expansion, over the process's environment and, for the standard variables of
// Windows that it does not set, the stand-ins' view of the machine: the drive mapping, the
// Windows directory, the user's home and data home.
#include "platform/settings.h"
#include "platform/win32.h"
#include "platform/winpath.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace win32 {
namespace {

using Text = std::optional<std::string>;

char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return asciiUpper(x) == asciiUpper(y); });
}

// ---- Windows' standard variables ---------------------------------------------------------

// A Linux path as Windows names it; nullopt when no mapped drive holds it.
Text windowsPath(const Text& path) {
    if (!path || path->empty()) return std::nullopt;
    if (path->front() == '/') return winpath::toWindows(*path);
    std::optional<winpath::Location> loc = winpath::locate(*path); // in the current directory
    return loc ? Text(loc->windows()) : std::nullopt;
}

// "C:" of "C:\...".
Text driveOf(const Text& path) {
    return path ? Text(path->substr(0, 2)) : std::nullopt;
}

Text systemRoot() {
    return windowsPath(platform::windowsDirectory());
}
Text systemDrive() {
    return driveOf(systemRoot());
}
// Where Windows keeps these on its own drive; nothing need lie there.
Text onSystemDrive(const char* path) {
    Text drive = systemDrive();
    return drive ? Text(*drive + path) : std::nullopt;
}
Text programFiles() {
    return onSystemDrive("\\Program Files");
}
Text commonProgramFiles() {
    return onSystemDrive("\\Program Files\\Common Files");
}
Text programData() {
    return onSystemDrive("\\ProgramData");
}
Text publicProfile() {
    return onSystemDrive("\\Users\\Public");
}

Text userProfile() {
    const char* home = platform::setting("HOME");
    return windowsPath(home ? Text(home) : std::nullopt);
}
Text homeDrive() {
    return driveOf(userProfile());
}
Text homePath() {
    Text profile = userProfile();
    return profile ? Text(profile->substr(2)) : std::nullopt;
}
Text appData() {
    return windowsPath(platform::dataHome());
}

Text temporaryDirectory() {
    const char* dir = platform::setting("TMPDIR");
    std::string path = dir && *dir == '/' ? dir : "/tmp";
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return windowsPath(path);
}

Text userName() {
    for (const char* name : {"USER", "LOGNAME"})
        if (const char* value = platform::setting(name); value && *value) return value;
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found) return {};
    return found->pw_name;
}

// Windows' computer name is the host's first label, upper-cased, in at most 15 characters.
Text computerName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !*host) return std::nullopt;
    std::string name(host, std::min<std::size_t>(std::strcspn(host, "."), 15));
    std::ranges::transform(name, name.begin(), asciiUpper);
    return name;
}

Text windowsNt() {
    return "Windows_NT";
}

struct Standard {
    const char* name;
    Text (*value)();
};

constexpr Standard standards[] = {
    {"ALLUSERSPROFILE", programData},
    {"APPDATA", appData},
    {"CommonProgramFiles", commonProgramFiles},
    {"COMPUTERNAME", computerName},
    {"HOMEDRIVE", homeDrive},
    {"HOMEPATH", homePath},
    {"LOCALAPPDATA", appData},
    {"OS", windowsNt},
    {"ProgramData", programData},
    {"ProgramFiles", programFiles},
    {"PUBLIC", publicProfile},
    {"SystemDrive", systemDrive},
    {"SystemRoot", systemRoot},
    {"TEMP", temporaryDirectory},
    {"TMP", temporaryDirectory},
    {"USERNAME", userName},
    {"USERPROFILE", userProfile},
    {"windir", systemRoot},
};

// ---- Expansion -----------------------------------------------------------------------------

// The value of a variable: an exact match first, then one that differs only in case, as
// Windows names compare, then a standard variable.
Text environmentValue(std::string_view name) {
    std::string exact(name);
    if (const char* v = std::getenv(exact.c_str())) return v;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry = *e;
        std::size_t eq = entry.find('=');
        if (eq != std::string_view::npos && sameName(entry.substr(0, eq), name))
            return std::string(entry.substr(eq + 1));
    }
    for (const Standard& standard : standards)
        if (sameName(standard.name, name)) return standard.value();
    return std::nullopt;
}

} // namespace

DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size) {
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string out;
    std::string_view rest = source;
    while (!rest.empty()) {
        std::size_t open = rest.find('%');
        std::size_t close = open == std::string_view::npos ? open : rest.find('%', open + 1);
        if (close == std::string_view::npos) {
            out += rest;
            break;
        }
        out += rest.substr(0, open);
        std::string_view name = rest.substr(open + 1, close - open - 1);
        Text value = name.empty() ? std::nullopt : environmentValue(name);
        if (value)
            out += *value;
        else
            out += rest.substr(open, close - open + 1);
        rest.remove_prefix(close + 1);
    }
    DWORD needed = static_cast<DWORD>(out.size()) + 1;
    if (destination && size >= needed) std::memcpy(destination, out.c_str(), needed);
    return needed;
}

} // namespace win32
