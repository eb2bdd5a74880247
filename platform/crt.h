// The C runtime as the plug-in sees it: the Microsoft runtime's names and numbering,
// reached as crt::name so that a Windows build can map the namespace to the real runtime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace crt {

// Error numbers in the Windows runtime's numbering (the system headers' E-macros use the
// host system's numbering, so these carry names of their own).
namespace errnum {
constexpr int perm = 1, noent = 2, srch = 3, intr = 4, io = 5, nxio = 6, toobig = 7, noexec = 8,
              badf = 9, child = 10, again = 11, nomem = 12, acces = 13, fault = 14, busy = 16,
              exist = 17, xdev = 18, nodev = 19, notdir = 20, isdir = 21, inval = 22, nfile = 23,
              mfile = 24, notty = 25, fbig = 27, nospc = 28, spipe = 29, rofs = 30, mlink = 31,
              pipe = 32, dom = 33, range = 34, deadlk = 36, nametoolong = 38, nolck = 39,
              nosys = 40, notempty = 41, ilseq = 42;
} // namespace errnum

// The message text of a runtime error number; "Unknown error" for a number without one.
const char* strerror(int num);
// How many error numbers, from 0, the runtime has message texts for.
extern const int _sys_nerr;

// The runtime's error number of the last failed call.
int _get_errno(int* value);
int _set_errno(int value);

// ---- Low-level file I/O on descriptors --------------------------------------------------
// The runtime keeps its own descriptor table: a descriptor is open only when _open handed it
// out (0, 1 and 2 are the process's standard streams), whatever else the process has open.

// Windows `long` is 32 bits, so offsets and positions are too.
using _off_t = std::int32_t;

// _open's flag words. Line ends are never translated, so _O_TEXT has no effect.
constexpr int _O_RDONLY = 0x0000, _O_WRONLY = 0x0001, _O_RDWR = 0x0002, _O_APPEND = 0x0008,
              _O_CREAT = 0x0100, _O_TRUNC = 0x0200, _O_EXCL = 0x0400, _O_TEXT = 0x4000,
              _O_BINARY = 0x8000;

// File type and permission bits of st_mode, and _open's pmode (_S_IREAD, _S_IWRITE).
constexpr int _S_IFMT = 0xF000, _S_IFDIR = 0x4000, _S_IFCHR = 0x2000, _S_IFIFO = 0x1000,
              _S_IFREG = 0x8000, _S_IREAD = 0x0100, _S_IWRITE = 0x0080, _S_IEXEC = 0x0040;

// Seek origins; SEEK_SET and its kin are the system's macros, hence the underscore.
constexpr int _SEEK_SET = 0, _SEEK_CUR = 1, _SEEK_END = 2;

// The status record of _stat and _fstat. The system's <sys/stat.h> (also reached through
// <fcntl.h>) makes st_mtime a macro for st_mtim.tv_sec; the time fields are laid out to
// match and the same macros are defined here, so the record reads alike whether or not a
// file also includes system headers.
struct _stat_time {
    std::int32_t tv_sec; // seconds since 1970-01-01 00:00:00 UTC
};
struct _stat {
    std::uint32_t st_dev;  // drive number, 0 for A:
    std::uint16_t st_ino;  // always 0, as on Windows
    std::uint16_t st_mode; // _S_IF* type and rwx bits repeated for group and other
    std::int16_t st_nlink;
    std::int16_t st_uid;
    std::int16_t st_gid;
    std::uint32_t st_rdev; // as st_dev
    _off_t st_size;        // the low 32 bits of the size; 0 for a directory
    _stat_time st_atim;
    _stat_time st_mtim;
    _stat_time st_ctim;
};
#ifndef st_atime
#define st_atime st_atim.tv_sec
#endif
#ifndef st_mtime
#define st_mtime st_mtim.tv_sec
#endif
#ifndef st_ctime
#define st_ctime st_ctim.tv_sec
#endif

// Opens a file with a Windows flag word; pmode matters only when the file is created
// (without _S_IWRITE it is created read-only). Answers the lowest free descriptor, or -1.
int _open(const char* name, int oflag, int pmode = 0);
// Unbuffered; answer the byte count, or -1.
int _read(int fd, void* buffer, unsigned int count);
int _write(int fd, const void* buffer, unsigned int count);
// The new position, or -1 (errno 22) for an unknown origin or a target outside 0 to 2^31-1,
// leaving the position where it was.
_off_t _lseek(int fd, _off_t offset, int origin);
_off_t _tell(int fd);
int _fstat(int fd, struct _stat* buffer);
// The system handle behind a runtime descriptor, or -1 (errno 9) when the runtime has no
// such descriptor open: the runtime's own test, a lookup without a system call.
std::intptr_t _get_osfhandle(int fd);
// Closing 0, 1 or 2 frees the runtime's descriptor but leaves the process's stream open.
int _close(int fd);

// ---- Files by name ------------------------------------------------------------------------

// Fails (errno 2) for the empty name, a name with `*` or `?`, a bare drive (`C:`) and a name
// ending in a separator, except a drive root (`C:\`, `\`).
int _stat(const char* name, struct _stat* buffer);
// Deletes a file; a directory or a read-only file is refused (errno 13).
int remove(const char* name);
int _mkdir(const char* name);
// Removes an empty directory: errno 41 when it is not empty, 22 when it is a file.
int _rmdir(const char* name);
// The full Windows form of `name` (`.` and `..` resolved as text; the file need not exist)
// in `buffer` of `size` bytes. When it does not fit: NULL, errno 34, nothing written. With a
// null buffer the answer is in the runtime's storage, which the caller releases with free;
// NULL, errno 12, when there is none.
char* _fullpath(char* buffer, const char* name, std::size_t size);

// ---- Memory -------------------------------------------------------------------------------

// Releases storage the runtime handed out (_fullpath's answer); null is ignored.
void free(void* block);

// ---- Time ---------------------------------------------------------------------------------

// clock() counts in milliseconds (CLOCKS_PER_SEC is the system's macro, hence the underscore).
constexpr int _CLOCKS_PER_SEC = 1000;

// Wall-clock milliseconds since the runtime started (its load into the process); a 32-bit
// count, as the Windows clock_t is.
std::int32_t clock();
std::time_t time(std::time_t* out);
// Local calendar time under the system's zone rules (TZ respected), also before 1970. The
// record is the runtime's static storage, rewritten by the next call. NULL (errno 22) for a
// null pointer or a time the calendar cannot hold.
std::tm* localtime(const std::time_t* t);

// ---- Random numbers -----------------------------------------------------------------------

// rand() answers 0 to 32767 (RAND_MAX is the system's macro, hence the underscore).
constexpr int _RAND_MAX = 32767;

// The Windows runtime's generator: each thread has its own state, as if seeded with 1 before
// its first srand, so threads neither share nor disturb one sequence.
void srand(unsigned int seed);
int rand();

// ---- Locale -------------------------------------------------------------------------------
// The runtime's locale is its own state, kept apart from the process's and the threads' C
// locale, so switching it never changes how the rest of the process reads or writes numbers.
// It starts as "C".

// Categories; LC_ALL and its kin are the system's macros, hence the underscore.
constexpr int _LC_ALL = 0, _LC_COLLATE = 1, _LC_CTYPE = 2, _LC_MONETARY = 3, _LC_NUMERIC = 4,
              _LC_TIME = 5;
// What a char member of lconv holds when the locale gives it no value.
constexpr char _CHAR_MAX = 127;

// Sets a category to a locale named as Windows names them: "C"; "" for the user's own; a
// language with a country and a code page, each optional, by abbreviation or English name
// ("DEU_DEU", "English_United States.1252", "German", "ENU_USA.utf8"); with _LC_ALL also the
// answer of a query whose categories differ. The name maps to an installed Linux locale of
// that language and country whose code set carries the code page (without one: the ANSI
// code page in force when it is 65001, else the language's own). Answers the locale's name
// in the long form ("German_Germany.1252", "English_United States.utf8"), or NULL, changing
// nothing, when the category is unknown or no installed locale matches. With a null name it
// only answers the name in force; with _LC_ALL, when the categories differ,
// "LC_COLLATE=...;LC_CTYPE=...;LC_MONETARY=...;LC_NUMERIC=...;LC_TIME=...". The answer stays
// valid until the next call.
char* setlocale(int category, const char* name);

// The numeric (decimal_point, thousands_sep, grouping) and monetary conventions of the
// runtime's locale, in the Windows runtime's form: grouping without its repeated last group
// ("\3" for groups of three), int_curr_symbol the three letters of the code. The record and
// its texts stay valid until the next localeconv or setlocale.
struct lconv {
    char* decimal_point;
    char* thousands_sep;
    char* grouping;
    char* int_curr_symbol;
    char* currency_symbol;
    char* mon_decimal_point;
    char* mon_thousands_sep;
    char* mon_grouping;
    char* positive_sign;
    char* negative_sign;
    char int_frac_digits;
    char frac_digits;
    char p_cs_precedes;
    char p_sep_by_space;
    char n_cs_precedes;
    char n_sep_by_space;
    char p_sign_posn;
    char n_sign_posn;
};
struct lconv* localeconv();

} // namespace crt
