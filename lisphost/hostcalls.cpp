// The host interface as the plug-in calls it, in both spellings: the aced/acut/acdb names
// of 2000 over its record layout, the ads_ names of releases 13 and 14 over theirs.
#include "lisphost/host_state.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace lisphost {
namespace {

// ---- Written once over the record type ----------------------------------------------------

template <class R> R* callArgs();
template <> AdsRecord* callArgs<AdsRecord>() {
    Call* c = currentCall();
    if (!c) return nullptr;
    if (!c->adsArgs) c->adsArgs = encodeItems<AdsRecord>(*c->args);
    return c->adsArgs;
}
template <> AcedRecord* callArgs<AcedRecord>() {
    Call* c = currentCall();
    if (!c) return nullptr;
    if (!c->acedArgs) c->acedArgs = encodeItems<AcedRecord>(*c->args);
    return c->acedArgs;
}

int setResult(int type, Value v) {
    Call* c = currentCall();
    if (!c) return rt::ERROR;
    c->hasValue = type != 0;
    c->value = std::move(v);
    c->resultType = type;
    return rt::NORM;
}

template <class R> int retVal(const R* record) {
    if (!record) return rt::ERROR;
    R single = *record;
    single.rbnext = nullptr;
    const R* p = &single;
    Value v;
    if (!decodeItem(p, v)) return rt::ERROR;
    return setResult(record->restype, std::move(v));
}

template <class R> int retList(const R* chain) {
    Value v;
    if (!decodeChain(chain, true, v)) return rt::ERROR;
    return setResult(rt::LB, std::move(v));
}

template <class R> int getSym(const char* name, R** out) {
    if (!out) return rt::ERROR;
    *out = nullptr;
    if (!name) return rt::ERROR;
    Value v = lisp::symbolValue(name);
    if (v) {
        ChainBuilder<R> chain;
        encodeValue(chain, v);
        *out = chain.take();
    }
    return rt::NORM;
}

template <class R> int putSym(const char* name, const R* chain) {
    if (!name || !lisp::intern(name)) return rt::ERROR;
    Value v;
    if (!decodeChain(chain, false, v)) return rt::ERROR;
    lisp::setSymbolValue(name, std::move(v));
    return rt::NORM;
}

// Type and value pairs up to a type of 0; texts are copied. Null on a type the host cannot
// take this way.
template <class R> R* buildList(int type, va_list ap) {
    ChainBuilder<R> chain;
    for (; type != 0; type = va_arg(ap, int)) {
        R* r = chain.add(static_cast<short>(type));
        switch (type) {
        case rt::REAL: r->resval.rreal = va_arg(ap, double); break;
        case rt::SHORT: r->resval.rint = static_cast<short>(va_arg(ap, int)); break;
        case rt::LONG: r->resval.rlong = va_arg(ap, std::int32_t); break;
        case rt::STR: {
            const char* text = va_arg(ap, const char*);
            r->resval.rstring = copyText(text ? text : "");
            break;
        }
        case rt::ENAME: {
            const std::int32_t* name = va_arg(ap, const std::int32_t*);
            r->resval.rlname[0] = name[0];
            r->resval.rlname[1] = name[1];
            break;
        }
        case rt::POINT:
        case rt::POINT3D: {
            const double* pt = va_arg(ap, const double*);
            for (int i = 0; i < (type == rt::POINT ? 2 : 3); ++i)
                r->resval.rpoint[i] = pt[i];
            break;
        }
        case rt::LB:
        case rt::LE:
        case rt::DOTE:
        case rt::NIL:
        case rt::T: break;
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
    return rt::NORM;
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
    return setResult(rt::NIL, nullptr);
}
BOTH(int, acedRetT, ads_rett, (), ()) {
    return setResult(rt::T, lisp::T());
}
BOTH(int, acedRetInt, ads_retint, (int v), (v)) {
    return setResult(rt::SHORT, lisp::makeInt(static_cast<short>(v)));
}
BOTH(int, acedRetReal, ads_retreal, (double v), (v)) {
    return setResult(rt::REAL, lisp::makeReal(v));
}
BOTH(int, acedRetStr, ads_retstr, (const char* s), (s)) {
    return setResult(rt::STR, lisp::makeStr(s ? s : ""));
}
BOTH(int, acedUsrBrk, ads_usrbrk, (), ()) {
    return breakPending() ? 1 : 0;
}
BOTH(int, acedDefun, ads_defun, (const char* name, short code), (name, code)) {
    return defineFunction(name, code);
}
BOTH(int, acedRegFunc, ads_regfunc, (int (*handler)(), int code), (handler, code)) {
    (void)handler;
    (void)code;
    return rt::NORM;
}
BOTH(int, acedUndef, ads_undef, (const char* name, int code), (name, code)) {
    return undefineFunction(name, code);
}
BOTH(int, acedGetFunCode, ads_getfuncode, (), ()) {
    Call* c = currentCall();
    return c ? c->code : rt::ERROR;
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
    return rt::NORM;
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
    return rt::NORM;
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
