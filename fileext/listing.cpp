// FILEEXT directory listing: orb-%directory-files, the names in a directory or those that
// match a pattern, optionally only the subdirectories or only the other entries.
#include "fileext/fileext.h"

#include "args/args.h"
#include "platform/win32.h"

#include <cstring>

namespace fileext {

namespace {

// The Windows path limit, terminator included.
constexpr std::size_t patternSize = 260;

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// Appends a tail; false, with the text unchanged, when it would not fit the buffer.
bool appendText(char* text, std::size_t size, const char* tail) {
    std::size_t n = std::strlen(text), m = std::strlen(tail);
    if (n + m >= size) return false;
    std::memcpy(text + n, tail, m + 1);
    return true;
}

// One backslash unless the text ends in a separator already; false when it would not fit.
bool addSlash(char* text, std::size_t size) {
    std::size_t n = std::strlen(text);
    if (n > 0 && isSeparator(text[n - 1])) return true;
    return appendText(text, size, "\\");
}

// The search pattern from dir and an optional fspec, "*.*" for a directory without one;
// false when it does not fit.
bool buildPattern(char* pattern, const char* dir, const char* fspec) {
    pattern[0] = '\0';
    if (!appendText(pattern, patternSize, dir)) return false;
    if (fspec) return addSlash(pattern, patternSize) && appendText(pattern, patternSize, fspec);
    if (!isDirectory(pattern)) return true; // a pattern already, or nothing to find
    return addSlash(pattern, patternSize) && appendText(pattern, patternSize, "*.*");
}

bool keeps(const win32::WIN32_FIND_DATAA& entry, int flag) {
    bool directory = (entry.dwFileAttributes & win32::FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (flag == -1) return directory;
    if (flag == 1) return !directory;
    return true;
}

// The kept entries as a chain of string records in the search's order. The chain's end is
// kept at hand, so a long listing costs one step per entry.
struct resbuf* listEntries(const char* pattern, int flag) {
    win32::WIN32_FIND_DATAA entry;
    win32::HANDLE search = win32::FindFirstFileA(pattern, &entry);
    if (search == win32::INVALID_HANDLE_VALUE) return nullptr;
    struct resbuf* list = nullptr;
    struct resbuf** end = &list;
    do {
        if (!keeps(entry, flag)) continue;
        struct resbuf* rb = stringRecord(entry.cFileName);
        if (!rb) break;
        *end = rb;
        end = &rb->rbnext;
    } while (win32::FindNextFileA(search, &entry));
    win32::FindClose(search);
    return list;
}

} // namespace

int orb_directory_files() {
    argBegin("(orb-%directory-files dir [fspec [flag]])");
    const char* dir = argString(0);
    if (!dir) {
        argFail(ERR_BAD_FILENAME);
        return RSERR;
    }
    const char* fspec = argString(1);
    std::int32_t flag = 0;
    if (argCursor.current) argShort(&flag, 1);

    char pattern[patternSize];
    if (!buildPattern(pattern, dir, fspec)) return retBool(false);
    struct resbuf* list = listEntries(pattern, flag);
    if (!list) return retBool(false);
    acedRetList(list);
    acutRelRb(list);
    return RSRSLT;
}

} // namespace fileext
