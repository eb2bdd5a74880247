// Low-level file I/O of the C runtime, with a descriptor table of its own as the Windows
// runtime keeps: Linux descriptors that the host or the platform layer hold for themselves
// are never reachable through a runtime descriptor.
#include "platform/crt_detail.h"
#include "platform/interrupt.h"
#include "platform/sys.h"

#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>

namespace crt {
namespace {

constexpr int maxFiles = 2048;

struct Slot {
    int osFd = -1;         // the Linux descriptor; -1 while the slot is free
    bool owned = false;    // opened by _open, so _close closes the Linux descriptor too
    native::FileId file{}; // what an owned descriptor is open on
};

constexpr std::array<Slot, maxFiles> standardStreams() {
    std::array<Slot, maxFiles> slots{};
    for (int fd = 0; fd < 3; ++fd)
        slots[fd].osFd = fd;
    return slots;
}

constinit std::array<Slot, maxFiles> slots = standardStreams();

int nativeOf(int fd) {
    return fd >= 0 && fd < maxFiles ? slots[fd].osFd : -1;
}

int lowestFreeSlot() {
    for (int fd = 0; fd < maxFiles; ++fd)
        if (slots[fd].osFd < 0) return fd;
    return -1;
}

int linuxAccess(int oflag) {
    if (oflag & _O_RDWR) return O_RDWR;
    return oflag & _O_WRONLY ? O_WRONLY : O_RDONLY;
}

// Windows grants read to everyone and write unless the file is made read-only.
mode_t createMode(int pmode) {
    return pmode & _S_IWRITE ? 0666 : 0444;
}

// The Windows rules where they differ from Linux: a directory cannot be opened, a read-only
// file cannot be opened for writing (even by root), and truncation waits until those checks
// have passed. Answers 0, with the file's identity in `file`, or the errno value that refuses
// the open.
int finishOpen(int fd, int oflag, bool created, native::FileId* file) {
    std::optional<native::FileInfo> info = native::statFd(fd);
    if (!info) return errno;
    *file = info->id;
    if (info->isDirectory()) return EACCES;
    if (created) return 0;
    if (info->readOnly && linuxAccess(oflag) != O_RDONLY) return EACCES;
    if ((oflag & _O_TRUNC) && sys::ftruncate(fd, 0) != 0) return errno;
    return 0;
}

// A call a signal interrupted is made again, unless the user's break is what interrupted it.
bool continueAfter(long result) {
    return result < 0 && errno == EINTR && !platform::breakPending();
}

int openContinued(const char* path, int flags, mode_t mode) {
    int fd;
    do
        fd = sys::open(path, flags, mode);
    while (continueAfter(fd));
    return fd;
}

// Answers the Linux descriptor, or -1 with errno set.
int openNative(const std::string& path, int oflag, int pmode, native::FileId* file) {
    int flags = O_CLOEXEC | linuxAccess(oflag) | (oflag & _O_APPEND ? O_APPEND : 0);
    bool created = false;
    int fd = -1;
    if (oflag & _O_CREAT) {
        fd = openContinued(path.c_str(), flags | O_CREAT | O_EXCL, createMode(pmode));
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST && !(oflag & _O_EXCL))
            fd = openContinued(path.c_str(), flags, 0);
    } else {
        fd = openContinued(path.c_str(), flags, 0); // a FIFO's open waits for its other end
    }
    if (fd < 0) return -1;
    if (int refusal = finishOpen(fd, oflag, created, file)) {
        sys::close(fd);
        errno = refusal;
        return -1;
    }
    return fd;
}

// A device holds no file to create or truncate: NUL is the null device; CON is standard input
// for reading and standard output for writing (never both, as on Windows), lent as the
// standard streams are, so closing it leaves the stream open.
int openDevice(int fd, winpath::Device kind, int oflag) {
    int access = linuxAccess(oflag);
    if (kind == winpath::Device::null) {
        int osFd = sys::open("/dev/null", O_CLOEXEC | access, 0);
        if (osFd < 0) return detail::failFromSystem();
        slots[fd] = {osFd, true};
        return fd;
    }
    if (kind == winpath::Device::missing || access == O_RDWR) return detail::fail(errnum::noent);
    slots[fd] = {access == O_RDONLY ? 0 : 1, false};
    return fd;
}

// One read or write: `Bytes` is void for a read, const void for a write.
template <class Bytes>
int transfer(int fd, Bytes* buffer, unsigned int count, ssize_t (*call)(int, Bytes*, std::size_t)) {
    int osFd = nativeOf(fd);
    if (osFd < 0) return detail::fail(errnum::badf);
    if (!buffer || count > INT_MAX) return detail::fail(errnum::inval);
    ssize_t n;
    do
        n = call(osFd, buffer, count);
    while (continueAfter(n));
    return n < 0 ? detail::failFromSystem() : static_cast<int>(n);
}

} // namespace

int _open(const char* name, int oflag, int pmode) {
    if ((oflag & (_O_WRONLY | _O_RDWR)) == (_O_WRONLY | _O_RDWR))
        return detail::fail(errnum::inval);
    if ((oflag & _O_TRUNC) && !(oflag & (_O_WRONLY | _O_RDWR))) return detail::fail(errnum::inval);
    if (std::optional<winpath::DeviceName> device = winpath::deviceName(name ? name : "")) {
        int fd = lowestFreeSlot();
        return fd < 0 ? detail::fail(errnum::mfile) : openDevice(fd, device->kind, oflag);
    }
    std::optional<std::string> path = detail::nativeName(name);
    if (!path) return -1;
    int fd = lowestFreeSlot();
    if (fd < 0) return detail::fail(errnum::mfile);
    native::FileId file;
    int osFd = openNative(*path, oflag, pmode, &file);
    if (osFd < 0) return detail::failFromSystem();
    slots[fd] = {osFd, true, file};
    return fd;
}

int _read(int fd, void* buffer, unsigned int count) {
    return transfer(fd, buffer, count, sys::read);
}

int _write(int fd, const void* buffer, unsigned int count) {
    return transfer(fd, buffer, count, sys::write);
}

_off_t _lseek(int fd, _off_t offset, int origin) {
    int osFd = nativeOf(fd);
    if (osFd < 0) return detail::fail(errnum::badf);
    off_t base = 0;
    if (origin == _SEEK_CUR) {
        base = sys::lseek(osFd, 0, SEEK_CUR);
    } else if (origin == _SEEK_END) {
        std::optional<native::FileInfo> info = native::statFd(osFd);
        base = info ? static_cast<off_t>(info->size) : -1;
    } else if (origin != _SEEK_SET) {
        return detail::fail(errnum::inval);
    }
    if (base < 0) return detail::failFromSystem();
    off_t target = base + offset;
    if (target < 0 || target > INT32_MAX) return detail::fail(errnum::inval);
    if (sys::lseek(osFd, target, SEEK_SET) < 0) return detail::failFromSystem();
    return static_cast<_off_t>(target);
}

_off_t _tell(int fd) {
    return _lseek(fd, 0, _SEEK_CUR);
}

int _fstat(int fd, struct _stat* buffer) {
    int osFd = nativeOf(fd);
    if (osFd < 0) return detail::fail(errnum::badf);
    if (!buffer) return detail::fail(errnum::inval);
    std::optional<native::FileInfo> info = native::statFd(osFd);
    if (!info) return detail::failFromSystem();
    detail::fillStat(*info, 0, false, buffer);
    return 0;
}

std::intptr_t _get_osfhandle(int fd) {
    int osFd = nativeOf(fd);
    if (osFd < 0) return detail::fail(errnum::badf);
    return osFd;
}

int _close(int fd) {
    int osFd = nativeOf(fd);
    if (osFd < 0) return detail::fail(errnum::badf);
    bool owned = slots[fd].owned;
    slots[fd] = {};
    if (owned && sys::close(osFd) != 0 && errno != EINTR) return detail::failFromSystem();
    return 0;
}

bool detail::openInRuntime(native::FileId file) {
    for (const Slot& slot : slots)
        if (slot.osFd >= 0 && slot.owned && slot.file == file) return true;
    return false;
}

} // namespace crt
