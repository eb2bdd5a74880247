// A small application for the command line's tests: functions that fail with an argument
// report, answer the void result, show how arguments arrive and watch the break flag.
// Its names clash with no deliverable, so it loads beside one. It tells when it is unloaded.
// It registers no handlers, so the host calls its functions through the invoke message.
#include "host/ads.h"

#include <csignal>

namespace {

int lisptest_fail() {
    const resbuf* rb = acedGetArgs();
    if (!rb || (rb->restype != RTSHORT && rb->restype != RTLONG)) {
        acutPrintf("(lisptest-fail <int>) bad 1-th argument type:  no integer\n");
        return RSERR;
    }
    acedRetInt(rb->restype == RTSHORT ? rb->resval.rint * 2 : 0);
    return RSRSLT;
}

int lisptest_void() {
    acedRetVoid();
    return RSRSLT;
}

// The type codes of the argument chain, as a list: acedRetList makes its items the elements.
int lisptest_types() {
    resbuf head{};
    resbuf* tail = &head;
    for (const resbuf* rb = acedGetArgs(); rb; rb = rb->rbnext) {
        tail->rbnext = acutNewRb(RTSHORT);
        tail = tail->rbnext;
        tail->resval.rint = rb->restype;
    }
    acedRetList(head.rbnext);
    acutRelRb(head.rbnext);
    return RSRSLT;
}

// Raises SIGINT as a Ctrl-C would during the call, then answers what acedUsrBrk says.
int lisptest_raise() {
    std::raise(SIGINT);
    acedRetInt(acedUsrBrk() ? 1 : 0);
    return RSRSLT;
}

int lisptest_usrbrk() {
    acedRetInt(acedUsrBrk() ? 1 : 0);
    return RSRSLT;
}

struct Entry {
    const char* name;
    int (*handler)();
};
constexpr Entry functions[] = {
    {"lisptest-fail", lisptest_fail},     {"lisptest-void", lisptest_void},
    {"lisptest-types", lisptest_types},   {"lisptest-raise", lisptest_raise},
    {"lisptest-usrbrk", lisptest_usrbrk},
};
constexpr short functionCount = sizeof functions / sizeof functions[0];

} // namespace

extern "C" ORBEL_EXPORT AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
    switch (msg) {
    case AcRx::kInitAppMsg: acrxUnlockApplication(appId); break;
    case AcRx::kLoadDwgMsg:
        for (short code = 0; code < functionCount; ++code)
            acedDefun(functions[code].name, code);
        break;
    case AcRx::kUnloadDwgMsg:
        for (short code = 0; code < functionCount; ++code)
            acedUndef(functions[code].name, code);
        acutPrintf("lisptest: kUnloadDwgMsg\n");
        break;
    case AcRx::kUnloadAppMsg: acutPrintf("lisptest: kUnloadAppMsg\n"); break;
    case AcRx::kInvkSubrMsg: {
        int code = acedGetFunCode();
        if (code < 0 || code >= functionCount) return AcRx::kRetError;
        return functions[code].handler() == RSRSLT ? AcRx::kRetOK : AcRx::kRetError;
    }
    default: break;
    }
    return AcRx::kRetOK;
}
