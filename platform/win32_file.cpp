// Windows API file and system queries over the Windows path view: attributes, short names,
// drives, the current directory, the version, the last error.
#include "platform/win32_detail.h"
#include "platform/winpath.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace win32 {
namespace {

DWORD lastError = ERROR_SUCCESS;

// The size protocol of the Windows calls that fill a caller's buffer.
DWORD answerText(const std::string& text, LPSTR buffer, DWORD size) {
    DWORD length = static_cast<DWORD>(text.size());
    if (!buffer || length >= size) return length + 1;
    std::memmove(buffer, text.c_str(), text.size() + 1);
    return length;
}

} // namespace

namespace detail {

DWORD fromLinux(int linuxErr) {
    switch (linuxErr) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_GEN_FAILURE;
    }
}

DWORD attributesOf(const native::FileInfo& info, std::string_view name) {
    DWORD attributes = info.isDirectory() ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (info.readOnly) attributes |= FILE_ATTRIBUTE_READONLY;
    if (name.starts_with('.') && name != "." && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

} // namespace detail

DWORD GetLastError() {
    return lastError;
}
void SetLastError(DWORD code) {
    lastError = code;
}

DWORD GetFileAttributesA(LPCSTR name) {
    if (!name || !*name || winpath::hasWildcard(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (std::optional<winpath::DeviceName> device = winpath::deviceName(name)) {
        if (device->kind != winpath::Device::missing) return FILE_ATTRIBUTE_ARCHIVE;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::optional<winpath::Location> loc = winpath::locate(name);
    std::optional<std::string> path = loc ? loc->native() : std::nullopt;
    if (!path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::optional<native::FileInfo> info = native::statPath(*path);
    if (!info) {
        SetLastError(detail::fromLinux(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return detail::attributesOf(*info, loc->leaf());
}

DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size) {
    if (!longPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (GetFileAttributesA(longPath) == INVALID_FILE_ATTRIBUTES) return 0;
    return answerText(longPath, shortPath, size);
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::optional<std::string> cwd = winpath::currentDirectory();
    if (!cwd) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return answerText(*cwd, buffer, size);
}

DWORD GetLogicalDrives() {
    return winpath::driveMask();
}

DWORD GetVersion() {
    return 0x1DB10106;
}

} // namespace win32
