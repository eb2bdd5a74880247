// The entities' geometry. Each group has a role (a world point, a point or angle in the
// entity's plane, a direction, the normal): the class's specs give it, or for data kept as given
// the type's layout (a hatch's boundary is read as it goes). A rigid motion then moves each
// group by its role.
#include "lisphost/drawing/geometry.h"

#include "lisphost/drawing/entities.h"

#include <cmath>
#include <numbers>

namespace lisphost::drawing {
namespace {

using solids::Motion;
constexpr double pi = std::numbers::pi;

// How a group moves: the roles of the specs, and those only a hatch's data has.
enum class Move : std::uint8_t {
    None,
    WorldPoint,
    OcsPoint,
    WorldVector,
    OcsVector,
    Normal,
    OcsAngle,
    Elevation,  // (0, 0, elevation) in the plane's coordinates: only the elevation changes
    DegreesCcw, // an angle in degrees, counterclockwise in the plane
    DegreesCw,  // one measured clockwise
    PairPoint,  // x of a 2D point whose y is the next group
    PairVector, // the same for a direction
};

Move fromRole(Role r) {
    switch (r) {
    case Role::WorldPoint: return Move::WorldPoint;
    case Role::OcsPoint: return Move::OcsPoint;
    case Role::WorldVector: return Move::WorldVector;
    case Role::OcsVector: return Move::OcsVector;
    case Role::Normal: return Move::Normal;
    case Role::OcsAngle: return Move::OcsAngle;
    case Role::None: break;
    }
    return Move::None;
}

// A hatch's data read as it goes: the first 10 is the elevation; in the boundary an edge's
// type (72) decides what its 11 and its angles are; the pattern's lines have their base
// points and offsets in pairs of reals.
void hatchMoves(const GroupList& g, std::size_t from, std::size_t to, std::vector<Move>& out) {
    bool elevation = false;
    std::int64_t edge = 0;
    for (std::size_t i = from; i < to; ++i) {
        Move& m = out[i];
        switch (g[i].code) {
        case 10:
            m = elevation ? Move::OcsPoint : Move::Elevation;
            elevation = true;
            break;
        case 11: m = edge == 3 ? Move::OcsVector : Move::OcsPoint; break;
        case 12:
        case 13: m = Move::OcsVector; break;
        case 210: m = Move::Normal; break;
        case 92: edge = 0; break;
        case 72: edge = g[i].integer; break;
        case 50:
        case 51:
            if (edge == 2) {
                bool ccw = true;
                for (std::size_t k = i + 1; k < to && k < i + 4; ++k)
                    if (g[k].code == 73) ccw = g[k].integer != 0;
                m = ccw ? Move::DegreesCcw : Move::DegreesCw;
            }
            break;
        case 52:
        case 53: m = Move::DegreesCcw; break;
        case 43:
            if (i + 1 < to && g[i + 1].code == 44) m = Move::PairPoint;
            break;
        case 45:
            if (i + 1 < to && g[i + 1].code == 46) m = Move::PairVector;
            break;
        default: break;
        }
    }
}

// The roles of a type's data kept as given, by code.
Move dataMove(std::string_view type, int code) {
    if (type == "SPLINE") {
        if (code == 10 || code == 11) return Move::WorldPoint;
        if (code == 12 || code == 13) return Move::WorldVector;
        if (code == 210) return Move::Normal;
    }
    if (type == "DIMENSION") {
        if (code >= 13 && code <= 16) return Move::WorldPoint;
        if (code == 12) return Move::OcsPoint;
        if (code == 50) return Move::OcsAngle;
    }
    return Move::None;
}

std::vector<Move> movesOf(const AcDbStub& r) {
    const ObjectClass& cls = *r.cls;
    const GroupList& g = r.groups;
    std::vector<Move> out(g.size(), Move::None);
    bool hatch = std::string_view(cls.name) == "HATCH";
    for (std::size_t i = 0; i < g.size(); ++i) {
        if (g[i].slot == asGiven) {
            if (!hatch) out[i] = dataMove(cls.name, g[i].code);
            continue;
        }
        const auto& specs = cls.subclasses[g[i].sub].specs;
        for (std::size_t s = g[i].slot; s < specs.size(); ++s)
            if (specs[s].code == g[i].code) {
                out[i] = fromRole(specs[s].role);
                break;
            }
    }
    if (hatch) hatchMoves(g, 0, g.size(), out);
    return out;
}

bool hasNormalSpec(const ObjectClass& cls) {
    for (const Subclass& s : cls.subclasses)
        for (const GroupSpec& spec : s.specs)
            if (spec.role == Role::Normal) return true;
    return false;
}

double wrapped(double a, double full) {
    a = std::fmod(a, full);
    return a < 0 ? a + full : a;
}

// Moves the groups of one record. Vertices have no normal of their own: their polyline's is
// given.
void moveGroups(AcDbStub& r, const Motion& m, double degrees, const Vec& n) {
    std::vector<Move> moves = movesOf(r);
    GroupList& g = r.groups;
    Vec n2 = (m.turn * n).normalized();
    // In the plane of the world's xy, turned about z, no conversion is needed (nor its dust).
    bool plain = n == Vec(0, 0, 1) && n2 == Vec(0, 0, 1);
    Ocs before(n), after(n2);
    auto movePoint = [&](const Vec& p) {
        return plain ? m.apply(p) : after.fromWorld(m.apply(before.toWorld(p)));
    };
    auto moveVector = [&](const Vec& v) {
        return plain ? Vec(m.turn * v) : after.fromWorld(m.turn * before.toWorld(v));
    };
    auto moveAngle = [&](double a) {
        if (plain) return a + degrees * pi / 180;
        Vec d = moveVector(Vec(std::cos(a), std::sin(a), 0));
        return std::atan2(d.y(), d.x());
    };
    // The elevation of the plane, which 2D points lie at: the lightweight polyline's 38 or the
    // z of a hatch's first 10.
    double elevation = 0;
    Group* level = std::string_view(r.cls->name) == "LWPOLYLINE" ? g.find(38) : nullptr;
    if (level) elevation = level->real;
    for (std::size_t i = 0; i < g.size(); ++i)
        if (moves[i] == Move::Elevation) elevation = g[i].point[2];
    double elevation2 = movePoint(Vec(0, 0, elevation)).z();
    for (std::size_t i = 0; i < g.size(); ++i) {
        Group& x = g[i];
        switch (moves[i]) {
        case Move::None: break;
        case Move::WorldPoint: x.setVec(m.apply(x.vec())); break;
        case Move::WorldVector: x.setVec(m.turn * x.vec()); break;
        case Move::OcsPoint: {
            Vec p = x.vec();
            if (x.dims == 2) p.z() = elevation;
            Vec q = movePoint(p);
            if (x.dims == 2) q.z() = 0;
            x.setVec(q);
            break;
        }
        case Move::OcsVector: {
            Vec v = x.vec();
            if (x.dims == 2) v.z() = 0;
            x.setVec(moveVector(v));
            if (x.dims == 2) x.point[2] = 0;
            break;
        }
        case Move::Normal: x.setVec(n2); break;
        case Move::OcsAngle: x.real = wrapped(moveAngle(x.real), 2 * pi); break;
        case Move::Elevation: x.setVec(Vec(0, 0, elevation2)); break;
        case Move::DegreesCcw:
        case Move::DegreesCw: {
            double sign = moves[i] == Move::DegreesCw ? -1 : 1;
            double a = moveAngle(sign * x.real * pi / 180) * 180 / pi;
            x.real = wrapped(sign * a, 360);
            break;
        }
        case Move::PairPoint:
        case Move::PairVector: {
            Vec p(x.real, g[i + 1].real, 0);
            if (moves[i] == Move::PairPoint) p.z() = elevation;
            Vec q = moves[i] == Move::PairPoint ? movePoint(p) : moveVector(p);
            x.real = q.x();
            g[i + 1].real = q.y();
            ++i;
            break;
        }
        }
    }
    if (level) level->real = elevation2;
    // A 2D polyline's 10 carries its elevation alone.
    if (std::string_view(r.cls->rxName) == "AcDb2dPolyline")
        if (Group* e = g.find(10)) e->setVec(Vec(0, 0, e->point[2]));
    if (!(n2 == n) && !g.find(210) && hasNormalSpec(*r.cls)) setGroup(r, Group::makePoint(210, n2));
    if (r.extra && r.extra->body) solids::move(*r.extra->body, m, degrees);
}

} // namespace

Ocs::Ocs(const Vec& normal) : z(normal) {
    constexpr double limit = 1.0 / 64;
    Vec axis =
        std::abs(normal.x()) < limit && std::abs(normal.y()) < limit ? Vec(0, 1, 0) : Vec(0, 0, 1);
    x = axis.cross(normal).normalized();
    y = normal.cross(x).normalized();
}

Vec normalOf(const AcDbStub& r) {
    if (const Group* n = r.groups.find(210)) return n->vec();
    return Vec(0, 0, 1);
}

void moveRecord(AcDbStub& r, const Motion& m, double degrees) {
    Vec n = normalOf(r);
    moveGroups(r, m, degrees, n);
    if (!r.extra) return;
    for (AcDbStub* child : r.extra->children) {
        bool vertex = child->cls->category == Category::SubEntity &&
                      std::string_view(child->cls->name) == "VERTEX";
        moveGroups(*child, m, degrees, vertex ? n : normalOf(*child));
    }
}

} // namespace lisphost::drawing
