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

// Where the process stands. Linux gives no path for a current directory that has been
// removed, but still tells where it was, so its drive stays known and names from a drive's
// root still resolve, as on Windows (which never lets the directory go).
struct Current {
    std::optional<Location> dir; // nullopt when removed or on no mapped drive
    char drive = 0;              // 0 when on no mapped drive
};

char removedDirectoryDrive() {
    char link[PATH_MAX];
    ssize_t length = sys::readlink("/proc/self/cwd", link, sizeof link);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof link) return 0;
    std::string_view path(link, static_cast<size_t>(length));
    constexpr std::string_view removed = " (deleted)";
    if (path.ends_with(removed)) path.remove_suffix(removed.size());
    std::optional<Location> loc = fromNative(path);
    return loc ? loc->drive : 0;
}

Current current() {
    char cwd[PATH_MAX];
    if (!sys::getcwd(cwd, sizeof cwd)) return {std::nullopt, removedDirectoryDrive()};
    std::optional<Location> loc = fromNative(cwd);
    char drive = loc ? loc->drive : 0;
    return {std::move(loc), drive};
}

std::optional<Location> currentLocation() {
    return current().dir;
}

// Where a name without a leading separator starts: the current directory when it is on the
// named drive (or no drive is named), else that drive's root.
std::optional<Location> baseOf(char drive, bool rooted) {
    if (drive && rooted) return rootOf(drive);
    Current cwd = current();
    if (rooted) return cwd.drive ? std::optional<Location>(rootOf(cwd.drive)) : std::nullopt;
    if (!drive || drive == cwd.drive) return cwd.dir;
    return rootOf(drive);
}

// Windows drops dots and spaces at the end of the last component before looking a name up;
// `.` and `..` keep their meaning. A component of nothing else leaves the separator before it.
std::string_view withoutTrailingDots(std::string_view rest) {
    if (rest.empty() || isSeparator(rest.back())) return rest;
    size_t start = rest.find_last_of("\\/");
    start = start == std::string_view::npos ? 0 : start + 1;
    std::string_view leaf = rest.substr(start);
    if (leaf == "." || leaf == "..") return rest;
    size_t keep = leaf.find_last_not_of(". ");
    return rest.substr(0, start + (keep == std::string_view::npos ? 0 : keep + 1));
}

// After the long-name prefix: `X:\`, then components separated by `\` alone, none of them
// given a meaning; a name the file system would refuse is no location.
std::optional<Location> locateVerbatim(std::string_view rest) {
    if (rest.size() < 3 || !hasDrive(rest) || rest[2] != '\\') return std::nullopt;
    Location loc = rootOf(upper(rest[0]));
    rest.remove_prefix(3);
    while (!rest.empty()) {
        size_t end = rest.find('\\');
        std::string_view part = rest.substr(0, end);
        bool last = end == std::string_view::npos || end + 1 == rest.size();
        if (part.empty() || part == "." || part == ".." || part.find('/') != part.npos)
            return std::nullopt;
        loc.parts.emplace_back(part);
        if (last) {
            loc.trailingSeparator = end != std::string_view::npos;
            break;
        }
        rest.remove_prefix(end + 1);
    }
    return loc;
}

// The device a component's base names (the text before its first `.` or `:`, spaces at its end
// dropped), if any.
std::optional<Device> deviceOf(std::string_view base) {
    std::string text;
    for (char c : base)
        text += upper(c);
    if (text == "NUL") return Device::null;
    if (text == "CON") return Device::console;
    bool numbered = text.size() == 4 && (text.starts_with("COM") || text.starts_with("LPT")) &&
                    text[3] >= '1' && text[3] <= '9';
    if (text == "PRN" || text == "AUX" || numbered) return Device::missing;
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
    if (name.starts_with(verbatimPrefix)) return locateVerbatim(name.substr(verbatimPrefix.size()));
    if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1])) return std::nullopt;
    char drive = hasDrive(name) ? upper(name[0]) : 0;
    std::string_view given = drive ? name.substr(2) : name;
    bool rooted = !given.empty() && isSeparator(given.front());
    std::string_view rest = withoutTrailingDots(given);
    std::optional<Location> loc = baseOf(drive, rooted);
    if (!loc) return std::nullopt;
    appendParts(loc->parts, rest);
    loc->trailingSeparator = !rest.empty() && isSeparator(rest.back());
    return loc;
}

std::optional<DeviceName> deviceName(std::string_view name) {
    if (name.starts_with(devicePrefix)) {
        std::string_view rest = name.substr(devicePrefix.size());
        std::optional<Device> kind = deviceOf(rest);
        if (!kind) return std::nullopt;
        return DeviceName{*kind, std::string(rest)};
    }
    if (name.starts_with(verbatimPrefix)) return std::nullopt;
    size_t start = name.find_last_of("\\/");
    start = start == std::string_view::npos ? (hasDrive(name) ? 2 : 0) : start + 1;
    std::string_view leaf = withoutTrailingDots(name.substr(start));
    std::string_view base = leaf.substr(0, leaf.find_first_of(".:"));
    size_t keep = base.find_last_not_of(' ');
    base = base.substr(0, keep == std::string_view::npos ? 0 : keep + 1);
    std::optional<Device> kind = deviceOf(base);
    if (!kind) return std::nullopt;
    return DeviceName{*kind, std::string(base)};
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
