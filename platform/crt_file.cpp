// The C runtime's calls on file names: status, deletion, directories and full paths, all
// over the Windows path view.
#include "platform/crt_detail.h"
#include "platform/winpath.h"

namespace crt {
namespace detail {

std::optional<std::string> nativeName(const char* name) {
    std::optional<winpath::Location> loc;
    if (name && *name && !winpath::hasWildcard(name)) loc = winpath::locate(name);
    std::optional<std::string> path = loc ? loc->native() : std::nullopt;
    if (!path) fail(errnum::noent);
    return path;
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
} // namespace crt
