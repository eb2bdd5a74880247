// The error scheme: one list of codes and messages, argFail as the one place that formats
// an argument report, and orb-print-errno.
#include "args/args.h"

#include "core/core.h"
#include "platform/crt.h"

namespace {

const char errnoSymbol[] = "*ORB-ERRNO*";

const char* messageOf(int code) {
    switch (code) {
    case 1: return " no integer\n";
    case 2: return " no real\n";
    case 3: return " no point: (real real [real])\n";
    case 4: return " no line: ename | (pt1 pt2)\n";
    case 5: return " no circle: ename | (point radius)\n";
    case 6: return " no plane: ename | (pt1 pt2 pt3)\n";
    case 7: return " no entity name\n";
    case 8: return " no selection set\n";
    case 9: return " no not-empty list\n";
    case 10: return " no string\n";
    case 11: return " no long integer\n";
    case 12: return " no polyline: ename | (pt ...)\n";
    case 13: return " no list of strings\n";
    case 14: return " no list of integers\n";
    case 15: return " no list of reals\n";
    case 16: return " no list of points\n";
    case 17: return " no list of entity names\n";
    case 18: return " no list of long integers\n";
    case 19: return " string too long\n";
    case 20: return " no list or \"list\"\n";
    case 21: return " no boolean lisp value provided\n";
    case 22:
    case 105: return " bad argument type\n";
    case 23: return " function only defined for WIN32";
    case 24: return " no number\n";
    case 25: return " unknown string\n";
    case 26: return " no random-state object\n";
    case 27: return " maximum number of arguments exceeded\n";
    case 100: return " couldn't open file\n";
    case 101: return " file was closed and reopened \n";
    case 102:
    case 103: return " file was not open\n";
    case 104: return " invalid filename\n";
    case 106: return " maximum string size %d exceeded\n";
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
    symSet(errnoSymbol, RTSHORT, v);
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
