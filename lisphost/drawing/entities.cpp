// Making and changing records. A draft's groups are placed in their subclasses and specs,
// repeated items are completed, the class completes and checks what is its own, and only then
// does a commit touch the drawing: a refusal at any step leaves it as it was.
#include "lisphost/drawing/entities.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lisphost::drawing {
namespace {

// ---- Placing
// -------------------------------------------------------------------------------------

// Where a spec of a subclass sorts: a member sorts with the repeated spec it completes.
std::uint8_t sortSlot(std::span<const GroupSpec> specs, std::size_t i) {
    while (i > 0 && specs[i].member)
        --i;
    return static_cast<std::uint8_t>(i);
}

int specIndex(std::span<const GroupSpec> specs, int code) {
    for (std::size_t i = 0; i < specs.size(); ++i)
        if (specs[i].code == code) return static_cast<int>(i);
    return -1;
}

bool placeIn(const ObjectClass& cls, int sub, Group& g) {
    const Subclass& s = cls.subclasses[static_cast<std::size_t>(sub)];
    int i = specIndex(s.specs, g.code);
    if (i >= 0) {
        g.sub = static_cast<std::uint8_t>(sub);
        g.slot = sortSlot(s.specs, static_cast<std::size_t>(i));
        return true;
    }
    if (s.open) {
        g.sub = static_cast<std::uint8_t>(sub);
        g.slot = asGiven;
        return true;
    }
    return false;
}

const GroupSpec* specOf(const ObjectClass& cls, const Group& g) {
    if (g.slot == asGiven) return nullptr;
    const auto& specs = cls.subclasses[g.sub].specs;
    int i = specIndex(specs.subspan(g.slot), g.code);
    return i >= 0 ? &specs[g.slot + static_cast<std::size_t>(i)] : nullptr;
}

Group defaultGroup(const GroupSpec& s) {
    switch (groupType(s.code)) {
    case GroupType::Real: return Group::makeReal(s.code, s.def.x);
    case GroupType::Int: return Group::makeInt(s.code, s.def.i);
    case GroupType::Text: return Group::makeText(s.code, s.def.s);
    case GroupType::Point: return Group::makePoint(s.code, Vec(s.def.x, s.def.y, s.def.z), s.dims);
    default: return Group::makeRef(s.code, nullptr);
    }
}

// Rebuilds the items of a repeated spec with members: each occurrence of its code starts an
// item, the members after it complete it (the last one given wins), and members it lacks
// get their defaults. Members before any item have nothing to complete and are dropped.
void completeItems(GroupList& groups, std::uint8_t sub, std::span<const GroupSpec> specs,
                   std::size_t start) {
    std::size_t members = 0;
    while (start + 1 + members < specs.size() && specs[start + 1 + members].member)
        ++members;
    if (members == 0) return;
    auto slot = static_cast<std::uint8_t>(start);
    GroupList rebuilt;
    std::vector<std::optional<Group>> item;
    bool open = false;
    auto flush = [&] {
        if (!open) return;
        for (std::size_t m = 0; m < members; ++m) {
            const GroupSpec& spec = specs[start + 1 + m];
            std::optional<Group>& got = item[m + 1];
            if (!got && spec.show == Show::Always) got = defaultGroup(spec);
            if (got) {
                got->sub = sub;
                got->slot = slot;
                rebuilt.push(*got);
            }
        }
        item.clear();
        open = false;
    };
    for (const Group& g : groups) {
        if (g.sub != sub || g.slot != slot) {
            rebuilt.pushCopy(g);
            continue;
        }
        if (g.code == specs[start].code) {
            flush();
            rebuilt.pushCopy(g);
            item.assign(members + 1, std::nullopt);
            open = true;
            continue;
        }
        if (!open) continue;
        for (std::size_t m = 0; m < members; ++m) {
            if (specs[start + 1 + m].code != g.code) continue;
            if (item[m + 1] && groupType(g.code) == GroupType::Text) releaseText(item[m + 1]->text);
            Group copy = g;
            if (groupType(g.code) == GroupType::Text) retainText(g.text);
            item[m + 1] = copy;
        }
    }
    flush();
    groups = std::move(rebuilt);
}

// Of a spec that does not repeat, the last group given is the one kept.
bool isStaleDuplicate(const Group& g, const void* context) {
    const auto* keep = static_cast<const std::vector<const Group*>*>(context);
    return std::find(keep->begin(), keep->end(), &g) == keep->end();
}

void dropDuplicates(const ObjectClass& cls, GroupList& groups) {
    std::vector<const Group*> keep;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Group& g = groups[i];
        const GroupSpec* spec = specOf(cls, g);
        bool single = spec && !spec->repeated && !spec->member;
        bool later = false;
        if (single)
            for (std::size_t j = i + 1; j < groups.size() && !later; ++j)
                later =
                    groups[j].code == g.code && groups[j].sub == g.sub && groups[j].slot == g.slot;
        if (!later) keep.push_back(&g);
    }
    if (keep.size() != groups.size()) groups.eraseIf(isStaleDuplicate, &keep);
}

Vec unit(const Vec& v) {
    return v / v.norm();
}

// ---- Checks the classes share -----------------------------------------------------------------

bool validLineweight(std::int64_t w) {
    static constexpr int weights[] = {-3, -2, -1, 0,  5,  9,  13,  15,  18,  20,  25,  30,  35, 40,
                                      50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    return std::find(std::begin(weights), std::end(weights), w) != std::end(weights);
}

// A table record's name as its record spells it: the name a list gives stands for it in any
// case, and names none when it is missing.
void canonicalName(Draft& d, int code, TableId table, int refusal) {
    for (Group& g : d.groups) {
        if (g.code != code || g.sub == 0) continue;
        AcDbStub* r = db().lookup(table, textOf(g.text));
        if (!r) throw Refusal{refusal};
        d.groups.assign(g, Group::makeText(code, recordName(*r)));
    }
}

// The common groups of an entity: a linetype that exists, a colour and a lineweight in range.
void checkEntityGroups(Draft& d) {
    for (Group& g : d.groups) {
        if (g.sub != 0) continue;
        switch (g.code) {
        case 6: {
            AcDbStub* lt = db().lookup(TableId::Ltype, textOf(g.text));
            if (!lt) throw Refusal{err::badLinetype};
            d.groups.assign(g, Group::makeText(6, recordName(*lt)));
            break;
        }
        case 62:
            if (g.integer < 0 || g.integer > 256) throw Refusal{err::badColor};
            break;
        case 370:
            if (!validLineweight(g.integer) || g.integer == -3) throw Refusal{err::outOfRange};
            break;
        case 420:
            if (g.integer < 0 || g.integer > 0xffffff) throw Refusal{err::badColor};
            break;
        default: break;
        }
    }
}

// Normals must have a direction; they are kept as unit vectors.
void checkNormals(Draft& d) {
    for (Group& g : d.groups) {
        const GroupSpec* spec = specOf(*d.cls, g);
        if (!spec || spec->role != Role::Normal) continue;
        Vec n = g.vec();
        if (!(n.norm() > 1e-12) || !n.allFinite()) throw Refusal{err::badNormal};
        g.setVec(unit(n));
    }
}

double real(Draft& d, int code, double fallback) {
    const Group* g = d.groups.find(code);
    return g ? g->real : fallback;
}

void positive(Draft& d, int code) {
    if (const Group* g = d.groups.find(code); g && !(g->real > 0)) throw Refusal{err::outOfRange};
}

// ---- The classes' completions -------------------------------------------------------------------

int completeCircle(Draft& d) {
    positive(d, 40);
    return 0;
}

int completeEllipse(Draft& d) {
    double ratio = real(d, 40, 0);
    if (!(ratio > 0 && ratio <= 1)) throw Refusal{err::outOfRange};
    const Group* axis = d.groups.find(11);
    if (axis && !(axis->vec().norm() > 0)) throw Refusal{err::outOfRange};
    return 0;
}

int completeRay(Draft& d) {
    Group* dir = d.groups.find(11);
    if (!(dir->vec().norm() > 0)) throw Refusal{err::outOfRange};
    dir->setVec(unit(dir->vec()));
    return 0;
}

// The vertex count follows the vertices; a constant width given sets every width, and is
// shown only while all widths are equal.
int completeLwpolyline(Draft& d) {
    int sub = d.cls->subclassOf("AcDbPolyline");
    std::int64_t count = 0;
    bool hasConstant = false;
    double constant = 0;
    if (Group* w = d.groups.find(43, sub)) hasConstant = true, constant = w->real;
    for (Group& g : d.groups) {
        if (g.sub != sub) continue;
        if (g.code == 10) ++count;
        if (hasConstant && (g.code == 40 || g.code == 41)) g.real = constant;
    }
    if (count == 0) throw Refusal{err::missingField};
    std::optional<double> common;
    bool equal = true;
    for (const Group& g : d.groups) {
        if (g.sub != sub || (g.code != 40 && g.code != 41)) continue;
        if (!common) common = g.real;
        equal = equal && g.real == *common;
    }
    if (equal && common)
        setGroup(d, Group::makeReal(43, *common));
    else
        d.groups.eraseIf([](const Group& g, const void*) { return g.code == 43; }, nullptr);
    setGroup(d, Group::makeInt(90, count));
    return 0;
}

int completePolyline(Draft& d) {
    setGroup(d, Group::makeInt(66, 1));
    return 0;
}

// A vertex carries the bits of its polyline's kind.
int completeVertex(Draft& d) {
    std::string_view rx = d.cls->rxName;
    std::int64_t bits = rx == "AcDb3dPolylineVertex"     ? 32
                        : rx == "AcDbPolygonMeshVertex"  ? 64
                        : rx == "AcDbPolyFaceMeshVertex" ? 192
                        : rx == "AcDbFaceRecord"         ? 128
                                                         : 0;
    const Group* flags = d.groups.find(70);
    std::int64_t f = flags ? flags->integer : 0;
    if (bits == 0) f &= ~std::int64_t{32 | 64 | 128};
    setGroup(d, Group::makeInt(70, f | bits));
    return 0;
}

// A fourth corner left out is the third.
int completeCorners(Draft& d) {
    if (!d.groups.find(13)) {
        const Group* third = d.groups.find(12);
        setGroup(d, Group::makePoint(13, third->vec()));
    }
    return 0;
}

int completeText(Draft& d) {
    positive(d, 40);
    canonicalName(d, 7, TableId::Style, err::badStyle);
    return 0;
}

int completeInsert(Draft& d) {
    const Group* name = d.groups.find(2);
    AcDbStub* block = db().lookup(TableId::BlockRecord, textOf(name->text));
    if (!block || isLayoutBlock(*block)) throw Refusal{err::badBlockName};
    setGroup(d, Group::makeText(2, recordName(*block)));
    for (int code : {41, 42, 43})
        if (const Group* s = d.groups.find(code); s && s->real == 0) throw Refusal{err::outOfRange};
    return 0;
}

int completeDimension(Draft& d) {
    canonicalName(d, 3, TableId::Dimstyle, err::badField);
    if (const Group* name = d.groups.find(2, 1)) {
        AcDbStub* block = db().lookup(TableId::BlockRecord, textOf(name->text));
        if (!block || isLayoutBlock(*block)) throw Refusal{err::badBlockName};
    }
    return 0;
}

// Data kept as given: only what any reader of it needs is checked.
int requireCodes(Draft& d, std::initializer_list<int> codes) {
    for (int code : codes)
        if (!d.groups.find(code)) throw Refusal{err::missingField};
    return 0;
}

int completeHatch(Draft& d) {
    return requireCodes(d, {2, 70, 71, 91});
}

int completeSpline(Draft& d) {
    requireCodes(d, {70, 71});
    if (!d.groups.find(10) && !d.groups.find(11)) throw Refusal{err::missingField};
    return 0;
}

int completeSolid(Draft& d) {
    int sub = d.cls->subclassOf("AcDbModelerGeometry");
    if (!d.groups.find(70, sub)) {
        Group version = Group::makeInt(70, 1);
        version.sub = static_cast<std::uint8_t>(sub);
        version.slot = asGiven;
        std::size_t at = 0;
        while (at < d.groups.size() && d.groups[at].sub < sub)
            ++at;
        d.groups.insert(at, version);
    }
    return 0;
}

// An xrecord holds the groups of objects (1 to 369), after its cloning flag.
int completeXrecord(Draft& d) {
    for (const Group& g : d.groups)
        if (g.code < 1 || g.code > 369 || g.code == 5 || g.code == 105 || g.code == 100 ||
            g.code == 102)
            throw Refusal{err::badField};
    if (d.groups.empty() || d.groups[0].code != 280) {
        Group flag = Group::makeInt(280, 1);
        flag.sub = 0;
        flag.slot = asGiven;
        d.groups.insert(0, flag);
    }
    return 0;
}

int completeLayer(Draft& d) {
    if (!validSymbolName(recordName(d))) throw Refusal{err::badLayer};
    const Group* color = d.groups.find(62);
    if (color && (color->integer == 0 || color->integer < -255 || color->integer > 255))
        throw Refusal{err::badColor};
    canonicalName(d, 6, TableId::Ltype, err::badLinetype);
    if (!d.groups.find(390)) setGroup(d, Group::makeRef(390, &db().normalPlotStyle()));
    if (const Group* w = d.groups.find(370); w && !validLineweight(w->integer))
        throw Refusal{err::outOfRange};
    return 0;
}

int completeLtype(Draft& d) {
    if (!validSymbolName(recordName(d))) throw Refusal{err::badLinetype};
    std::int64_t dashes = 0;
    for (const Group& g : d.groups)
        dashes += g.code == 49;
    setGroup(d, Group::makeInt(73, dashes));
    return 0;
}

int completeStyle(Draft& d) {
    if (!validSymbolName(recordName(d))) throw Refusal{err::badStyle};
    return 0;
}

// The active viewport's name is the one a table may hold with a star.
int completeRecord(Draft& d) {
    std::string_view name = recordName(d);
    bool active = d.cls->category == Category::TableRecord &&
                  std::string_view(d.cls->name) == "VPORT" && lisp::sameFolded(name, "*Active");
    if (!active && !validSymbolName(name)) throw Refusal{err::badSymbolTableName};
    return 0;
}

} // namespace

// ---- Arranging
// ---------------------------------------------------------------------------------------

bool placeByCode(const ObjectClass& cls, Group& g) {
    int first = 0;
    if (cls.isEntity()) {
        int i = specIndex(entitySpecs(), g.code);
        if (i >= 0) {
            g.sub = 0;
            g.slot = static_cast<std::uint8_t>(i);
            return true;
        }
        first = 1;
    }
    for (int s = first; s < static_cast<int>(cls.subclasses.size()); ++s)
        if (specIndex(cls.subclasses[static_cast<std::size_t>(s)].specs, g.code) >= 0)
            return placeIn(cls, s, g);
    for (int s = static_cast<int>(cls.subclasses.size()) - 1; s >= first; --s)
        if (cls.subclasses[static_cast<std::size_t>(s)].open) return placeIn(cls, s, g);
    return false;
}

void put(Draft& d, const Group& g, const char* marker) {
    Group placed = g;
    placed.sub = unplaced;
    if (marker) {
        int s = d.cls->subclassOf(marker);
        if (s >= 0) placed.sub = static_cast<std::uint8_t>(s);
    }
    d.groups.push(placed);
}

namespace {
bool isUnplaced(const Group& g, const void*) {
    return g.sub == unplaced;
}
} // namespace

void arrange(Draft& d) {
    const ObjectClass& cls = *d.cls;
    bool byMarkers = d.hasMarkers && !cls.legacy;
    for (Group& g : d.groups) {
        // The common groups of an entity go to AcDbEntity wherever a list puts them.
        if (cls.isEntity()) {
            int i = specIndex(entitySpecs(), g.code);
            if (i >= 0) {
                g.sub = 0;
                g.slot = static_cast<std::uint8_t>(i);
                continue;
            }
        }
        std::uint8_t told = g.sub;
        if (told != unplaced && byMarkers && told < cls.subclasses.size()) {
            if (!placeIn(cls, told, g)) g.sub = unplaced, g.slot = 0, g.code = -9999;
            continue;
        }
        if (!placeByCode(cls, g)) g.sub = unplaced, g.code = -9999;
    }
    // What has no place in the class is not kept (as the host ignores it).
    d.groups.eraseIf(isUnplaced, nullptr);
    for (std::size_t s = 0; s < cls.subclasses.size(); ++s) {
        auto specs = cls.subclasses[s].specs;
        for (std::size_t i = 0; i < specs.size(); ++i)
            if (specs[i].repeated) completeItems(d.groups, static_cast<std::uint8_t>(s), specs, i);
    }
    d.groups.sortBySlot();
    dropDuplicates(cls, d.groups);
    for (std::size_t s = 0; s < cls.subclasses.size(); ++s) {
        auto specs = cls.subclasses[s].specs;
        for (std::size_t i = 0; i < specs.size(); ++i)
            if (specs[i].required && !specs[i].member &&
                !d.groups.find(specs[i].code, static_cast<int>(s)))
                throw Refusal{err::missingField};
    }
    for (Group& g : d.groups) {
        const GroupSpec* spec = specOf(cls, g);
        if (spec && groupType(g.code) == GroupType::Point) {
            g.dims = spec->dims;
            if (spec->dims == 2) g.point[2] = 0;
        }
    }
    if (cls.isEntity()) checkEntityGroups(d);
    checkNormals(d);
    if (cls.complete) {
        if (int code = cls.complete(d)) throw Refusal{code};
    }
}

void setGroup(GroupList& groups, const ObjectClass& cls, const Group& value) {
    Group g = value;
    if (!placeByCode(cls, g)) {
        if (groupType(g.code) == GroupType::Text) releaseText(g.text);
        return;
    }
    const GroupSpec* spec = specOf(cls, g);
    bool single = spec && !spec->repeated && !spec->member;
    std::size_t at = groups.size();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Group& h = groups[i];
        if (single && h.code == g.code && h.sub == g.sub && h.slot == g.slot) {
            groups.assign(groups[i], g);
            return;
        }
        if (h.sub > g.sub || (h.sub == g.sub && h.slot > g.slot)) {
            at = i;
            break;
        }
    }
    groups.insert(at, g);
}

void setGroup(Draft& d, const Group& g) {
    setGroup(d.groups, *d.cls, g);
}

void setGroup(AcDbStub& r, const Group& g) {
    setGroup(r.groups, *r.cls, g);
}

int (*completionOf(const ObjectClass& cls))(Draft&) {
    std::string_view n = cls.name;
    if (n == "CIRCLE" || n == "ARC") return completeCircle;
    if (n == "ELLIPSE") return completeEllipse;
    if (n == "RAY" || n == "XLINE") return completeRay;
    if (n == "LWPOLYLINE") return completeLwpolyline;
    if (n == "POLYLINE") return completePolyline;
    if (n == "VERTEX") return completeVertex;
    if (n == "SOLID" || n == "TRACE" || n == "3DFACE") return completeCorners;
    if (n == "TEXT" || n == "ATTDEF" || n == "ATTRIB" || n == "MTEXT") return completeText;
    if (n == "INSERT") return completeInsert;
    if (n == "DIMENSION") return completeDimension;
    if (n == "HATCH") return completeHatch;
    if (n == "SPLINE") return completeSpline;
    if (n == "3DSOLID") return completeSolid;
    if (n == "XRECORD") return completeXrecord;
    if (n == "LAYER") return completeLayer;
    if (n == "LTYPE") return completeLtype;
    if (n == "STYLE") return completeStyle;
    if (cls.category == Category::TableRecord) return completeRecord;
    return nullptr;
}

// ---- Committing
// ------------------------------------------------------------------------------------------

void resolveLayer(Draft& d, std::string_view name) {
    d.layerGiven = true;
    if (AcDbStub* layer = db().lookup(TableId::Layer, name)) {
        d.layer = layer;
        d.layerName.clear();
        return;
    }
    if (!validSymbolName(name)) throw Refusal{err::badLayer};
    d.layer = nullptr;
    d.layerName.assign(name);
}

namespace {

// A layer that an entity names and the drawing lacks, made as layer 0 is.
AcDbStub& makeLayer(std::string_view name) {
    Database& data = db();
    Draft d;
    d.cls = findClass("LAYER");
    put(d, Group::makeText(2, name));
    arrange(d);
    AcDbStub& r = data.add(*d.cls, &data.table(TableId::Layer));
    r.groups = std::move(d.groups);
    data.enter(TableId::Layer, r);
    return r;
}

// The current colour, linetype and lineweight, for an entity whose list left them out.
void applyCurrentSettings(Draft& d) {
    Database& data = db();
    if (!d.groups.find(62, 0) && !lisp::sameFolded(data.currentColor, "BYLAYER")) {
        std::int64_t color = lisp::sameFolded(data.currentColor, "BYBLOCK")
                                 ? 0
                                 : std::strtol(data.currentColor.c_str(), nullptr, 10);
        setGroup(d, Group::makeInt(62, color));
    }
    if (!d.groups.find(6, 0) && !lisp::sameFolded(data.currentLinetype, "BYLAYER"))
        if (AcDbStub* lt = data.lookup(TableId::Ltype, data.currentLinetype))
            setGroup(d, Group::makeText(6, recordName(*lt)));
    if (!d.groups.find(370, 0) && data.currentLineweight != -1)
        setGroup(d, Group::makeInt(370, data.currentLineweight));
}

void attachExtras(Draft& d, AcDbStub& r) {
    if (!d.xdata.empty()) r.more().xdata = std::move(d.xdata);
    if (!d.reactors.empty()) r.more().reactors = d.reactors;
    if (d.xdictionary) {
        r.more().xdictionary = d.xdictionary;
        d.xdictionary->owner = &r;
        auto& reactors = d.xdictionary->more().reactors;
        if (std::find(reactors.begin(), reactors.end(), &r) == reactors.end())
            reactors.push_back(&r);
    }
}

} // namespace

AcDbStub& commit(Draft& d) {
    Database& data = db();
    const ObjectClass& cls = *d.cls;
    AcDbStub* owner = nullptr;
    std::optional<TableId> table;
    if (cls.category == Category::TableRecord) {
        table = tableByName(cls.name);
        if (!table) throw Refusal{err::badEntityType};
        if (data.lookup(*table, recordName(d))) throw Refusal{err::badSymbolTableName};
        owner = &data.table(*table);
    } else if (cls.isEntity()) {
        owner = d.space ? d.space : &data.currentSpace();
        if (!d.layer && d.layerName.empty()) d.layer = data.currentLayer;
        applyCurrentSettings(d);
    } else {
        owner = d.owner;
    }
    // Nothing was refused: from here on the drawing changes.
    if (cls.isEntity() && !d.layer) d.layer = &makeLayer(d.layerName);
    AcDbStub& r = data.add(cls, owner);
    r.groups = std::move(d.groups);
    r.layer = d.layer;
    attachExtras(d, r);
    if (table)
        data.enter(*table, r);
    else if (cls.isEntity() && owner && cls.category == Category::Entity)
        owner->more().children.push_back(&r);
    return r;
}

void commitChange(Draft& d) {
    AcDbStub& r = *d.target;
    AcDbStub* from = r.owner;
    bool moves = d.space && r.cls->category == Category::Entity && d.space != from;
    // Nothing was refused: from here on the drawing changes.
    if (r.isEntity() && !d.layer) d.layer = &makeLayer(d.layerName);
    r.groups = std::move(d.groups);
    r.layer = d.layer;
    if (d.xdataGiven) r.more().xdata = std::move(d.xdata);
    if (d.xdictionary && (!r.extra || r.extra->xdictionary != d.xdictionary)) attachExtras(d, r);
    if (moves) {
        auto& before = from->more().children;
        before.erase(std::remove(before.begin(), before.end(), &r), before.end());
        auto& after = d.space->more().children;
        // In the new space too, entities keep the order in which they were made.
        auto at = std::upper_bound(
            after.begin(), after.end(), &r,
            [](const AcDbStub* a, const AcDbStub* b) { return a->index < b->index; });
        after.insert(at, &r);
        r.owner = d.space;
    }
}

std::string_view recordName(const Draft& d) {
    const Group* g = d.groups.find(2);
    return g ? std::string_view(textOf(g->text)) : std::string_view();
}

} // namespace lisphost::drawing
