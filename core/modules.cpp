// The module registry: eight modules, each announced to AutoLISP code by a version symbol
// and its name in *MODULES* while the library is loaded into a drawing.
#include "core/core.h"

#include "binio/binio.h"

namespace {

struct Module {
    const char* name;
    const char* versionSymbol;
    double version;
    void (*load)();   // the module's own set-up after it is announced, if any
    void (*unload)(); // the module's own tear-down after it is withdrawn, if any
};

// In load order; unloading runs from ORBLOCAL-ADS onwards and ends with ORBEL-ADS.
const Module modules[] = {
    {"ORBEL-ADS", "*ORBEL-ADS-VERSION*", 0.50006, nullptr, nullptr},
    {"ORBLOCAL-ADS", "*ORBLOCAL-ADS-VERSION*", 0.31, nullptr, nullptr},
    {"FILEEXT", "*FILEEXT-VERSION*", 0.75, nullptr, nullptr},
    {"BINIO", "*BINIO-VERSION*", 2.26, binioLoad, binioUnload},
    {"REGISTRY", "*REGISTRY-VERSION*", 0.41, nullptr, nullptr},
    {"RANDOM-ADS", "*RANDOM-VERSION*", 0.41, nullptr, nullptr},
    {"INIFILE", "*INIFILE-VERSION*", 0.21, nullptr, nullptr},
    {"ARXSTUFF", "*ARXSTUFF-VERSION*", 0.11, nullptr, nullptr},
};
constexpr int moduleCount = sizeof modules / sizeof modules[0];
enum { ORBEL_ADS, ORBLOCAL_ADS, FILEEXT, BINIO, REGISTRY, RANDOM_ADS, INIFILE, ARXSTUFF };

const char modulesSymbol[] = "*MODULES*";

struct resbuf* stringRecord(const char* text) {
    struct resbuf* rb = acutNewRb(RTSTR);
    if (rb) rb->resval.rstring = hostCopy(text);
    return rb;
}

bool holds(const struct resbuf* chain, const struct resbuf* rb) {
    for (; chain; chain = chain->rbnext)
        if (chain == rb) return true;
    return false;
}

void loadStep(const Module& m) {
    ads_u_val v{};
    v.rreal = m.version;
    symSet(m.versionSymbol, RTREAL, v);
    moduleAdd(m.name);
    if (m.load) m.load();
}

void unloadStep(const Module& m) {
    symSet(m.versionSymbol, RTNIL, ads_u_val{});
    moduleRemove(m.name);
    if (m.unload) m.unload();
}

int versionResult(int module) {
    acedRetReal(modules[module].version);
    return RSRSLT;
}

} // namespace

int moduleAdd(const char* name) {
    struct resbuf* list = nullptr;
    if (!symValue(&list, modulesSymbol)) {
        list = acutBuildList(RTLB, RTSTR, name, RTLE, 0);
    } else {
        struct resbuf* item = stringRecord(name);
        list = listAdjoin(list, item);
        if (item && !holds(list, item)) acutRelRb(item);
    }
    acedPutSym(modulesSymbol, list);
    acutRelRb(list);
    return 1;
}

int moduleRemove(const char* name) {
    struct resbuf* list = nullptr;
    if (symValue(&list, modulesSymbol)) {
        struct resbuf* key = stringRecord(name);
        list = listRemove(list, key);
        acutRelRb(key);
    }
    acedPutSym(modulesSymbol, list);
    acutRelRb(list);
    return 1;
}

void loadModules() {
    for (int i = 0; i < moduleCount; ++i)
        loadStep(modules[i]);
}

void unloadModules() {
    for (int i = 1; i < moduleCount; ++i)
        unloadStep(modules[i]);
    unloadStep(modules[ORBEL_ADS]);
}

// ---- Version functions: no usage text, arguments ignored --------------------------------

int orbel_ads_version() {
    return versionResult(ORBEL_ADS);
}
int orblocal_ads_version() {
    return versionResult(ORBLOCAL_ADS);
}
int fileext_version() {
    return versionResult(FILEEXT);
}
int binio_version() {
    return versionResult(BINIO);
}
int random_ads_version() {
    return versionResult(RANDOM_ADS);
}
int inifile_version() {
    return versionResult(INIFILE);
}
int arxstuff_version() {
    return versionResult(ARXSTUFF);
}
