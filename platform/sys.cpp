// The fault seam's table, filled with the system's own functions.
#include "platform/sys.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sys {
namespace {

// Plain functions for the calls whose system declaration is variadic or overloaded.
int sysOpen(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
int sysOpenat(int dirFd, const char* path, int flags, mode_t mode) {
    return ::openat(dirFd, path, flags, mode);
}
void* sysMalloc(std::size_t size) {
    return std::malloc(size);
}
void sysFree(void* block) {
    std::free(block);
}

constexpr Calls defaults = {
    .open = sysOpen,
    .openat = sysOpenat,
    .close = ::close,
    .read = ::read,
    .write = ::write,
    .lseek = ::lseek,
    .ftruncate = ::ftruncate,
    .fsync = ::fsync,
    .fstat = ::fstat,
    .stat = ::stat,
    .fstatat = ::fstatat,
    .unlink = ::unlink,
    .rename = ::rename,
    .mkdir = ::mkdir,
    .rmdir = ::rmdir,
    .opendir = ::opendir,
    .readdir = ::readdir,
    .closedir = ::closedir,
    .getcwd = ::getcwd,
    .clock_gettime = ::clock_gettime,
    .nanosleep = ::nanosleep,
    .malloc = sysMalloc,
    .free = sysFree,
    .flock = ::flock,
    .fchmod = ::fchmod,
    .chmod = ::chmod,
    .realpath = ::realpath,
    .newlocale = ::newlocale,
    .freelocale = ::freelocale,
    .nl_langinfo_l = ::nl_langinfo_l,
    .readlink = ::readlink,
};

struct Slot {
    const char* name;
    void** current;
    void* original;
};

#define ORBEL_SYSCALL_SLOT(name, ret, params, args)                                                \
    {#name, reinterpret_cast<void**>(&calls.name), reinterpret_cast<void*>(defaults.name)},
const Slot slots[] = {ORBEL_SYSCALLS(ORBEL_SYSCALL_SLOT)};
#undef ORBEL_SYSCALL_SLOT

const Slot* find(const char* name) {
    for (const Slot& slot : slots)
        if (std::strcmp(slot.name, name) == 0) return &slot;
    return nullptr;
}

} // namespace

constinit Calls calls = defaults;

bool override(const char* name, void* function) {
    const Slot* slot = find(name);
    if (!slot) return false;
    *slot->current = function ? function : slot->original;
    return true;
}

void* original(const char* name) {
    const Slot* slot = find(name);
    return slot ? slot->original : nullptr;
}

void restoreAll() {
    calls = defaults;
}

} // namespace sys
