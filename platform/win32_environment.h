// The process's environment as a Windows program sees it. Included at the end of
// platform/win32.h.
#pragma once

namespace win32 {

// Replaces each %NAME% by the value of the environment variable NAME, whose name compares
// without regard to case when no exact match exists. Windows' standard variables (SystemRoot,
// windir, TEMP, USERPROFILE ...) that the environment does not set have the values of the
// stand-ins' view of the machine. An unknown %NAME% stays as it stands. Answers the size
// needed, terminator included; writes only when that fits in `size`; 0 on failure.
DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size);

} // namespace win32
