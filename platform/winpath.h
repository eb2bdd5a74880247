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

// `\\?\`: the rest of the name goes to the file system as it stands, with `\` alone
// separating and no `.`, `..`, trailing dots or device names given a meaning.
inline constexpr std::string_view verbatimPrefix = "\\\\?\\";
// `\\.\`: the Windows device namespace (`\\.\nul`).
inline constexpr std::string_view devicePrefix = "\\\\.\\";

inline bool isSeparator(char c) {
    return c == '\\' || c == '/';
}
// The `?` of the long-name prefix is no wildcard.
inline bool hasWildcard(std::string_view name) {
    if (name.starts_with(verbatimPrefix)) name.remove_prefix(verbatimPrefix.size());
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

// Resolves a name as the Windows runtime does, textually: no file need exist. Dots and spaces
// at the end of the last component are dropped (`a.txt. ` is `a.txt`). A name with the
// long-name prefix must go on with a drive and `\`; its components are taken as they stand,
// and one that is empty, `.`, `..` or holds a `/` is refused. Nullopt for a network name (two
// leading separators) and for a relative name when the process's current directory lies on
// no mapped drive or has been removed.
std::optional<Location> locate(std::string_view name);

// The devices every directory holds on Windows: NUL, CON, PRN, AUX, COM1-COM9, LPT1-LPT9, in
// any case, with or without an extension (`nul.txt`, `Con .log`, `com1:`), or after the device
// prefix (`\\.\nul`). Here NUL is the null device, CON the console, and the others are
// missing devices, as on a machine without those ports.
enum class Device { null, console, missing };
struct DeviceName {
    Device kind;
    std::string name; // as written: "nul" of `C:\dir\nul.txt`
};
std::optional<DeviceName> deviceName(std::string_view name);

// The Windows form of an absolute Linux path (`C:\home\ada\plan.bin`); nullopt when no
// mapped drive contains it. The deepest mapped directory wins.
std::optional<std::string> toWindows(std::string_view nativeAbsolute);

// The process's current directory in Windows form.
std::optional<std::string> currentDirectory();

// A bit for each mapped drive, bit 0 for A.
std::uint32_t driveMask();

} // namespace winpath
