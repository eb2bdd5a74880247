// The drawing database interface as applications call it: geometry values, run-time classes,
// object ids, and opening and closing entities of the drawing. An application's AcDbEntity is a
// view of the drawing's record, made when the record is first opened this way.
#include "host/acdb.h"

#include "lisphost/drawing/database.h"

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

// ---- The views of records ----------------------------------------------------------------------

namespace {

namespace dwg = lisphost::drawing;

// Any entity but a 3D solid: what it is, and nothing more, is what the plug-in may ask.
class EntityView final : public AcDbEntity {
  public:
    explicit EntityView(AcRxClass* cls) : cls_(cls) {}
    AcRxClass* isA() const override { return cls_; }

  private:
    AcRxClass* cls_;
};

// A 3D solid answers the mass properties of its body, when a command drew it.
class SolidView final : public AcDb3dSolid {
  public:
    Acad::ErrorStatus getMassProp(double& volume, AcGePoint3d& centroid, double momInertia[3],
                                  double prodInertia[3], double prinMoments[3],
                                  AcGeVector3d prinAxes[3], double radiiGyration[3],
                                  AcDbExtents& extents) const override {
        const AcDbStub* stub = objectId().stub();
        if (!stub || !stub->extra || !stub->extra->body) return Acad::eNotApplicable;
        lisphost::solids::MassProps p = lisphost::solids::massProps(*stub->extra->body);
        volume = p.volume;
        centroid = AcGePoint3d(p.centroid.x(), p.centroid.y(), p.centroid.z());
        for (int i = 0; i < 3; ++i) {
            momInertia[i] = p.moments[i];
            prodInertia[i] = p.products[i];
            prinMoments[i] = p.principalMoments[i];
            const dwg::Vec axis = p.principalAxes.col(i);
            prinAxes[i] = AcGeVector3d(axis.x(), axis.y(), axis.z());
            radiiGyration[i] = p.radii[i];
        }
        extents = AcDbExtents(AcGePoint3d(p.low.x(), p.low.y(), p.low.z()),
                              AcGePoint3d(p.high.x(), p.high.y(), p.high.z()));
        return Acad::eOk;
    }
};

AcDbEntity& viewOf(AcDbStub& stub) {
    dwg::Extra& x = stub.more();
    if (!x.view) {
        if (stub.cls->rx == AcDb3dSolid::desc())
            x.view = std::make_unique<SolidView>();
        else
            x.view = std::make_unique<EntityView>(stub.cls->rx);
        stub.attach(x.view.get());
    }
    return *x.view;
}

} // namespace

// ---- Opening and closing ------------------------------------------------------------------

AcDbObjectId AcDbObject::objectId() const {
    return AcDbObjectId(stub_);
}

bool AcDbObject::isErased() const {
    return stub_ && stub_->erased;
}

Acad::ErrorStatus AcDbObject::close() {
    if (!stub_ || (!stub_->writer && stub_->readers == 0)) return Acad::eNotOpen;
    dwg::closeRecord(*stub_);
    return Acad::eOk;
}

Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name) {
    std::uint64_t ename = static_cast<std::uint32_t>(name[0]) |
                          static_cast<std::uint64_t>(static_cast<std::uint32_t>(name[1])) << 32;
    AcDbStub* found = dwg::db().find(ename);
    if (!found) return Acad::eInvalidAdsName;
    id = AcDbObjectId(found);
    return Acad::eOk;
}

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& entity, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased) {
    entity = nullptr;
    AcDbStub* stub = id.stub();
    if (!stub) return Acad::eNullObjectId;
    if (stub->cls && !stub->isEntity()) return Acad::eNotAnEntity;
    Acad::ErrorStatus es = dwg::openRecord(*stub, mode, openErased);
    if (es != Acad::eOk) return es;
    entity = &viewOf(*stub);
    return Acad::eOk;
}
