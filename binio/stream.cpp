// BINIO's character stream: a file as a stream of bytes. There is no push-back store:
// stepping back and looking ahead move the descriptor's position, so every reader sees
// what these functions leave there.
#include "binio/binio.h"
#include "binio/handles.h"

#include "args/args.h"
#include "platform/crt.h"

#include <cstdint>

namespace binio {

namespace {

// The optional eof-error-p, eof-value and recursive-p, read quietly; each is read only
// when the one before it was. recursive-p is never used.
struct EndOfFile {
    int error = 0;
    std::int32_t value = 0;
};

EndOfFile readEndOfFile() {
    EndOfFile eof;
    if (argBool(&eof.error, 1) && argShort(&eof.value, 1)) {
        int recursive;
        argBool(&recursive, 1);
    }
    return eof;
}

// read-char and peek-char answer eof-value for a handle that is not open, unless eof-error-p
// asks for the report. False when the call is to end with `*status`.
bool streamOpen(int fd, int* status) {
    EndOfFile eof = readEndOfFile();
    if (handleIsOpen(fd)) return true;
    if (eof.error) {
        argFail(ERR_NOT_OPEN);
        *status = RSERR;
    } else {
        acedRetInt(eof.value);
        *status = RSRSLT;
    }
    return false;
}

// The "C" locale's white space.
bool isSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Steps over one argument, a whole list included.
void skipArgument() {
    int depth = 0;
    do {
        struct resbuf* rb = argCursor.current;
        if (!rb) break;
        if (rb->restype == RTLB) ++depth;
        if (rb->restype == RTLE) --depth;
        argCursor.current = rb->rbnext;
    } while (depth > 0);
    ++argCursor.number;
}

enum class Peek { Plain, Space, Scan };

} // namespace

int binio_read_char() {
    argBegin("(binio-read-char file [eof-error-p [eof-value [recursive-p]]])");
    std::int32_t fd;
    if (!argShort(&fd, 0)) return RSERR;
    int status;
    if (!streamOpen(fd, &status)) return status;
    unsigned char c;
    Got got = readByte(fd, &c);
    if (got == Got::failed) return runtimeFailed();
    if (got == Got::all) acedRetInt(c);
    return RSRSLT;
}

// One byte back; the answer is the byte before the new position. At position 1 the step
// back is made and there is no such byte; at position 0 nothing moves. Neither reads ahead.
// When that byte does not arrive (a handle open for writing only, a position past the end
// of the file), the step back is still one byte: the position never moves back by two. That
// look behind is no read of the file's content, so its failure is no error.
int binio_unread_char() {
    argBegin("(binio-unread-char char file)");
    std::int32_t ignored;
    if (!argShort(&ignored, 0)) {
        argFail(ERR_NO_INTEGER);
        return RSERR;
    }
    int fd;
    if (!takeHandle(&fd, ERR_NOT_OPEN)) return RSERR;
    if (crt::_lseek(fd, -2, crt::_SEEK_CUR) == -1) {
        crt::_lseek(fd, -1, crt::_SEEK_CUR);
        return RSRSLT;
    }
    unsigned char c;
    if (readByte(fd, &c) == Got::all)
        acedRetInt(c);
    else
        crt::_lseek(fd, 1, crt::_SEEK_CUR);
    return RSRSLT;
}

// Looks at the next byte, the next byte that is no white space (T), or the next byte equal
// to a target (a nonzero integer), and gives back all it read with one seek, also when a read
// fails.
int binio_peek_char() {
    argBegin("(binio-peek-char peek-type file [eof-error-p [eof-value [recursive-p]]])");
    const struct resbuf* type = argCursor.current;
    Peek mode = Peek::Plain;
    int target = 0;
    if (type && type->restype == RTT) mode = Peek::Space;
    if (type && type->restype == RTSHORT && type->resval.rint != 0) {
        mode = Peek::Scan;
        target = type->resval.rint;
    }
    skipArgument();
    std::int32_t fd;
    if (!argShort(&fd, 0)) return RSERR;
    int status;
    if (!streamOpen(fd, &status)) return status;
    crt::_off_t consumed = 0;
    unsigned char c;
    Got got;
    while ((got = readByte(fd, &c)) == Got::all) {
        ++consumed;
        bool found = mode == Peek::Plain || (mode == Peek::Space && !isSpace(c)) ||
                     (mode == Peek::Scan && c == target);
        if (found) {
            acedRetInt(c);
            break;
        }
    }
    // Reported before the seek, which may set the runtime's error number anew.
    status = got == Got::failed ? runtimeFailed() : RSRSLT;
    if (consumed) crt::_lseek(fd, -consumed, crt::_SEEK_CUR);
    return status;
}

} // namespace binio
