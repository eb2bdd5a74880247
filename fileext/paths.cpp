// FILEEXT paths, drives, directories and system queries: making and removing directories,
// full and short path names, the drive letters, the current directory, the BINIO handle
// test, two fixed answers about the environment and the system version.
#include "fileext/fileext.h"

#include "args/args.h"
#include "platform/crt.h"
#include "platform/win32.h"

namespace fileext {

namespace {

// The Windows path limit, terminator included.
constexpr win32::DWORD pathSize = 260;
constexpr win32::DWORD currentDirSize = 2048;

// An answer of a call with the Windows size protocol: the text's length on success, the size
// it would need (terminator included) when the buffer is too small, 0 on failure. Only the
// first kind leaves a text in the buffer.
bool fitted(win32::DWORD answer, win32::DWORD size) {
    return answer != 0 && answer < size;
}

} // namespace

int orb_mkdir() {
    const char* name = fileNameArg("(orb-%mkdir dirname)");
    if (!name) return RSERR;
    return retBool(crt::_mkdir(name) == 0);
}

int orb_rmdir() {
    const char* name = fileNameArg("(orb-%rmdir dirname)");
    if (!name) return RSERR;
    return retBool(crt::_rmdir(name) == 0);
}

int orb_fullpath() {
    const char* name = fileNameArg("(orb-%fullpath filename)");
    if (!name) return RSERR;
    char buffer[pathSize];
    if (crt::_fullpath(buffer, name, sizeof buffer))
        acedRetStr(buffer);
    else
        acedRetNil();
    return RSRSLT;
}

int orb_dos_filename() {
    const char* name = fileNameArg("(orb-%dos-filename filename)");
    if (!name) return RSERR;
    char buffer[pathSize];
    if (fitted(win32::GetShortPathNameA(name, buffer, sizeof buffer), sizeof buffer))
        acedRetStr(buffer);
    else
        acedRetNil();
    return RSRSLT;
}

int orb_current_path() {
    argBegin("(orb-%current-path)");
    char buffer[currentDirSize];
    if (fitted(win32::GetCurrentDirectoryA(sizeof buffer, buffer), sizeof buffer))
        acedRetStr(buffer);
    return RSRSLT;
}

int orb_get_drives_string() {
    if (acedUsrBrk()) return RTCAN;
    argBegin("(orb-%get-drives-string)");
    static char letters[27]; // rewritten by every call
    win32::DWORD drives = win32::GetLogicalDrives();
    int n = 0;
    for (int bit = 0; bit < 26; ++bit)
        if (drives & (win32::DWORD{1} << bit)) letters[n++] = static_cast<char>('A' + bit);
    letters[n] = '\0';
    acedRetStr(letters);
    return RSRSLT;
}

// A fixed answer: no argument cursor, any arguments ignored.
int orb_acad_connection_p() {
    acedRetT();
    return RSRSLT;
}

// Looks at the first argument where it lies; only a 16-bit integer counts as a handle.
int orb_open_file_p() {
    argBegin("(orb-%open-file-p file)");
    const struct resbuf* rb = argCursor.current;
    // The runtime's own descriptor test, as BINIO makes it.
    if (rb && rb->restype == RTSHORT && crt::_get_osfhandle(rb->resval.rint) != -1) acedRetT();
    return RSRSLT;
}

// A fixed answer, like orb-%acad-connection-p.
int orb_protectedp() {
    acedRetNil();
    return RSRSLT;
}

int orb_sys_version() {
    argBegin("(orb-sys-version)");
    win32::DWORD v = win32::GetVersion();
    int major = v & 0xFF, minor = (v >> 8) & 0xFF;
    int platform = 2, build = static_cast<int>(v >> 16);
    if (v & 0x80000000u) {
        platform = major < 4 ? 0 : 1;
        build = major < 4 ? build & 0x7FFF : 0;
    }
    struct resbuf* list =
        acutBuildList(RTSHORT, platform, RTSHORT, major, RTSHORT, minor, RTSHORT, build, 0);
    acedRetList(list);
    acutRelRb(list);
    return RSRSLT;
}

} // namespace fileext
