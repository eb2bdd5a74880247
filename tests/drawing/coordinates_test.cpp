// trans between the drawing's coordinate systems, against values worked by hand: the user
// system of a drawing whose UCS is turned and moved, entities' systems by their extrusion, the
// displacement flag; textbox from the style's height and width factor.
#include "tests/drawing/session.h"

#include "lisphost/drawing/database.h"

namespace drawingtest {
namespace {

using Coordinates = Session;

TEST_F(Coordinates, TransBetweenSystems) {
    // The UCS turned a quarter about z and moved to (10 0 0): its x axis is the world's y.
    auto& d = lisphost::drawing::db();
    d.ucsOrigin = {10, 0, 0}, d.ucsXDir = {0, 1, 0}, d.ucsYDir = {-1, 0, 0};
    struct Row {
        const char* expression;
        const char* shows;
    } rows[] = {
        {"(trans '(1 2 3) 0 0)", "(1.0 2.0 3.0)"},
        {"(trans '(1 2) 0 0)", "(1.0 2.0 0.0)"},
        {"(trans '(1 2 3) 1 0)", "(8.0 1.0 3.0)"},
        {"(trans '(1 2 3) 1 0 T)", "(-2.0 1.0 3.0)"},
        {"(trans '(8 1 3) 0 1)", "(1.0 2.0 3.0)"},
        {"(trans '(-2 1 3) 0 1 T)", "(1.0 2.0 3.0)"},
        // The display and paper space systems are the world's: no view is shown.
        {"(trans '(8 1 3) 0 2)", "(8.0 1.0 3.0)"},
        {"(trans '(1 2 3) 1 2)", "(8.0 1.0 3.0)"},
        {"(trans '(1 2 3) 2 3)", "(1.0 2.0 3.0)"},
        {"(trans '(1 2 3) 3 2)", "(1.0 2.0 3.0)"},
        // Extrusion (1 0 0): the arbitrary axis rule takes the world z for the x axis's cross,
        // so x is (0 1 0) and y (0 0 1).
        {"(trans '(1 2 3) '(1 0 0) 0)", "(3.0 1.0 2.0)"},
        {"(trans '(3 1 2) 0 '(1 0 0))", "(1.0 2.0 3.0)"},
        {"(trans '(1 2 3) '(5 0 0) 0)", "(3.0 1.0 2.0)"},
        {"(trans '(1 2 3) 1 '(1 0 0))", "(1.0 3.0 8.0)"},
        {"(trans '(1 2 3) 1 '(1 0 0) T)", "(1.0 3.0 -2.0)"},
        // Extrusion (0 0 -1): near the z axis the rule crosses with the world y: x is (-1 0 0).
        {"(trans '(1 2 3) '(0 0 -1) 0)", "(-1.0 2.0 -3.0)"},
        // By entity name: a circle with that extrusion, and a line, whose system is the world's.
        {"(entmake '((0 . \"CIRCLE\") (10 1 2 3) (40 . 1) (210 1 0 0)))"
         "(trans '(1 2 3) (entlast) 0)",
         "(3.0 1.0 2.0)"},
        {"(entmake '((0 . \"LINE\") (10 0 0 0) (11 1 1 0))) (trans '(1 2 3) (entlast) 0)",
         "(1.0 2.0 3.0)"},
        {"(trans '(1 2 3) 0 4)", "error: bad argument value: trans 4"},
        {"(trans '(1 2 3) 0 3)", "error: bad argument value: trans 0"},
        {"(trans '(1 2 3) 1 3)", "error: bad argument value: trans 1"},
        {"(trans '(1 2 3) '(0 0 0) 0)", "error: bad argument value: trans (0 0 0)"},
        {"(trans '(1 2 3) '(0 1) 0)", "error: bad argument value: trans (0 1)"},
        {"(trans '(1 2 3) \"x\" 0)", "error: bad argument type: coordinate system: \"x\""},
        {"(trans '(1) 0 0)", "error: bad argument type: 2D/3D point: (1)"},
        {"(trans '(1 2 3) 0)", "error: too few arguments"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(run(r.expression), r.shows) << r.expression;
    EXPECT_EQ(run("(getvar \"UCSORG\")"), "(10.0 0.0 0.0)");
    EXPECT_EQ(run("(getvar \"UCSXDIR\")"), "(0.0 1.0 0.0)");
}

TEST_F(Coordinates, NewDrawingUcsIsTheWorld) {
    EXPECT_EQ(run("(list (getvar \"UCSORG\") (getvar \"UCSXDIR\") (getvar \"UCSYDIR\"))"),
              "((0.0 0.0 0.0) (1.0 0.0 0.0) (0.0 1.0 0.0))");
    EXPECT_EQ(run("(trans '(1 2 3) 0 1)"), "(1.0 2.0 3.0)");
}

TEST_F(Coordinates, TextboxFromTheStyle) {
    run(R"((entmake '((0 . "STYLE") (100 . "AcDbSymbolTableRecord")
                      (100 . "AcDbTextStyleTableRecord") (2 . "NARROW") (70 . 0) (40 . 3.0)
                      (41 . 0.75) (3 . "txt"))))");
    struct Row {
        const char* expression;
        const char* shows;
    } rows[] = {
        // STANDARD has no fixed height: the drawing's text size, 0.2, and width factor 1.
        {R"((textbox '((1 . "abcd"))))", "((0.0 0.0 0.0) (0.8 0.2 0.0))"},
        {R"((textbox '((1 . "ab") (40 . 2) (41 . 0.5))))", "((0.0 0.0 0.0) (2.0 2.0 0.0))"},
        {R"((textbox '((1 . "abc") (7 . "narrow"))))", "((0.0 0.0 0.0) (6.75 3.0 0.0))"},
        {R"((textbox '((1 . "abc") (7 . "NARROW") (40 . 1))))", "((0.0 0.0 0.0) (2.25 1.0 0.0))"},
        {R"((textbox '((1 . "") (40 . 1))))", "((0.0 0.0 0.0) (0.0 1.0 0.0))"},
        {R"((textbox '((1 . "abc") (7 . "nosuch"))))", "nil"},
        {R"((textbox '((40 . 1))))", "nil"},
        {R"((textbox 5))", "error: bad argument type: listp 5"},
        {R"((textbox '((1 . 5))))", "error: bad argument type: stringp 5"},
        {R"((textbox '((1 . "a") (40 . "x"))))", "error: bad argument type: numberp: \"x\""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(run(r.expression), r.shows) << r.expression;
}

} // namespace
} // namespace drawingtest
