// INIFILE: inifile-get and inifile-set, the argument handling around the profile calls. The
// file's format, where a bare file name lies and any caching are the system's.
#include "inifile/inifile.h"

#include "args/args.h"
#include "platform/win32.h"

namespace inifile {

namespace {

// Shared by every inifile-get: a value read is at most 255 characters.
char answer[256];
const char noDefault[] = "";

// The next required string; a missing or non-string one is reported twice (by the reader,
// then with the handler's code).
const char* stringArg() {
    const char* text = argString(0);
    if (!text) argFail(ERR_NO_STRING);
    return text;
}

} // namespace

int inifile_get() {
    argBegin("(inifile-get section entry filename)");
    const char* section = stringArg();
    if (!section) return RSERR;
    const char* entry = stringArg();
    if (!entry) return RSERR;
    const char* filename = stringArg();
    if (!filename) return RSERR;
    // An empty name asks for the list of names, of which the answer is the first.
    if (!*section) section = nullptr;
    if (!*entry) entry = nullptr;
    if (win32::GetPrivateProfileStringA(section, entry, noDefault, answer, sizeof answer,
                                        filename) != 0)
        acedRetStr(answer);
    return RSRSLT;
}

int inifile_set() {
    argBegin("(inifile-set section entry string filename)");
    const char* section = stringArg();
    if (!section) return RSERR;
    const char* entry = stringArg();
    if (!entry) return RSERR;
    const char* string = stringArg();
    if (!string) return RSERR;
    const char* filename = stringArg();
    if (!filename) return RSERR;
    // Empty strings stay empty names: a null one would ask the system to delete.
    if (win32::WritePrivateProfileStringA(section, entry, string, filename))
        acedRetT();
    else if (win32::GetLastError() == win32::ERROR_CANCELLED && acedUsrBrk())
        return RTCAN; // the user broke off a wait for another program's write
    return RSRSLT;
}

} // namespace inifile
