// The drawing: entities in drawing order, named by numbers that never repeat within a run,
// and changed by the host only through the same opening protocol that applications follow.
#include "lisphost/drawing/drawing.h"

#include "lisphost/lang/eval.h"

#include <deque>
#include <numbers>
#include <optional>
#include <vector>

namespace lisphost::drawing {
namespace {

using lisp::ListBuilder;
using lisp::Value;

// Entity names step like the addresses they are in the host; the first one is arbitrary.
constexpr std::uint64_t firstName = 0x7ff40000, nameStep = 0x10;

struct Store {
    // The current drawing, in drawing order: a deque, so that a record stays where it is (ids
    // point at it) and records lie together, as a command over many entities walks them.
    std::deque<AcDbStub> stubs;
    std::uint64_t base = firstName; // the name of its first entity
    std::uint64_t next = firstName;
    // Records of earlier drawings stay, empty, so that an id kept from one names nothing.
    std::vector<std::deque<AcDbStub>> gone;
};

Store& store() {
    static Store s;
    return s;
}

// The entity's place in drawing order; none for a name that is not of the current drawing.
std::optional<std::size_t> indexOf(std::uint64_t ename) {
    Store& s = store();
    if (ename < s.base || (ename - s.base) % nameStep) return std::nullopt;
    std::uint64_t i = (ename - s.base) / nameStep;
    if (i >= s.stubs.size()) return std::nullopt;
    return static_cast<std::size_t>(i);
}

AcDbStub* find(std::uint64_t ename) {
    std::optional<std::size_t> i = indexOf(ename);
    return i ? &store().stubs[*i] : nullptr;
}

Value point(int code, const Vec& p) {
    ListBuilder out;
    out.add(lisp::makeReal(p.x() + 0.0));
    out.add(lisp::makeReal(p.y() + 0.0));
    out.add(lisp::makeReal(p.z() + 0.0));
    return lisp::cons(lisp::makeInt(code), out.take());
}

Value real(int code, double v) {
    return lisp::cons(lisp::makeInt(code), lisp::makeReal(v));
}

class Line final : public AcDbEntity, public Shape {
  public:
    Line(const Vec& from, const Vec& to) : from_(from), to_(to) {}
    static AcRxClass* desc() {
        static AcRxClass cls("AcDbLine", AcDbEntity::desc());
        return &cls;
    }
    AcRxClass* isA() const override { return desc(); }
    const char* typeName() const override { return "LINE"; }
    void addGroups(ListBuilder& out) const override {
        out.add(point(10, from_));
        out.add(point(11, to_));
    }
    void transform(const Motion& m, double) override {
        from_ = m.apply(from_);
        to_ = m.apply(to_);
    }
    bool staysInRange(const Motion& m, double) const override {
        return m.apply(from_).allFinite() && m.apply(to_).allFinite();
    }

  private:
    Vec from_, to_;
};

class Circle final : public AcDbEntity, public Shape {
  public:
    Circle(const Vec& center, double radius) : center_(center), radius_(radius) {}
    static AcRxClass* desc() {
        static AcRxClass cls("AcDbCircle", AcDbEntity::desc());
        return &cls;
    }
    AcRxClass* isA() const override { return desc(); }
    const char* typeName() const override { return "CIRCLE"; }
    void addGroups(ListBuilder& out) const override {
        out.add(point(10, center_));
        out.add(real(40, radius_));
    }
    // Turns about z keep the circle in its plane.
    void transform(const Motion& m, double) override { center_ = m.apply(center_); }
    bool staysInRange(const Motion& m, double) const override {
        return m.apply(center_).allFinite();
    }

  private:
    Vec center_;
    double radius_;
};

class Solid final : public AcDb3dSolid, public Shape {
  public:
    explicit Solid(std::optional<solids::Body> body) : body_(std::move(body)) {}
    const char* typeName() const override { return "3DSOLID"; }

    // Corners for a box or wedge (with the turn about z, in radians, which they need to be
    // rebuilt), centers of a base and a top, and the radii.
    void addGroups(ListBuilder& out) const override {
        if (!body_) return;
        const solids::Body& b = *body_;
        const Motion& m = b.place;
        switch (b.kind) {
        case solids::Kind::Box:
        case solids::Kind::Wedge:
            out.add(point(10, m.apply(Vec::Zero())));
            out.add(point(11, m.apply(Vec(b.a, b.b, b.c))));
            out.add(real(50, b.turned * std::numbers::pi / 180));
            break;
        case solids::Kind::Sphere:
            out.add(point(10, m.shift));
            out.add(real(40, b.a));
            break;
        case solids::Kind::Cylinder:
        case solids::Kind::Cone:
            out.add(point(10, m.apply(Vec::Zero())));
            out.add(point(11, m.apply(Vec(0, 0, b.c))));
            out.add(real(40, b.a));
            break;
        case solids::Kind::Torus:
            out.add(point(10, m.shift));
            out.add(real(40, b.a));
            out.add(real(41, b.b));
            break;
        }
    }
    void transform(const Motion& m, double degrees) override {
        if (body_) solids::move(*body_, m, degrees);
    }
    bool staysInRange(const Motion& m, double degrees) const override {
        if (!body_) return true;
        solids::Body moved = *body_;
        solids::move(moved, m, degrees);
        return solids::sizeOf(moved) == solids::Size::Measurable;
    }

    Acad::ErrorStatus getMassProp(double& volume, AcGePoint3d& centroid, double momInertia[3],
                                  double prodInertia[3], double prinMoments[3],
                                  AcGeVector3d prinAxes[3], double radiiGyration[3],
                                  AcDbExtents& extents) const override {
        if (!body_) return Acad::eNotApplicable;
        solids::MassProps p = solids::massProps(*body_);
        volume = p.volume;
        centroid = AcGePoint3d(p.centroid.x(), p.centroid.y(), p.centroid.z());
        for (int i = 0; i < 3; ++i) {
            momInertia[i] = p.moments[i];
            prodInertia[i] = p.products[i];
            prinMoments[i] = p.principalMoments[i];
            const Vec axis = p.principalAxes.col(i);
            prinAxes[i] = AcGeVector3d(axis.x(), axis.y(), axis.z());
            radiiGyration[i] = p.radii[i];
        }
        extents = AcDbExtents(AcGePoint3d(p.low.x(), p.low.y(), p.low.z()),
                              AcGePoint3d(p.high.x(), p.high.y(), p.high.z()));
        return Acad::eOk;
    }

  private:
    std::optional<solids::Body> body_;
};

template <class E> std::uint64_t add(std::unique_ptr<E> entity) {
    Store& s = store();
    AcDbStub& stub = s.stubs.emplace_back();
    stub.shape = entity.get();
    stub.object = std::move(entity);
    stub.ename = s.next;
    s.next += nameStep;
    stub.attach();
    return stub.ename;
}

// Opened for the host's own use, and closed when done with.
class Opened {
  public:
    Opened(std::uint64_t ename, AcDb::OpenMode mode, bool openErased) {
        AcDbStub* stub = find(ename);
        if (stub) acdbOpenAcDbEntity(entity_, AcDbObjectId(stub), mode, openErased);
        if (entity_) stub_ = stub;
    }
    ~Opened() { close(); }
    void close() {
        if (entity_) entity_->close();
        entity_ = nullptr;
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    explicit operator bool() const { return entity_ != nullptr; }
    AcDbStub& stub() const { return *stub_; }

  private:
    AcDbEntity* entity_ = nullptr;
    AcDbStub* stub_ = nullptr;
};

} // namespace

std::uint64_t addLine(const Vec& from, const Vec& to) {
    return add(std::make_unique<Line>(from, to));
}

std::uint64_t addCircle(const Vec& center, double radius) {
    return add(std::make_unique<Circle>(center, radius));
}

std::uint64_t addSolid(const solids::Body& body) {
    return add(std::make_unique<Solid>(body));
}

std::uint64_t addEmptySolid() {
    return add(std::make_unique<Solid>(std::nullopt));
}

std::uint64_t firstEntity() {
    for (const AcDbStub& stub : store().stubs)
        if (!stub.erased) return stub.ename;
    return 0;
}

std::uint64_t nextEntity(std::uint64_t ename) {
    const auto& stubs = store().stubs;
    AcDbStub* from = find(ename);
    if (!from) return 0;
    auto i = static_cast<std::size_t>((ename - store().base) / nameStep) + 1;
    for (; i < stubs.size(); ++i)
        if (!stubs[i].erased) return stubs[i].ename;
    return 0;
}

std::uint64_t lastEntity() {
    const auto& stubs = store().stubs;
    for (auto it = stubs.rbegin(); it != stubs.rend(); ++it)
        if (!it->erased) return it->ename;
    return 0;
}

std::vector<std::uint64_t> allEntities() {
    std::vector<std::uint64_t> names;
    for (const AcDbStub& stub : store().stubs)
        if (!stub.erased) names.push_back(stub.ename);
    return names;
}

bool contains(std::uint64_t ename) {
    return find(ename) != nullptr;
}

bool isErased(std::uint64_t ename) {
    AcDbStub* stub = find(ename);
    return stub && stub->erased;
}

AcDbObjectId objectIdOf(std::uint64_t ename) {
    return AcDbObjectId(find(ename));
}

Value entityGroups(std::uint64_t ename) {
    Opened e(ename, AcDb::kForRead, false);
    if (!e) return nullptr;
    ListBuilder out;
    out.add(lisp::cons(lisp::makeInt(-1), lisp::makeEname(ename)));
    out.add(lisp::cons(lisp::makeInt(0), lisp::makeStr(e.stub().shape->typeName())));
    out.add(lisp::cons(lisp::makeInt(8), lisp::makeStr("0")));
    e.stub().shape->addGroups(out);
    return out.take();
}

bool toggleErased(std::uint64_t ename) {
    Opened e(ename, AcDb::kForWrite, true);
    if (!e) return false;
    e.stub().erased = !e.stub().erased;
    return true;
}

Moved transform(const std::vector<std::uint64_t>& enames, const Motion& m, double degrees) {
    // Every entity is opened and its move checked before any moves, so that one held
    // elsewhere, one that would leave the range of numbers, or a break, leaves the drawing as
    // it was; the deque keeps each opened one in place. An entity named twice moves once: seen
    // is marked by its place in the drawing.
    std::vector<bool> seen(store().stubs.size());
    std::deque<Opened> opened;
    for (std::uint64_t ename : enames) {
        std::optional<std::size_t> at = indexOf(ename);
        if (!at) return {Moved::HeldOpen, ename};
        if (seen[*at]) continue;
        seen[*at] = true;
        lisp::checkBreak();
        Opened& e = opened.emplace_back(ename, AcDb::kForWrite, false);
        if (!e) return {Moved::HeldOpen, ename};
        if (!e.stub().shape->staysInRange(m, degrees)) return {Moved::OutOfRange, ename};
    }
    // Each closed as soon as it has moved, while it is at hand.
    for (Opened& e : opened) {
        e.stub().shape->transform(m, degrees);
        e.close();
    }
    return {};
}

void clear() {
    Store& s = store();
    for (AcDbStub& stub : s.stubs) {
        stub.object.reset();
        stub.shape = nullptr;
    }
    // Moving a deque leaves its records where they are.
    s.gone.push_back(std::move(s.stubs));
    s.stubs.clear();
    s.base = s.next;
}

} // namespace lisphost::drawing
