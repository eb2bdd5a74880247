// The drawing database interface as applications call it: geometry values, run-time classes,
// object ids, and opening and closing entities of the drawing.
#include "host/acdb.h"

#include "lisphost/drawing/drawing.h"

#include <cmath>

// ---- Geometry -----------------------------------------------------------------------------

AcGePoint3d::AcGePoint3d() : x(0), y(0), z(0) {}
AcGePoint3d::AcGePoint3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

AcGeVector3d::AcGeVector3d() : x(0), y(0), z(0) {}
AcGeVector3d::AcGeVector3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

AcDbExtents::AcDbExtents()
    : min_(HUGE_VAL, HUGE_VAL, HUGE_VAL), max_(-HUGE_VAL, -HUGE_VAL, -HUGE_VAL) {}
AcDbExtents::AcDbExtents(const AcGePoint3d& min, const AcGePoint3d& max) : min_(min), max_(max) {}

// ---- Object ids ---------------------------------------------------------------------------

bool c5ObjIdIsEqualTo(const AcDbObjectId& a, const AcDbObjectId& b) {
    return a.stub() == b.stub();
}

// ---- Run-time classes ---------------------------------------------------------------------

AcRxClass::AcRxClass(const char* name, const AcRxClass* parent) : name_(name), parent_(parent) {}

bool AcRxClass::isDerivedFrom(const AcRxClass* other) const {
    for (const AcRxClass* c = this; c; c = c->parent_)
        if (c == other) return true;
    return false;
}

AcRxObject::~AcRxObject() = default;

AcRxClass* AcRxObject::desc() {
    static AcRxClass cls("AcRxObject", nullptr);
    return &cls;
}
AcRxClass* AcRxObject::isA() const {
    return desc();
}
bool AcRxObject::isKindOf(const AcRxClass* cls) const {
    return isA()->isDerivedFrom(cls);
}

AcRxClass* AcDbObject::desc() {
    static AcRxClass cls("AcDbObject", AcRxObject::desc());
    return &cls;
}
AcRxClass* AcDbObject::isA() const {
    return desc();
}

AcRxClass* AcDbEntity::desc() {
    static AcRxClass cls("AcDbEntity", AcDbObject::desc());
    return &cls;
}
AcRxClass* AcDbEntity::isA() const {
    return desc();
}

AcRxClass* AcDb3dSolid::desc() {
    static AcRxClass cls("AcDb3dSolid", AcDbEntity::desc());
    return &cls;
}
AcRxClass* AcDb3dSolid::isA() const {
    return desc();
}

Acad::ErrorStatus AcDb3dSolid::getMassProp(double&, AcGePoint3d&, double[3], double[3], double[3],
                                           AcGeVector3d[3], double[3], AcDbExtents&) const {
    return Acad::eNotApplicable;
}

// ---- Opening and closing ------------------------------------------------------------------

AcDbObjectId AcDbObject::objectId() const {
    return AcDbObjectId(stub_);
}

bool AcDbObject::isErased() const {
    return stub_ && stub_->erased;
}

Acad::ErrorStatus AcDbObject::close() {
    if (!stub_) return Acad::eNotOpen;
    if (stub_->writer) {
        stub_->writer = false;
        return Acad::eOk;
    }
    if (stub_->readers == 0) return Acad::eNotOpen;
    --stub_->readers;
    return Acad::eOk;
}

Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name) {
    std::uint64_t ename = static_cast<std::uint32_t>(name[0]) |
                          static_cast<std::uint64_t>(static_cast<std::uint32_t>(name[1])) << 32;
    AcDbObjectId found = lisphost::drawing::objectIdOf(ename);
    if (found.isNull()) return Acad::eInvalidAdsName;
    id = found;
    return Acad::eOk;
}

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& entity, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased) {
    entity = nullptr;
    AcDbStub* stub = id.stub();
    if (!stub) return Acad::eNullObjectId;
    // An id kept from a drawing that is gone names an object that is gone.
    if (!stub->object || (stub->erased && !openErased)) return Acad::eWasErased;
    if (stub->writer) return Acad::eWasOpenForWrite;
    if (mode == AcDb::kForWrite) {
        if (stub->readers > 0) return Acad::eWasOpenForRead;
        stub->writer = true;
    } else {
        if (stub->readers >= AcDbStub::maxReaders) return Acad::eAtMaxReaders;
        ++stub->readers;
    }
    entity = stub->object.get();
    return Acad::eOk;
}
