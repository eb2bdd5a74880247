// The Windows registry as the plug-in sees it, over a store that outlives the process and is
// shared by every process of the user: an SQLite database, by default
// $XDG_DATA_HOME/orbel/registry.sqlite3, another file when ORBEL_REGISTRY names one. Included
// by platform/win32.h.
//
// Key and value names compare without regard to case (ASCII letters) and keep the case they
// were created with. Every write is one transaction on disk before the call answers; calls of
// several processes wait for each other, up to 60 s (then ERROR_REGISTRY_IO_FAILED, with the
// reason on standard error) or until the user's break (ERROR_CANCELLED). A store file that
// is no registry store answers ERROR_BADDB to every call and is left as it is.
#pragma once

#include <cstdint>

namespace win32 {

using LONG = std::int32_t;
using BYTE = std::uint8_t;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using REGSAM = DWORD;
using HKEY = struct HKEY__*;
using PHKEY = HKEY*;

struct SECURITY_ATTRIBUTES;

inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000});
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(std::uintptr_t{0x80000003});

// Access rights of a key handle.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001, KEY_SET_VALUE = 0x0002, KEY_CREATE_SUB_KEY = 0x0004,
                 KEY_ENUMERATE_SUB_KEYS = 0x0008, KEY_NOTIFY = 0x0010, KEY_CREATE_LINK = 0x0020,
                 KEY_READ = 0x20019, KEY_WRITE = 0x20006, KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2;

// Value types.
constexpr DWORD REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4,
                REG_DWORD_BIG_ENDIAN = 5, REG_LINK = 6, REG_MULTI_SZ = 7, REG_QWORD = 11;

// The registry calls' answers, beside the general codes of win32.h.
constexpr DWORD ERROR_BAD_PATHNAME = 161, ERROR_MORE_DATA = 234, ERROR_NO_MORE_ITEMS = 259,
                ERROR_BADDB = 1009, ERROR_KEY_DELETED = 1018, ERROR_REGISTRY_IO_FAILED = 1016;

// Opens an existing key below `key` (a root or an open handle); an empty or null `subKey`
// opens the key itself. A subkey path is key names separated by `\`; a leading `\` is
// refused (ERROR_BAD_PATHNAME), a trailing one accepted; `/` is part of a name.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Opens the key, creating it and every missing key on the way in one transaction.
// `disposition`, when given, tells which of the two happened. A key to be made with a name of
// more than 255 characters, or more than 512 levels below its root, is refused
// (ERROR_INVALID_PARAMETER) and nothing is made.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     REGSAM access, const SECURITY_ATTRIBUTES* security, PHKEY result,
                     LPDWORD disposition);
// A value's type and data; a null or empty name is the key's default value. With `data`
// null, only the size. When `*size` is too small: ERROR_MORE_DATA, the size needed, the
// buffer untouched. The size is the size stored: a string stored without its terminator
// reads back without one.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size);
// Stores the `size` bytes of `data` as they are, with the type given.
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
// Deletes the subkey with its values; an empty `subKey` deletes the handle's own key. A key
// that has subkeys, or a root, is refused (ERROR_ACCESS_DENIED).
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
// The name of the subkey at `index`, in the order of the upper-cased names; `*nameSize` is
// the buffer's size in, the name's length out. ERROR_NO_MORE_ITEMS past the last one; when
// the buffer is too small, ERROR_MORE_DATA with the size needed (terminator included) and
// nothing written. Keys have no class: `*classSize` answers 0.
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                   LPSTR keyClass, LPDWORD classSize, FILETIME* lastWriteTime);
// Deletes one value; ERROR_FILE_NOT_FOUND when there is none of that name.
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
// The value at `index`, in the order of the upper-cased names: its name with the protocol of
// RegEnumKeyExA, its type and data with that of RegQueryValueExA.
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD nameSize, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegCloseKey(HKEY key);

} // namespace win32
