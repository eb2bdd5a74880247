// Facts about a Linux file in the terms the stand-ins answer in, so that the C-runtime and
// Windows API sources share one reading of the system's status record. Internal to platform/.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace native {

struct Time {
    std::int64_t sec = 0; // since 1970-01-01 00:00:00 UTC
    std::int32_t nsec = 0;
};

// Which file it is, whatever its name: the system's device and inode numbers.
struct FileId {
    std::uint64_t device = 0, inode = 0;
    bool operator==(const FileId&) const = default;
};

struct FileInfo {
    enum class Kind { file, directory, device, pipe };
    Kind kind = Kind::file;
    bool readOnly = false; // the owner may not write: Windows' read-only attribute
    std::uint64_t size = 0;
    Time accessed, written, changed;
    FileId id;

    bool isDirectory() const { return kind == Kind::directory; }
};

// Links are followed. Nullopt, with errno set, when the system gives no status.
std::optional<FileInfo> statPath(const std::string& path);
std::optional<FileInfo> statFd(int fd);
// An entry of an open directory; with followLinks false, a link itself.
std::optional<FileInfo> statAt(int dirFd, const char* name, bool followLinks = true);

} // namespace native
