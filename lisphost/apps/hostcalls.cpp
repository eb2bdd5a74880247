// The host interface as the plug-in calls it, in both spellings: the aced/acut/acdb names
// of 2000 over its record layout, the ads_ names of releases 13 and 14 over theirs.
#include "lisphost/apps/state.h"

#include "lisphost/lang/screen.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <type_traits>

namespace lisphost {

using lisp::screenWrite;

// ---- The text screen's marked forms ---------------------------------------------------------

std::string failureLine(std::string_view text) {
    std::string body(text);
    while (!body.empty() && body.back() == '\n')
        body.pop_back();
    std::string out = lisp::screenAtLineStart() ? "" : "\n";
    return out + "** Failure: " + body + "\n";
}

std::string alertBlock(std::string_view text) {
    std::string out = lisp::screenAtLineStart() ? "" : "\n";
    out += "+-- Alert ----------------------------------\n";
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t nl = rest.find('\n');
        out += "| ";
        out += rest.substr(0, nl);
        out += '\n';
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    }
    out += "+-------------------------------------------\n";
    return out;
}

namespace {

// ---- Written once over the record type ----------------------------------------------------

// The call's chain is in the layout of the application's release; the other spelling
// finds no arguments.
template <class R> R* callArgs() {
    Call* c = currentCall();
    if (!c || c->packed != std::is_same_v<R, AdsRecord>) return nullptr;
    return static_cast<R*>(c->args);
}

int setResult(int type, Value v) {
    Call* c = currentCall();
    if (!c) return RTERROR;
    c->hasValue = type != 0;
    c->value = std::move(v);
    c->resultType = type;
    return RTNORM;
}

template <class R> int retVal(const R* record) {
    if (!record) return RTERROR;
    R single = *record;
    single.rbnext = nullptr;
    const R* p = &single;
    Value v;
    if (!decodeItem(p, v)) return RTERROR;
    return setResult(record->restype, std::move(v));
}

template <class R> int retList(const R* chain) {
    Value v;
    if (!decodeChain(chain, true, v)) return RTERROR;
    return setResult(RTLB, std::move(v));
}

template <class R> int getSym(const char* name, R** out) {
    if (!out) return RTERROR;
    *out = nullptr;
    if (!name) return RTERROR;
    Value v = lisp::symbolValue(name);
    if (v) {
        ChainBuilder<R> chain;
        encodeValue(chain, v);
        *out = chain.take();
    }
    return RTNORM;
}

template <class R> int putSym(const char* name, const R* chain) {
    if (!name || !lisp::intern(name)) return RTERROR;
    Value v;
    if (!decodeChain(chain, false, v)) return RTERROR;
    lisp::setSymbolValue(name, std::move(v));
    return RTNORM;
}

// Type and value pairs up to a type of 0; texts are copied. Null on a type the host cannot
// take this way.
template <class R> R* buildList(int type, va_list ap) {
    ChainBuilder<R> chain;
    for (; type != 0; type = va_arg(ap, int)) {
        R* r = chain.add(static_cast<short>(type));
        switch (type) {
        case RTREAL: r->resval.rreal = va_arg(ap, double); break;
        case RTSHORT: r->resval.rint = static_cast<short>(va_arg(ap, int)); break;
        case RTLONG: r->resval.rlong = va_arg(ap, std::int32_t); break;
        case RTSTR: {
            const char* text = va_arg(ap, const char*);
            r->resval.rstring = copyText(text ? text : "");
            break;
        }
        case RTENAME: {
            const std::int32_t* name = va_arg(ap, const std::int32_t*);
            r->resval.rlname[0] = name[0];
            r->resval.rlname[1] = name[1];
            break;
        }
        case RTPOINT:
        case RT3DPOINT: {
            const double* pt = va_arg(ap, const double*);
            for (int i = 0; i < (type == RTPOINT ? 2 : 3); ++i)
                r->resval.rpoint[i] = pt[i];
            break;
        }
        case RTLB:
        case RTLE:
        case RTDOTE:
        case RTNIL:
        case RTT: break;
        default: return nullptr; // the builder releases what was built
        }
    }
    return chain.take();
}

std::string vformat(const char* format, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, ap);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

int printV(const char* format, va_list ap) {
    if (!format) return 0;
    std::string text = vformat(format, ap);
    screenWrite(text);
    return static_cast<int>(text.size());
}

void fail(const char* text) {
    screenWrite(failureLine(text ? text : ""));
}

int alert(const char* text) {
    screenWrite(alertBlock(text ? text : ""));
    return RTNORM;
}

const char* appName() {
    App* app = currentApp();
    return app ? app->winPath.c_str() : nullptr;
}

} // namespace
} // namespace lisphost

using namespace lisphost;

#define HOST_API extern "C" __attribute__((visibility("default")))

// ---- Calls without records: one implementation, both names ------------------------------

HOST_API void* acad_malloc(std::size_t size) {
    return allocText(size);
}
HOST_API void acad_free(void* block) {
    if (block) releaseText(block);
}
HOST_API bool acrxUnlockApplication(void*) {
    return true;
}
HOST_API bool acrxRegisterAppMDIAware(void*) {
    return true;
}

#define BOTH(ret, aced, ads, params, args)                                                         \
    static ret aced##Impl params;                                                                  \
    HOST_API ret aced params {                                                                     \
        return aced##Impl args;                                                                    \
    }                                                                                              \
    HOST_API ret ads params {                                                                      \
        return aced##Impl args;                                                                    \
    }                                                                                              \
    static ret aced##Impl params

BOTH(int, acedRetVoid, ads_retvoid, (), ()) {
    return setResult(0, nullptr);
}
BOTH(int, acedRetNil, ads_retnil, (), ()) {
    return setResult(RTNIL, nullptr);
}
BOTH(int, acedRetT, ads_rett, (), ()) {
    return setResult(RTT, lisp::T());
}
BOTH(int, acedRetInt, ads_retint, (int v), (v)) {
    return setResult(RTSHORT, lisp::makeInt(static_cast<short>(v)));
}
BOTH(int, acedRetReal, ads_retreal, (double v), (v)) {
    return setResult(RTREAL, lisp::makeReal(v));
}
BOTH(int, acedRetStr, ads_retstr, (const char* s), (s)) {
    return setResult(RTSTR, lisp::makeStr(s ? s : ""));
}
BOTH(int, acedUsrBrk, ads_usrbrk, (), ()) {
    return breakPending() ? 1 : 0;
}
BOTH(int, acedDefun, ads_defun, (const char* name, short code), (name, code)) {
    return defineFunction(name, code);
}
BOTH(int, acedRegFunc, ads_regfunc, (int (*handler)(), int code), (handler, code)) {
    return registerHandler(handler, code);
}
BOTH(int, acedUndef, ads_undef, (const char* name, int code), (name, code)) {
    return undefineFunction(name, code);
}
BOTH(int, acedGetFunCode, ads_getfuncode, (), ()) {
    Call* c = currentCall();
    return c ? c->code : RTERROR;
}
BOTH(const char*, acedGetAppName, ads_getappname, (), ()) {
    return appName();
}
BOTH(void, acdbFail, ads_fail, (const char* text), (text)) {
    fail(text);
}
BOTH(int, acedAlert, ads_alert, (const char* text), (text)) {
    return alert(text);
}

HOST_API int acutPrintf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = printV(format, ap);
    va_end(ap);
    return n;
}
HOST_API int ads_printf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = printV(format, ap);
    va_end(ap);
    return n;
}

// ---- Calls with records: the 2000 names over its layout ---------------------------------

HOST_API AcedRecord* acedGetArgs() {
    return callArgs<AcedRecord>();
}
HOST_API int acedRetVal(const AcedRecord* r) {
    return retVal(r);
}
HOST_API int acedRetList(const AcedRecord* r) {
    return retList(r);
}
HOST_API AcedRecord* acutNewRb(int type) {
    return newRecord<AcedRecord>(static_cast<short>(type));
}
HOST_API int acutRelRb(AcedRecord* r) {
    releaseChain(r);
    return RTNORM;
}
HOST_API AcedRecord* acutBuildList(int type, ...) {
    va_list ap;
    va_start(ap, type);
    AcedRecord* r = buildList<AcedRecord>(type, ap);
    va_end(ap);
    return r;
}
HOST_API int acedGetSym(const char* name, AcedRecord** out) {
    return getSym(name, out);
}
HOST_API int acedPutSym(const char* name, AcedRecord* r) {
    return putSym(name, r);
}

// ---- ... and the names of 13 and 14 over theirs -------------------------------------------

HOST_API AdsRecord* ads_getargs() {
    return callArgs<AdsRecord>();
}
HOST_API int ads_retval(const AdsRecord* r) {
    return retVal(r);
}
HOST_API int ads_retlist(const AdsRecord* r) {
    return retList(r);
}
HOST_API AdsRecord* ads_newrb(int type) {
    return newRecord<AdsRecord>(static_cast<short>(type));
}
HOST_API int ads_relrb(AdsRecord* r) {
    releaseChain(r);
    return RTNORM;
}
HOST_API AdsRecord* ads_buildlist(int type, ...) {
    va_list ap;
    va_start(ap, type);
    AdsRecord* r = buildList<AdsRecord>(type, ap);
    va_end(ap);
    return r;
}
HOST_API int ads_getsym(const char* name, AdsRecord** out) {
    return getSym(name, out);
}
HOST_API int ads_putsym(const char* name, AdsRecord* r) {
    return putSym(name, r);
}
