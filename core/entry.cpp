// The application's entry point: the host's messages, the definition of every function of
// the table on loading a drawing, and the dispatch of each call to its handler.
#include "core/core.h"
#include "core/dispatch.h"
#include "core/modules.h"
#include "host/ads.h"

#include <cstring>

int defineAll() {
    for (int code = 0; code < functionCount; ++code) {
        if (acedDefun(functionTable[code].name, static_cast<short>(code)) == 0) return 0;
        acedRegFunc(functionTable[code].handler, code);
    }
    loadModules();
    return 1;
}

void undefineAll() {
    for (int code = 0; code < functionCount; ++code)
        acedUndef(functionTable[code].name, code);
    unloadModules();
}

int dispatchCall() {
    int code = acedGetFunCode();
    if (code < 0 || code >= functionCount) {
        acdbFail("ORBEL: Received nonexistent function code.");
        return 0;
    }
    return functionTable[code].handler();
}

extern "C" ORBEL_EXPORT AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
    switch (msg) {
    case AcRx::kInitAppMsg: acrxUnlockApplication(appId);
#if ORBEL_RELEASE >= 15
        acrxRegisterAppMDIAware(appId);
#endif
        break;
    // A refused definition fails the load: the host then knows the drawing lacks the library's
    // functions (the ones defined before it stand until the drawing is unloaded).
    case AcRx::kLoadDwgMsg: return defineAll() ? AcRx::kRetOK : AcRx::kRetError;
    case AcRx::kUnloadDwgMsg:
    case AcRx::kEndMsg: undefineAll(); break;
    case AcRx::kInvkSubrMsg: return dispatchCall() == RSRSLT ? AcRx::kRetOK : AcRx::kRetError;
    default: break;
    }
    return AcRx::kRetOK;
}

// ---- orbel-ads-path and orbel-ads-directory: no usage text, arguments ignored ---------------

namespace core {

int orbel_ads_path() {
    const char* name = acedGetAppName();
    if (name)
        acedRetStr(name);
    else
        acedRetNil();
    return RSRSLT;
}

// The drive (two characters when the second is a colon) and the directory up to and
// including the last separator, at most 255 characters; the file name is dropped.
int orbel_ads_directory() {
    const char* name = acedGetAppName();
    if (!name) {
        acedRetNil();
        return RSRSLT;
    }
    std::size_t drive = std::strlen(name) >= 2 && name[1] == ':' ? 2 : 0;
    const char* rest = name + drive;
    const char* slash = nullptr;
    for (const char* p = rest; *p; ++p)
        if (*p == '\\' || *p == '/') slash = p;
    std::size_t dir = slash ? static_cast<std::size_t>(slash - rest) + 1 : 0;
    if (dir > 255) dir = 255;
    char text[2 + 255 + 1];
    std::memcpy(text, name, drive + dir);
    text[drive + dir] = '\0';
    acedRetStr(text);
    return RSRSLT;
}

} // namespace core
