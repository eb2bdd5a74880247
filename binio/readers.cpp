// BINIO's readers: the formats of the writers read back, one value per call. A fixed-width
// value is one _read; strings and lines are read a byte per call, so the position always
// stands right behind what was consumed.
#include "binio/binio.h"
#include "binio/handles.h"

#include "args/args.h"
#include "platform/crt.h"

#include <bit>
#include <cstdint>

namespace binio {

bool readByte(int fd, unsigned char* byte) {
    return crt::_read(fd, byte, 1) == 1;
}

namespace {

// False when fewer than `width` bytes arrive; those that did stay consumed.
bool readLittleEndian(int fd, unsigned width, std::uint64_t* bits) {
    unsigned char bytes[8];
    if (crt::_read(fd, bytes, width) != static_cast<int>(width)) return false;
    *bits = 0;
    for (unsigned i = 0; i < width; ++i)
        *bits |= std::uint64_t{bytes[i]} << (8 * i);
    return true;
}

// A 2049th byte: it stays consumed, the rest of the string unread.
int tooLong() {
    argFail(ERR_STRING_SIZE);
    return RSERR;
}

// After a CR: a LF with it belongs to the line end, any other byte to the next line.
void finishLineEnd(int fd) {
    if (macLines(fd)) return;
    unsigned char next;
    if (readByte(fd, &next) && next != '\n') crt::_lseek(fd, -1, crt::_SEEK_CUR);
}

} // namespace

int binio_fgetc() {
    argBegin("(binio-fgetc <file>)");
    int fd;
    if (!takeHandle(&fd, ERR_NOT_OPEN)) return RSERR;
    std::uint64_t bits;
    if (readLittleEndian(fd, 1, &bits)) acedRetInt(static_cast<int>(bits));
    return RSRSLT;
}

int binio_fgetint() {
    argBegin("(binio-fgetint <file>)");
    int fd;
    if (!takeHandle(&fd, ERR_NOT_OPEN)) return RSERR;
    std::uint64_t bits;
    if (readLittleEndian(fd, 2, &bits)) acedRetInt(static_cast<std::int16_t>(bits));
    return RSRSLT;
}

// Unsigned, unlike binio-fputlong: four bytes 0xFF read back as 4294967295.0.
int binio_fgetlong() {
    argBegin("(binio-fgetlong <file>)");
    int fd;
    if (!takeHandle(&fd, ERR_NOT_OPEN)) return RSERR;
    std::uint64_t bits;
    if (readLittleEndian(fd, 4, &bits)) retUnsigned(static_cast<std::uint32_t>(bits));
    return RSRSLT;
}

// A bad handle is reported but ends the call normally, with no value.
int binio_fgetreal() {
    argBegin("(binio-fgetreal <file>)");
    int fd;
    if (!takeHandle(&fd, ERR_NOT_OPEN)) return RSRSLT;
    std::uint64_t bits;
    if (readLittleEndian(fd, 8, &bits)) acedRetReal(std::bit_cast<double>(bits));
    return RSRSLT;
}

// Up to a zero byte or the end of the file; a bad handle ends normally, as in fgetreal.
int binio_fgets() {
    argBegin("binio-fgets <file>)");
    int fd;
    if (!takeHandle(&fd, ERR_NOT_OPEN)) return RSRSLT;
    char text[maxStringSize + 1];
    std::size_t n = 0;
    unsigned char c;
    while (readByte(fd, &c) && c != 0) {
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
    argBegin("binio-fgetstring <file>)");
    int fd;
    if (!takeHandle(&fd, ERR_NOT_OPEN)) return RSERR;
    char line[maxStringSize + 1];
    std::size_t n = 0;
    unsigned char c;
    while (readByte(fd, &c) && c != '\n') {
        if (c == '\r') {
            finishLineEnd(fd);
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
