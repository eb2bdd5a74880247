// The Windows API as the plug-in sees it, in the Windows build: win32::Name is the API's own
// function or type, reached through a using-declaration, with nothing of ours in between.
// The API spells its constants as macros, which cannot be qualified (win32::MAX_PATH would
// read win32::260); their values are taken into constants of the same names and the macros
// withdrawn. A constant added here goes into both lists below.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/crt.h"

// The API's macros that the plug-in names, each with the type of the constant it becomes.
#define ORBEL_WIN32_CONSTANTS(X)                                                                   \
    X(BOOL, FALSE)                                                                                 \
    X(BOOL, TRUE)                                                                                  \
    X(DWORD, MAX_PATH)                                                                             \
    X(DWORD, INVALID_FILE_ATTRIBUTES)                                                              \
    X(DWORD, FILE_ATTRIBUTE_READONLY)                                                              \
    X(DWORD, FILE_ATTRIBUTE_HIDDEN)                                                                \
    X(DWORD, FILE_ATTRIBUTE_SYSTEM)                                                                \
    X(DWORD, FILE_ATTRIBUTE_DIRECTORY)                                                             \
    X(DWORD, FILE_ATTRIBUTE_ARCHIVE)                                                               \
    X(DWORD, FILE_ATTRIBUTE_NORMAL)                                                                \
    X(HANDLE, INVALID_HANDLE_VALUE)                                                                \
    X(DWORD, ERROR_SUCCESS)                                                                        \
    X(DWORD, ERROR_FILE_NOT_FOUND)                                                                 \
    X(DWORD, ERROR_PATH_NOT_FOUND)                                                                 \
    X(DWORD, ERROR_TOO_MANY_OPEN_FILES)                                                            \
    X(DWORD, ERROR_ACCESS_DENIED)                                                                  \
    X(DWORD, ERROR_INVALID_HANDLE)                                                                 \
    X(DWORD, ERROR_NOT_ENOUGH_MEMORY)                                                              \
    X(DWORD, ERROR_NO_MORE_FILES)                                                                  \
    X(DWORD, ERROR_GEN_FAILURE)                                                                    \
    X(DWORD, ERROR_INVALID_PARAMETER)                                                              \
    X(DWORD, ERROR_INSUFFICIENT_BUFFER)                                                            \
    X(DWORD, ERROR_INVALID_NAME)                                                                   \
    X(DWORD, ERROR_BAD_PATHNAME)                                                                   \
    X(DWORD, ERROR_FILENAME_EXCED_RANGE)                                                           \
    X(DWORD, ERROR_MORE_DATA)                                                                      \
    X(DWORD, ERROR_NO_MORE_ITEMS)                                                                  \
    X(DWORD, ERROR_INVALID_FLAGS)                                                                  \
    X(DWORD, ERROR_BADDB)                                                                          \
    X(DWORD, ERROR_REGISTRY_IO_FAILED)                                                             \
    X(DWORD, ERROR_KEY_DELETED)                                                                    \
    X(DWORD, ERROR_CANCELLED)                                                                      \
    X(HKEY, HKEY_CLASSES_ROOT)                                                                     \
    X(HKEY, HKEY_CURRENT_USER)                                                                     \
    X(HKEY, HKEY_LOCAL_MACHINE)                                                                    \
    X(HKEY, HKEY_USERS)                                                                            \
    X(REGSAM, KEY_QUERY_VALUE)                                                                     \
    X(REGSAM, KEY_SET_VALUE)                                                                       \
    X(REGSAM, KEY_CREATE_SUB_KEY)                                                                  \
    X(REGSAM, KEY_ENUMERATE_SUB_KEYS)                                                              \
    X(REGSAM, KEY_NOTIFY)                                                                          \
    X(REGSAM, KEY_CREATE_LINK)                                                                     \
    X(REGSAM, KEY_READ)                                                                            \
    X(REGSAM, KEY_WRITE)                                                                           \
    X(REGSAM, KEY_ALL_ACCESS)                                                                      \
    X(DWORD, REG_OPTION_NON_VOLATILE)                                                              \
    X(DWORD, REG_CREATED_NEW_KEY)                                                                  \
    X(DWORD, REG_OPENED_EXISTING_KEY)                                                              \
    X(DWORD, REG_NONE)                                                                             \
    X(DWORD, REG_SZ)                                                                               \
    X(DWORD, REG_EXPAND_SZ)                                                                        \
    X(DWORD, REG_BINARY)                                                                           \
    X(DWORD, REG_DWORD)                                                                            \
    X(DWORD, REG_DWORD_BIG_ENDIAN)                                                                 \
    X(DWORD, REG_LINK)                                                                             \
    X(DWORD, REG_MULTI_SZ)                                                                         \
    X(DWORD, REG_QWORD)                                                                            \
    X(LCID, LOCALE_SYSTEM_DEFAULT)                                                                 \
    X(LCID, LOCALE_USER_DEFAULT)                                                                   \
    X(LCID, LOCALE_CUSTOM_UNSPECIFIED)                                                             \
    X(LCTYPE, LOCALE_NOUSEROVERRIDE)                                                               \
    X(LCTYPE, LOCALE_USE_CP_ACP)                                                                   \
    X(LCTYPE, LOCALE_ILANGUAGE)                                                                    \
    X(LCTYPE, LOCALE_SLANGUAGE)                                                                    \
    X(LCTYPE, LOCALE_SABBREVLANGNAME)                                                              \
    X(LCTYPE, LOCALE_SNATIVELANGNAME)                                                              \
    X(LCTYPE, LOCALE_ICOUNTRY)                                                                     \
    X(LCTYPE, LOCALE_SCOUNTRY)                                                                     \
    X(LCTYPE, LOCALE_SABBREVCTRYNAME)                                                              \
    X(LCTYPE, LOCALE_SNATIVECTRYNAME)                                                              \
    X(LCTYPE, LOCALE_IDEFAULTLANGUAGE)                                                             \
    X(LCTYPE, LOCALE_IDEFAULTCOUNTRY)                                                              \
    X(LCTYPE, LOCALE_IDEFAULTCODEPAGE)                                                             \
    X(LCTYPE, LOCALE_SLIST)                                                                        \
    X(LCTYPE, LOCALE_IMEASURE)                                                                     \
    X(LCTYPE, LOCALE_SDECIMAL)                                                                     \
    X(LCTYPE, LOCALE_STHOUSAND)                                                                    \
    X(LCTYPE, LOCALE_SGROUPING)                                                                    \
    X(LCTYPE, LOCALE_IDIGITS)                                                                      \
    X(LCTYPE, LOCALE_ILZERO)                                                                       \
    X(LCTYPE, LOCALE_SNATIVEDIGITS)                                                                \
    X(LCTYPE, LOCALE_SCURRENCY)                                                                    \
    X(LCTYPE, LOCALE_SINTLSYMBOL)                                                                  \
    X(LCTYPE, LOCALE_SMONDECIMALSEP)                                                               \
    X(LCTYPE, LOCALE_SMONTHOUSANDSEP)                                                              \
    X(LCTYPE, LOCALE_SMONGROUPING)                                                                 \
    X(LCTYPE, LOCALE_ICURRDIGITS)                                                                  \
    X(LCTYPE, LOCALE_IINTLCURRDIGITS)                                                              \
    X(LCTYPE, LOCALE_ICURRENCY)                                                                    \
    X(LCTYPE, LOCALE_INEGCURR)                                                                     \
    X(LCTYPE, LOCALE_SDATE)                                                                        \
    X(LCTYPE, LOCALE_STIME)                                                                        \
    X(LCTYPE, LOCALE_SSHORTDATE)                                                                   \
    X(LCTYPE, LOCALE_SLONGDATE)                                                                    \
    X(LCTYPE, LOCALE_IDATE)                                                                        \
    X(LCTYPE, LOCALE_ILDATE)                                                                       \
    X(LCTYPE, LOCALE_ITIME)                                                                        \
    X(LCTYPE, LOCALE_ICENTURY)                                                                     \
    X(LCTYPE, LOCALE_ITLZERO)                                                                      \
    X(LCTYPE, LOCALE_IDAYLZERO)                                                                    \
    X(LCTYPE, LOCALE_IMONLZERO)                                                                    \
    X(LCTYPE, LOCALE_S1159)                                                                        \
    X(LCTYPE, LOCALE_S2359)                                                                        \
    X(LCTYPE, LOCALE_SDAYNAME1)                                                                    \
    X(LCTYPE, LOCALE_SDAYNAME2)                                                                    \
    X(LCTYPE, LOCALE_SDAYNAME3)                                                                    \
    X(LCTYPE, LOCALE_SDAYNAME4)                                                                    \
    X(LCTYPE, LOCALE_SDAYNAME5)                                                                    \
    X(LCTYPE, LOCALE_SDAYNAME6)                                                                    \
    X(LCTYPE, LOCALE_SDAYNAME7)                                                                    \
    X(LCTYPE, LOCALE_SABBREVDAYNAME1)                                                              \
    X(LCTYPE, LOCALE_SABBREVDAYNAME2)                                                              \
    X(LCTYPE, LOCALE_SABBREVDAYNAME3)                                                              \
    X(LCTYPE, LOCALE_SABBREVDAYNAME4)                                                              \
    X(LCTYPE, LOCALE_SABBREVDAYNAME5)                                                              \
    X(LCTYPE, LOCALE_SABBREVDAYNAME6)                                                              \
    X(LCTYPE, LOCALE_SABBREVDAYNAME7)                                                              \
    X(LCTYPE, LOCALE_SMONTHNAME1)                                                                  \
    X(LCTYPE, LOCALE_SMONTHNAME2)                                                                  \
    X(LCTYPE, LOCALE_SMONTHNAME3)                                                                  \
    X(LCTYPE, LOCALE_SMONTHNAME4)                                                                  \
    X(LCTYPE, LOCALE_SMONTHNAME5)                                                                  \
    X(LCTYPE, LOCALE_SMONTHNAME6)                                                                  \
    X(LCTYPE, LOCALE_SMONTHNAME7)                                                                  \
    X(LCTYPE, LOCALE_SMONTHNAME8)                                                                  \
    X(LCTYPE, LOCALE_SMONTHNAME9)                                                                  \
    X(LCTYPE, LOCALE_SMONTHNAME10)                                                                 \
    X(LCTYPE, LOCALE_SMONTHNAME11)                                                                 \
    X(LCTYPE, LOCALE_SMONTHNAME12)                                                                 \
    X(LCTYPE, LOCALE_SMONTHNAME13)                                                                 \
    X(LCTYPE, LOCALE_SABBREVMONTHNAME1)                                                            \
    X(LCTYPE, LOCALE_SABBREVMONTHNAME2)                                                            \
    X(LCTYPE, LOCALE_SABBREVMONTHNAME3)                                                            \
    X(LCTYPE, LOCALE_SABBREVMONTHNAME4)                                                            \
    X(LCTYPE, LOCALE_SABBREVMONTHNAME5)                                                            \
    X(LCTYPE, LOCALE_SABBREVMONTHNAME6)                                                            \
    X(LCTYPE, LOCALE_SABBREVMONTHNAME7)                                                            \
    X(LCTYPE, LOCALE_SABBREVMONTHNAME8)                                                            \
    X(LCTYPE, LOCALE_SABBREVMONTHNAME9)                                                            \
    X(LCTYPE, LOCALE_SABBREVMONTHNAME10)                                                           \
    X(LCTYPE, LOCALE_SABBREVMONTHNAME11)                                                           \
    X(LCTYPE, LOCALE_SABBREVMONTHNAME12)                                                           \
    X(LCTYPE, LOCALE_SABBREVMONTHNAME13)                                                           \
    X(LCTYPE, LOCALE_SPOSITIVESIGN)                                                                \
    X(LCTYPE, LOCALE_SNEGATIVESIGN)                                                                \
    X(LCTYPE, LOCALE_IPOSSIGNPOSN)                                                                 \
    X(LCTYPE, LOCALE_INEGSIGNPOSN)                                                                 \
    X(LCTYPE, LOCALE_IPOSSYMPRECEDES)                                                              \
    X(LCTYPE, LOCALE_IPOSSEPBYSPACE)                                                               \
    X(LCTYPE, LOCALE_INEGSYMPRECEDES)                                                              \
    X(LCTYPE, LOCALE_INEGSEPBYSPACE)                                                               \
    X(LCTYPE, LOCALE_SISO639LANGNAME)                                                              \
    X(LCTYPE, LOCALE_SISO3166CTRYNAME)                                                             \
    X(LCTYPE, LOCALE_SENGLANGUAGE)                                                                 \
    X(LCTYPE, LOCALE_SENGCOUNTRY)                                                                  \
    X(LCTYPE, LOCALE_STIMEFORMAT)                                                                  \
    X(LCTYPE, LOCALE_IDEFAULTANSICODEPAGE)                                                         \
    X(LCTYPE, LOCALE_ICALENDARTYPE)                                                                \
    X(LCTYPE, LOCALE_IOPTIONALCALENDAR)                                                            \
    X(LCTYPE, LOCALE_IFIRSTDAYOFWEEK)                                                              \
    X(LCTYPE, LOCALE_IFIRSTWEEKOFYEAR)                                                             \
    X(LCTYPE, LOCALE_INEGNUMBER)

namespace win32::macro {
#define ORBEL_TAKE(type, name) inline const ::type name##_ = name;
ORBEL_WIN32_CONSTANTS(ORBEL_TAKE)
#undef ORBEL_TAKE
} // namespace win32::macro

#undef FALSE
#undef TRUE
#undef MAX_PATH
#undef INVALID_FILE_ATTRIBUTES
#undef FILE_ATTRIBUTE_READONLY
#undef FILE_ATTRIBUTE_HIDDEN
#undef FILE_ATTRIBUTE_SYSTEM
#undef FILE_ATTRIBUTE_DIRECTORY
#undef FILE_ATTRIBUTE_ARCHIVE
#undef FILE_ATTRIBUTE_NORMAL
#undef INVALID_HANDLE_VALUE
#undef ERROR_SUCCESS
#undef ERROR_FILE_NOT_FOUND
#undef ERROR_PATH_NOT_FOUND
#undef ERROR_TOO_MANY_OPEN_FILES
#undef ERROR_ACCESS_DENIED
#undef ERROR_INVALID_HANDLE
#undef ERROR_NOT_ENOUGH_MEMORY
#undef ERROR_NO_MORE_FILES
#undef ERROR_GEN_FAILURE
#undef ERROR_INVALID_PARAMETER
#undef ERROR_INSUFFICIENT_BUFFER
#undef ERROR_INVALID_NAME
#undef ERROR_BAD_PATHNAME
#undef ERROR_FILENAME_EXCED_RANGE
#undef ERROR_MORE_DATA
#undef ERROR_NO_MORE_ITEMS
#undef ERROR_INVALID_FLAGS
#undef ERROR_BADDB
#undef ERROR_REGISTRY_IO_FAILED
#undef ERROR_KEY_DELETED
#undef ERROR_CANCELLED
#undef HKEY_CLASSES_ROOT
#undef HKEY_CURRENT_USER
#undef HKEY_LOCAL_MACHINE
#undef HKEY_USERS
#undef KEY_QUERY_VALUE
#undef KEY_SET_VALUE
#undef KEY_CREATE_SUB_KEY
#undef KEY_ENUMERATE_SUB_KEYS
#undef KEY_NOTIFY
#undef KEY_CREATE_LINK
#undef KEY_READ
#undef KEY_WRITE
#undef KEY_ALL_ACCESS
#undef REG_OPTION_NON_VOLATILE
#undef REG_CREATED_NEW_KEY
#undef REG_OPENED_EXISTING_KEY
#undef REG_NONE
#undef REG_SZ
#undef REG_EXPAND_SZ
#undef REG_BINARY
#undef REG_DWORD
#undef REG_DWORD_BIG_ENDIAN
#undef REG_LINK
#undef REG_MULTI_SZ
#undef REG_QWORD
#undef LOCALE_SYSTEM_DEFAULT
#undef LOCALE_USER_DEFAULT
#undef LOCALE_CUSTOM_UNSPECIFIED
#undef LOCALE_NOUSEROVERRIDE
#undef LOCALE_USE_CP_ACP
#undef LOCALE_ILANGUAGE
#undef LOCALE_SLANGUAGE
#undef LOCALE_SABBREVLANGNAME
#undef LOCALE_SNATIVELANGNAME
#undef LOCALE_ICOUNTRY
#undef LOCALE_SCOUNTRY
#undef LOCALE_SABBREVCTRYNAME
#undef LOCALE_SNATIVECTRYNAME
#undef LOCALE_IDEFAULTLANGUAGE
#undef LOCALE_IDEFAULTCOUNTRY
#undef LOCALE_IDEFAULTCODEPAGE
#undef LOCALE_SLIST
#undef LOCALE_IMEASURE
#undef LOCALE_SDECIMAL
#undef LOCALE_STHOUSAND
#undef LOCALE_SGROUPING
#undef LOCALE_IDIGITS
#undef LOCALE_ILZERO
#undef LOCALE_SNATIVEDIGITS
#undef LOCALE_SCURRENCY
#undef LOCALE_SINTLSYMBOL
#undef LOCALE_SMONDECIMALSEP
#undef LOCALE_SMONTHOUSANDSEP
#undef LOCALE_SMONGROUPING
#undef LOCALE_ICURRDIGITS
#undef LOCALE_IINTLCURRDIGITS
#undef LOCALE_ICURRENCY
#undef LOCALE_INEGCURR
#undef LOCALE_SDATE
#undef LOCALE_STIME
#undef LOCALE_SSHORTDATE
#undef LOCALE_SLONGDATE
#undef LOCALE_IDATE
#undef LOCALE_ILDATE
#undef LOCALE_ITIME
#undef LOCALE_ICENTURY
#undef LOCALE_ITLZERO
#undef LOCALE_IDAYLZERO
#undef LOCALE_IMONLZERO
#undef LOCALE_S1159
#undef LOCALE_S2359
#undef LOCALE_SDAYNAME1
#undef LOCALE_SDAYNAME2
#undef LOCALE_SDAYNAME3
#undef LOCALE_SDAYNAME4
#undef LOCALE_SDAYNAME5
#undef LOCALE_SDAYNAME6
#undef LOCALE_SDAYNAME7
#undef LOCALE_SABBREVDAYNAME1
#undef LOCALE_SABBREVDAYNAME2
#undef LOCALE_SABBREVDAYNAME3
#undef LOCALE_SABBREVDAYNAME4
#undef LOCALE_SABBREVDAYNAME5
#undef LOCALE_SABBREVDAYNAME6
#undef LOCALE_SABBREVDAYNAME7
#undef LOCALE_SMONTHNAME1
#undef LOCALE_SMONTHNAME2
#undef LOCALE_SMONTHNAME3
#undef LOCALE_SMONTHNAME4
#undef LOCALE_SMONTHNAME5
#undef LOCALE_SMONTHNAME6
#undef LOCALE_SMONTHNAME7
#undef LOCALE_SMONTHNAME8
#undef LOCALE_SMONTHNAME9
#undef LOCALE_SMONTHNAME10
#undef LOCALE_SMONTHNAME11
#undef LOCALE_SMONTHNAME12
#undef LOCALE_SMONTHNAME13
#undef LOCALE_SABBREVMONTHNAME1
#undef LOCALE_SABBREVMONTHNAME2
#undef LOCALE_SABBREVMONTHNAME3
#undef LOCALE_SABBREVMONTHNAME4
#undef LOCALE_SABBREVMONTHNAME5
#undef LOCALE_SABBREVMONTHNAME6
#undef LOCALE_SABBREVMONTHNAME7
#undef LOCALE_SABBREVMONTHNAME8
#undef LOCALE_SABBREVMONTHNAME9
#undef LOCALE_SABBREVMONTHNAME10
#undef LOCALE_SABBREVMONTHNAME11
#undef LOCALE_SABBREVMONTHNAME12
#undef LOCALE_SABBREVMONTHNAME13
#undef LOCALE_SPOSITIVESIGN
#undef LOCALE_SNEGATIVESIGN
#undef LOCALE_IPOSSIGNPOSN
#undef LOCALE_INEGSIGNPOSN
#undef LOCALE_IPOSSYMPRECEDES
#undef LOCALE_IPOSSEPBYSPACE
#undef LOCALE_INEGSYMPRECEDES
#undef LOCALE_INEGSEPBYSPACE
#undef LOCALE_SISO639LANGNAME
#undef LOCALE_SISO3166CTRYNAME
#undef LOCALE_SENGLANGUAGE
#undef LOCALE_SENGCOUNTRY
#undef LOCALE_STIMEFORMAT
#undef LOCALE_IDEFAULTANSICODEPAGE
#undef LOCALE_ICALENDARTYPE
#undef LOCALE_IOPTIONALCALENDAR
#undef LOCALE_IFIRSTDAYOFWEEK
#undef LOCALE_IFIRSTWEEKOFYEAR
#undef LOCALE_INEGNUMBER

namespace win32 {

// Types.
using ::BOOL;
using ::BYTE;
using ::DWORD;
using ::FILETIME;
using ::HANDLE;
using ::HKEY;
using ::LCID;
using ::LCTYPE;
using ::LONG;
using ::LPBYTE;
using ::LPCSTR;
using ::LPDWORD;
using ::LPSTR;
using ::PHKEY;
using ::REGSAM;
using ::SECURITY_ATTRIBUTES;
using ::UINT;
using ::WIN32_FIND_DATAA;

#define ORBEL_GIVE(type, name) inline const ::type name = macro::name##_;
ORBEL_WIN32_CONSTANTS(ORBEL_GIVE)
#undef ORBEL_GIVE

// Errors.
using ::GetLastError;
using ::SetLastError;

// Files, search, paths, drives and the system version.
using ::FindClose;
using ::FindFirstFileA;
using ::FindNextFileA;
using ::GetCurrentDirectoryA;
using ::GetFileAttributesA;
using ::GetLogicalDrives;
using ::GetShortPathNameA;
using ::GetVersion;

// Profile (INI) files.
using ::GetPrivateProfileStringA;
using ::WritePrivateProfileStringA;

// The registry.
using ::ExpandEnvironmentStringsA;
using ::RegCloseKey;
using ::RegCreateKeyExA;
using ::RegDeleteKeyA;
using ::RegDeleteValueA;
using ::RegEnumKeyExA;
using ::RegEnumValueA;
using ::RegOpenKeyExA;
using ::RegQueryValueExA;
using ::RegSetValueExA;

// National language support.
using ::GetACP;
using ::GetLocaleInfoA;
using ::GetOEMCP;
using ::GetSystemDefaultLCID;
using ::GetUserDefaultLCID;

} // namespace win32
