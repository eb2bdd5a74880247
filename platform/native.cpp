// The system's status record, read once for every stand-in.
#include "platform/native.h"
#include "platform/sys.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace native {
namespace {

FileInfo::Kind kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return FileInfo::Kind::directory;
    if (S_ISCHR(mode)) return FileInfo::Kind::device;
    if (S_ISFIFO(mode) || S_ISSOCK(mode)) return FileInfo::Kind::pipe;
    return FileInfo::Kind::file;
}

Time timeOf(const timespec& ts) {
    return {ts.tv_sec, static_cast<std::int32_t>(ts.tv_nsec)};
}

std::optional<FileInfo> infoOf(int status, const struct stat& st) {
    if (status != 0) return std::nullopt;
    FileInfo info;
    info.kind = kindOf(st.st_mode);
    info.readOnly = !(st.st_mode & S_IWUSR);
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.accessed = timeOf(st.st_atim);
    info.written = timeOf(st.st_mtim);
    info.changed = timeOf(st.st_ctim);
    info.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return info;
}

} // namespace

std::optional<FileInfo> statPath(const std::string& path) {
    struct stat st;
    int status = sys::stat(path.c_str(), &st);
    return infoOf(status, st);
}

std::optional<FileInfo> statFd(int fd) {
    struct stat st;
    int status = sys::fstat(fd, &st);
    return infoOf(status, st);
}

std::optional<FileInfo> statAt(int dirFd, const char* name, bool followLinks) {
    struct stat st;
    int status = sys::fstatat(dirFd, name, &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
    return infoOf(status, st);
}

} // namespace native
