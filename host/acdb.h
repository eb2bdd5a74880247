// The host's drawing database as the plug-in sees it: object ids, opening and closing an
// entity, run-time classes, and a 3D solid's mass properties. Only the Release 14 and 2000
// builds use it; both call it under these names. The substitute host implements it.
#pragma once

#include <cstdint>

#if defined(ORBEL_RELEASE) && ORBEL_RELEASE < 14
#error "the Release 13 build has no drawing database interface"
#endif

// An entity name as AutoLISP hands it over: two 32-bit words.
typedef std::int32_t ads_name[2];

namespace Acad {
enum ErrorStatus {
    eOk = 0,
    eNullObjectId,
    eInvalidAdsName,
    eWasErased,
    eWasOpenForRead,
    eWasOpenForWrite,
    eAtMaxReaders,
    eNotOpen,
    eNotApplicable, // a solid without a body has no mass properties
    eNotAnEntity,   // the id names a table record, a dictionary or another object
};
} // namespace Acad

namespace AcDb {
enum OpenMode {
    kForRead = 0,
    kForWrite = 1,
};
} // namespace AcDb

// ---- Geometry -----------------------------------------------------------------------------

class AcGePoint3d {
  public:
    AcGePoint3d();
    AcGePoint3d(double x, double y, double z);
    double x, y, z;
};

class AcGeVector3d {
  public:
    AcGeVector3d();
    AcGeVector3d(double x, double y, double z);
    double x, y, z;
};

// A box along the world axes; a new one is empty (its minimum above its maximum).
class AcDbExtents {
  public:
    AcDbExtents();
    AcDbExtents(const AcGePoint3d& min, const AcGePoint3d& max);
    const AcGePoint3d& minPoint() const { return min_; }
    const AcGePoint3d& maxPoint() const { return max_; }

  private:
    AcGePoint3d min_, max_;
};

// ---- Object ids ---------------------------------------------------------------------------

// The host's record of an object in its database; the plug-in sees it only through ids.
struct AcDbStub;

class AcDbObjectId {
  public:
    AcDbObjectId() = default;
    explicit AcDbObjectId(AcDbStub* stub) : stub_(stub) {}
    bool isNull() const { return stub_ == nullptr; }
    AcDbStub* stub() const { return stub_; }
    bool operator==(const AcDbObjectId& other) const;
    bool operator!=(const AcDbObjectId& other) const { return !(*this == other); }

  private:
    AcDbStub* stub_ = nullptr;
};

// The host's comparison of two ids, behind AcDbObjectId's ==.
bool c5ObjIdIsEqualTo(const AcDbObjectId& a, const AcDbObjectId& b);

inline bool AcDbObjectId::operator==(const AcDbObjectId& other) const {
    return c5ObjIdIsEqualTo(*this, other);
}

// ---- Run-time classes ---------------------------------------------------------------------

class AcRxClass {
  public:
    AcRxClass(const char* name, const AcRxClass* parent);
    const char* name() const { return name_; }
    const AcRxClass* parent() const { return parent_; }
    // True for this class and every class derived from it.
    bool isDerivedFrom(const AcRxClass* other) const;

  private:
    const char* name_;
    const AcRxClass* parent_;
};

class AcRxObject {
  public:
    virtual ~AcRxObject();
    static AcRxClass* desc();
    virtual AcRxClass* isA() const;
    bool isKindOf(const AcRxClass* cls) const;
};

// ---- Database objects ---------------------------------------------------------------------

// Opened by id and closed once per open: several readers, or one writer, at a time.
class AcDbObject : public AcRxObject {
  public:
    static AcRxClass* desc();
    AcRxClass* isA() const override;
    AcDbObjectId objectId() const;
    bool isErased() const;
    Acad::ErrorStatus close();

  protected:
    AcDbObject() = default;

  private:
    friend struct AcDbStub;
    AcDbStub* stub_ = nullptr;
};

class AcDbEntity : public AcDbObject {
  public:
    static AcRxClass* desc();
    AcRxClass* isA() const override;

  protected:
    AcDbEntity() = default;
};

// A 3D solid; one without a body answers no mass properties.
class AcDb3dSolid : public AcDbEntity {
  public:
    AcDb3dSolid() = default;
    static AcRxClass* desc();
    AcRxClass* isA() const override;
    // The mass properties at density 1, in world coordinates; eOk when the solid has them.
    virtual Acad::ErrorStatus getMassProp(double& volume, AcGePoint3d& centroid,
                                          double momInertia[3], double prodInertia[3],
                                          double prinMoments[3], AcGeVector3d prinAxes[3],
                                          double radiiGyration[3], AcDbExtents& extents) const;
};

// ---- Database calls -----------------------------------------------------------------------

// The id of the object an entity name stands for; the id is left alone when there is none.
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name);
// Opens an entity by id; an erased one only when openErased is true.
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& entity, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);
