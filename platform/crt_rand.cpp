// The C runtime's random numbers: the Windows runtime's linear congruential generator, whose
// sequence for a seed programs may rely on.
#include "platform/crt.h"

#include <cstdint>

namespace crt {
namespace {

thread_local std::uint32_t state = 1;

} // namespace

void srand(unsigned int seed) {
    state = seed;
}

int rand() {
    state = state * 214013u + 2531011u; // modulo 2^32, as unsigned arithmetic wraps
    return static_cast<int>((state >> 16) & 0x7fff);
}

} // namespace crt
