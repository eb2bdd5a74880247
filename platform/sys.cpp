// The fault seam's table, filled with the system's own functions, and its counted faults: a
// call under a fault goes through a wrapper that counts it and fails the calls asked for.
#include "platform/sys.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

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

// What the calls under a fault go through to: the function that was current when the fault
// was armed, or a replacement set since.
constinit Calls below = defaults;

struct Fault {
    std::atomic<int> made{0}; // calls since the fault was armed
    int nth = 0;              // the first call that fails; 0 for none
    int times = 0;            // how many fail from there, or fromThenOn
    int error = 0;

    // Counts one call; true, with errno set, when it is one to fail.
    bool strikes() {
        int call = ++made;
        if (nth == 0 || call < nth || (times != fromThenOn && call >= nth + times)) return false;
        errno = error;
        return true;
    }
    void set(int first, int count, int number) {
        nth = first;
        times = count;
        error = number;
        made = 0;
    }
};

#define ORBEL_SYSCALL_INDEX(name, ret, params, args) index_##name,
enum Index { ORBEL_SYSCALLS(ORBEL_SYSCALL_INDEX) callCount };
#undef ORBEL_SYSCALL_INDEX

Fault faults[callCount];

template <class R> R failure() {
    if constexpr (std::is_pointer_v<R>)
        return nullptr;
    else
        return R(-1);
}

#define ORBEL_SYSCALL_COUNTED(name, ret, params, args)                                             \
    ret counted_##name params {                                                                    \
        if (faults[index_##name].strikes()) return failure<ret>();                                 \
        return below.name args;                                                                    \
    }
ORBEL_SYSCALLS(ORBEL_SYSCALL_COUNTED)
#undef ORBEL_SYSCALL_COUNTED

struct Slot {
    const char* name;
    void** current;
    void* original;
    void** below;
    void* counted; // the wrapper that is current while a fault is armed
    Fault* fault;
    bool canFail;
};

// None of free, freelocale (which answer nothing) and nl_langinfo_l (a text for any item)
// has a failure to give.
constexpr bool canFail(const char* name, bool answersVoid) {
    return !answersVoid && std::string_view(name) != "nl_langinfo_l";
}

#define ORBEL_SYSCALL_SLOT(name, ret, params, args)                                                \
    {#name,                                                                                        \
     reinterpret_cast<void**>(&calls.name),                                                        \
     reinterpret_cast<void*>(defaults.name),                                                       \
     reinterpret_cast<void**>(&below.name),                                                        \
     reinterpret_cast<void*>(counted_##name),                                                      \
     &faults[index_##name],                                                                        \
     canFail(#name, std::is_void_v<ret>)},
const Slot slots[] = {ORBEL_SYSCALLS(ORBEL_SYSCALL_SLOT)};
#undef ORBEL_SYSCALL_SLOT

const Slot* find(const char* name) {
    for (const Slot& slot : slots)
        if (std::strcmp(slot.name, name) == 0) return &slot;
    return nullptr;
}

bool armed(const Slot& slot) {
    return *slot.current == slot.counted;
}

void arm(const Slot& slot, int nth, int error, int times) {
    if (!armed(slot)) *slot.below = *slot.current;
    slot.fault->set(nth, times, error);
    *slot.current = slot.counted;
}

void disarm(const Slot& slot) {
    slot.fault->set(0, 0, 0);
    *slot.below = slot.original;
}

} // namespace

constinit Calls calls = defaults;

bool override(const char* name, void* function) {
    const Slot* slot = find(name);
    if (!slot) return false;
    if (!function) {
        disarm(*slot);
        *slot->current = slot->original;
    } else if (armed(*slot)) {
        *slot->below = function;
    } else {
        *slot->current = function;
    }
    return true;
}

void* original(const char* name) {
    const Slot* slot = find(name);
    return slot ? slot->original : nullptr;
}

void restoreAll() {
    calls = defaults;
    for (const Slot& slot : slots)
        disarm(slot);
}

bool fail(const char* name, int nth, int error, int times) {
    const Slot* slot = find(name);
    if (!slot || !slot->canFail || nth < 1 || (times < 1 && times != fromThenOn)) return false;
    arm(*slot, nth, error, times);
    return true;
}

bool count(const char* name) {
    const Slot* slot = find(name);
    if (!slot) return false;
    arm(*slot, 0, 0, 0);
    return true;
}

int counted(const char* name) {
    const Slot* slot = find(name);
    return slot ? slot->fault->made.load() : 0;
}

} // namespace sys
