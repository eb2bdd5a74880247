// The bodies of the host's 3D solids: six primitives, each placed in the world by a rigid
// motion, and their exact mass properties at density 1. Internal to the host library.
#pragma once

#include <Eigen/Dense>

namespace lisphost::solids {

using Vec = Eigen::Vector3d;
using Mat = Eigen::Matrix3d;

// x -> turn * x + shift. The turn is orthogonal; it may mirror, which is how a box drawn from
// a corner toward smaller coordinates keeps that corner as its origin.
struct Motion {
    Mat turn = Mat::Identity();
    Vec shift = Vec::Zero();
    Vec apply(const Vec& p) const { return turn * p + shift; }
    // This motion after another one.
    Motion after(const Motion& first) const;
};

Motion translation(const Vec& from, const Vec& to);
// About the world z axis through base, counterclockwise seen from above.
Motion rotationZ(const Vec& base, double degrees);

enum class Kind { Box, Wedge, Sphere, Cylinder, Cone, Torus };

// A primitive in its own frame, then placed. In its frame:
//   box      [0,a] x [0,b] x [0,c]
//   wedge    the box cut by the plane through its edge x = 0, z = c and the edge x = a, z = 0,
//            so that it is c high at x = 0 and slopes down to nothing at x = a
//   sphere   radius a about the origin
//   cylinder radius a, from z = 0 up to z = c
//   cone     base radius a at z = 0, apex at z = c
//   torus    about the z axis: a from the axis to the middle of the tube, tube radius b
struct Body {
    Kind kind = Kind::Box;
    double a = 0, b = 0, c = 0;
    Motion place;
    double turned = 0; // degrees about z since the solid was drawn, in [0, 360)
};

// Opposite corners; the first one stays the origin (the high end of a wedge).
Body box(const Vec& first, const Vec& opposite, Kind kind = Kind::Box);
Body sphere(const Vec& center, double radius);
// A negative height grows downward from the base.
Body cylinder(const Vec& base, double radius, double height);
Body cone(const Vec& base, double radius, double height);
Body torus(const Vec& center, double major, double minor);

// Moves a body; degrees is the part of the motion that turns it about z.
void move(Body& body, const Motion& m, double degrees);

struct MassProps {
    double volume;
    Vec centroid;
    Vec moments;  // about the world x, y and z axes
    Vec products; // integrals of xy, yz and zx
    Vec principalMoments;
    Mat principalAxes; // one axis per column, right-handed, matching principalMoments
    Vec radii;         // of gyration, about the world axes
    Vec low, high;     // the world bounding box
};

MassProps massProps(const Body& body);

// Whether every mass property of the body is a finite number: one too small has a volume
// that rounds to nothing, one too large (or too far out) overflows. Only a measurable body is
// drawn or moved, so that no query answers NaN.
enum class Size { Measurable, TooSmall, TooLarge };
Size sizeOf(const Body& body);

} // namespace lisphost::solids
