// The C runtime as the plug-in sees it: the Microsoft runtime's names and numbering,
// reached as crt::name so that a Windows build can map the namespace to the real runtime.
#pragma once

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

// The runtime's error number of the last failed call.
int _get_errno(int* value);
int _set_errno(int value);

} // namespace crt
