// The argument cursor and its typed readers. A reader takes one argument, checks its type
// and converts it; on failure it reports through argFail unless asked to be quiet, and the
// cursor stays where it was.
#include "args/args.h"

#include <cmath>
#include <cstring>

ArgCursor argCursor;

void argBegin(const char* usage) {
    acedRetVoid();
    argCursor.number = 1;
    // Only argBegin writes the buffer, so a call of the same function as the last one finds
    // its usage text there already. A text too long for the buffer is cut.
    static const char* copied = nullptr;
    if (usage != copied) {
        std::size_t n = strnlen(usage, sizeof argCursor.usage - 1);
        std::memcpy(argCursor.usage, usage, n);
        argCursor.usage[n] = '\0';
        copied = usage;
    }
    argCursor.current = acedGetArgs();
}

namespace {

void advance() {
    argCursor.current = argCursor.current->rbnext;
    ++argCursor.number;
}

int refuse(int code, int quiet) {
    if (!quiet) argFail(code);
    return 0;
}

// A real truncated toward zero; the low 32 bits of it, or 0 when it does not fit 64 bits.
std::int32_t truncateReal(double r) {
    double t = std::trunc(r);
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return 0;
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(t))));
}

} // namespace

int numToInt(std::int32_t* out, const struct resbuf* rb) {
    if (!rb) return 0;
    switch (rb->restype) {
    case RTSHORT: *out = rb->resval.rint; return 1;
    case RTLONG: *out = rb->resval.rlong; return 1;
    case RTREAL: *out = truncateReal(rb->resval.rreal); return 1;
    default: return 0;
    }
}

int numToReal(double* out, const struct resbuf* rb) {
    if (!rb) return 0;
    switch (rb->restype) {
    case RTSHORT: *out = rb->resval.rint; return 1;
    case RTLONG: *out = rb->resval.rlong; return 1;
    case RTREAL: *out = rb->resval.rreal; return 1;
    default: return 0;
    }
}

int argShort(std::int32_t* out, int quiet) {
    std::int32_t v;
    if (!numToInt(&v, argCursor.current)) return refuse(ERR_NO_INTEGER, quiet);
    *out = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    advance();
    return 1;
}

int argLong(std::int32_t* out, int quiet) {
    *out = 0;
    if (!argCursor.current) return refuse(ERR_NO_INTEGER, quiet);
    if (!numToInt(out, argCursor.current)) return refuse(ERR_NO_LONG, quiet);
    advance();
    return 1;
}

int argInt(std::int32_t* out, int quiet) {
    if (!numToInt(out, argCursor.current)) return refuse(ERR_NO_INTEGER, quiet);
    advance();
    return 1;
}

int argReal(double* out, int quiet) {
    if (!numToReal(out, argCursor.current)) return refuse(ERR_NO_REAL, quiet);
    advance();
    return 1;
}

const char* argString(int quiet) {
    const struct resbuf* rb = argCursor.current;
    if (!rb || rb->restype != RTSTR) {
        refuse(ERR_NO_STRING, quiet);
        return nullptr;
    }
    advance();
    return rb->resval.rstring;
}

int argBool(int* flag, int quiet) {
    struct resbuf* rb = argCursor.current;
    if (!rb) return refuse(ERR_NO_BOOL, quiet);
    if (rb->restype == RTNIL) {
        *flag = 0;
        advance();
        return 1;
    }
    *flag = 1;
    if (rb->restype != RTLB) return refuse(ERR_NO_BOOL, quiet);
    // The walk stops at the first RTLE, even one that closes an inner list.
    while (rb && rb->restype != RTLE)
        rb = rb->rbnext;
    argCursor.current = rb ? rb->rbnext : nullptr;
    ++argCursor.number;
    return 1;
}

int argListOpen(int quiet) {
    if (!argCursor.current || argCursor.current->restype != RTLB) return refuse(ERR_NO_LIST, quiet);
    argCursor.current = argCursor.current->rbnext;
    return 1;
}
