// The entities' geometry: how each group moves with its entity, the coordinate system of an
// entity's plane (DXF's arbitrary axis algorithm), moving and turning entities, their extents
// and the curves a fence crosses.
#pragma once

#include "lisphost/drawing/database.h"

#include <optional>
#include <vector>

namespace lisphost::drawing {

// The axes of the coordinate system of a plane with this normal (a unit vector).
struct Ocs {
    Vec x, y, z;
    explicit Ocs(const Vec& normal);
    Vec toWorld(const Vec& p) const { return p.x() * x + p.y() * y + p.z() * z; }
    Vec fromWorld(const Vec& p) const { return Vec(p.dot(x), p.dot(y), p.dot(z)); }
};

// The extrusion direction of an entity (210), (0, 0, 1) when it has none.
Vec normalOf(const AcDbStub& r);

// Moves an entity, and the vertices or attributes it owns, by a rigid motion; degrees is
// the part of the motion that turns about the z axis.
void moveRecord(AcDbStub& r, const solids::Motion& m, double degrees);

} // namespace lisphost::drawing
