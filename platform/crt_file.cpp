// The C runtime's calls on file names: status, deletion, directories and full paths, all
// over the Windows path view; and the release of the storage it hands out.
#include "platform/crt_detail.h"
#include "platform/sys.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace crt {
namespace detail {

std::optional<winpath::Location> locateName(const char* name) {
    if (name) {
        if (std::optional<winpath::DeviceName> device = winpath::deviceName(name)) {
            fail(device->kind == winpath::Device::missing ? errnum::noent : errnum::acces);
            return std::nullopt;
        }
    }
    std::optional<winpath::Location> loc;
    if (name && *name && !winpath::hasWildcard(name)) loc = winpath::locate(name);
    if (loc && !loc->native()) loc.reset();
    if (!loc) fail(errnum::noent);
    return loc;
}

std::optional<std::string> nativeName(const char* name) {
    std::optional<winpath::Location> loc = locateName(name);
    return loc ? loc->native() : std::nullopt;
}

void fillStat(const native::FileInfo& info, int drive, bool executable, struct _stat* out) {
    using Kind = native::FileInfo::Kind;
    bool directory = info.isDirectory();
    int owner =
        _S_IREAD | (info.readOnly ? 0 : _S_IWRITE) | (directory || executable ? _S_IEXEC : 0);
    int type = directory                   ? _S_IFDIR
               : info.kind == Kind::device ? _S_IFCHR
               : info.kind == Kind::pipe   ? _S_IFIFO
                                           : _S_IFREG;
    *out = {};
    out->st_dev = out->st_rdev = static_cast<std::uint32_t>(drive);
    out->st_mode = static_cast<std::uint16_t>(type | owner | owner >> 3 | owner >> 6);
    out->st_nlink = 1;
    out->st_size = directory ? 0 : static_cast<_off_t>(static_cast<std::uint32_t>(info.size));
    out->st_atime = static_cast<std::int32_t>(info.accessed.sec);
    out->st_mtime = static_cast<std::int32_t>(info.written.sec);
    out->st_ctime = static_cast<std::int32_t>(info.changed.sec);
}

} // namespace detail

namespace {

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Windows grants the execute bits by extension.
bool isProgramName(std::string_view leaf) {
    size_t dot = leaf.rfind('.');
    if (dot == std::string_view::npos || leaf.size() - dot != 4) return false;
    std::string ext;
    for (char c : leaf.substr(dot + 1))
        ext += asciiLower(c);
    return ext == "exe" || ext == "com" || ext == "bat" || ext == "cmd";
}

// The names the Windows status call refuses before it looks at the disk.
bool statRefuses(std::string_view name) {
    if (name.empty() || winpath::isBareDrive(name)) return true;
    return winpath::isSeparator(name.back()) && !winpath::isRootWithSeparator(name);
}

std::string withoutTrailingSlash(std::string path) {
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

int _stat(const char* name, struct _stat* buffer) {
    if (!buffer) return detail::fail(errnum::inval);
    if (!name || statRefuses(name)) return detail::fail(errnum::noent);
    if (std::optional<winpath::DeviceName> device = winpath::deviceName(name)) {
        if (device->kind == winpath::Device::missing) return detail::fail(errnum::noent);
        native::FileInfo info;
        info.kind = native::FileInfo::Kind::device;
        detail::fillStat(info, 0, false, buffer);
        return 0;
    }
    std::optional<winpath::Location> loc = detail::locateName(name);
    if (!loc) return -1;
    std::optional<native::FileInfo> info = native::statPath(*loc->native());
    if (!info) return detail::failFromSystem();
    detail::fillStat(*info, loc->drive - 'A', isProgramName(loc->leaf()), buffer);
    return 0;
}

int remove(const char* name) {
    std::optional<std::string> path = detail::nativeName(name);
    if (!path) return -1;
    std::optional<native::FileInfo> info = native::statPath(*path);
    if (!info) return detail::failFromSystem();
    if (info->isDirectory() || info->readOnly) return detail::fail(errnum::acces);
    // Only a file open through the runtime stays; a link to it is another file, and goes.
    std::optional<native::FileInfo> entry = native::statAt(AT_FDCWD, path->c_str(), false);
    if (entry && detail::openInRuntime(entry->id)) return detail::fail(errnum::acces);
    return sys::unlink(path->c_str()) == 0 ? 0 : detail::failFromSystem();
}

int _mkdir(const char* name) {
    std::optional<std::string> path = detail::nativeName(name);
    if (!path) return -1;
    return sys::mkdir(path->c_str(), 0777) == 0 ? 0 : detail::failFromSystem();
}

int _rmdir(const char* name) {
    std::optional<winpath::Location> loc = detail::locateName(name);
    if (!loc) return -1;
    // Windows holds the current directory open, so it cannot be removed.
    winpath::Location dir = *loc;
    dir.trailingSeparator = false;
    if (dir.windows() == winpath::currentDirectory()) return detail::fail(errnum::acces);
    std::string path = withoutTrailingSlash(*loc->native());
    if (sys::rmdir(path.c_str()) == 0) return 0;
    if (errno == EEXIST || errno == ENOTEMPTY) return detail::fail(errnum::notempty);
    if (errno == ENOTDIR) {
        std::optional<native::FileInfo> info = native::statPath(path);
        if (info && !info->isDirectory()) return detail::fail(errnum::inval);
    }
    return detail::failFromSystem();
}

namespace {

// A name with the long-name prefix is answered as it stands; a device in the device
// namespace (`\\.\nul`).
std::optional<std::string> fullName(std::string_view name) {
    if (name.starts_with(winpath::verbatimPrefix)) return std::string(name);
    if (std::optional<winpath::DeviceName> device = winpath::deviceName(name))
        return std::string(winpath::devicePrefix) + device->name;
    std::optional<winpath::Location> loc = winpath::locate(name);
    if (!loc) return std::nullopt;
    return loc->windows();
}

} // namespace

char* _fullpath(char* buffer, const char* name, std::size_t size) {
    std::optional<std::string> answer = fullName(name ? name : "");
    if (!answer) {
        detail::fail(errnum::noent);
        return nullptr;
    }
    const std::string& full = *answer;
    if (!buffer) {
        buffer = static_cast<char*>(sys::malloc(full.size() + 1));
        if (!buffer) detail::fail(errnum::nomem);
    } else if (full.size() >= size) {
        buffer = nullptr;
        detail::fail(errnum::range);
    }
    if (buffer) std::memcpy(buffer, full.c_str(), full.size() + 1);
    return buffer;
}

void free(void* block) {
    if (block) sys::free(block);
}

} // namespace crt
