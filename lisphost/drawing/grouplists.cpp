// Records as AutoLISP lists: the header groups (-1, 0, 330, 5 and the 102 groups), then each
// subclass's marker and groups in the order of its specs, with the defaults of groups never
// set, then what is kept as given; the extended data on request.
#include "lisphost/drawing/grouplists.h"

#include "lisphost/lang/builtins.h"

#include <cstdio>

namespace lisphost::drawing {
namespace {

using lisp::ListBuilder;
using lisp::Value;

Value pair(int code, Value v) {
    return lisp::cons(lisp::makeInt(code), std::move(v));
}

Value pointValue(int code, double x, double y, double z, int dims) {
    ListBuilder p;
    p.add(lisp::makeReal(x + 0.0)); // no negative zero
    p.add(lisp::makeReal(y + 0.0));
    if (dims == 3) p.add(lisp::makeReal(z + 0.0));
    return lisp::cons(lisp::makeInt(code), p.take());
}

Value enameValue(const AcDbStub* r) {
    return lisp::makeEname(r ? db().enameOf(*r) : 0);
}

Value defaultValue(const GroupSpec& s) {
    switch (groupType(s.code)) {
    case GroupType::Real: return pair(s.code, lisp::makeReal(s.def.x));
    case GroupType::Int: return pair(s.code, lisp::makeInt(static_cast<std::int32_t>(s.def.i)));
    case GroupType::Text: return pair(s.code, lisp::makeStr(s.def.s));
    case GroupType::Point: return pointValue(s.code, s.def.x, s.def.y, s.def.z, s.dims);
    default: return pair(s.code, enameValue(nullptr));
    }
}

// The groups of one subclass, [at, end) of the record's, which are ordered by spec.
void addSubclass(ListBuilder& out, std::span<const GroupSpec> specs, const GroupList& groups,
                 std::size_t at, std::size_t end) {
    for (std::size_t si = 0; si < specs.size(); ++si) {
        const GroupSpec& spec = specs[si];
        if (spec.member) continue;
        bool any = false;
        for (; at < end && groups[at].slot == si; ++at, any = true)
            out.add(groupValue(groups[at]));
        if (!any && spec.show == Show::Always && !spec.repeated) out.add(defaultValue(spec));
    }
    for (; at < end; ++at)
        out.add(groupValue(groups[at]));
}

// The groups a solid drawn by a command shows after AcDb3dSolid: the corners and the turn about
// z of a box or wedge, the centers of a base and a top, the radii.
void addBody(ListBuilder& out, const solids::Body& b) {
    auto point = [&](int code, const Vec& p) { out.add(pointValue(code, p.x(), p.y(), p.z(), 3)); };
    auto real = [&](int code, double v) { out.add(pair(code, lisp::makeReal(v))); };
    const solids::Motion& m = b.place;
    switch (b.kind) {
    case solids::Kind::Box:
    case solids::Kind::Wedge:
        point(10, m.apply(Vec::Zero()));
        point(11, m.apply(Vec(b.a, b.b, b.c)));
        real(50, b.turned * std::numbers::pi / 180);
        break;
    case solids::Kind::Sphere:
        point(10, m.shift);
        real(40, b.a);
        break;
    case solids::Kind::Cylinder:
    case solids::Kind::Cone:
        point(10, m.apply(Vec::Zero()));
        point(11, m.apply(Vec(0, 0, b.c)));
        real(40, b.a);
        break;
    case solids::Kind::Torus:
        point(10, m.shift);
        real(40, b.a);
        real(41, b.b);
        break;
    }
}

void addHeader(ListBuilder& out, const AcDbStub& r) {
    out.add(pair(-1, enameValue(&r)));
    out.add(pair(0, lisp::makeStr(r.cls->name)));
    int handleCode = std::string_view(r.cls->name) == "DIMSTYLE" ? 105 : 5;
    Value handle = pair(handleCode, lisp::makeStr(handleText(r.handle)));
    const Extra* x = r.extra.get();
    bool braces = x && (!x->reactors.empty() || x->xdictionary);
    // With 102 groups the handle comes first, as in a DXF file; without, the owner does.
    if (braces) {
        out.add(handle);
        if (!x->reactors.empty()) {
            out.add(pair(102, lisp::makeStr("{ACAD_REACTORS")));
            for (const AcDbStub* reactor : x->reactors)
                out.add(pair(330, enameValue(reactor)));
            out.add(pair(102, lisp::makeStr("}")));
        }
        if (x->xdictionary) {
            out.add(pair(102, lisp::makeStr("{ACAD_XDICTIONARY")));
            out.add(pair(360, enameValue(x->xdictionary)));
            out.add(pair(102, lisp::makeStr("}")));
        }
    }
    if (r.owner) out.add(pair(330, enameValue(r.owner)));
    if (!braces) out.add(handle);
}

// What an entity's AcDbEntity shows before its own groups: its space, layout and layer.
void addPlacement(ListBuilder& out, const AcDbStub& r) {
    const AcDbStub* space = spaceOf(r);
    bool paper = space && space != &db().modelSpace() && isLayoutBlock(*space);
    out.add(pair(67, lisp::makeInt(paper ? 1 : 0)));
    if (space && isLayoutBlock(*space)) out.add(pair(410, lisp::makeStr(layoutName(*space))));
    out.add(pair(8, r.layer ? lispText(r.layer->groups.find(2)->text) : lisp::makeStr("0")));
}

std::size_t liveChildren(const AcDbStub& r) {
    std::size_t n = 0;
    if (r.extra)
        for (const AcDbStub* c : r.extra->children)
            n += !c->erased;
    return n;
}

void addXdata(ListBuilder& out, const AcDbStub& r, const std::vector<std::string>& apps) {
    if (!r.extra || r.extra->xdata.empty()) return;
    ListBuilder all;
    bool any = false;
    const GroupList& x = r.extra->xdata;
    for (std::size_t i = 0; i < x.size();) {
        std::size_t end = i + 1;
        while (end < x.size() && x[end].code != 1001)
            ++end;
        const std::string& name = textOf(x[i].text);
        std::string folded = lisp::upperCase(name);
        bool wanted = false;
        for (const std::string& pattern : apps)
            wanted = wanted || lisp::wildcardMatch(folded, lisp::upperCase(pattern));
        if (wanted) {
            ListBuilder app;
            app.add(lispText(x[i].text));
            for (std::size_t k = i + 1; k < end; ++k)
                app.add(groupValue(x[k]));
            all.add(app.take());
            any = true;
        }
        i = end;
    }
    if (any) out.add(pair(-3, all.take()));
}

} // namespace

std::string handleText(Handle h) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(h));
    return buf;
}

Value groupValue(const Group& g) {
    switch (groupType(g.code)) {
    case GroupType::Text: return pair(g.code, lispText(g.text));
    case GroupType::Real: return pair(g.code, lisp::makeReal(g.real));
    case GroupType::Int:
        if (g.integer >= INT32_MIN && g.integer <= INT32_MAX)
            return pair(g.code, lisp::makeInt(static_cast<std::int32_t>(g.integer)));
        return pair(g.code, lisp::makeReal(static_cast<double>(g.integer)));
    case GroupType::Point: return pointValue(g.code, g.point[0], g.point[1], g.point[2], g.dims);
    case GroupType::Ref: return pair(g.code, enameValue(g.ref));
    case GroupType::None: break;
    }
    return pair(g.code, nullptr);
}

Value recordList(const AcDbStub& r, const std::vector<std::string>* apps) {
    ListBuilder out;
    addHeader(out, r);
    const ObjectClass& cls = *r.cls;
    const GroupList& groups = r.groups;
    std::size_t at = 0;
    for (std::size_t s = 0; s < cls.subclasses.size(); ++s) {
        const Subclass& sub = cls.subclasses[s];
        std::size_t end = at;
        while (end < groups.size() && groups[end].sub == s)
            ++end;
        if (sub.marker) out.add(pair(100, lisp::makeStr(sub.marker)));
        bool common = s == 0 && cls.isEntity();
        if (common) addPlacement(out, r);
        if (sub.marker && std::string_view(sub.marker) == "AcDb3dSolid" && r.extra && r.extra->body)
            addBody(out, *r.extra->body);
        addSubclass(out, common ? entitySpecs() : sub.specs, groups, at, end);
        if (common && cls.category == Category::SeqEnd) out.add(pair(-2, enameValue(r.owner)));
        if (cls.category == Category::Table)
            out.add(pair(70, lisp::makeInt(static_cast<std::int32_t>(liveChildren(r)))));
        if (cls.category == Category::BlockBegin && s == 1 && r.owner && r.owner->extra) {
            for (const AcDbStub* e : r.owner->extra->children)
                if (!e->erased) {
                    out.add(pair(-2, enameValue(e)));
                    break;
                }
        }
        at = end;
    }
    if (apps) addXdata(out, r, *apps);
    return out.take();
}

} // namespace lisphost::drawing
