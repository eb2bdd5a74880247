// The Linux calls the stand-ins make, through one table of {name, current, default}, so that
// a test can make a call fail on cue (the third write with ENOSPC, every read with EIO) and
// put every call back with one step. The stand-ins call sys::name where they would call
// ::name. Internal to platform/ and to tests.
#pragma once

#include <dirent.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <ctime>

// X(name, return type, parameter list, argument list)
#define ORBEL_SYSCALLS(X)                                                                          \
    X(open, int, (const char* path, int flags, mode_t mode), (path, flags, mode))                  \
    X(openat, int, (int dirFd, const char* path, int flags, mode_t mode),                          \
      (dirFd, path, flags, mode))                                                                  \
    X(close, int, (int fd), (fd))                                                                  \
    X(read, ssize_t, (int fd, void* buffer, std::size_t count), (fd, buffer, count))               \
    X(write, ssize_t, (int fd, const void* buffer, std::size_t count), (fd, buffer, count))        \
    X(lseek, off_t, (int fd, off_t offset, int whence), (fd, offset, whence))                      \
    X(ftruncate, int, (int fd, off_t length), (fd, length))                                        \
    X(fsync, int, (int fd), (fd))                                                                  \
    X(fstat, int, (int fd, struct stat* st), (fd, st))                                             \
    X(stat, int, (const char* path, struct stat* st), (path, st))                                  \
    X(fstatat, int, (int dirFd, const char* path, struct stat* st, int flags),                     \
      (dirFd, path, st, flags))                                                                    \
    X(unlink, int, (const char* path), (path))                                                     \
    X(rename, int, (const char* from, const char* to), (from, to))                                 \
    X(mkdir, int, (const char* path, mode_t mode), (path, mode))                                   \
    X(rmdir, int, (const char* path), (path))                                                      \
    X(opendir, DIR*, (const char* path), (path))                                                   \
    X(readdir, struct dirent*, (DIR * dir), (dir))                                                 \
    X(closedir, int, (DIR * dir), (dir))                                                           \
    X(getcwd, char*, (char* buffer, std::size_t size), (buffer, size))                             \
    X(clock_gettime, int, (clockid_t clock, struct timespec * ts), (clock, ts))                    \
    X(nanosleep, int, (const struct timespec* duration, struct timespec* left), (duration, left))  \
    X(malloc, void*, (std::size_t size), (size))                                                   \
    X(free, void, (void* block), (block))                                                          \
    X(flock, int, (int fd, int operation), (fd, operation))                                        \
    X(fchmod, int, (int fd, mode_t mode), (fd, mode))                                              \
    X(chmod, int, (const char* path, mode_t mode), (path, mode))                                   \
    X(realpath, char*, (const char* path, char* resolved), (path, resolved))                       \
    X(newlocale, locale_t, (int mask, const char* name, locale_t base), (mask, name, base))        \
    X(freelocale, void, (locale_t loc), (loc))                                                     \
    X(nl_langinfo_l, char*, (nl_item item, locale_t loc), (item, loc))                             \
    X(readlink, ssize_t, (const char* path, char* buffer, std::size_t size), (path, buffer, size))

namespace sys {

// The table: each call's current function. Stand-ins call through these. It holds the system's
// own functions from before any constructor runs, so a stand-in may be used at load time.
struct Calls {
#define ORBEL_SYSCALL_MEMBER(name, ret, params, args) ret(*name) params;
    ORBEL_SYSCALLS(ORBEL_SYSCALL_MEMBER)
#undef ORBEL_SYSCALL_MEMBER
};
extern Calls calls;

#define ORBEL_SYSCALL_CALL(name, ret, params, args)                                                \
    inline ret name params {                                                                       \
        return calls.name args;                                                                    \
    }
ORBEL_SYSCALLS(ORBEL_SYSCALL_CALL)
#undef ORBEL_SYSCALL_CALL

// Replaces one call by name; false for a name the table does not hold. The function must
// have the call's own type.
bool override(const char* name, void* function);
// The default (the system's own function) of a call, for an override that passes through.
void* original(const char* name);
// Every call back to its default, and every fault disarmed.
void restoreAll();

// ---- Counted faults ---------------------------------------------------------------------
// The nth call of `name` from now (1: the next one) fails with `error` in errno, and so do
// the times - 1 calls after it (fromThenOn: every call after it). The other calls go through
// to the call's current function, the system's own or a test's replacement, which may be set
// before or after the fault. A failed call answers null where the call answers a pointer,
// else -1, and does nothing else. Arming a call again starts its count afresh; override()
// with null puts the call back and disarms it. False for a name the table does not hold and
// for the calls that have no failure to give (free, freelocale, nl_langinfo_l).
inline constexpr int fromThenOn = -1;
bool fail(const char* name, int nth, int error, int times = 1);
// Counts the calls of `name` from now and fails none.
bool count(const char* name);
// The calls of `name` since its fault or count was armed; 0 for a call without one.
int counted(const char* name);

} // namespace sys
