// Numbers in the narrowest AutoLISP type that holds them, and joining chains.
#include "args/args.h"
#include "core/symbols.h"

namespace {

void retLong(std::int32_t value) {
    struct resbuf* rb = acutNewRb(RTLONG);
    if (!rb) return;
    rb->resval.rlong = value;
    acedRetVal(rb);
    acutRelRb(rb);
}

} // namespace

void retInt(std::int32_t value) {
    if (value >= -32768 && value <= 32767)
        acedRetInt(value);
    else
        retLong(value);
}

void retUnsigned(std::uint32_t value) {
    if (value <= 32767)
        acedRetInt(static_cast<int>(value));
    else if (value <= 2147483647u)
        retLong(static_cast<std::int32_t>(value));
    else
        acedRetReal(static_cast<double>(value));
}

int rbUnsigned(struct resbuf** out, std::uint32_t value) {
    if (value <= 32767) {
        *out = acutNewRb(RTSHORT);
        if (*out) (*out)->resval.rint = static_cast<short>(value);
    } else {
        *out = acutNewRb(RTREAL);
        if (*out) (*out)->resval.rreal = static_cast<double>(value);
    }
    return 1;
}

struct resbuf* listAppend(struct resbuf* first, struct resbuf* second) {
    if (!first) return second;
    if (!second) return first;
    struct resbuf* last = first;
    while (last->rbnext)
        last = last->rbnext;
    last->rbnext = second;
    return first;
}

int retBool(bool value) {
    if (value)
        acedRetT();
    else
        acedRetNil();
    return RSRSLT;
}

struct resbuf* stringRecord(const char* text) {
    struct resbuf* rb = acutNewRb(RTSTR);
    if (!rb) return nullptr;
    rb->resval.rstring = hostCopy(text);
    if (!rb->resval.rstring) {
        acutRelRb(rb);
        return nullptr;
    }
    return rb;
}
