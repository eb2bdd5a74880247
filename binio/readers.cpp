// BINIO's readers: the formats of the writers read back, one value per call. A fixed-width
// value is one _read; strings and lines are read a byte per call, so the position always
// stands right behind what was consumed. The end of the file answers no value (or what stands
// read); a read that fails is reported with the runtime's error.
#include "binio/binio.h"
#include "binio/handles.h"

#include "args/args.h"
#include "platform/crt.h"

#include <bit>
#include <cstdint>

namespace binio {

Got readByte(int fd, unsigned char* byte) {
    int n = crt::_read(fd, byte, 1);
    return n == 1 ? Got::all : n == 0 ? Got::end : Got::failed;
}

// A call that the user's break interrupted (a read of a terminal or a FIFO waiting for
// input) is cancelled, not failed: no report, RTCAN.
int runtimeFailed() {
    int error = 0;
    crt::_get_errno(&error);
    if (error == crt::errnum::intr && acedUsrBrk()) return RTCAN;
    argFail(ERR_RUNTIME + error);
    return RSERR;
}

namespace {

// Fewer than `width` bytes arriving is the end of the file; those that did stay consumed.
Got readLittleEndian(int fd, unsigned width, std::uint64_t* bits) {
    unsigned char bytes[8];
    int n = crt::_read(fd, bytes, width);
    if (n < 0) return Got::failed;
    if (n != static_cast<int>(width)) return Got::end;
    *bits = 0;
    for (unsigned i = 0; i < width; ++i)
        *bits |= std::uint64_t{bytes[i]} << (8 * i);
    return Got::all;
}

// A 2049th byte: it stays consumed, the rest of the string unread.
int tooLong() {
    argFail(ERR_STRING_SIZE);
    return RSERR;
}

// After a CR: a LF with it belongs to the line end, any other byte to the next line. False
// when the look at the next byte fails.
bool finishLineEnd(int fd) {
    if (macLines(fd)) return true;
    unsigned char next;
    Got got = readByte(fd, &next);
    if (got == Got::all && next != '\n') crt::_lseek(fd, -1, crt::_SEEK_CUR);
    return got != Got::failed;
}

} // namespace

int binio_fgetc() {
    argBegin("(binio-fgetc <file>)");
    int fd;
    if (!takeHandle(&fd, ERR_NOT_OPEN)) return RSERR;
    std::uint64_t bits;
    Got got = readLittleEndian(fd, 1, &bits);
    if (got == Got::failed) return runtimeFailed();
    if (got == Got::all) acedRetInt(static_cast<int>(bits));
    return RSRSLT;
}

int binio_fgetint() {
    argBegin("(binio-fgetint <file>)");
    int fd;
    if (!takeHandle(&fd, ERR_NOT_OPEN)) return RSERR;
    std::uint64_t bits;
    Got got = readLittleEndian(fd, 2, &bits);
    if (got == Got::failed) return runtimeFailed();
    if (got == Got::all) acedRetInt(static_cast<std::int16_t>(bits));
    return RSRSLT;
}

// Unsigned, unlike binio-fputlong: four bytes 0xFF read back as 4294967295.0.
int binio_fgetlong() {
    argBegin("(binio-fgetlong <file>)");
    int fd;
    if (!takeHandle(&fd, ERR_NOT_OPEN)) return RSERR;
    std::uint64_t bits;
    Got got = readLittleEndian(fd, 4, &bits);
    if (got == Got::failed) return runtimeFailed();
    if (got == Got::all) retUnsigned(static_cast<std::uint32_t>(bits));
    return RSRSLT;
}

// A bad handle is reported but ends the call normally, with no value.
int binio_fgetreal() {
    argBegin("(binio-fgetreal <file>)");
    int fd;
    if (!takeHandle(&fd, ERR_NOT_OPEN)) return RSRSLT;
    std::uint64_t bits;
    Got got = readLittleEndian(fd, 8, &bits);
    if (got == Got::failed) return runtimeFailed();
    if (got == Got::all) acedRetReal(std::bit_cast<double>(bits));
    return RSRSLT;
}

// Up to a zero byte or the end of the file; a bad handle ends normally, as in fgetreal.
int binio_fgets() {
    // No opening parenthesis: the usage text as it has always printed. Do not add one.
    argBegin("binio-fgets <file>)");
    int fd;
    if (!takeHandle(&fd, ERR_NOT_OPEN)) return RSRSLT;
    char text[maxStringSize + 1];
    std::size_t n = 0;
    unsigned char c;
    for (;;) {
        Got got = readByte(fd, &c);
        if (got == Got::failed) return runtimeFailed();
        if (got == Got::end || c == 0) break;
        if (n == maxStringSize) return tooLong();
        text[n++] = static_cast<char>(c);
    }
    text[n] = '\0';
    acedRetStr(text);
    return RSRSLT;
}

// Up to LF, CR LF or a lone CR (on a "Mac" handle CR and LF each end a line); an empty
// line and the end of the file both give nil.
int binio_fgetstring() {
    // No opening parenthesis: the usage text as it has always printed. Do not add one.
    argBegin("binio-fgetstring <file>)");
    int fd;
    if (!takeHandle(&fd, ERR_NOT_OPEN)) return RSERR;
    char line[maxStringSize + 1];
    std::size_t n = 0;
    unsigned char c;
    for (;;) {
        Got got = readByte(fd, &c);
        if (got == Got::failed) return runtimeFailed();
        if (got == Got::end || c == '\n') break;
        if (c == '\r') {
            if (!finishLineEnd(fd)) return runtimeFailed();
            break;
        }
        if (n == maxStringSize) return tooLong();
        line[n++] = static_cast<char>(c);
    }
    line[n] = '\0';
    if (line[0] == '\0')
        acedRetNil();
    else
        acedRetStr(line);
    return RSRSLT;
}

} // namespace binio
