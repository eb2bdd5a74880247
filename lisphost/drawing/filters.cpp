// ssget's filter lists. An entity's value for a code is what entget would show: its group, or
// the group's default (62 256, 6 BYLAYER, ...), or what the record says (0 its type, 8 its
// layer, 67 and 410 its space); a group that repeats passes when any of its values does. A
// string test matches without regard to case, as a wildcard pattern, and remembers its answer
// for each interned text, so that a million entities on a few layers cost a few matches.
#include "lisphost/drawing/filters.h"

#include "lisphost/drawing/entities.h"
#include "lisphost/drawing/grouplists.h"
#include "lisphost/lang/builtins.h"

#include <array>
#include <functional>

namespace lisphost::drawing {

namespace {

enum class Op : std::uint8_t { Any, Eq, Ne, Lt, Le, Gt, Ge, And, AndEq };

// ERRNO's reasons for a bad filter list.
namespace bad {
constexpr int end = 56, operand = 57, opcode = 58, nesting = 59, mismatch = 60, arity = 61,
              depth = 62, code = 63, stringTest = 64, vectorTest = 65, realTest = 66, intTest = 67;
} // namespace bad

[[noreturn]] void fail(int reason) {
    db().lastError = reason;
    lisp::raise(reason >= bad::code ? "bad SSGET list value" : "bad SSGET list");
}

std::optional<Op> relation(std::string_view s) {
    static const std::pair<std::string_view, Op> ops[] = {
        {"*", Op::Any}, {"=", Op::Eq},  {"!=", Op::Ne},    {"/=", Op::Ne},
        {"<>", Op::Ne}, {"<", Op::Lt},  {"<=", Op::Le},    {">", Op::Gt},
        {">=", Op::Ge}, {"&", Op::And}, {"&=", Op::AndEq},
    };
    for (const auto& [text, op] : ops)
        if (s == text) return op;
    return std::nullopt;
}

std::string trimmed(std::string_view s) {
    std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

template <class T> bool compare(Op op, T v, T x) {
    switch (op) {
    case Op::Any: return true;
    case Op::Eq: return v == x;
    case Op::Ne: return v != x;
    case Op::Lt: return v < x;
    case Op::Le: return v <= x;
    case Op::Gt: return v > x;
    case Op::Ge: return v >= x;
    default: return false;
    }
}

bool isNumeric(const lisp::Value& v) {
    return lisp::is(v, lisp::Kind::Int) || lisp::is(v, lisp::Kind::Real);
}

double numberOf(const lisp::Value& v) {
    return lisp::is(v, lisp::Kind::Int) ? lisp::intOf(v) : lisp::realOf(v);
}

// What entget shows for a common group that is not set.
const Group* commonDefault(int code) {
    static const std::array<Group, 5> defaults = {
        Group::makeInt(62, 256), Group::makeText(6, "BYLAYER"), Group::makeInt(370, -1),
        Group::makeReal(48, 1), Group::makeInt(60, 0)};
    for (const Group& g : defaults)
        if (g.code == code) return &g;
    return nullptr;
}

} // namespace

struct Filter::Test {
    int code = 0;
    GroupType type = GroupType::Text;
    std::array<Op, 3> ops{Op::Eq, Op::Eq, Op::Eq};
    double real = 0;
    std::int64_t integer = 0;
    Vec point = Vec::Zero();
    AcDbStub* ref = nullptr;
    std::string pattern; // upper case
    // The answers already known: by interned text, by layer record (its place in the
    // drawing), and for the type of every class, found when the test is read.
    mutable std::vector<std::int8_t> byText;
    mutable std::vector<std::int8_t> byLayer;
    std::vector<std::int8_t> byClass;

    bool text(std::string_view s) const {
        bool m = lisp::wildcardMatch(lisp::upperCase(s), pattern);
        return ops[0] == Op::Any || (ops[0] == Op::Eq ? m : !m);
    }
    bool interned(TextId id) const {
        if (byText.size() <= id) byText.resize(std::max<std::size_t>(textIdLimit(), id + 1), -1);
        std::int8_t& known = byText[id];
        if (known < 0) known = text(textOf(id)) ? 1 : 0;
        return known == 1;
    }
    bool value(const Group& g) const {
        switch (type) {
        case GroupType::Text: return interned(g.text);
        case GroupType::Int:
            if (ops[0] == Op::And) return (g.integer & integer) != 0;
            if (ops[0] == Op::AndEq) return (g.integer & integer) == integer;
            return compare(ops[0], g.integer, integer);
        case GroupType::Real: return compare(ops[0], g.real, real);
        case GroupType::Point:
            for (int i = 0; i < 3; ++i)
                if (!compare(ops[static_cast<std::size_t>(i)], g.point[i], point[i])) return false;
            return true;
        case GroupType::Ref: return compare(ops[0], g.ref, ref);
        case GroupType::None: break;
        }
        return false;
    }
};

struct Filter::Node {
    enum class Kind : std::uint8_t { All, Any, One, None, Test, Xdata } kind = Kind::All;
    std::vector<std::size_t> children; // nodes, for the logical ones
    std::size_t test = 0;              // for a test
    std::vector<std::string> apps;     // for the extended data filter: patterns, upper case
};

namespace {

// A relational operator for the test of a code: one for numbers, up to three (one a
// coordinate, separated by commas) for points.
std::array<Op, 3> relationsFor(GroupType type, const std::string& text) {
    std::array<Op, 3> ops{Op::Eq, Op::Eq, Op::Eq};
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == ',') {
            parts.push_back(trimmed(std::string_view(text).substr(start, i - start)));
            start = i + 1;
        }
    if (parts.size() > 3 || (parts.size() > 1 && type != GroupType::Point)) fail(bad::opcode);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::optional<Op> op = relation(parts[i]);
        if (!op) fail(bad::opcode);
        ops[i] = *op;
    }
    if (parts.size() == 1) ops[1] = ops[2] = ops[0];
    if (parts.size() == 2) ops[2] = Op::Any;
    bool bitwise = ops[0] == Op::And || ops[0] == Op::AndEq;
    switch (type) {
    case GroupType::Text:
        if (ops[0] != Op::Eq && ops[0] != Op::Ne && ops[0] != Op::Any) fail(bad::stringTest);
        break;
    case GroupType::Real:
        if (bitwise) fail(bad::realTest);
        break;
    case GroupType::Point:
        for (Op op : ops)
            if (op == Op::And || op == Op::AndEq) fail(bad::vectorTest);
        break;
    case GroupType::Ref:
        if (ops[0] != Op::Eq && ops[0] != Op::Ne && ops[0] != Op::Any) fail(bad::code);
        break;
    default: break;
    }
    return ops;
}

} // namespace

Filter::Filter(const lisp::Value& list) {
    nodes_.emplace_back();
    std::vector<std::size_t> open{0}; // the logical groups not closed yet, innermost last
    std::optional<std::string> relational;
    auto attach = [&](std::size_t node) { nodes_[open.back()].children.push_back(node); };
    const lisp::Value* rest = &list;
    while (*rest) {
        const lisp::Cons* cell = lisp::cellOf(*rest);
        if (!cell) fail(bad::end);
        rest = &cell->cdr;
        const lisp::Cons* g = lisp::cellOf(cell->car);
        if (!g || !lisp::is(g->car, lisp::Kind::Int)) fail(bad::code);
        int code = lisp::intOf(g->car);
        const lisp::Value& v = g->cdr;
        if (code == -4) {
            if (relational) fail(bad::operand);
            if (!lisp::is(v, lisp::Kind::Str)) fail(bad::opcode);
            std::string op = lisp::upperCase(trimmed(lisp::strOf(v)));
            static const std::pair<std::string_view, Node::Kind> groups[] = {
                {"AND", Node::Kind::All},
                {"OR", Node::Kind::Any},
                {"XOR", Node::Kind::One},
                {"NOT", Node::Kind::None}};
            bool logical = false;
            for (const auto& [name, kind] : groups) {
                if (op == "<" + std::string(name)) {
                    if (static_cast<int>(open.size()) > nestingLimit) fail(bad::depth);
                    Node n;
                    n.kind = kind;
                    nodes_.push_back(std::move(n));
                    attach(nodes_.size() - 1);
                    open.push_back(nodes_.size() - 1);
                    logical = true;
                } else if (op == std::string(name) + ">") {
                    if (open.size() == 1) fail(bad::nesting);
                    Node& n = nodes_[open.back()];
                    if (n.kind != kind) fail(bad::mismatch);
                    std::size_t count = n.children.size();
                    if (count == 0) fail(bad::nesting);
                    if ((kind == Node::Kind::None && count != 1) ||
                        (kind == Node::Kind::One && count != 2))
                        fail(bad::arity);
                    open.pop_back();
                    logical = true;
                }
            }
            if (!logical) relational = op;
            continue;
        }
        Node n;
        if (code == -3) {
            // (-3 ("APP") ...): each application's data must be there.
            if (relational) fail(bad::code);
            n.kind = Node::Kind::Xdata;
            for (const lisp::Value& app :
                 lisp::is(v, lisp::Kind::Cons) ? lisp::listItems(v) : std::vector<lisp::Value>{}) {
                const lisp::Cons* a = lisp::cellOf(app);
                if (!a || !lisp::is(a->car, lisp::Kind::Str)) fail(bad::stringTest);
                n.apps.push_back(lisp::upperCase(lisp::strOf(a->car)));
            }
            if (n.apps.empty()) fail(bad::code);
            nodes_.push_back(std::move(n));
            attach(nodes_.size() - 1);
            continue;
        }
        auto t = std::make_unique<Test>();
        t->code = code;
        t->type = code == -1 ? GroupType::Ref : groupType(code);
        if (t->type == GroupType::None || code < -1 || code == 100 || code == 102 ||
            (code >= 1000 && code <= 1071))
            fail(bad::code);
        t->ops = relationsFor(t->type, relational.value_or("="));
        relational.reset();
        switch (t->type) {
        case GroupType::Text:
            if (!lisp::is(v, lisp::Kind::Str)) fail(bad::stringTest);
            t->pattern = lisp::upperCase(lisp::strOf(v));
            break;
        case GroupType::Int:
            if (!lisp::is(v, lisp::Kind::Int)) fail(bad::intTest);
            t->integer = lisp::intOf(v);
            break;
        case GroupType::Real:
            if (!isNumeric(v)) fail(bad::realTest);
            t->real = numberOf(v);
            break;
        case GroupType::Point: {
            std::vector<lisp::Value> xs =
                lisp::is(v, lisp::Kind::Cons) ? lisp::listItems(v) : std::vector<lisp::Value>{};
            if (xs.size() < 2 || xs.size() > 3) fail(bad::vectorTest);
            for (std::size_t i = 0; i < xs.size(); ++i) {
                if (!isNumeric(xs[i])) fail(bad::vectorTest);
                t->point[static_cast<int>(i)] = numberOf(xs[i]);
            }
            break;
        }
        case GroupType::Ref:
            if (!lisp::is(v, lisp::Kind::Ename)) fail(bad::code);
            t->ref = db().find(static_cast<const lisp::Ename&>(*v).id);
            break;
        case GroupType::None: break;
        }
        if (code == 0)
            for (std::size_t id = 0; id < classCount(); ++id)
                t->byClass.push_back(t->text(classById(id).name) ? 1 : 0);
        if (code == 8) {
            t->byLayer.assign(db().records().size(), -1);
            for (const AcDbStub* layer : db().table(TableId::Layer).more().children)
                t->byLayer[layer->index] = t->text(recordName(*layer)) ? 1 : 0;
        }
        n.kind = Node::Kind::Test;
        n.test = tests_.size();
        tests_.push_back(std::move(t));
        nodes_.push_back(std::move(n));
        attach(nodes_.size() - 1);
    }
    if (relational) fail(bad::operand);
    if (open.size() > 1) fail(bad::end);
    bool flat = true;
    for (std::size_t c : nodes_[0].children)
        flat = flat && nodes_[c].kind == Node::Kind::Test;
    if (flat)
        for (std::size_t c : nodes_[0].children)
            flat_.push_back(tests_[nodes_[c].test].get());
    isFlat_ = flat;
}

Filter::~Filter() = default;

bool Filter::matches(const AcDbStub& e) const {
    if (!isFlat_) return evaluate(nodes_[0], e);
    // The type and the layer, the tests filters make most, answered from what the tests
    // found when they were read.
    for (const Test* t : flat_) {
        bool passed;
        if (t->code == 0)
            passed = t->byClass[e.cls->id] == 1;
        else if (t->code == 8 && e.layer && e.layer->index < t->byLayer.size() &&
                 t->byLayer[e.layer->index] >= 0)
            passed = t->byLayer[e.layer->index] == 1;
        else
            passed = test(*t, e);
        if (!passed) return false;
    }
    return true;
}

bool Filter::evaluate(const Node& n, const AcDbStub& e) const {
    switch (n.kind) {
    case Node::Kind::Test: return test(*tests_[n.test], e);
    case Node::Kind::All:
        for (std::size_t c : n.children)
            if (!evaluate(nodes_[c], e)) return false;
        return true;
    case Node::Kind::Any:
        for (std::size_t c : n.children)
            if (evaluate(nodes_[c], e)) return true;
        return false;
    case Node::Kind::One:
        return evaluate(nodes_[n.children[0]], e) != evaluate(nodes_[n.children[1]], e);
    case Node::Kind::None: return !evaluate(nodes_[n.children[0]], e);
    case Node::Kind::Xdata: {
        if (!e.extra) return false;
        for (const std::string& pattern : n.apps) {
            bool found = false;
            for (const Group& g : e.extra->xdata)
                if (g.code == 1001 && lisp::wildcardMatch(lisp::upperCase(textOf(g.text)), pattern))
                    found = true;
            if (!found) return false;
        }
        return true;
    }
    }
    return false;
}

bool Filter::test(const Test& t, const AcDbStub& e) const {
    switch (t.code) {
    case 0: return t.byClass[e.cls->id] == 1;
    case 8: {
        if (!e.layer) return t.text("0");
        std::uint32_t at = e.layer->index;
        if (t.byLayer.size() <= at) t.byLayer.resize(db().records().size() + 1, -1);
        std::int8_t& known = t.byLayer[at];
        if (known < 0) known = t.interned(e.layer->groups.find(2)->text) ? 1 : 0;
        return known == 1;
    }
    case 5: return t.text(handleText(e.handle));
    case -1: return compare(t.ops[0], const_cast<AcDbStub*>(&e), t.ref);
    case 67:
    case 410: {
        const AcDbStub* space = spaceOf(e);
        bool layout = space && isLayoutBlock(*space);
        if (t.code == 410) return layout && t.text(layoutName(*space));
        Group paper = Group::makeInt(67, layout && space != &db().modelSpace() ? 1 : 0);
        return t.value(paper);
    }
    default: break;
    }
    bool any = false;
    for (const Group& g : e.groups)
        if (g.code == t.code) {
            any = true;
            if (t.value(g)) return true;
        }
    if (e.extra && e.extra->body) {
        for (const Group& g : bodyGroups(*e.extra->body))
            if (g.code == t.code) {
                any = true;
                if (t.value(g)) return true;
            }
    }
    if (any) return false;
    // Not set: the default entget shows.
    if (const Group* d = commonDefault(t.code)) return t.value(*d);
    for (const Subclass& s : e.cls->subclasses)
        for (const GroupRule& rule : s.rules)
            if (rule.code == t.code && rule.show == Show::Always && !rule.repeated &&
                !rule.member) {
                Group d;
                d.code = rule.code;
                switch (groupType(rule.code)) {
                case GroupType::Real: d.real = rule.def.x; break;
                case GroupType::Int: d.integer = rule.def.i; break;
                case GroupType::Point: d.setVec(Vec(rule.def.x, rule.def.y, rule.def.z)); break;
                case GroupType::Text: return t.text(rule.def.s);
                default: return false;
                }
                return t.value(d);
            }
    return false;
}

} // namespace lisphost::drawing
