// Points between the drawing's coordinate systems (trans) and the box of a text (textbox).
//
// The systems: the world's (0); the current user system (1, UCSORG and its axes); the display
// (2), which is the current view's and, with no screen to show a view, the world's; the paper
// space display (3), which only the display system converts to and from and which, with no
// viewport shown, is the display's too; and an entity's own system, by the entity or by its
// extrusion direction, by DXF's arbitrary axis algorithm about the world origin.
#include "lisphost/lang/builtins.h"

#include "lisphost/drawing/drawing.h"
#include "lisphost/drawing/geometry.h"
#include "lisphost/lang/eval.h"

#include <cmath>

namespace lisphost::drawing {

Vec ucsToWorld(const Vec& p, bool displacement) {
    const Database& d = db();
    Vec w = p.x() * d.ucsXDir + p.y() * d.ucsYDir + p.z() * d.ucsXDir.cross(d.ucsYDir);
    return displacement ? w : Vec(w + d.ucsOrigin);
}

Vec worldToUcs(const Vec& p, bool displacement) {
    const Database& d = db();
    Vec v = displacement ? p : Vec(p - d.ucsOrigin);
    return Vec(v.dot(d.ucsXDir), v.dot(d.ucsYDir), v.dot(d.ucsXDir.cross(d.ucsYDir)));
}

} // namespace lisphost::drawing

namespace lisp {
namespace {

namespace dwg = lisphost::drawing;
using dwg::Vec;

// A coordinate system as an origin and axes in world coordinates.
struct Frame {
    Vec origin = Vec::Zero(), x = Vec::UnitX(), y = Vec::UnitY(), z = Vec::UnitZ();
    int code = 0; // 0 to 3, or -1 for an entity's system
    Vec toWorld(const Vec& p, bool displacement) const {
        Vec w = p.x() * x + p.y() * y + p.z() * z;
        return displacement ? w : Vec(w + origin);
    }
    Vec fromWorld(const Vec& p, bool displacement) const {
        Vec d = displacement ? p : Vec(p - origin);
        return Vec(d.dot(x), d.dot(y), d.dot(z));
    }
};

Frame ocsFrame(const Vec& normal) {
    dwg::Ocs ocs(normal);
    Frame f;
    f.x = ocs.x, f.y = ocs.y, f.z = ocs.z, f.code = -1;
    return f;
}

// A code, an entity name or an extrusion vector.
Frame frameArg(const Value& v) {
    if (is(v, Kind::Int)) {
        int code = intOf(v);
        if (code < 0 || code > 3) badValue("trans", v);
        Frame f;
        f.code = code;
        if (code == 1) {
            f.origin = dwg::ucsToWorld(Vec::Zero());
            f.x = dwg::ucsToWorld(Vec::UnitX(), true), f.y = dwg::ucsToWorld(Vec::UnitY(), true);
            f.z = dwg::ucsToWorld(Vec::UnitZ(), true);
        }
        return f;
    }
    if (is(v, Kind::Ename)) {
        AcDbStub* r = dwg::db().find(static_cast<const Ename&>(*v).id);
        if (!r || !r->isEntity()) badValue("trans", v);
        return ocsFrame(dwg::normalOf(*r).normalized());
    }
    if (is(v, Kind::Cons)) {
        Point p = pointArg(v);
        Vec n(p.x, p.y, p.z);
        if (!p.hasZ || !(n.norm() > 0) || !n.allFinite()) badValue("trans", v);
        return ocsFrame(n.normalized());
    }
    badType("coordinate system:", v);
}

Value trans(Args a) {
    Point p = pointArg(a[0]);
    Frame from = frameArg(a[1]), to = frameArg(a[2]);
    bool displacement = a.size() > 3 && a[3];
    // The paper space display converts to and from the display system only.
    if ((from.code == 3 && to.code != 2 && to.code != 3) ||
        (to.code == 3 && from.code != 2 && from.code != 3))
        badValue("trans", from.code == 3 ? a[2] : a[1]);
    Vec w = from.toWorld(Vec(p.x, p.y, p.z), displacement);
    Vec q = to.fromWorld(w, displacement);
    // -0.0 prints as 0.0
    return makePoint({q.x() + 0.0, q.y() + 0.0, q.z() + 0.0, true});
}

// (textbox elist): the corners of a text's box about its insertion point, in its own system
// and unturned. No font is read: each character is taken as wide as the text is high, times
// the width factor, as the drawing's extents take it, from the baseline to the height; the
// obliquing angle and the mirroring flags are left out. Height, width factor and style come
// from the list, else from the style (its fixed height, its width factor), else from the
// drawing (TEXTSIZE, STANDARD).
Value textbox(Args a) {
    const Value& list = listArg(a[0]);
    const std::string* text = nullptr;
    const Value *height = nullptr, *width = nullptr, *styleName = nullptr;
    for (const Value& item : listItems(list)) {
        if (!is(item, Kind::Cons) || !is(car(item), Kind::Int)) badType("listp", item);
        const Value& v = cdr(item);
        switch (intOf(car(item))) {
        case 1: text = &stringArg(v); break;
        case 7: styleName = &v; break;
        case 40: height = &v; break;
        case 41: width = &v; break;
        default: break;
        }
    }
    if (!text) return nullptr;
    AcDbStub* style =
        dwg::db().lookup(dwg::TableId::Style, styleName ? stringArg(*styleName) : "STANDARD");
    if (styleName && !style) return nullptr;
    double h = dwg::db().textSize, factor = 1;
    if (style) {
        if (double fixed = dwg::realOf(*style, 40); fixed > 0) h = fixed;
        factor = dwg::realOf(*style, 41, 1);
    }
    if (height) h = numberArg(*height);
    if (width) factor = numberArg(*width);
    double w = h * factor * static_cast<double>(text->size());
    ListBuilder out;
    out.add(makePoint({0, 0, 0, true}));
    out.add(makePoint({w, h, 0, true}));
    return out.take();
}

constexpr SubrDef subrs[] = {
    {"trans", trans, 3, 4},
    {"textbox", textbox, 1, 1},
};

} // namespace

void defineCoordinateBuiltins() {
    defineSubrs(subrs);
}

} // namespace lisp
