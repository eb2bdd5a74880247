// Profile (INI) files: sections in square brackets holding name=value lines, read and written
// as bytes of the ANSI code page. A file name without a directory part is in the Windows
// directory (ORBEL_WINDIR, else $XDG_DATA_HOME/orbel/windows, made when first written);
// other names go through the path view. Included at the end of platform/win32.h.
#pragma once

namespace win32 {

// A write that waited for another writer's lock longer than a minute (a break that ends the
// wait is ERROR_CANCELLED).
constexpr DWORD ERROR_TIMEOUT = 1460;

// Names match without regard to case; blanks around names and values do not count, and one
// pair of matching outer quotes is taken off a value. Only the first of duplicate sections
// is searched and the first of duplicate keys wins; a line beginning with `[` but without `]`
// opens no section.
// A null section answers the section names and a null key the key names of the section, each
// ended by a zero byte, then one more (a key whose name begins with `;` is found, but left
// out of the list); a list too long for the buffer is cut to `size` - 2 bytes plus two zero
// bytes and answers `size` - 2. A value (or the default, when the key is missing) too long is
// cut to `size` - 1 characters. Answers the count without the last zero.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);

// Sets a key's value; a null value deletes the key, a null key the whole section. Every other
// byte of the file stays; a new key goes to the end of its section, a new section to the end
// of the file, with CR LF line ends; a key and a value lose their leading blanks and keep
// their trailing ones. The file is replaced as a whole (a new file beside it, flushed,
// renamed over it), under an advisory lock held from reading to renaming. FALSE for a
// read-only file or directory, for a link that the kernel's rule for shared directories
// would not follow (ERROR_ACCESS_DENIED), for a wait for the lock that the user broke off or
// that lasted a minute, and for a name or value that would not read back (a line break, `=`
// in a key, `]` in a section).
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

} // namespace win32
