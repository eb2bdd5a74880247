// The Windows path view over the Linux file system: drive letters mapped to directories,
// `\` and `/` as separators, `.` and `..` resolved as text. Every stand-in that takes or
// answers a file name goes through here. Internal to platform/.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winpath {

inline bool isSeparator(char c) {
    return c == '\\' || c == '/';
}
inline bool hasWildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

// "X:" alone: a drive designator without a path.
bool isBareDrive(std::string_view name);
// "X:\", "X:/", "\" or "/": a drive root written with exactly one separator.
bool isRootWithSeparator(std::string_view name);

// A name resolved to the drive it lies on and its components below that drive's root.
struct Location {
    char drive = 0;                 // 'A' to 'Z'
    std::vector<std::string> parts; // empty for the drive's root
    bool trailingSeparator = false; // the name as given ended in `\` or `/`

    bool isRoot() const { return parts.empty(); }
    // The last component; empty for a root.
    std::string_view leaf() const { return parts.empty() ? std::string_view{} : parts.back(); }
    // "C:\home\ada", with a trailing `\` when the name had one; "C:\" for a root.
    std::string windows() const;
    // The Linux path it stands for, with a trailing `/` where the name had a separator there
    // (so the system refuses a file written as a directory); nullopt when the drive is not
    // mapped.
    std::optional<std::string> native() const;
};

// Resolves a name as the Windows runtime does, textually: no file need exist. Nullopt for a
// network name (two leading separators) and for a relative name when the process's current
// directory lies on no mapped drive.
std::optional<Location> locate(std::string_view name);

// The Windows form of an absolute Linux path (`C:\home\ada\plan.bin`); nullopt when no
// mapped drive contains it. The deepest mapped directory wins.
std::optional<std::string> toWindows(std::string_view nativeAbsolute);

// The process's current directory in Windows form.
std::optional<std::string> currentDirectory();

// A bit for each mapped drive, bit 0 for A.
std::uint32_t driveMask();

} // namespace winpath
