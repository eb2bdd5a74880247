// orb-massprop on the substitute host's drawing: each solid's eight properties against their
// closed-form values, the key forms, the failures and void results, and that the entity is
// closed again after every call. Release 13 has no orb-massprop.
#include "tests/support/plugin.h"

#include "host/acdb.h"
#include "lisphost/drawing/drawing.h"
#include "lisphost/lang/eval.h"
#include "lisphost/lang/screen.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace arxtest {
namespace {

namespace dwg = lisphost::drawing;
namespace sol = lisphost::solids;
using lisp::Value;
using V3 = std::array<double, 3>;

constexpr int kRetError = 3;

class Massprop : public orbtest::PluginTest {
  protected:
    void SetUp() override {
        orbtest::PluginTest::SetUp();
        lisp::initBuiltins();
        dwg::clear();
    }
    void TearDown() override {
        dwg::clear();
        orbtest::PluginTest::TearDown();
    }

    // Draws with Lisp text, as a user types it; answers the last entity drawn.
    Value draw(const std::string& text) {
        for (const Value& form : lisp::listItems(lisp::readAll(text)))
            lisp::eval(form);
        return lisp::makeEname(dwg::lastEntity());
    }

    // (orb-massprop e ...) with further arguments as Lisp text.
    orbtest::Reply massprop(const Value& e, const std::string& rest = "") {
        lisp::ScreenCapture screen;
        lisphost::CallResult r =
            lisphost::invoke("orb-massprop", lisp::cons(e, lisp::readAll(rest)));
        return orbtest::Reply{r.answer, r.hasValue, r.value, screen.take(), r.resultType};
    }
};

std::uint64_t nameOf(const Value& e) {
    return static_cast<const lisp::Ename&>(*e).id;
}

// Other code can open the entity for write, so nobody holds it open.
bool openableForWrite(const Value& e) {
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, dwg::objectIdOf(nameOf(e)), AcDb::kForWrite) != Acad::eOk)
        return false;
    return entity->close() == Acad::eOk;
}

// Every number of a value, depth first.
void numbers(const Value& v, std::vector<double>& out) {
    if (lisp::is(v, lisp::Kind::Real)) out.push_back(lisp::realOf(v));
    if (lisp::is(v, lisp::Kind::Int)) out.push_back(lisp::intOf(v));
    if (lisp::is(v, lisp::Kind::Cons)) {
        numbers(lisp::car(v), out);
        numbers(lisp::cdr(v), out);
    }
}

bool near(double got, double want) {
    return std::abs(got - want) <= 1e-9 * std::max(1.0, std::abs(want));
}

// ---- The solids -----------------------------------------------------------------------------

struct Solid {
    const char* name;
    const char* draw; // Lisp text; the last entity drawn is the one measured
    double volume;
    V3 centroid, moments, products, prinMoments;
    std::array<V3, 3> prinAxes;
    V3 low, high;
};

constexpr double pi = std::numbers::pi;
const double r3 = std::sqrt(3.0);

// The wedge 2 x 1 x 3: its central tensor couples x and z.
const double wedgeHigh = 4.0 / 3 + std::sqrt(61.0) / 12, wedgeLow = 4.0 / 3 - std::sqrt(61.0) / 12;
const double wedgeTilt = 2 * wedgeHigh - 3.5; // z over x of the axis of wedgeHigh
const double wedgeX = 1 / std::hypot(1.0, wedgeTilt), wedgeZ = wedgeTilt * wedgeX;

const double sphereV = 32 * pi / 3, cylV = 4 * pi, downV = 12 * pi, coneV = 12 * pi,
             torusV = 6 * pi * pi;

const Solid solidCases[] = {
    {"Box",
     R"((command "_.BOX" '(0 0 0) '(1 2 3)))",
     6,
     {0.5, 1, 1.5},
     {26, 20, 10},
     {3, 9, 4.5},
     {6.5, 5, 2.5},
     {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
     {0, 0, 0},
     {1, 2, 3}},
    {"BoxFromTheFarCorner",
     R"((command "_.BOX" '(1 2 3) '(0 0 0)))",
     6,
     {0.5, 1, 1.5},
     {26, 20, 10},
     {3, 9, 4.5},
     {6.5, 5, 2.5},
     {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
     {0, 0, 0},
     {1, 2, 3}},
    {"MovedBox",
     R"((command "_.BOX" '(0 0 0) '(1 2 3)) (command "_.MOVE" (entlast) "" '(0 0 0) '(10 -5 2)))",
     6,
     {10.5, -4, 3.5},
     {176, 740, 760},
     {-252, -84, 220.5},
     {6.5, 5, 2.5},
     {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
     {10, -5, 2},
     {11, -3, 5}},
    {"BoxRotated30Degrees",
     R"((command "_.BOX" '(0 0 0) '(1 2 3)) (command "_.ROTATE" (entlast) "" '(0 0 0) 30))",
     6,
     {r3 / 4 - 0.5, 0.25 + r3 / 2, 1.5},
     {24.5 + 1.5 * r3, 21.5 - 1.5 * r3, 10},
     {1.5 - 1.5 * r3, 2.25 + 4.5 * r3, 2.25 * r3 - 4.5},
     {6.5, 5, 2.5},
     {{{r3 / 2, 0.5, 0}, {-0.5, r3 / 2, 0}, {0, 0, 1}}},
     {-1, 0, 0},
     {r3 / 2, 0.5 + r3, 3}},
    {"Wedge",
     R"((command "_.WEDGE" '(0 0 0) '(2 1 3)))",
     3,
     {2.0 / 3, 0.5, 1},
     {5.5, 6.5, 3},
     {1, 1.5, 1.5},
     {13.0 / 6, wedgeHigh, wedgeLow},
     {{{0, 1, 0}, {wedgeX, 0, wedgeZ}, {wedgeZ, 0, -wedgeX}}},
     {0, 0, 0},
     {2, 1, 3}},
    {"WedgeQuarterTurn",
     R"((command "_.WEDGE" '(0 0 0) '(2 1 3)) (command "_.ROTATE" (entlast) "" '(0 0) 90))",
     3,
     {-0.5, 2.0 / 3, 1},
     {6.5, 5.5, 3},
     {-1, 1.5, -1.5},
     {13.0 / 6, wedgeHigh, wedgeLow},
     {{{1, 0, 0}, {0, wedgeX, wedgeZ}, {0, -wedgeZ, wedgeX}}},
     {-1, 0, 0},
     {0, 2, 3}},
    {"Sphere",
     R"((command "_.SPHERE" '(1 2 3) 2))",
     sphereV,
     {1, 2, 3},
     {14.6 * sphereV, 11.6 * sphereV, 6.6 * sphereV},
     {2 * sphereV, 6 * sphereV, 3 * sphereV},
     {1.6 * sphereV, 1.6 * sphereV, 1.6 * sphereV},
     {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
     {-1, 0, 1},
     {3, 4, 5}},
    {"Cylinder",
     R"((command "_.CYLINDER" '(0 0 0) 1 4))",
     cylV,
     {0, 0, 2},
     {67 * cylV / 12, 67 * cylV / 12, cylV / 2},
     {0, 0, 0},
     {19 * cylV / 12, 19 * cylV / 12, cylV / 2},
     {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
     {-1, -1, 0},
     {1, 1, 4}},
    {"CylinderDownward",
     R"((command "_.CYLINDER" '(1 1 1) 2 -3))",
     downV,
     {1, 1, -0.5},
     {3 * downV, 3 * downV, 4 * downV},
     {downV, -0.5 * downV, -0.5 * downV},
     {2 * downV, 1.75 * downV, 1.75 * downV},
     {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
     {-1, -1, -2},
     {3, 3, 1}},
    {"Cone",
     R"((command "_.CONE" '(0 0 0) 3 4))",
     coneV,
     {0, 0, 1},
     {2.95 * coneV, 2.95 * coneV, 2.7 * coneV},
     {0, 0, 0},
     {2.7 * coneV, 1.95 * coneV, 1.95 * coneV},
     {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
     {-3, -3, 0},
     {3, 3, 4}},
    {"Torus",
     R"((command "_.TORUS" '(0 0 1) 3 1))",
     torusV,
     {0, 0, 1},
     {6.125 * torusV, 6.125 * torusV, 9.75 * torusV},
     {0, 0, 0},
     {9.75 * torusV, 5.125 * torusV, 5.125 * torusV},
     {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
     {-4, -4, 0},
     {4, 4, 2}},
};

class Solids : public Massprop {
  protected:
    void eightProperties(const Solid& s);
};

TEST_P(Solids, EightPropertiesInOrder) {
    for (const Solid& s : solidCases) {
        SCOPED_TRACE(s.name);
        eightProperties(s);
    }
}

INSTANTIATE_TEST_SUITE_P(LaterReleases, Solids, orbtest::laterReleases, orbtest::releaseName);

void Solids::eightProperties(const Solid& s) {
    Value e = draw(s.draw);
    orbtest::Reply r = massprop(e);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.screen, "");

    const char* keys[] = {":volume",      ":centroid", ":mominertia",    ":prodinertia",
                          ":prinmoments", ":prinaxes", ":radiigyration", ":extents"};
    std::vector<double> want{s.volume};
    for (const V3* v : {&s.centroid, &s.moments, &s.products, &s.prinMoments, &s.prinAxes[0],
                        &s.prinAxes[1], &s.prinAxes[2]})
        want.insert(want.end(), v->begin(), v->end());
    for (double m : s.moments)
        want.push_back(std::sqrt(m / s.volume));
    want.insert(want.end(), s.low.begin(), s.low.end());
    want.insert(want.end(), s.high.begin(), s.high.end());

    std::vector<Value> pairs = lisp::listItems(r.value);
    ASSERT_EQ(pairs.size(), 8u) << r.printed();
    std::vector<double> got;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(lisp::strOf(lisp::car(pairs[i])), keys[i]);
        numbers(lisp::cdr(pairs[i]), got);
    }
    ASSERT_EQ(got.size(), want.size()) << r.printed();
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(near(got[i], want[i]))
            << "number " << i << ": " << got[i] << " for " << want[i] << "\n"
            << r.printed();
    EXPECT_TRUE(openableForWrite(e));
}

// ---- Keys and calls -------------------------------------------------------------------------

class Calls : public Massprop {};

const char* const boxList =
    R"(((":volume" . 6.0) (":centroid" 0.5 1.0 1.5) (":mominertia" 26.0 20.0 10.0) )"
    R"((":prodinertia" 3.0 9.0 4.5) (":prinmoments" 6.5 5.0 2.5) )"
    R"((":prinaxes" (1.0 0.0 0.0) (0.0 1.0 0.0) (0.0 0.0 1.0)) )"
    R"((":radiigyration" 2.08167 1.82574 1.29099) (":extents" (0.0 0.0 0.0) (1.0 2.0 3.0))))";

TEST_P(Calls, KeyForms) {
    struct Case {
        const char* rest; // what follows the entity name
        std::string printed;
        bool ok;
        std::string screen;
        std::string orbErrno;
    };
    const std::string unknown =
        "(orb-massprop ename [key-string]) bad 2-th argument type:  unknown string\n";
    const Case cases[] = {
        {"", boxList, true, "", "nil"},
        {R"(":volume")", "6.0", true, "", "nil"},
        {R"(":VOLUME")", "6.0", true, "", "nil"},
        {R"(":Centroid")", "((0.5 1.0 1.5))", true, "", "nil"},
        {R"(":mominertia")", "((26.0 20.0 10.0))", true, "", "nil"},
        {R"(":prodinertia")", "((3.0 9.0 4.5))", true, "", "nil"},
        {R"(":prinmoments")", "((6.5 5.0 2.5))", true, "", "nil"},
        {R"(":prinaxes")", "(((1.0 0.0 0.0) (0.0 1.0 0.0) (0.0 0.0 1.0)))", true, "", "nil"},
        {R"(":radiigyration")", "((2.08167 1.82574 1.29099))", true, "", "nil"},
        {R"(":EXTENTS")", "(((0.0 0.0 0.0) (1.0 2.0 3.0)))", true, "", "nil"},
        {R"(":volume" "more" 5)", "6.0", true, "", "nil"}, // further arguments are ignored
        {"12", boxList, true, "", "nil"},                  // no string: no key
        {"nil", boxList, true, "", "nil"},
        {R"("volume")", "<void>", false, unknown, "25"},
        {R"(":volume ")", "<void>", false, unknown, "25"},
        {R"("")", "<void>", false, unknown, "25"},
    };
    Value e = draw(R"((command "_.BOX" '(0 0 0) '(1 2 3)))");
    for (const Case& c : cases) {
        lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
        orbtest::Reply r = massprop(e, c.rest);
        EXPECT_EQ(r.ok(), c.ok) << c.rest;
        EXPECT_EQ(r.printed(), c.printed) << c.rest;
        EXPECT_EQ(r.screen, c.screen) << c.rest;
        EXPECT_EQ(orbtest::orbErrno(), c.orbErrno) << c.rest;
        EXPECT_TRUE(openableForWrite(e)) << c.rest;
    }
}

TEST_P(Calls, FailuresAndVoidResults) {
    Value line = draw(R"((command "_.LINE" '(0 0 0) '(1 1 0) ""))");
    Value circle = draw(R"((command "_.CIRCLE" '(0 0 0) 2))");
    Value erased = draw(R"((command "_.SPHERE" '(0 0 0) 1))");
    lisp::eval(lisp::cons(lisp::intern("entdel"), lisp::cons(erased, nullptr)));
    Value empty = lisp::makeEname(dwg::addEmptySolid());
    Value held = draw(R"((command "_.BOX" '(0 0 0) '(1 1 1)))");
    // Drawn past the commands, which refuse them: solids whose properties overflow (an
    // infinite volume, NaN principal axes) or round to nothing (a NaN centroid).
    Value huge = lisp::makeEname(dwg::addSolid(sol::box({0, 0, 0}, {1e200, 1e200, 1e200})));
    Value tiny = lisp::makeEname(dwg::addSolid(sol::sphere({0, 0, 0}, 1e-120)));

    AcDbEntity* holder = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(holder, dwg::objectIdOf(nameOf(held)), AcDb::kForWrite),
              Acad::eOk);

    struct Case {
        const char* name;
        std::vector<Value> args;
        bool ok; // RSRSLT with the void result, or RSERR
    };
    const Case cases[] = {
        {"NoArgument", {}, false},
        {"NoEntityName", {lisp::makeStr("x")}, false},
        {"NilIsNoEntityName", {nullptr}, false},
        {"Line", {line}, true},
        {"Circle", {circle, lisp::makeStr(":volume")}, true},
        {"ErasedSolid", {erased}, false},
        {"SolidWithoutBody", {empty}, true},
        {"SolidOpenForWrite", {held}, false},
        {"SolidTooLargeToMeasure", {huge}, true},
        {"SolidTooLargeToMeasureByKey", {huge, lisp::makeStr(":volume")}, true},
        {"SolidTooSmallToMeasure", {tiny, lisp::makeStr(":centroid")}, true},
    };
    for (const Case& c : cases) {
        lisp::ListBuilder args;
        for (const Value& v : c.args)
            args.add(v);
        lisp::ScreenCapture screen;
        lisphost::CallResult r = lisphost::invoke("orb-massprop", args.take());
        EXPECT_EQ(r.answer, c.ok ? 0 : kRetError) << c.name;
        EXPECT_FALSE(r.hasValue) << c.name;
        EXPECT_EQ(screen.text(), "") << c.name;
        EXPECT_EQ(orbtest::orbErrno(), "nil") << c.name;
    }
    EXPECT_EQ(holder->close(), Acad::eOk);
    for (const Value& e : {line, circle, empty, held, huge, tiny})
        EXPECT_TRUE(openableForWrite(e)) << lisp::prin1(e);

    // Brought back, the erased sphere answers again.
    ASSERT_TRUE(dwg::toggleErased(nameOf(erased)));
    EXPECT_EQ(massprop(erased, R"(":volume")").printed(), lisp::prin1(lisp::makeReal(4 * pi / 3)));
}

TEST_P(Calls, NameOfAnEarlierDrawingGivesTheNullId) {
    Value e = draw(R"((command "_.BOX" '(0 0 0) '(1 1 1)))");
    dwg::clear();
    draw(R"((command "_.BOX" '(0 0 0) '(1 1 1)))");
    orbtest::Reply r = massprop(e);
    EXPECT_EQ(r.answer, kRetError);
    EXPECT_FALSE(r.hasValue);
    EXPECT_EQ(r.screen, "");
}

INSTANTIATE_TEST_SUITE_P(LaterReleases, Calls, orbtest::laterReleases, orbtest::releaseName);

// ---- Release 13 ---------------------------------------------------------------------------

class Release13 : public Massprop {};

TEST_P(Release13, HasNoMasspropButTheModuleVersion) {
    EXPECT_THROW(orbtest::call("orb-massprop"), std::runtime_error);
    EXPECT_EQ(orbtest::call("arxstuff-version").printed(), "0.11");
    EXPECT_EQ(lisp::prin1(lisp::symbolValue("*ARXSTUFF-VERSION*")), "0.11");
}

INSTANTIATE_TEST_SUITE_P(Release13Only, Release13, ::testing::Values(13), orbtest::releaseName);

} // namespace
} // namespace arxtest
