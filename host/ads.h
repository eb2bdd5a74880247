// The host interface: the records and calls through which the plug-in reaches the CAD host,
// with its codes from host/codes.h. Declared in the host's current spelling; ORBEL_RELEASE
// (13, 14 or 15) chooses the record layout and the names the deliverable actually calls.
#pragma once

#include "host/codes.h"

#include <cstddef>
#include <cstdint>

#ifndef ORBEL_RELEASE
#define ORBEL_RELEASE 15
#endif

// Marks what the deliverable exports to the host; the build defines it.
#ifndef ORBEL_EXPORT
#define ORBEL_EXPORT
#endif

// ---- Records --------------------------------------------------------------------------

union ads_u_val {
    double rreal;
    double rpoint[3];
    short rint;
    char* rstring;
    std::int32_t rlname[2];
    std::int32_t rlong;
};

// Releases 13 and 14 place the value right after the type code.
#if ORBEL_RELEASE < 15
#pragma pack(push, 2)
#endif
struct resbuf {
    struct resbuf* rbnext;
    short restype;
    union ads_u_val resval;
};
#if ORBEL_RELEASE < 15
#pragma pack(pop)
#endif

// ---- Host calls ------------------------------------------------------------------------

// In releases 13 and 14 every call below but acad_malloc and acrxUnlockApplication carries
// the older name: "ads_" and the lower-case name without its aced/acut/acdb prefix.
#if ORBEL_RELEASE < 15
#define acedGetArgs ads_getargs
#define acedRetVoid ads_retvoid
#define acedRetNil ads_retnil
#define acedRetT ads_rett
#define acedRetInt ads_retint
#define acedRetReal ads_retreal
#define acedRetStr ads_retstr
#define acedRetVal ads_retval
#define acedRetList ads_retlist
#define acutNewRb ads_newrb
#define acutRelRb ads_relrb
#define acutBuildList ads_buildlist
#define acedGetSym ads_getsym
#define acedPutSym ads_putsym
#define acutPrintf ads_printf
#define acdbFail ads_fail
#define acedAlert ads_alert
#define acedUsrBrk ads_usrbrk
#define acedDefun ads_defun
#define acedRegFunc ads_regfunc
#define acedUndef ads_undef
#define acedGetFunCode ads_getfuncode
#define acedGetAppName ads_getappname
#endif

extern "C" {

struct resbuf* acedGetArgs();
int acedRetVoid();
int acedRetNil();
int acedRetT();
int acedRetInt(int value);
int acedRetReal(double value);
int acedRetStr(const char* text);
int acedRetVal(const struct resbuf* record);
int acedRetList(const struct resbuf* chain);

struct resbuf* acutNewRb(int type);
int acutRelRb(struct resbuf* chain);
struct resbuf* acutBuildList(int type, ...);

int acedGetSym(const char* name, struct resbuf** value);
int acedPutSym(const char* name, struct resbuf* value);

int acutPrintf(const char* format, ...);
void acdbFail(const char* text);
int acedAlert(const char* text);
int acedUsrBrk();

int acedDefun(const char* name, short code);
int acedRegFunc(int (*handler)(), int code);
int acedUndef(const char* name, int code);
int acedGetFunCode();
const char* acedGetAppName();

void* acad_malloc(std::size_t size);
void acad_free(void* block);

bool acrxUnlockApplication(void* appId);
#if ORBEL_RELEASE >= 15
bool acrxRegisterAppMDIAware(void* appId);
#endif

// What the plug-in exports to the host.
ORBEL_EXPORT AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId);

} // extern "C"

// Memory of the plug-in's own: the Release 13 build takes it from the host's allocator.
#include <cstdlib>
inline void* orbAlloc(std::size_t size) {
#if ORBEL_RELEASE == 13
    return acad_malloc(size);
#else
    return std::malloc(size);
#endif
}
inline void orbFree(void* block) {
#if ORBEL_RELEASE == 13
    acad_free(block);
#else
    std::free(block);
#endif
}
