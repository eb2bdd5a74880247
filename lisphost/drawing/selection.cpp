// Selection sets from Lisp: ssget with its modes and filter lists, ssadd, ssdel, ssmemb,
// ssname, sslength, ssnamex, ssgetfirst and sssetfirst. With no screen, the windows and fences
// see the whole drawing as if zoomed to its extents, from above: a window takes what its
// extents say, a fence what the entity's curve crosses.
#include "lisphost/drawing/selection.h"

#include "lisphost/drawing/drawing.h"
#include "lisphost/drawing/entities.h"
#include "lisphost/drawing/filters.h"
#include "lisphost/drawing/geometry.h"
#include "lisphost/lang/builtins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace lisphost::drawing {

PickSet::PickSet(std::vector<std::uint64_t> n) : Object(lisp::Kind::Other), names(std::move(n)) {
    static int count = 0;
    number = ++count;
    chosen = names.size();
}

std::string PickSet::printed() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "<Selection set: %x>", static_cast<unsigned>(number));
    return buf;
}

bool PickSet::contains(std::uint64_t e) const {
    if (!indexed_) {
        index_.insert(names.begin(), names.end());
        indexed_ = true;
    }
    return index_.count(e) != 0;
}

void PickSet::add(std::uint64_t e) {
    if (contains(e)) return;
    names.push_back(e);
    index_.insert(e);
}

bool PickSet::remove(std::uint64_t e) {
    if (!contains(e)) return false;
    auto at = std::find(names.begin(), names.end(), e);
    if (static_cast<std::size_t>(at - names.begin()) < chosen) --chosen;
    names.erase(at);
    index_.erase(e);
    return true;
}

PickSet* pickSetOf(const lisp::Value& v) {
    return lisp::is(v, lisp::Kind::Other) ? dynamic_cast<PickSet*>(v.get()) : nullptr;
}

Selections& selections() {
    static auto* s = new Selections;
    return *s;
}

void rememberSelection(std::vector<std::uint64_t> names) {
    selections().previous = lisp::make<PickSet>(std::move(names));
}

} // namespace lisphost::drawing

namespace lisp {
namespace {

namespace dwg = lisphost::drawing;
using dwg::Box;
using dwg::PickSet;
using dwg::Vec;

PickSet& pickSetArg(const Value& v) {
    PickSet* ss = dwg::pickSetOf(v);
    if (!ss) badType("lselsetp", v);
    return *ss;
}

std::uint64_t enameArg(const Value& v) {
    if (!is(v, Kind::Ename)) badType("lentityp", v);
    return static_cast<const Ename&>(*v).id;
}

// A point of two or three numbers; nothing for any other value.
std::optional<Vec> pointOf(const Value& v) {
    if (!is(v, Kind::Cons)) return std::nullopt;
    std::vector<Value> xs = listItems(v);
    if (xs.size() != 2 && xs.size() != 3) return std::nullopt;
    Vec p = Vec::Zero();
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (!isNumber(xs[i])) return std::nullopt;
        p[static_cast<int>(i)] = numberArg(xs[i]);
    }
    return p;
}

Vec selectionPoint(const Value& v) {
    std::optional<Vec> p = pointOf(v);
    if (!p) raise("bad point argument");
    return Vec(p->x(), p->y(), 0);
}

std::vector<Vec> pointListArg(const Value& v) {
    if (!is(v, Kind::Cons)) badType("listp", v);
    std::vector<Vec> out;
    for (const Value& p : listItems(v))
        out.push_back(selectionPoint(p));
    return out;
}

// ---- What a mode sees --------------------------------------------------------------------------

// An entity the screen would show: in the current space, not erased, on a layer on and thawed.
bool shown(const AcDbStub& e) {
    if (e.erased || !e.layer) return false;
    return dwg::intOf(*e.layer, 62, 7) > 0 && !(dwg::intOf(*e.layer, 70) & 1);
}

std::vector<AcDbStub*> onScreen() {
    std::vector<AcDbStub*> out;
    AcDbStub& space = dwg::db().currentSpace();
    if (space.extra)
        for (AcDbStub* e : space.extra->children)
            if (shown(*e)) out.push_back(e);
    return out;
}

std::vector<AcDbStub*> records(const std::vector<std::uint64_t>& names) {
    std::vector<AcDbStub*> out;
    for (std::uint64_t n : names)
        if (AcDbStub* r = dwg::db().find(n); r && !r->erased && r->isEntity()) out.push_back(r);
    return out;
}

// ---- Windows, polygons and fences, seen from above ---------------------------------------------

constexpr double eps = 1e-9;

double cross2(const Vec& o, const Vec& a, const Vec& b) {
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

bool onSegment(const Vec& p, const Vec& a, const Vec& b) {
    double scale = std::max({1.0, (b - a).norm(), (p - a).norm()});
    return std::abs(cross2(a, b, p)) <= eps * scale * scale &&
           p.x() >= std::min(a.x(), b.x()) - eps && p.x() <= std::max(a.x(), b.x()) + eps &&
           p.y() >= std::min(a.y(), b.y()) - eps && p.y() <= std::max(a.y(), b.y()) + eps;
}

// Whether segments a-b and c-d meet; strictly: crossing inside both, not at an end.
bool meet(const Vec& a, const Vec& b, const Vec& c, const Vec& d, bool strictly) {
    double d1 = cross2(c, d, a), d2 = cross2(c, d, b), d3 = cross2(a, b, c), d4 = cross2(a, b, d);
    if (((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps)) &&
        ((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps)))
        return true;
    if (strictly) return false;
    return onSegment(a, c, d) || onSegment(b, c, d) || onSegment(c, a, b) || onSegment(d, a, b);
}

bool inside(const std::vector<Vec>& polygon, const Vec& p) {
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vec &a = polygon[i], &b = polygon[j];
        if (onSegment(p, a, b)) return true;
        if ((a.y() > p.y()) != (b.y() > p.y()) &&
            p.x() < (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y()) + a.x())
            in = !in;
    }
    return in;
}

std::vector<Vec> corners(const Box& b) {
    return {Vec(b.low.x(), b.low.y(), 0), Vec(b.high.x(), b.low.y(), 0),
            Vec(b.high.x(), b.high.y(), 0), Vec(b.low.x(), b.high.y(), 0)};
}

bool edgesMeet(const std::vector<Vec>& a, const std::vector<Vec>& b, bool strictly) {
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j)
            if (meet(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()], strictly))
                return true;
    return false;
}

bool infinite(const AcDbStub& e) {
    std::string_view t = e.cls->name;
    return t == "RAY" || t == "XLINE";
}

// Entirely inside a polygon (a window is one): the corners of its extents inside, and no edge
// of the polygon cutting into them.
bool within(const AcDbStub& e, const std::vector<Vec>& polygon) {
    if (infinite(e)) return false;
    Box b = dwg::extentsOf(e);
    if (b.empty()) return false;
    std::vector<Vec> box = corners(b);
    for (const Vec& c : box)
        if (!inside(polygon, c)) return false;
    for (const Vec& v : polygon)
        if (v.x() > b.low.x() + eps && v.x() < b.high.x() - eps && v.y() > b.low.y() + eps &&
            v.y() < b.high.y() - eps)
            return false;
    return !edgesMeet(box, polygon, true);
}

// Inside or crossing: its extents meet the polygon; an infinite line's curve does.
bool crossing(const AcDbStub& e, const std::vector<Vec>& polygon) {
    if (infinite(e)) {
        std::vector<Vec> hits;
        for (const dwg::Piece& p : dwg::curveOf(e)) {
            if (inside(polygon, p.a)) return true;
            for (std::size_t i = 0; i < polygon.size(); ++i) {
                dwg::crossings(p, polygon[i], polygon[(i + 1) % polygon.size()], hits);
                if (!hits.empty()) return true;
            }
        }
        return false;
    }
    Box b = dwg::extentsOf(e);
    if (b.empty()) return false;
    std::vector<Vec> box = corners(b);
    for (const Vec& c : box)
        if (inside(polygon, c)) return true;
    for (const Vec& v : polygon)
        if (inside(box, v)) return true;
    return edgesMeet(box, polygon, false);
}

// Where the entity's curve crosses the fence; none when it does not.
std::vector<Vec> fenceCrossings(const AcDbStub& e, const std::vector<Vec>& fence) {
    std::vector<Vec> hits;
    for (const dwg::Piece& p : dwg::curveOf(e))
        for (std::size_t i = 0; i + 1 < fence.size(); ++i)
            dwg::crossings(p, fence[i], fence[i + 1], hits);
    return hits;
}

std::vector<Vec> windowOf(const Vec& a, const Vec& b) {
    return {a, Vec(b.x(), a.y(), 0), b, Vec(a.x(), b.y(), 0)};
}

// ---- ssget -------------------------------------------------------------------------------------

struct Mode {
    std::string base;          // X, L, P, I, W, C, WP, CP, F, or empty: pick from the screen
    bool rejectLocked = false; // :L
};

// "_" before a mode asks for it by its English name; ":" begins each modifier (":L", ":S"...).
Mode modeOf(const std::string& text) {
    std::string s = upperCase(text);
    std::size_t at = s.find_first_not_of('_');
    s = at == std::string::npos ? "" : s.substr(at);
    Mode m;
    std::size_t colon = s.find(':');
    m.base = s.substr(0, colon);
    while (colon != std::string::npos) {
        std::size_t next = s.find(':', colon + 1);
        std::string mod = s.substr(colon + 1, next == std::string::npos ? next : next - colon - 1);
        static const char* known[] = {"L", "S", "E", "N", "R", "U", "V", "D"};
        if (std::none_of(std::begin(known), std::end(known),
                         [&](const char* k) { return mod == k; }))
            raise("bad ssget mode string");
        if (mod == "L") m.rejectLocked = true;
        colon = next;
    }
    static const char* bases[] = {"", "X", "L", "P", "I", "W", "C", "WP", "CP", "F"};
    if (std::none_of(std::begin(bases), std::end(bases),
                     [&](const char* b) { return m.base == b; }))
        raise("bad ssget mode string");
    return m;
}

// A list of groups, as a filter: not a point.
bool isFilterList(const Value& v) {
    return is(v, Kind::Cons) && is(car(v), Kind::Cons);
}

const Value* filterArg(Args a, std::size_t at) {
    if (a.size() <= at || !a[at]) return nullptr;
    if (!is(a[at], Kind::Cons)) badType("listp", a[at]);
    return &a[at];
}

Value ssget(Args a) {
    dwg::Selections& sel = dwg::selections();
    std::size_t at = 0;
    Mode mode;
    if (!a.empty() && is(a[0], Kind::Str)) {
        mode = modeOf(strOf(a[0]));
        at = 1;
    }
    const std::string& b = mode.base;
    // The mode's points first, then the filter, which every entity the mode sees must pass.
    std::uint8_t method = 0;
    std::vector<Vec> outline;
    if (b == "W" || b == "C") {
        if (a.size() < at + 2) raise("bad point argument");
        outline = windowOf(selectionPoint(a[at]), selectionPoint(a[at + 1]));
        at += 2;
        method = b == "W" ? 2 : 3;
    } else if (b == "WP" || b == "CP" || b == "F") {
        if (a.size() <= at) raise("bad point argument");
        outline = pointListArg(a[at++]);
        if (outline.size() < (b == "F" ? 2u : 3u)) raise("bad point argument");
        method = b == "WP" ? 2 : b == "CP" ? 3 : 4;
    } else if (b.empty() && at < a.size() && !isFilterList(a[at]) && pointOf(a[at])) {
        ++at; // a point to pick at: nothing can be picked from a screen
    }
    const Value* filterList = filterArg(a, at);
    std::optional<dwg::Filter> filter;
    if (filterList) filter.emplace(*filterList);

    dwg::Database& data = dwg::db();
    std::vector<std::uint64_t> names;
    std::unordered_map<std::uint64_t, std::vector<Vec>> crossed;
    auto passes = [&](const AcDbStub& e) {
        if (mode.rejectLocked && e.layer && (dwg::intOf(*e.layer, 70) & 4)) return false;
        return !filter || filter->matches(e);
    };
    if (b == "X") {
        // Every main entity of the spaces, in the order they were made.
        const AcDbStub* owner = nullptr;
        bool layout = false;
        data.records().forEach([&](AcDbStub& e) {
            if (e.erased || !e.cls || e.cls->category != dwg::Category::Entity || !e.owner) return;
            if (e.owner != owner) owner = e.owner, layout = dwg::isLayoutBlock(*owner);
            if (layout && passes(e)) names.push_back(data.enameOf(e));
        });
    } else if (b == "L") {
        AcDbStub* last = data.find(dwg::lastEntity());
        if (last && shown(*last) && dwg::spaceOf(*last) == &data.currentSpace() && passes(*last))
            names.push_back(data.enameOf(*last));
    } else if (b == "P" || b == "I" || b.empty()) {
        // With no screen to pick from, an implied selection is all there is.
        const Value& from = b == "P" ? sel.previous : sel.implied;
        if (PickSet* ss = dwg::pickSetOf(from))
            for (AcDbStub* e : records(ss->names))
                if (passes(*e)) names.push_back(data.enameOf(*e));
    } else {
        Box window;
        for (const Vec& p : outline)
            window.add(p);
        for (AcDbStub* e : onScreen()) {
            if (!passes(*e)) continue;
            bool take;
            if (b == "W") {
                Box x = infinite(*e) ? Box() : dwg::extentsOf(*e);
                take = !x.empty() && x.low.x() >= window.low.x() - eps &&
                       x.low.y() >= window.low.y() - eps && x.high.x() <= window.high.x() + eps &&
                       x.high.y() <= window.high.y() + eps;
            } else if (b == "F") {
                std::vector<Vec> hits = fenceCrossings(*e, outline);
                take = !hits.empty();
                if (take) crossed[data.enameOf(*e)] = std::move(hits);
            } else {
                take = b == "WP" ? within(*e, outline) : crossing(*e, outline);
            }
            if (take) names.push_back(data.enameOf(*e));
        }
    }
    if (names.empty()) return nullptr;
    auto ss = make<PickSet>(std::move(names));
    ss->method = method;
    ss->outline = std::move(outline);
    ss->crossed = std::move(crossed);
    sel.previous = ss;
    return ss;
}

// ---- The other selection set functions --------------------------------------------------------

// An entity that a set may hold: a main entity of the drawing, not erased.
bool selectable(std::uint64_t e) {
    AcDbStub* r = dwg::db().find(e);
    return r && !r->erased && r->isEntity() &&
           (r->cls->category == dwg::Category::Entity ||
            r->cls->category == dwg::Category::SubEntity);
}

Value ssadd(Args a) {
    if (a.empty() || (!a[0] && a.size() < 2)) return make<PickSet>(std::vector<std::uint64_t>{});
    std::uint64_t e = enameArg(a[0]);
    if (!selectable(e)) {
        dwg::db().lastError = dwg::err::badName;
        return nullptr;
    }
    if (a.size() < 2 || !a[1]) return make<PickSet>(std::vector<std::uint64_t>{e});
    PickSet& ss = pickSetArg(a[1]);
    ss.add(e);
    return a[1];
}

Value ssdel(Args a) {
    std::uint64_t e = enameArg(a[0]);
    return pickSetArg(a[1]).remove(e) ? a[1] : nullptr;
}

Value ssmemb(Args a) {
    std::uint64_t e = enameArg(a[0]);
    return pickSetArg(a[1]).contains(e) ? a[0] : nullptr;
}

Value sslength(Args a) {
    return makeInt(static_cast<std::int32_t>(pickSetArg(a[0]).names.size()));
}

Value ssname(Args a) {
    const PickSet& ss = pickSetArg(a[0]);
    if (!isNumber(a[1])) badType("fixnump", a[1]);
    double i = std::trunc(numberArg(a[1]));
    if (i < 0 || i >= static_cast<double>(ss.names.size())) return nullptr;
    return makeEname(ss.names[static_cast<std::size_t>(i)]);
}

Value pointDescription(const Vec& p) {
    ListBuilder d;
    d.add(makeInt(0)); // an infinite line through the point, seen from above
    ListBuilder xyz;
    for (int i = 0; i < 3; ++i)
        xyz.add(makeReal(p[i] + 0.0));
    d.add(xyz.take());
    return d.take();
}

// How each member was chosen: (method name 0 ...), then the polygon the methods 2 and 3 used.
Value ssnamex(Args a) {
    const PickSet& ss = pickSetArg(a[0]);
    std::size_t from = 0, to = ss.names.size();
    if (a.size() > 1 && a[1]) {
        if (!isNumber(a[1])) badType("fixnump", a[1]);
        double i = std::trunc(numberArg(a[1]));
        if (i < 0 || i >= static_cast<double>(ss.names.size())) return nullptr;
        from = static_cast<std::size_t>(i), to = from + 1;
    }
    ListBuilder out;
    bool polygon = false;
    for (std::size_t i = from; i < to; ++i) {
        std::uint64_t e = ss.names[i];
        int method = i < ss.chosen ? ss.method : 0;
        ListBuilder entry;
        entry.add(makeInt(method));
        entry.add(makeEname(e));
        entry.add(makeInt(0));
        if (method == 2 || method == 3) {
            entry.add(makeInt(-1));
            polygon = true;
        } else if (method == 4) {
            if (auto it = ss.crossed.find(e); it != ss.crossed.end())
                for (const Vec& p : it->second)
                    entry.add(pointDescription(p));
        }
        out.add(entry.take());
    }
    if (polygon) {
        ListBuilder outline;
        outline.add(makeInt(-1));
        for (const Vec& p : ss.outline)
            outline.add(pointDescription(p));
        out.add(outline.take());
    }
    return out.take();
}

// No grips are shown here: the first of the pair is always nil.
Value ssgetfirst(Args) {
    ListBuilder out;
    out.add(nullptr);
    const Value& implied = dwg::selections().implied;
    PickSet* ss = dwg::pickSetOf(implied);
    out.add(ss && !ss->names.empty() ? implied : nullptr);
    return out.take();
}

Value sssetfirst(Args a) {
    if (a[0]) pickSetArg(a[0]);
    Value pick = a.size() > 1 ? a[1] : nullptr;
    if (pick) pickSetArg(pick);
    dwg::selections().implied = pick;
    ListBuilder out;
    out.add(a[0]);
    out.add(pick);
    return out.take();
}

constexpr SubrDef subrs[] = {
    {"ssget", ssget, 0, 5},     {"ssadd", ssadd, 0, 2},           {"ssdel", ssdel, 2, 2},
    {"ssmemb", ssmemb, 2, 2},   {"sslength", sslength, 1, 1},     {"ssname", ssname, 2, 2},
    {"ssnamex", ssnamex, 1, 2}, {"ssgetfirst", ssgetfirst, 0, 0}, {"sssetfirst", sssetfirst, 1, 2},
};

} // namespace

void defineSelectionBuiltins() {
    defineSubrs(subrs);
}

} // namespace lisp
