// The module registry: eight modules, each announced to AutoLISP code by a version symbol
// and its name in *MODULES* while the library is loaded into a drawing.
#include "core/modules.h"

#include "args/args.h"
#include "core/symbols.h"
#include "host/ads.h"

namespace {

const char modulesSymbol[] = "*MODULES*";

bool holds(const struct resbuf* chain, const struct resbuf* rb) {
    for (; chain; chain = chain->rbnext)
        if (chain == rb) return true;
    return false;
}

void loadStep(const Module& m) {
    ads_u_val v{};
    v.rreal = m.version;
    // A version the host cannot take leaves the symbol as it was, and the step goes on: the
    // module's functions are defined, so it is announced all the same.
    symSet(m.versionSymbol, RTREAL, v);
    moduleAdd(m.name);
    if (m.load) m.load();
}

void unloadStep(const Module& m) {
    // No record needed: a version symbol never outlives its module.
    symClear(m.versionSymbol);
    moduleRemove(m.name);
    if (m.unload) m.unload();
}

} // namespace

void moduleAdd(const char* name) {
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
}

void moduleRemove(const char* name) {
    struct resbuf* list = nullptr;
    if (symValue(&list, modulesSymbol)) {
        struct resbuf* key = stringRecord(name);
        list = listRemove(list, key);
        acutRelRb(key);
    }
    acedPutSym(modulesSymbol, list);
    acutRelRb(list);
}

void loadModules() {
    for (int i = 0; i < moduleCount; ++i)
        loadStep(*moduleList[i]);
}

void unloadModules() {
    for (int i = 1; i < moduleCount; ++i)
        unloadStep(*moduleList[i]);
    unloadStep(*moduleList[0]);
}

int moduleVersion() {
    const Module* m = moduleOf(acedGetFunCode());
    if (m)
        acedRetReal(m->version);
    else
        acedRetNil();
    return RSRSLT;
}
