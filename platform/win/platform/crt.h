// The C runtime as the plug-in sees it, in the Windows build: crt::name is the Microsoft
// runtime's own function, reached through a using-declaration, with nothing of ours in
// between. The runtime spells its constants as macros, which cannot be qualified
// (crt::_O_RDONLY would read crt::0x0000); their values are taken into constants of the
// same names and the macros withdrawn.
#pragma once

#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <limits.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

// Names of the runtime's macros, each with the type of the constant it becomes.
#define ORBEL_CRT_CONSTANTS(X)                                                                     \
    X(int, _O_RDONLY)                                                                              \
    X(int, _O_WRONLY)                                                                              \
    X(int, _O_RDWR)                                                                                \
    X(int, _O_APPEND)                                                                              \
    X(int, _O_CREAT)                                                                               \
    X(int, _O_TRUNC)                                                                               \
    X(int, _O_EXCL)                                                                                \
    X(int, _O_TEXT)                                                                                \
    X(int, _O_BINARY)                                                                              \
    X(int, _S_IFMT)                                                                                \
    X(int, _S_IFDIR)                                                                               \
    X(int, _S_IFCHR)                                                                               \
    X(int, _S_IFIFO)                                                                               \
    X(int, _S_IFREG)                                                                               \
    X(int, _S_IREAD)                                                                               \
    X(int, _S_IWRITE)                                                                              \
    X(int, _S_IEXEC)

namespace crt::macro {
#define ORBEL_TAKE(type, name) inline constexpr type name##_ = name;
ORBEL_CRT_CONSTANTS(ORBEL_TAKE)
#undef ORBEL_TAKE
} // namespace crt::macro

#undef _O_RDONLY
#undef _O_WRONLY
#undef _O_RDWR
#undef _O_APPEND
#undef _O_CREAT
#undef _O_TRUNC
#undef _O_EXCL
#undef _O_TEXT
#undef _O_BINARY
#undef _S_IFMT
#undef _S_IFDIR
#undef _S_IFCHR
#undef _S_IFIFO
#undef _S_IFREG
#undef _S_IREAD
#undef _S_IWRITE
#undef _S_IEXEC

namespace crt {

#define ORBEL_GIVE(type, name) inline constexpr type name = macro::name##_;
ORBEL_CRT_CONSTANTS(ORBEL_GIVE)
#undef ORBEL_GIVE

// The runtime's error numbers, under the names the plug-in knows them by.
namespace errnum {
constexpr int perm = EPERM, noent = ENOENT, srch = ESRCH, intr = EINTR, io = EIO, nxio = ENXIO,
              toobig = E2BIG, noexec = ENOEXEC, badf = EBADF, child = ECHILD, again = EAGAIN,
              nomem = ENOMEM, acces = EACCES, fault = EFAULT, busy = EBUSY, exist = EEXIST,
              xdev = EXDEV, nodev = ENODEV, notdir = ENOTDIR, isdir = EISDIR, inval = EINVAL,
              nfile = ENFILE, mfile = EMFILE, notty = ENOTTY, fbig = EFBIG, nospc = ENOSPC,
              spipe = ESPIPE, rofs = EROFS, mlink = EMLINK, pipe = EPIPE, dom = EDOM,
              range = ERANGE, deadlk = EDEADLK, nametoolong = ENAMETOOLONG, nolck = ENOLCK,
              nosys = ENOSYS, notempty = ENOTEMPTY, ilseq = EILSEQ;
} // namespace errnum

using ::_get_errno;
using ::_set_errno;
using ::_sys_nerr;
using ::strerror;

// Low-level file I/O on descriptors.
using ::_off_t;
constexpr int _SEEK_SET = SEEK_SET, _SEEK_CUR = SEEK_CUR, _SEEK_END = SEEK_END;
using ::_close;
using ::_fstat; // the function and its record, `struct _stat` (a macro names both)
using ::_get_osfhandle;
using ::_lseek;
using ::_open;
using ::_read;
using ::_tell;
using ::_write;

// Files by name.
using ::_fullpath;
using ::_mkdir;
using ::_rmdir;
using ::_stat;
using ::remove;

// Memory.
using ::free;

// Time.
constexpr int _CLOCKS_PER_SEC = CLOCKS_PER_SEC;
using ::clock;
using ::localtime;
using ::time;

// Random numbers.
constexpr int _RAND_MAX = RAND_MAX;
using ::rand;
using ::srand;

// Locale.
constexpr int _LC_ALL = LC_ALL, _LC_COLLATE = LC_COLLATE, _LC_CTYPE = LC_CTYPE,
              _LC_MONETARY = LC_MONETARY, _LC_NUMERIC = LC_NUMERIC, _LC_TIME = LC_TIME;
constexpr char _CHAR_MAX = CHAR_MAX;
using ::lconv;
using ::localeconv;
using ::setlocale;

} // namespace crt
