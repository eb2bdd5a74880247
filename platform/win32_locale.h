// National language support: the code pages, locale identifiers and locale information of the
// Windows API. The user's locale is the one the environment names (LC_ALL, else LANG; C and
// POSIX count as English (United States)), the system's the one the machine's settings name
// (/etc/default/locale, /etc/locale.conf), else the user's. Texts are in the ANSI code page
// that GetACP answers: 65001 (UTF-8) for a UTF-8 locale, else the Windows code page of its
// code set. Included by platform/win32.h.
#pragma once

#include <cstdint>

namespace win32 {

using LCID = DWORD;
using LCTYPE = DWORD;
using UINT = unsigned int;

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800, LOCALE_USER_DEFAULT = 0x0400,
               LOCALE_CUSTOM_UNSPECIFIED = 0x1000;

// Flags that may accompany an LCTYPE: no user overrides exist here, and every text is in the
// ANSI code page already.
constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000, LOCALE_USE_CP_ACP = 0x40000000;

constexpr DWORD ERROR_INVALID_FLAGS = 1004;

// The locale information types, by value.
constexpr LCTYPE LOCALE_ILANGUAGE = 0x01, LOCALE_SLANGUAGE = 0x02, LOCALE_SABBREVLANGNAME = 0x03,
                 LOCALE_SNATIVELANGNAME = 0x04, LOCALE_ICOUNTRY = 0x05, LOCALE_SCOUNTRY = 0x06,
                 LOCALE_SABBREVCTRYNAME = 0x07, LOCALE_SNATIVECTRYNAME = 0x08,
                 LOCALE_IDEFAULTLANGUAGE = 0x09, LOCALE_IDEFAULTCOUNTRY = 0x0A,
                 LOCALE_IDEFAULTCODEPAGE = 0x0B, LOCALE_SLIST = 0x0C, LOCALE_IMEASURE = 0x0D,
                 LOCALE_SDECIMAL = 0x0E, LOCALE_STHOUSAND = 0x0F, LOCALE_SGROUPING = 0x10,
                 LOCALE_IDIGITS = 0x11, LOCALE_ILZERO = 0x12, LOCALE_SNATIVEDIGITS = 0x13,
                 LOCALE_SCURRENCY = 0x14, LOCALE_SINTLSYMBOL = 0x15, LOCALE_SMONDECIMALSEP = 0x16,
                 LOCALE_SMONTHOUSANDSEP = 0x17, LOCALE_SMONGROUPING = 0x18,
                 LOCALE_ICURRDIGITS = 0x19, LOCALE_IINTLCURRDIGITS = 0x1A, LOCALE_ICURRENCY = 0x1B,
                 LOCALE_INEGCURR = 0x1C, LOCALE_SDATE = 0x1D, LOCALE_STIME = 0x1E,
                 LOCALE_SSHORTDATE = 0x1F, LOCALE_SLONGDATE = 0x20, LOCALE_IDATE = 0x21,
                 LOCALE_ILDATE = 0x22, LOCALE_ITIME = 0x23, LOCALE_ICENTURY = 0x24,
                 LOCALE_ITLZERO = 0x25, LOCALE_IDAYLZERO = 0x26, LOCALE_IMONLZERO = 0x27,
                 LOCALE_S1159 = 0x28, LOCALE_S2359 = 0x29, LOCALE_SDAYNAME1 = 0x2A,
                 LOCALE_SDAYNAME2 = 0x2B, LOCALE_SDAYNAME3 = 0x2C, LOCALE_SDAYNAME4 = 0x2D,
                 LOCALE_SDAYNAME5 = 0x2E, LOCALE_SDAYNAME6 = 0x2F, LOCALE_SDAYNAME7 = 0x30,
                 LOCALE_SABBREVDAYNAME1 = 0x31, LOCALE_SABBREVDAYNAME2 = 0x32,
                 LOCALE_SABBREVDAYNAME3 = 0x33, LOCALE_SABBREVDAYNAME4 = 0x34,
                 LOCALE_SABBREVDAYNAME5 = 0x35, LOCALE_SABBREVDAYNAME6 = 0x36,
                 LOCALE_SABBREVDAYNAME7 = 0x37, LOCALE_SMONTHNAME1 = 0x38,
                 LOCALE_SMONTHNAME2 = 0x39, LOCALE_SMONTHNAME3 = 0x3A, LOCALE_SMONTHNAME4 = 0x3B,
                 LOCALE_SMONTHNAME5 = 0x3C, LOCALE_SMONTHNAME6 = 0x3D, LOCALE_SMONTHNAME7 = 0x3E,
                 LOCALE_SMONTHNAME8 = 0x3F, LOCALE_SMONTHNAME9 = 0x40, LOCALE_SMONTHNAME10 = 0x41,
                 LOCALE_SMONTHNAME11 = 0x42, LOCALE_SMONTHNAME12 = 0x43,
                 LOCALE_SABBREVMONTHNAME1 = 0x44, LOCALE_SABBREVMONTHNAME2 = 0x45,
                 LOCALE_SABBREVMONTHNAME3 = 0x46, LOCALE_SABBREVMONTHNAME4 = 0x47,
                 LOCALE_SABBREVMONTHNAME5 = 0x48, LOCALE_SABBREVMONTHNAME6 = 0x49,
                 LOCALE_SABBREVMONTHNAME7 = 0x4A, LOCALE_SABBREVMONTHNAME8 = 0x4B,
                 LOCALE_SABBREVMONTHNAME9 = 0x4C, LOCALE_SABBREVMONTHNAME10 = 0x4D,
                 LOCALE_SABBREVMONTHNAME11 = 0x4E, LOCALE_SABBREVMONTHNAME12 = 0x4F,
                 LOCALE_SPOSITIVESIGN = 0x50, LOCALE_SNEGATIVESIGN = 0x51,
                 LOCALE_IPOSSIGNPOSN = 0x52, LOCALE_INEGSIGNPOSN = 0x53,
                 LOCALE_IPOSSYMPRECEDES = 0x54, LOCALE_IPOSSEPBYSPACE = 0x55,
                 LOCALE_INEGSYMPRECEDES = 0x56, LOCALE_INEGSEPBYSPACE = 0x57,
                 LOCALE_SISO639LANGNAME = 0x59, LOCALE_SISO3166CTRYNAME = 0x5A,
                 LOCALE_SENGLANGUAGE = 0x1001, LOCALE_SENGCOUNTRY = 0x1002,
                 LOCALE_STIMEFORMAT = 0x1003, LOCALE_IDEFAULTANSICODEPAGE = 0x1004,
                 LOCALE_ICALENDARTYPE = 0x1009, LOCALE_IOPTIONALCALENDAR = 0x100B,
                 LOCALE_IFIRSTDAYOFWEEK = 0x100C, LOCALE_IFIRSTWEEKOFYEAR = 0x100D,
                 LOCALE_SMONTHNAME13 = 0x100E, LOCALE_SABBREVMONTHNAME13 = 0x100F,
                 LOCALE_INEGNUMBER = 0x1010;

// The ANSI and OEM code pages: 65001 both for a UTF-8 locale.
UINT GetACP();
UINT GetOEMCP();

// A locale identifier carries a language identifier in its low 16 bits; a locale without a
// Windows identifier answers LOCALE_CUSTOM_UNSPECIFIED.
LCID GetSystemDefaultLCID();
LCID GetUserDefaultLCID();

// One item of a locale (LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT or a locale identifier) as
// text in the ANSI code page. Size protocol: the count of characters written, terminator
// included; with `size` 0 the count needed and the buffer untouched; 0 with
// ERROR_INSUFFICIENT_BUFFER when the text does not fit, nothing written. 0 with
// ERROR_INVALID_FLAGS for an unknown type, ERROR_INVALID_PARAMETER for an unknown locale.
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);

} // namespace win32
