// BINIO's handles: the two per-handle flag tables, the handle rule, and opening, closing
// and positioning files. A handle is the runtime's descriptor itself; only 0 to 254 are
// handed out, so that both tables cover every handle binio-fopen gives.
#include "binio/binio.h"
#include "binio/handles.h"

#include "args/args.h"
#include "platform/crt.h"

#include <cstdint>

namespace binio {

namespace {

constexpr int tableSize = 255;

// Set while binio-fopen's descriptor is open; serves closeAllFiles only, never the handle
// test, so a handle the runtime opened otherwise is usable all the same.
bool openFlags[tableSize];
// Set when the file was opened with the prefix "Mac". Kept after a close until the
// descriptor is opened again.
bool macFlags[tableSize];

bool inTables(int fd) {
    return fd >= 0 && fd < tableSize;
}

struct OpenMode {
    int flags;
    bool mac;
};

// Only the first one or two characters after an optional "Mac" decide; the rest is ignored.
bool parseMode(const char* mode, OpenMode* out) {
    out->mac = false;
    if (mode[0] == 'M') {
        if (mode[1] != 'a' || mode[2] != 'c') return false;
        out->mac = true;
        mode += 3;
    }
    const int base = crt::_O_BINARY;
    switch (mode[0]) {
    case 'r': out->flags = base | (mode[1] == '+' ? crt::_O_RDWR : crt::_O_RDONLY); return true;
    case 'w':
        // "w" writes over an existing file in place; only "w+" truncates. Neither reads.
        out->flags = base | crt::_O_WRONLY | crt::_O_CREAT | (mode[1] == '+' ? crt::_O_TRUNC : 0);
        return true;
    case 'a': out->flags = base | crt::_O_WRONLY | crt::_O_CREAT | crt::_O_APPEND; return true;
    default: return false;
    }
}

int openFailed() {
    int error = 0;
    crt::_get_errno(&error);
    if (error == crt::errnum::intr && acedUsrBrk()) return RTCAN; // a FIFO's open, broken off
    argFail(ERR_OPEN_FAILED);
    return RSERR;
}

} // namespace

// The runtime's own descriptor test: exactly the descriptors it has open pass, and a write
// of one byte then costs the write alone (a status call between writes costs as much again).
bool handleIsOpen(int handle) {
    return crt::_get_osfhandle(handle) != -1;
}

void closeAllFiles() {
    for (int fd = 0; fd < tableSize; ++fd) {
        if (!openFlags[fd]) continue;
        crt::_close(fd);
        openFlags[fd] = false;
    }
}

void load() {
    for (int fd = 0; fd < tableSize; ++fd)
        openFlags[fd] = macFlags[fd] = false;
}

void unload() {
    closeAllFiles();
}

bool takeHandle(int* fd, int code) {
    std::int32_t handle;
    if (!argShort(&handle, 0) || !handleIsOpen(handle)) {
        argFail(code);
        return false;
    }
    *fd = handle;
    return true;
}

bool macLines(int fd) {
    return inTables(fd) && macFlags[fd];
}

// ---- Handlers ----------------------------------------------------------------------------

int binio_fopen() {
    argBegin("(binio-fopen filename [mode])");
    const char* name = argString(0);
    if (!name) {
        argFail(ERR_NO_STRING);
        return RSERR;
    }
    const char* mode = argString(1);
    OpenMode m;
    if (!parseMode(mode ? mode : "r", &m)) {
        acdbFail("BINIO: invalid mode argument");
        return RSERR;
    }
    int fd = crt::_open(name, m.flags, crt::_S_IREAD | crt::_S_IWRITE);
    if (fd < 0) return openFailed();
    if (fd >= tableSize) {
        crt::_close(fd);
        return openFailed();
    }
    openFlags[fd] = true;
    macFlags[fd] = m.mac;
    acedRetInt(fd);
    return RSRSLT;
}

int binio_fclose() {
    argBegin("(binio-fclose <file>)");
    int fd;
    if (!takeHandle(&fd, ERR_CLOSE_NOT_OPEN)) return RSERR;
    crt::_close(fd);
    if (inTables(fd)) openFlags[fd] = false;
    return RSRSLT;
}

int binio_fcloseall() {
    argBegin("(binio-fcloseall)");
    closeAllFiles();
    return RSRSLT;
}

int binio_fseek() {
    argBegin("(binio-fseek <file> <position> [<start-from>])");
    int fd;
    if (!takeHandle(&fd, ERR_NOT_OPEN)) return RSERR;
    std::int32_t position;
    if (!argLong(&position, 0)) {
        argFail(ERR_NO_LONG);
        return RSERR;
    }
    std::int32_t origin = crt::_SEEK_SET;
    argShort(&origin, 1);
    // A failed seek leaves the position alone and is not reported; the answer is the
    // argument, whatever the seek did.
    crt::_lseek(fd, position, origin);
    retUnsigned(static_cast<std::uint32_t>(position));
    return RSRSLT;
}

int binio_ftell() {
    argBegin("(binio-ftell <file>)");
    int fd;
    if (!takeHandle(&fd, ERR_NOT_OPEN)) return RSERR;
    retUnsigned(static_cast<std::uint32_t>(crt::_tell(fd)));
    return RSRSLT;
}

int binio_rewind() {
    argBegin("(binio-rewind <file>)");
    int fd;
    if (!takeHandle(&fd, ERR_NOT_OPEN)) return RSERR;
    crt::_lseek(fd, 0, crt::_SEEK_SET);
    acedRetInt(0);
    return RSRSLT;
}

} // namespace binio
