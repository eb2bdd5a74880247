// A real as the two 32-bit halves of its IEEE 754 bits, low half first, and back: the same
// eight bytes that binio-fputreal writes, as two binio-fputlong values. Exact both ways.
#include "binio/binio.h"

#include "args/args.h"

#include <bit>
#include <cstdint>

namespace binio {

int binio_double_to_2long() {
    argBegin("(binio-%double->2long real)");
    double value;
    if (!argReal(&value, 0)) {
        argFail(ERR_NO_REAL);
        return RSERR;
    }
    auto bits = std::bit_cast<std::uint64_t>(value);
    struct resbuf* low = nullptr;
    struct resbuf* high = nullptr;
    rbUnsigned(&low, static_cast<std::uint32_t>(bits));
    rbUnsigned(&high, static_cast<std::uint32_t>(bits >> 32));
    if (!low || !high) {
        acutRelRb(low);
        acutRelRb(high);
        return RSERR;
    }
    struct resbuf* pair = listAppend(low, high);
    acedRetList(pair);
    acutRelRb(pair);
    return RSRSLT;
}

int binio_2long_to_double() {
    argBegin("(binio-%2long->double long1 long2)");
    std::int32_t low, high;
    if (!argLong(&low, 0) || !argLong(&high, 0)) {
        argFail(ERR_NO_LONG);
        return RSERR;
    }
    std::uint64_t bits =
        std::uint64_t{static_cast<std::uint32_t>(high)} << 32 | static_cast<std::uint32_t>(low);
    acedRetReal(std::bit_cast<double>(bits));
    return RSRSLT;
}

} // namespace binio
