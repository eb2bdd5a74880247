// The Windows API as the plug-in sees it: the Windows names, types and behaviour, reached as
// win32::Name so that a Windows build can map the namespace to the real API. File names go
// through the drive mapping described in platform/README.md.
#pragma once

#include <cstdint>

namespace win32 {

using DWORD = std::uint32_t;
using BOOL = int;
using HANDLE = void*;
using LPSTR = char*;
using LPCSTR = const char*;

constexpr BOOL FALSE = 0, TRUE = 1;
constexpr DWORD MAX_PATH = 260;
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01, FILE_ATTRIBUTE_HIDDEN = 0x02,
                FILE_ATTRIBUTE_SYSTEM = 0x04, FILE_ATTRIBUTE_DIRECTORY = 0x10,
                FILE_ATTRIBUTE_ARCHIVE = 0x20, FILE_ATTRIBUTE_NORMAL = 0x80;

// GetLastError codes.
constexpr DWORD ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2, ERROR_PATH_NOT_FOUND = 3,
                ERROR_TOO_MANY_OPEN_FILES = 4, ERROR_ACCESS_DENIED = 5, ERROR_INVALID_HANDLE = 6,
                ERROR_NOT_ENOUGH_MEMORY = 8, ERROR_NO_MORE_FILES = 18, ERROR_GEN_FAILURE = 31,
                ERROR_INVALID_PARAMETER = 87, ERROR_INSUFFICIENT_BUFFER = 122,
                ERROR_INVALID_NAME = 123, ERROR_FILENAME_EXCED_RANGE = 206,
                ERROR_CANCELLED = 1223; // the user's break ended a call that waited

// 100-nanosecond intervals since 1601-01-01 00:00:00 UTC.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime; // Linux keeps no creation time: the last status change
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];    // the entry's bare name
    char cAlternateFileName[14]; // always empty: these volumes have no 8.3 names
};

DWORD GetLastError();
void SetLastError(DWORD code);

// FILE_ATTRIBUTE_DIRECTORY or _ARCHIVE, plus _READONLY when the owner may not write and
// _HIDDEN for a name beginning with `.`; INVALID_FILE_ATTRIBUTES when there is no such file.
DWORD GetFileAttributesA(LPCSTR name);

// A search over one directory: `*` and `?` match without regard to case, entries come sorted
// by their upper-cased names with `.` and `..` first. A pattern without wildcards finds that
// one entry. The handle owns the search until FindClose.
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE search);

// Buffer protocol of these two: on success the length without the terminator; when
// `size` is too small, the size needed with the terminator and the buffer left untouched;
// 0 on failure.
// These volumes have no 8.3 names: an existing name's short form is the name as given.
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);

// A bit for each mapped drive, bit 0 for A:.
DWORD GetLogicalDrives();

// Windows 7 SP1, NT family: major 6, minor 1, build 7601 (0x1DB10106).
DWORD GetVersion();

} // namespace win32

#include "platform/win32_environment.h"
#include "platform/win32_locale.h"
#include "platform/win32_profile.h"
#include "platform/win32_registry.h"
