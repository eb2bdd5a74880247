// Error numbers of the C runtime stand-in: the Windows runtime's numbering, with the
// message texts of the system's own library for the errors the two runtimes share.
#include "platform/crt_detail.h"

#include <cerrno>
#include <cstring>

namespace crt {
namespace {

int lastError = 0;

// Windows error number -> Linux error number, 0 where Windows has no such error.
int toLinux(int winErr) {
    switch (winErr) {
    case errnum::deadlk: return EDEADLK;
    case errnum::nametoolong: return ENAMETOOLONG;
    case errnum::nolck: return ENOLCK;
    case errnum::nosys: return ENOSYS;
    case errnum::notempty: return ENOTEMPTY;
    case errnum::ilseq: return EILSEQ;
    case 15:
    case 26:
    case 35:
    case 37: return 0;
    default: return winErr >= 1 && winErr <= 34 ? winErr : 0;
    }
}

} // namespace

namespace detail {

int fromLinux(int linuxErr) {
    switch (linuxErr) {
    case ENOTDIR: // a file where a directory was needed: Windows finds no such path
    case ELOOP: return errnum::noent;
    case EISDIR:
    case ETXTBSY: return errnum::acces;
    case ENOTBLK: return errnum::inval;
    case EDQUOT: return errnum::nospc;
    case EDEADLK: return errnum::deadlk;
    case ENAMETOOLONG: return errnum::nametoolong;
    case ENOLCK: return errnum::nolck;
    case ENOSYS: return errnum::nosys;
    case ENOTEMPTY: return errnum::notempty;
    case EILSEQ: return errnum::ilseq;
    default: return linuxErr >= 1 && linuxErr <= 34 ? linuxErr : errnum::inval;
    }
}

int fail(int winErr) {
    lastError = winErr;
    return -1;
}

int failFromSystem() {
    return fail(fromLinux(errno));
}

} // namespace detail

const int _sys_nerr = 43;

const char* strerror(int num) {
    if (num == 0) return "No error";
    int native = toLinux(num);
    return native ? ::strerror(native) : "Unknown error";
}

int _get_errno(int* value) {
    if (!value) return errnum::inval;
    *value = lastError;
    return 0;
}

int _set_errno(int value) {
    lastError = value;
    return 0;
}

} // namespace crt
