// Error numbers of the C runtime stand-in: the Windows runtime's numbering and its message
// texts, which differ from the Linux library's for several numbers ("Not enough space").
#include "platform/crt_detail.h"

#include <cerrno>
#include <iterator>

namespace crt {
namespace {

int lastError = 0;

// The Windows runtime's message texts, by error number; numbers it has no error for read
// "Unknown error", as do all from _sys_nerr on.
constexpr const char* messages[] = {
    "No error",
    "Operation not permitted",
    "No such file or directory",
    "No such process",
    "Interrupted function call",
    "Input/output error",
    "No such device or address",
    "Arg list too long",
    "Exec format error",
    "Bad file descriptor",
    "No child processes",
    "Resource temporarily unavailable",
    "Not enough space",
    "Permission denied",
    "Bad address",
    "Unknown error",
    "Resource device",
    "File exists",
    "Improper link",
    "No such device",
    "Not a directory",
    "Is a directory",
    "Invalid argument",
    "Too many open files in system",
    "Too many open files",
    "Inappropriate I/O control operation",
    "Unknown error",
    "File too large",
    "No space left on device",
    "Invalid seek",
    "Read-only file system",
    "Too many links",
    "Broken pipe",
    "Domain error",
    "Result too large",
    "Unknown error",
    "Resource deadlock avoided",
    "Unknown error",
    "Filename too long",
    "No locks available",
    "Function not implemented",
    "Directory not empty",
    "Illegal byte sequence",
};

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
static_assert(std::size(messages) == 43);

const char* strerror(int num) {
    return num >= 0 && num < _sys_nerr ? messages[num] : "Unknown error";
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
