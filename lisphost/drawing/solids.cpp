// Mass properties of the host's solids. Each primitive's volume integrals are known in closed
// form in its own frame; a rigid motion carries them to the world exactly, so nothing is
// approximated but the principal axes of a body without symmetry, which Eigen finds.
#include "lisphost/drawing/solids.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace lisphost::solids {
namespace {

using std::numbers::pi;

// The volume, the first moments (integral of p) and the second moments (integral of p p^T).
struct Integrals {
    double volume;
    Vec first;
    Mat second;
};

// Right angles come out exact, so that a quarter turn leaves no dust in the products.
void sinCosDegrees(double degrees, double& s, double& c) {
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    if (d == 0) {
        s = 0, c = 1;
    } else if (d == 90) {
        s = 1, c = 0;
    } else if (d == 180) {
        s = 0, c = -1;
    } else if (d == 270) {
        s = -1, c = 0;
    } else {
        s = std::sin(d * pi / 180), c = std::cos(d * pi / 180);
    }
}

double sign(double v) {
    return v < 0 ? -1.0 : 1.0;
}

Integrals local(const Body& body) {
    const double a = body.a, b = body.b, c = body.c;
    Integrals in{0, Vec::Zero(), Mat::Zero()};
    Mat& s = in.second;
    switch (body.kind) {
    case Kind::Box: {
        double v = a * b * c;
        in.volume = v;
        in.first = v * Vec(a / 2, b / 2, c / 2);
        s << v * a * a / 3, v * a * b / 4, v * a * c / 4, //
            v * a * b / 4, v * b * b / 3, v * b * c / 4,  //
            v * a * c / 4, v * b * c / 4, v * c * c / 3;
        break;
    }
    case Kind::Wedge: {
        // The triangle (0,0), (a,0), (0,c) in the xz plane, swept along y from 0 to b.
        double area = a * c / 2, v = area * b;
        in.volume = v;
        in.first = Vec(v * a / 3, v * b / 2, v * c / 3);
        double xx = b * a * a * a * c / 12, zz = b * a * c * c * c / 12, yy = area * b * b * b / 3;
        double xy = area * a / 3 * b * b / 2, yz = area * c / 3 * b * b / 2,
               xz = b * a * a * c * c / 24;
        s << xx, xy, xz, xy, yy, yz, xz, yz, zz;
        break;
    }
    case Kind::Sphere: {
        double v = 4 * pi * a * a * a / 3;
        in.volume = v;
        s = Mat::Identity() * (v * a * a / 5);
        break;
    }
    case Kind::Cylinder: {
        double v = pi * a * a * c;
        in.volume = v;
        in.first = Vec(0, 0, v * c / 2);
        s.diagonal() << v * a * a / 4, v * a * a / 4, v * c * c / 3;
        break;
    }
    case Kind::Cone: {
        double v = pi * a * a * c / 3;
        in.volume = v;
        in.first = Vec(0, 0, v * c / 4);
        s.diagonal() << 3 * v * a * a / 20, 3 * v * a * a / 20, v * c * c / 10;
        break;
    }
    case Kind::Torus: {
        // Pappus: the tube's disc of radius b swept around the axis at distance a.
        double v = 2 * pi * pi * a * b * b;
        in.volume = v;
        double radial = v * (a * a / 2 + 3 * b * b / 8);
        s.diagonal() << radial, radial, v * b * b / 4;
        break;
    }
    }
    return in;
}

// p -> R p + t: the first moments become R f + V t, the second ones
// R S R^T + (R f) t^T + t (R f)^T + V t t^T.
Integrals placed(const Integrals& in, const Motion& m) {
    Vec f = m.turn * in.first;
    const Vec& t = m.shift;
    Integrals out;
    out.volume = in.volume;
    out.first = f + in.volume * t;
    out.second = m.turn * in.second * m.turn.transpose() + f * t.transpose() + t * f.transpose() +
                 in.volume * t * t.transpose();
    return out;
}

// A circle's box: radius r about the center, in the plane whose normal is n.
void addDisc(Vec& low, Vec& high, const Vec& center, const Vec& n, double r) {
    for (int i = 0; i < 3; ++i) {
        double half = r * std::sqrt(std::max(0.0, 1 - n[i] * n[i]));
        low[i] = std::min(low[i], center[i] - half);
        high[i] = std::max(high[i], center[i] + half);
    }
}

void addPoint(Vec& low, Vec& high, const Vec& p) {
    low = low.cwiseMin(p);
    high = high.cwiseMax(p);
}

void extents(const Body& body, Vec& low, Vec& high) {
    const Motion& m = body.place;
    const double a = body.a, b = body.b, c = body.c;
    low = Vec::Constant(HUGE_VAL);
    high = Vec::Constant(-HUGE_VAL);
    Vec axis = m.turn.col(2);
    switch (body.kind) {
    case Kind::Box:
    case Kind::Wedge:
        for (int i = 0; i < 8; ++i) {
            Vec corner((i & 1) * a, (i >> 1 & 1) * b, (i >> 2 & 1) * c);
            if (body.kind == Kind::Wedge && corner.x() > 0 && corner.z() > 0) continue;
            addPoint(low, high, m.apply(corner));
        }
        break;
    case Kind::Sphere:
        low = m.shift - Vec::Constant(a);
        high = m.shift + Vec::Constant(a);
        break;
    case Kind::Cylinder:
        addDisc(low, high, m.apply(Vec::Zero()), axis, a);
        addDisc(low, high, m.apply(Vec(0, 0, c)), axis, a);
        break;
    case Kind::Cone:
        addDisc(low, high, m.apply(Vec::Zero()), axis, a);
        addPoint(low, high, m.apply(Vec(0, 0, c)));
        break;
    case Kind::Torus:
        // The circle through the tube's middle, grown by the tube radius in every direction.
        addDisc(low, high, m.shift, axis, a);
        low -= Vec::Constant(b);
        high += Vec::Constant(b);
        break;
    }
}

// The axis's largest component (the first of equals) points the positive way.
Vec oriented(const Vec& axis) {
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(axis[i]) > std::abs(axis[k])) k = i;
    return axis[k] < 0 ? Vec(-axis) : axis;
}

// The principal moments, largest first (equal ones in the order of the world axes), and
// their axes. A tensor that is diagonal already keeps the world axes, which also settles
// the free choice of axes for a body of revolution or a sphere.
void principal(const Mat& inertia, Vec& moments, Mat& axes) {
    Vec values;
    Mat vectors;
    double scale = inertia.diagonal().cwiseAbs().maxCoeff();
    Mat off = inertia;
    off.diagonal().setZero();
    if (off.cwiseAbs().maxCoeff() <= 1e-12 * scale) {
        values = inertia.diagonal();
        vectors = Mat::Identity();
    } else {
        Eigen::SelfAdjointEigenSolver<Mat> solver(inertia);
        values = solver.eigenvalues();
        vectors = solver.eigenvectors();
    }
    // Moments equal but for rounding are equal, so that their order is the axes' order.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (std::abs(values[i] - values[j]) <= 1e-12 * scale) values[j] = values[i];
    std::array<int, 3> order{0, 1, 2};
    std::stable_sort(order.begin(), order.end(),
                     [&](int i, int j) { return values[i] > values[j]; });
    for (int k = 0; k < 3; ++k)
        moments[k] = values[order[k]];
    axes.col(0) = oriented(vectors.col(order[0]));
    axes.col(1) = oriented(vectors.col(order[1]));
    axes.col(2) = axes.col(0).cross(axes.col(1));
}

// No negative zeros in what a user reads.
Vec clean(const Vec& v) {
    return v + Vec::Zero();
}

} // namespace

Motion Motion::after(const Motion& first) const {
    return Motion{turn * first.turn, turn * first.shift + shift};
}

Motion translation(const Vec& from, const Vec& to) {
    return Motion{Mat::Identity(), to - from};
}

Motion rotationZ(const Vec& base, double degrees) {
    double s, c;
    sinCosDegrees(degrees, s, c);
    Mat r;
    r << c, -s, 0, s, c, 0, 0, 0, 1;
    return Motion{r, base - r * base};
}

static Body primitive(Kind kind, double a, double b, double c, const Vec& origin) {
    Body body;
    body.kind = kind;
    body.a = a, body.b = b, body.c = c;
    body.place.shift = origin;
    return body;
}

Body box(const Vec& first, const Vec& opposite, Kind kind) {
    Vec d = opposite - first;
    Body body = primitive(kind, std::abs(d.x()), std::abs(d.y()), std::abs(d.z()), first);
    body.place.turn = Vec(sign(d.x()), sign(d.y()), sign(d.z())).asDiagonal();
    return body;
}

Body sphere(const Vec& center, double radius) {
    return primitive(Kind::Sphere, radius, 0, 0, center);
}

Body cylinder(const Vec& base, double radius, double height) {
    Body body = primitive(Kind::Cylinder, radius, 0, std::abs(height), base);
    body.place.turn = Vec(1, 1, sign(height)).asDiagonal();
    return body;
}

Body cone(const Vec& base, double radius, double height) {
    Body body = cylinder(base, radius, height);
    body.kind = Kind::Cone;
    return body;
}

Body torus(const Vec& center, double major, double minor) {
    return primitive(Kind::Torus, major, minor, 0, center);
}

void move(Body& body, const Motion& m, double degrees) {
    body.place = m.after(body.place);
    body.turned = std::fmod(body.turned + degrees, 360.0);
    if (body.turned < 0) body.turned += 360.0;
}

MassProps massProps(const Body& body) {
    Integrals w = placed(local(body), body.place);
    MassProps p;
    const double v = w.volume;
    const Mat& s = w.second;
    p.volume = v;
    p.centroid = w.first / v;
    p.moments = Vec(s(1, 1) + s(2, 2), s(0, 0) + s(2, 2), s(0, 0) + s(1, 1));
    p.products = Vec(s(0, 1), s(1, 2), s(2, 0));
    Mat central = s - v * p.centroid * p.centroid.transpose();
    Mat inertia = Mat::Identity() * central.trace() - central;
    principal(inertia, p.principalMoments, p.principalAxes);
    p.radii = (p.moments / v).cwiseSqrt();
    extents(body, p.low, p.high);
    p.centroid = clean(p.centroid);
    p.products = clean(p.products);
    for (int k = 0; k < 3; ++k)
        p.principalAxes.col(k) = clean(p.principalAxes.col(k));
    p.low = clean(p.low);
    p.high = clean(p.high);
    return p;
}

Size sizeOf(const Body& body) {
    MassProps p = massProps(body);
    bool finite = std::isfinite(p.volume) && p.centroid.allFinite() && p.moments.allFinite() &&
                  p.products.allFinite() && p.principalMoments.allFinite() &&
                  p.principalAxes.allFinite() && p.radii.allFinite() && p.low.allFinite() &&
                  p.high.allFinite();
    if (finite && p.volume > 0) return Size::Measurable;
    return p.volume < std::numeric_limits<double>::min() ? Size::TooSmall : Size::TooLarge;
}

} // namespace lisphost::solids
