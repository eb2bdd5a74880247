// The drawing from Lisp: command with the drawing commands the host knows, the entity
// functions entlast, entnext, entget and entdel, and selection sets from ssget "X".
#include "lisphost/lang/builtins.h"

#include "lisphost/drawing/drawing.h"
#include "lisphost/lang/printer.h"

#include <cmath>
#include <string>
#include <vector>

namespace lisp {
namespace {

namespace dwg = lisphost::drawing;
namespace sol = lisphost::solids;
using sol::Vec;

struct PickSet final : Object {
    std::vector<std::uint64_t> names;
    int number;
    explicit PickSet(std::vector<std::uint64_t> n) : Object(Kind::Other), names(std::move(n)) {
        static int count = 0;
        number = ++count;
    }
    std::string typeName() const override { return "PICKSET"; }
    std::string printed() const override {
        return "<Selection set: " + std::to_string(number) + ">";
    }
};

std::uint64_t enameArg(const Value& v) {
    if (!is(v, Kind::Ename)) badType("lentityp", v);
    return static_cast<const Ename&>(*v).id;
}

const PickSet& pickSetArg(const Value& v) {
    const PickSet* ss = is(v, Kind::Other) ? dynamic_cast<const PickSet*>(v.get()) : nullptr;
    if (!ss) badType("lselsetp", v);
    return *ss;
}

// ---- command --------------------------------------------------------------------------------

// The inputs of one command, as the command line would take them one after another.
class Input {
  public:
    Input(std::string command, Args items, std::size_t& at)
        : command_(std::move(command)), items_(items), at_(at) {}

    [[noreturn]] void fail(const std::string& text) const { raise(command_ + ": " + text); }

    bool atEnd() const { return at_ >= items_.size(); }
    // An empty string, which ends a list of points or a selection.
    bool takeEnter() {
        if (atEnd() || !is(items_[at_], Kind::Str) || !strOf(items_[at_]).empty()) return false;
        ++at_;
        return true;
    }

    const Value& take(const char* what) {
        if (atEnd()) fail(std::string("the ") + what + " is missing");
        return items_[at_++];
    }

    // A list of two or three numbers; a 2D point lies at z = 0.
    Vec point(const char* what) {
        const Value& v = take(what);
        std::vector<Value> xs = is(v, Kind::Cons) ? listItems(v) : std::vector<Value>{};
        bool ok = (xs.size() == 2 || xs.size() == 3);
        for (const Value& x : xs)
            ok = ok && isNumber(x);
        if (!ok) fail(std::string("a point is needed for the ") + what + ", not " + prin1(v));
        Vec p(numberArg(xs[0]), numberArg(xs[1]), xs.size() == 3 ? numberArg(xs[2]) : 0.0);
        // Infinite or NaN, as a number may be (numberValue).
        if (!p.allFinite())
            fail(std::string("the ") + what + " must have finite coordinates, not " + prin1(v));
        return p;
    }

    double number(const char* what) { return numberValue(what).second; }

    double positive(const char* what) {
        auto [v, d] = numberValue(what);
        if (!(d > 0)) fail(std::string("the ") + what + " must be positive, not " + prin1(v));
        return d;
    }

    double nonzero(const char* what) {
        double d = number(what);
        if (d == 0) fail(std::string("the ") + what + " must not be 0");
        return d;
    }

    // Entity names and selection sets up to an empty string.
    std::vector<std::uint64_t> selection() {
        std::vector<std::uint64_t> names;
        while (!takeEnter()) {
            const Value& v = take("end of the selection (\"\")");
            if (is(v, Kind::Ename)) {
                std::uint64_t e = static_cast<const Ename&>(*v).id;
                if (!dwg::contains(e) || dwg::isErased(e))
                    fail(prin1(v) + " is not in the drawing");
                names.push_back(e);
            } else if (const auto* ss =
                           is(v, Kind::Other) ? dynamic_cast<const PickSet*>(v.get()) : nullptr) {
                for (std::uint64_t e : ss->names)
                    if (dwg::contains(e) && !dwg::isErased(e)) names.push_back(e);
            } else {
                fail("an entity name or selection set is needed, not " + prin1(v));
            }
        }
        if (names.empty()) fail("nothing selected");
        return names;
    }

    void transform(const std::vector<std::uint64_t>& names, const sol::Motion& m, double degrees) {
        dwg::Moved moved = dwg::transform(names, m, degrees);
        if (moved.status == dwg::Moved::HeldOpen) fail("an entity is open elsewhere");
        if (moved.status == dwg::Moved::OutOfRange)
            fail(prin1(makeEname(moved.ename)) + " would be moved out of the range of numbers");
    }

    // A solid is drawn only when its mass properties are numbers.
    void addSolid(const sol::Body& body) {
        switch (sol::sizeOf(body)) {
        case sol::Size::Measurable: dwg::addSolid(body); return;
        case sol::Size::TooSmall: fail("the solid is too small to measure");
        case sol::Size::TooLarge: fail("the solid is too large to measure");
        }
    }

  private:
    std::pair<Value, double> numberValue(const char* what) {
        const Value& v = take(what);
        if (!isNumber(v))
            fail(std::string("a number is needed for the ") + what + ", not " + prin1(v));
        // An overflow ((expt 10.0 400)) or an undefined result (the difference of two such)
        // reaches a command as an infinite number or NaN, which no entity can hold.
        if (!std::isfinite(numberArg(v)))
            fail(std::string("the ") + what + " must be a finite number, not " + prin1(v));
        return {v, numberArg(v)};
    }

    std::string command_;
    Args items_;
    std::size_t& at_;
};

void boxCommand(Input& in, sol::Kind kind) {
    Vec first = in.point("first corner");
    Vec other = in.point("other corner");
    Vec d = other - first;
    if (d.x() == 0 || d.y() == 0 || d.z() == 0) in.fail("the corners must differ in x, y and z");
    in.addSolid(sol::box(first, other, kind));
}

void box(Input& in) {
    boxCommand(in, sol::Kind::Box);
}

void wedge(Input& in) {
    boxCommand(in, sol::Kind::Wedge);
}

void sphere(Input& in) {
    Vec center = in.point("center");
    in.addSolid(sol::sphere(center, in.positive("radius")));
}

void cylinder(Input& in) {
    Vec base = in.point("base center");
    double r = in.positive("radius");
    in.addSolid(sol::cylinder(base, r, in.nonzero("height")));
}

void cone(Input& in) {
    Vec base = in.point("base center");
    double r = in.positive("radius");
    in.addSolid(sol::cone(base, r, in.nonzero("height")));
}

void torus(Input& in) {
    Vec center = in.point("center");
    double major = in.positive("torus radius");
    double minor = in.positive("tube radius");
    // A tube wider than the ring would pass through itself.
    if (minor > major) in.fail("the tube radius must not exceed the torus radius");
    in.addSolid(sol::torus(center, major, minor));
}

// Segments from point to point, until an empty string or the end of the inputs.
void line(Input& in) {
    Vec from = in.point("first point");
    Vec to = in.point("next point");
    for (;;) {
        checkBreak();
        if ((to - from).isZero(0)) in.fail("the line has no length");
        dwg::addLine(from, to);
        if (in.atEnd() || in.takeEnter()) return;
        from = to;
        to = in.point("next point");
    }
}

void circle(Input& in) {
    Vec center = in.point("center");
    dwg::addCircle(center, in.positive("radius"));
}

void move(Input& in) {
    std::vector<std::uint64_t> names = in.selection();
    Vec from = in.point("base point");
    Vec to = in.point("second point");
    in.transform(names, sol::translation(from, to), 0);
}

void rotate(Input& in) {
    std::vector<std::uint64_t> names = in.selection();
    Vec base = in.point("base point");
    double degrees = in.number("rotation angle");
    in.transform(names, sol::rotationZ(base, degrees), degrees);
}

struct CommandDef {
    const char* name;
    void (*run)(Input&);
};

constexpr CommandDef commands[] = {
    {"BOX", box},   {"WEDGE", wedge},   {"SPHERE", sphere}, {"CYLINDER", cylinder},
    {"CONE", cone}, {"TORUS", torus},   {"LINE", line},     {"CIRCLE", circle},
    {"MOVE", move}, {"ROTATE", rotate},
};

// "_" (the English name) and "." (the built-in command) may stand before a name.
const CommandDef* findCommand(const std::string& written) {
    std::size_t i = 0;
    while (i < written.size() && (written[i] == '_' || written[i] == '.'))
        ++i;
    std::string name = upperCase(std::string_view(written).substr(i));
    for (const CommandDef& c : commands)
        if (name == c.name) return &c;
    return nullptr;
}

// Runs the commands in turn, each on the inputs that follow its name; an empty string where
// a command name would stand does nothing. A user break ends the run before the next command,
// or inside a long one.
Value command(Args a) {
    std::size_t at = 0;
    while (at < a.size()) {
        const Value& v = a[at++];
        if (!is(v, Kind::Str)) raise("command: a command name is needed, not " + prin1(v));
        const std::string& name = strOf(v);
        if (name.empty()) continue;
        const CommandDef* c = findCommand(name);
        if (!c) raise("Unknown command " + prin1(v));
        checkBreak();
        Input in(name, a, at);
        c->run(in);
    }
    return nullptr;
}

// ---- Entities -------------------------------------------------------------------------------

Value entityValue(std::uint64_t ename) {
    return ename ? makeEname(ename) : nullptr;
}

Value entlast(Args) {
    return entityValue(dwg::lastEntity());
}

Value entnext(Args a) {
    if (a.empty() || !a[0]) return entityValue(dwg::firstEntity());
    return entityValue(dwg::nextEntity(enameArg(a[0])));
}

Value entget(Args a) {
    return dwg::entityGroups(enameArg(a[0]));
}

Value entdel(Args a) {
    return dwg::toggleErased(enameArg(a[0])) ? a[0] : nullptr;
}

// ---- Selection sets ---------------------------------------------------------------------------

Value ssget(Args a) {
    if (a.size() != 1 || !is(a[0], Kind::Str) || upperCase(strOf(a[0])) != "X")
        raise("ssget: this host selects only with \"X\", every entity of the drawing");
    std::vector<std::uint64_t> names = dwg::allEntities();
    if (names.empty()) return nullptr;
    return make<PickSet>(std::move(names));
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

constexpr SubrDef subrs[] = {
    {"command", command, 0, -1},  {"entlast", entlast, 0, 0}, {"entnext", entnext, 0, 1},
    {"entget", entget, 1, 2},     {"entdel", entdel, 1, 1},   {"ssget", ssget, 0, 5},
    {"sslength", sslength, 1, 1}, {"ssname", ssname, 2, 2},
};

} // namespace

void defineDrawingBuiltins() {
    defineSubrs(subrs);
}

} // namespace lisp
