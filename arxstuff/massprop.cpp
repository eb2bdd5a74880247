// ARXSTUFF: orb-massprop, the mass properties of a 3D solid, all eight as an association
// list or one by key. The entity is open for read only while the solid is asked, and is
// closed on every path. Release 13 has no database interface and no orb-massprop.
#include "arxstuff/arxstuff.h"

#if ORBEL_RELEASE >= 14

#include "args/args.h"
#include "host/acdb.h"

#include <cmath>

namespace arxstuff {

namespace {

// What acdbGetObjectId leaves is compared against this; it holds the null id from loading on.
const AcDbObjectId nullObjectId;

// The eight outputs of the solid's query, in the order it delivers and the list reports them.
struct MassProps {
    double volume = 0;
    AcGePoint3d centroid{0, 0, 0};
    double momInertia[3] = {};
    double prodInertia[3] = {};
    double prinMoments[3] = {};
    AcGeVector3d prinAxes[3];
    double radiiGyration[3] = {};
    AcDbExtents extents;
};

enum Key {
    VOLUME,
    CENTROID,
    MOMINERTIA,
    PRODINERTIA,
    PRINMOMENTS,
    PRINAXES,
    RADIIGYRATION,
    EXTENTS,
    NO_KEY
};

const char* const keyNames[] = {":volume",      ":centroid", ":mominertia",    ":prodinertia",
                                ":prinmoments", ":prinaxes", ":radiigyration", ":extents"};

// Letters compare without regard to case; nothing else is folded.
bool sameKey(const char* given, const char* name) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *given && *name; ++given, ++name)
        if (lower(*given) != lower(*name)) return false;
    return *given == *name;
}

Key findKey(const char* given) {
    for (int k = VOLUME; k < NO_KEY; ++k)
        if (sameKey(given, keyNames[k])) return static_cast<Key>(k);
    return NO_KEY;
}

// The outputs as plain triples, in the order the lists carry them.
struct Triples {
    double centroid[3], axes[3][3], low[3], high[3];
    explicit Triples(const MassProps& p) {
        set(centroid, p.centroid.x, p.centroid.y, p.centroid.z);
        for (int i = 0; i < 3; ++i)
            set(axes[i], p.prinAxes[i].x, p.prinAxes[i].y, p.prinAxes[i].z);
        const AcGePoint3d &lo = p.extents.minPoint(), &hi = p.extents.maxPoint();
        set(low, lo.x, lo.y, lo.z);
        set(high, hi.x, hi.y, hi.z);
    }
    static void set(double v[3], double x, double y, double z) { v[0] = x, v[1] = y, v[2] = z; }
};

// RTLB x y z RTLE.
struct resbuf* tripleList(const double v[3]) {
    return acutBuildList(RTLB, RTREAL, v[0], RTREAL, v[1], RTREAL, v[2], RTLE, 0);
}

// The chosen property as one list item (the volume is returned as a real instead).
struct resbuf* keyChain(const MassProps& p, Key key) {
    Triples t(p);
    switch (key) {
    case CENTROID: return tripleList(t.centroid);
    case MOMINERTIA: return tripleList(p.momInertia);
    case PRODINERTIA: return tripleList(p.prodInertia);
    case PRINMOMENTS: return tripleList(p.prinMoments);
    case RADIIGYRATION: return tripleList(p.radiiGyration);
    case PRINAXES: {
        const double(*a)[3] = t.axes;
        return acutBuildList(RTLB,                                                          //
                             RTLB, RTREAL, a[0][0], RTREAL, a[0][1], RTREAL, a[0][2], RTLE, //
                             RTLB, RTREAL, a[1][0], RTREAL, a[1][1], RTREAL, a[1][2], RTLE, //
                             RTLB, RTREAL, a[2][0], RTREAL, a[2][1], RTREAL, a[2][2], RTLE, //
                             RTLE, 0);
    }
    case EXTENTS:
        return acutBuildList(RTLB,                                                             //
                             RTLB, RTREAL, t.low[0], RTREAL, t.low[1], RTREAL, t.low[2], RTLE, //
                             RTLB, RTREAL, t.high[0], RTREAL, t.high[1], RTREAL, t.high[2], RTLE,
                             RTLE, 0);
    default: return nullptr;
    }
}

// (key . value) for each property in order, not enclosed in a further list.
struct resbuf* allPairs(const MassProps& p) {
    Triples t(p);
    const double *m = p.momInertia, *pr = p.prodInertia, *pm = p.prinMoments, *r = p.radiiGyration,
                 *c = t.centroid, *lo = t.low, *hi = t.high;
    const double(*a)[3] = t.axes;
    return acutBuildList(RTLB, RTSTR, keyNames[VOLUME], RTDOTE, RTREAL, p.volume, RTLE, //
                         RTLB, RTSTR, keyNames[CENTROID], RTDOTE,                       //
                         RTLB, RTREAL, c[0], RTREAL, c[1], RTREAL, c[2], RTLE, RTLE,    //
                         RTLB, RTSTR, keyNames[MOMINERTIA], RTDOTE,                     //
                         RTLB, RTREAL, m[0], RTREAL, m[1], RTREAL, m[2], RTLE, RTLE,    //
                         RTLB, RTSTR, keyNames[PRODINERTIA], RTDOTE,                    //
                         RTLB, RTREAL, pr[0], RTREAL, pr[1], RTREAL, pr[2], RTLE, RTLE, //
                         RTLB, RTSTR, keyNames[PRINMOMENTS], RTDOTE,                    //
                         RTLB, RTREAL, pm[0], RTREAL, pm[1], RTREAL, pm[2], RTLE, RTLE, //
                         RTLB, RTSTR, keyNames[PRINAXES], RTDOTE, RTLB,                 //
                         RTLB, RTREAL, a[0][0], RTREAL, a[0][1], RTREAL, a[0][2], RTLE, //
                         RTLB, RTREAL, a[1][0], RTREAL, a[1][1], RTREAL, a[1][2], RTLE, //
                         RTLB, RTREAL, a[2][0], RTREAL, a[2][1], RTREAL, a[2][2], RTLE, //
                         RTLE, RTLE,                                                    //
                         RTLB, RTSTR, keyNames[RADIIGYRATION], RTDOTE,                  //
                         RTLB, RTREAL, r[0], RTREAL, r[1], RTREAL, r[2], RTLE, RTLE,    //
                         RTLB, RTSTR, keyNames[EXTENTS], RTDOTE, RTLB,                  //
                         RTLB, RTREAL, lo[0], RTREAL, lo[1], RTREAL, lo[2], RTLE,       //
                         RTLB, RTREAL, hi[0], RTREAL, hi[1], RTREAL, hi[2], RTLE,       //
                         RTLE, RTLE, 0);
}

// Whether every output is a number: a solid the host cannot measure may answer NaN or
// infinite values with success, and those would read as volumes and extents.
bool allFinite(const MassProps& p) {
    Triples t(p);
    bool finite = std::isfinite(p.volume);
    for (int i = 0; i < 3; ++i) {
        finite = finite && std::isfinite(t.centroid[i]) && std::isfinite(p.momInertia[i]) &&
                 std::isfinite(p.prodInertia[i]) && std::isfinite(p.prinMoments[i]) &&
                 std::isfinite(p.radiiGyration[i]) && std::isfinite(t.low[i]) &&
                 std::isfinite(t.high[i]);
        for (int j = 0; j < 3; ++j)
            finite = finite && std::isfinite(t.axes[i][j]);
    }
    return finite;
}

// A chain the host could not build leaves the void result and fails the call.
int retChain(struct resbuf* chain) {
    if (!chain) return RSERR;
    acedRetList(chain);
    acutRelRb(chain);
    return RSRSLT;
}

} // namespace

int orb_massprop() {
    argBegin("(orb-massprop ename [key-string])");
    struct resbuf* arg = argCursor.current;
    if (!arg || arg->restype != RTENAME) return RSERR;
    ads_name ename = {arg->resval.rlname[0], arg->resval.rlname[1]};
    argCursor.current = arg->rbnext;
    ++argCursor.number;
    const std::int32_t keyNumber = argCursor.number;
    const char* key = argString(1);

    AcDbObjectId id = nullObjectId;
    acdbGetObjectId(id, ename);
    if (id == nullObjectId) return RSERR;

    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, id, AcDb::kForRead, false) != Acad::eOk) return RSERR;
    if (!entity->isKindOf(AcDb3dSolid::desc())) {
        entity->close();
        acedRetVoid();
        return RSRSLT;
    }
    MassProps p;
    Acad::ErrorStatus es = static_cast<AcDb3dSolid*>(entity)->getMassProp(
        p.volume, p.centroid, p.momInertia, p.prodInertia, p.prinMoments, p.prinAxes,
        p.radiiGyration, p.extents);
    entity->close();
    // Mass properties that are not numbers are no answer: as when the query fails.
    if (es != Acad::eOk || !allFinite(p)) return RSRSLT;

    if (!key) return retChain(allPairs(p));
    Key k = findKey(key);
    if (k == NO_KEY) {
        argCursor.number = keyNumber; // the report names the key, which is taken already
        argFail(ERR_UNKNOWN_STRING);
        return RSERR;
    }
    if (k == VOLUME) {
        acedRetReal(p.volume);
        return RSRSLT;
    }
    return retChain(keyChain(p, k));
}

} // namespace arxstuff

#endif
