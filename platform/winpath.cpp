// The Windows path view: ORBEL_DRIVES maps drive letters to Linux directories (C: is `/`
// unless remapped), and names are resolved against the drive holding the current directory.
#include "platform/winpath.h"
#include "platform/settings.h"
#include "platform/sys.h"

#include <array>
#include <climits>

namespace winpath {
namespace {

constexpr int driveCount = 26;
using DriveTable = std::array<std::string, driveCount>; // empty: letter not mapped

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}
bool hasDrive(std::string_view name) {
    return name.size() >= 2 && isLetter(name[0]) && name[1] == ':';
}

// Links resolved where the directory exists, so that it compares with the current
// directory the system reports; no trailing slash except for `/` itself.
std::string canonicalDir(std::string_view dir) {
    std::string text(dir);
    char real[PATH_MAX];
    if (sys::realpath(text.c_str(), real)) text = real;
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// "D=/mnt/data;E=/srv/e": entries that are not a letter, `=` and an absolute path are
// skipped; a later entry for a letter replaces an earlier one.
DriveTable parseDrives(std::string_view setting) {
    DriveTable table;
    table['C' - 'A'] = "/";
    while (!setting.empty()) {
        size_t end = setting.find(';');
        std::string_view entry = setting.substr(0, end);
        setting = end == std::string_view::npos ? std::string_view{} : setting.substr(end + 1);
        if (entry.size() >= 3 && isLetter(entry[0]) && entry[1] == '=' && entry[2] == '/')
            table[upper(entry[0]) - 'A'] = canonicalDir(entry.substr(2));
    }
    return table;
}

// Derived again only when the settings change, so tests may set ORBEL_DRIVES at any time.
const DriveTable& drives() {
    static std::optional<unsigned> derivedAt;
    static DriveTable table;
    unsigned generation = platform::settingsGeneration();
    if (derivedAt != generation) {
        const char* setting = platform::setting("ORBEL_DRIVES");
        table = parseDrives(setting ? setting : "");
        derivedAt = generation;
    }
    return table;
}

// Splits on either separator; `.` is dropped and `..` goes up, never above the root.
void appendParts(std::vector<std::string>& parts, std::string_view text) {
    while (!text.empty()) {
        size_t end = 0;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        std::string_view part = text.substr(0, end);
        text.remove_prefix(end < text.size() ? end + 1 : end);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.emplace_back(part);
        }
    }
}

Location rootOf(char drive) {
    Location loc;
    loc.drive = drive;
    return loc;
}

bool dirHolds(std::string_view dir, std::string_view path) {
    if (dir == "/") return true;
    return path.starts_with(dir) && (path.size() == dir.size() || path[dir.size()] == '/');
}

std::optional<Location> fromNative(std::string_view path) {
    if (path.empty() || path[0] != '/') return std::nullopt;
    const DriveTable& table = drives();
    int best = -1;
    for (int i = 0; i < driveCount; ++i) {
        if (table[i].empty() || !dirHolds(table[i], path)) continue;
        if (best < 0 || table[i].size() > table[best].size()) best = i;
    }
    if (best < 0) return std::nullopt;
    Location loc = rootOf(char('A' + best));
    appendParts(loc.parts, path.substr(table[best].size()));
    return loc;
}

std::optional<Location> currentLocation() {
    char cwd[PATH_MAX];
    if (!sys::getcwd(cwd, sizeof cwd)) return std::nullopt;
    return fromNative(cwd);
}

// Where a name without a leading separator starts: the current directory when it is on the
// named drive (or no drive is named), else that drive's root.
std::optional<Location> baseOf(char drive, bool rooted) {
    if (drive && rooted) return rootOf(drive);
    std::optional<Location> cwd = currentLocation();
    if (cwd && (!drive || drive == cwd->drive)) return rooted ? rootOf(cwd->drive) : *cwd;
    if (drive) return rootOf(drive);
    return std::nullopt;
}

} // namespace

bool isBareDrive(std::string_view name) {
    return name.size() == 2 && hasDrive(name);
}

bool isRootWithSeparator(std::string_view name) {
    if (name.size() == 1) return isSeparator(name[0]);
    return name.size() == 3 && hasDrive(name) && isSeparator(name[2]);
}

std::string Location::windows() const {
    std::string text{drive, ':', '\\'};
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) text += '\\';
        text += parts[i];
    }
    if (trailingSeparator && !parts.empty()) text += '\\';
    return text;
}

std::optional<std::string> Location::native() const {
    if (drive < 'A' || drive > 'Z') return std::nullopt;
    std::string text = drives()[drive - 'A'];
    if (text.empty()) return std::nullopt;
    for (const std::string& part : parts) {
        if (text.back() != '/') text += '/';
        text += part;
    }
    if (trailingSeparator && !parts.empty()) text += '/';
    return text;
}

std::optional<Location> locate(std::string_view name) {
    if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1])) return std::nullopt;
    char drive = hasDrive(name) ? upper(name[0]) : 0;
    std::string_view rest = drive ? name.substr(2) : name;
    bool rooted = !rest.empty() && isSeparator(rest.front());
    std::optional<Location> loc = baseOf(drive, rooted);
    if (!loc) return std::nullopt;
    appendParts(loc->parts, rest);
    loc->trailingSeparator = !rest.empty() && isSeparator(rest.back());
    return loc;
}

std::optional<std::string> toWindows(std::string_view nativeAbsolute) {
    std::optional<Location> loc = fromNative(nativeAbsolute);
    if (!loc) return std::nullopt;
    return loc->windows();
}

std::optional<std::string> currentDirectory() {
    std::optional<Location> loc = currentLocation();
    if (!loc) return std::nullopt;
    return loc->windows();
}

std::uint32_t driveMask() {
    std::uint32_t mask = 0;
    const DriveTable& table = drives();
    for (int i = 0; i < driveCount; ++i)
        if (!table[i].empty()) mask |= 1u << i;
    return mask;
}

} // namespace winpath
