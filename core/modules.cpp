// The module registry: eight modules, each announced to AutoLISP code by a version symbol
// and its name in *MODULES* while the library is loaded into a drawing.
#include "core/core.h"

#include "args/args.h"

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
    symSet(m.versionSymbol, RTREAL, v);
    moduleAdd(m.name);
    if (m.load) m.load();
}

void unloadStep(const Module& m) {
    symSet(m.versionSymbol, RTNIL, ads_u_val{});
    moduleRemove(m.name);
    if (m.unload) m.unload();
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
