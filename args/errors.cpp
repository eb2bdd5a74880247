// The error scheme: one list of codes and messages, argFail as the one place that formats
// an argument report, and orb-print-errno.
#include "args/args.h"

#include "core/symbols.h"
#include "platform/crt.h"

namespace {

const char errnoSymbol[] = "*ORB-ERRNO*";

// The message of a code of the list, else the one for a code without a message of its own.
const char* messageOf(int code) {
    switch (code) {
#define ORBEL_ERROR_MESSAGE(name, code, message)                                                   \
    case name: return message;
        ORBEL_ERRORS(ORBEL_ERROR_MESSAGE)
#undef ORBEL_ERROR_MESSAGE
    default: return " unknown error code\n";
    }
}

} // namespace

void printError(int code) {
    // Runtime error numbers beyond the runtime's table fall through to the list below.
    if (code >= ERR_RUNTIME && code - ERR_RUNTIME < crt::_sys_nerr) {
        acutPrintf("%s", crt::strerror(code - ERR_RUNTIME));
        return;
    }
    switch (code) {
    case 0: return;
    case ERR_OPEN_FAILED: acdbFail(messageOf(code)); return;
    case ERR_STRING_SIZE: acutPrintf(messageOf(code), maxStringSize); return;
    default: acutPrintf("%s", messageOf(code)); return;
    }
}

void argFail(int code) {
    acutPrintf("%s", argCursor.usage);
    if (code < 100) acutPrintf(" bad %d-th argument type: ", argCursor.number);
    printError(code);
    ads_u_val v{};
    v.rint = static_cast<short>(code);
    // A code the host cannot take must not leave an older one standing, which would name
    // another error.
    if (!symSet(errnoSymbol, RTSHORT, v)) symClear(errnoSymbol);
}

int orb_print_errno() {
    argBegin("(orb-print-errno [errno])");
    std::int32_t code = 0;
    if (!argShort(&code, 1)) {
        struct resbuf* value = nullptr;
        code = 0;
        if (symValue(&value, errnoSymbol) && !numToInt(&code, value)) code = 0;
        acutRelRb(value);
    }
    printError(code);
    return RSRSLT;
}
