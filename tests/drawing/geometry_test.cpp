// The entities' geometry through the commands and the system variables: MOVE and ROTATE of
// each kind of group (world points, points and angles in the entity's plane, directions,
// normals, a hatch's boundary), the extents EXTMIN and EXTMAX report, and the drawing's other
// system variables as entmake follows them.
#include "tests/drawing/session.h"

namespace drawingtest {
namespace {

using Geometry = Session;

// The groups of the last entity with these codes, as a list.
std::string groupsOf(std::initializer_list<int> codes) {
    std::string list = "'(";
    for (int c : codes)
        list += std::to_string(c) + " ";
    return "(vl-remove-if-not '(lambda (g) (member (car g) " + list + "))) (entget (entlast)))";
}

TEST_F(Geometry, MoveAndRotateEachKindOfGroup) {
    struct Row {
        const char* made;
        const char* command;
        std::initializer_list<int> codes;
        const char* shows;
    } rows[] = {
        {R"((entmake '((0 . "ARC") (10 1 0) (40 . 1) (50 . 0) (51 . 1.5708))))",
         R"((command "_.ROTATE" (entlast) "" '(0 0) 90))",
         {10, 50, 51},
         "((10 0.0 1.0 0.0) (50 . 1.5708) (51 . 3.1416))"},
        {R"((entmake '((0 . "ARC") (10 0 0) (40 . 1) (50 . 5) (51 . 6))))",
         R"((command "_.ROTATE" (entlast) "" '(0 0) 90))",
         {50, 51},
         "((50 . 0.287611) (51 . 1.28761))"},
        {R"((entmake '((0 . "LWPOLYLINE") (100 . "AcDbEntity") (100 . "AcDbPolyline") (38 . 1)
                       (10 0 0) (42 . 1) (10 2 0))))",
         R"((command "_.MOVE" (entlast) "" '(0 0 0) '(1 2 3)))",
         {38, 10, 42},
         "((38 . 4.0) (10 1.0 2.0) (42 . 1.0) (10 3.0 2.0) (42 . 0.0))"},
        {R"((entmake '((0 . "TEXT") (10 1 0) (40 . 1) (1 . "x") (50 . 0.5))))",
         R"((command "_.ROTATE" (entlast) "" '(0 0) 180))",
         {10, 50},
         "((10 -1.0 0.0 0.0) (50 . 3.64159))"},
        {R"((entmake '((0 . "ELLIPSE") (100 . "AcDbEntity") (100 . "AcDbEllipse") (10 1 1 0)
                       (11 2 0 0) (40 . 0.5))))",
         R"((command "_.ROTATE" (entlast) "" '(1 1) 90))",
         {10, 11},
         "((10 1.0 1.0 0.0) (11 0.0 2.0 0.0))"},
        {R"((entmake '((0 . "RAY") (100 . "AcDbEntity") (100 . "AcDbRay") (10 0 0 0) (11 1 0 0))))",
         R"((command "_.ROTATE" (entlast) "" '(0 0) 90))",
         {11},
         "((11 0.0 1.0 0.0))"},
        // A circle in a plane of its own: its normal turns, its center stays on the plane.
        {R"((entmake '((0 . "CIRCLE") (10 0 0 5) (40 . 1) (210 1 0 0))))",
         R"((command "_.ROTATE" (entlast) "" '(0 0) 90))",
         {10, 210},
         "((10 0.0 0.0 5.0) (210 0.0 1.0 0.0))"},
        {R"((entmake '((0 . "HATCH") (100 . "AcDbEntity") (100 . "AcDbHatch") (10 0 0 0)
                       (210 0 0 1) (2 . "ANSI31") (70 . 0) (71 . 0) (91 . 1) (92 . 2) (72 . 0)
                       (73 . 1) (93 . 2) (10 1 0) (10 2 0) (97 . 0) (75 . 0) (76 . 1) (52 . 45)
                       (41 . 1) (77 . 0) (78 . 1) (53 . 45) (43 . 1) (44 . 0) (45 . 0) (46 . 1)
                       (79 . 0) (98 . 1) (10 1 1))))",
         R"((command "_.ROTATE" (entlast) "" '(0 0) 90))",
         {10, 52, 53, 43, 44, 45, 46},
         "((10 0.0 0.0 0.0) (10 0.0 1.0) (10 0.0 2.0) (52 . 135.0) (53 . 135.0) (43 . 0.0) "
         "(44 . 1.0) (45 . -1.0) (46 . 0.0) (10 -1.0 1.0))"},
    };
    for (const Row& row : rows) {
        run(row.made);
        run(row.command);
        EXPECT_EQ(run(groupsOf(row.codes)), row.shows) << row.made;
    }
}

TEST_F(Geometry, AnInsertTurnsWithItsAttributes) {
    run(R"((entmake '((0 . "BLOCK") (2 . "TAG") (70 . 2) (10 0 0 0)))
           (entmake '((0 . "CIRCLE") (10 0 0) (40 . 1)))
           (entmake '((0 . "ATTDEF") (10 0 0) (40 . 1) (1 . "") (3 . "?") (2 . "T") (70 . 0)))
           (entmake '((0 . "ENDBLK")))
           (entmake '((0 . "INSERT") (2 . "TAG") (66 . 1) (10 2 0 0)))
           (entmake '((0 . "ATTRIB") (10 3 0) (40 . 1) (1 . "v") (2 . "T") (70 . 0)))
           (entmake '((0 . "SEQEND")))
           (command "_.ROTATE" (entlast) "" '(0 0) 90))");
    EXPECT_EQ(run(groupsOf({10, 50})), "((10 0.0 2.0 0.0) (50 . 1.5708))");
    EXPECT_EQ(run("(list (cdr (assoc 10 (entget (entnext (entlast))))) "
                  "(cdr (assoc 50 (entget (entnext (entlast))))))"),
              "((0.0 3.0 0.0) 1.5708)");
    // Its extents are the block's circle where the insert puts it, with the attribute's text.
    EXPECT_EQ(run(R"((list (getvar "EXTMIN") (getvar "EXTMAX")))"),
              "((-1.0 1.0 0.0) (1.0 4.0 0.0))");
}

TEST_F(Geometry, Extents) {
    EXPECT_EQ(run(R"((list (getvar "EXTMIN") (getvar "EXTMAX")))"),
              "((1.0e+020 1.0e+020 1.0e+020) (-1.0e+020 -1.0e+020 -1.0e+020))");
    run(R"((entmake '((0 . "ARC") (10 0 0) (40 . 2) (50 . 0) (51 . 3.14159)))
           (entmake '((0 . "POINT") (10 5 -1 2)))
           (entmake '((0 . "TEXT") (10 -4 0) (40 . 1) (1 . "ab")))
           (entmake '((0 . "XLINE") (100 . "AcDbEntity") (100 . "AcDbXline") (10 0 0 0)
                      (11 1 0 0))))");
    EXPECT_EQ(run(R"((list (getvar "EXTMIN") (getvar "EXTMAX")))"),
              "((-4.0 -1.0 0.0) (5.0 2.0 2.0))");
    EXPECT_EQ(run(R"((setvar "EXTMIN" '(0 0 0)))"),
              "error: AutoCAD variable setting rejected: \"EXTMIN\" (0 0 0)");
}

TEST_F(Geometry, SystemVariablesEntmakeFollows) {
    run(R"((entmake '((0 . "LAYER") (100 . "AcDbSymbolTableRecord") (100 . "AcDbLayerTableRecord")
                      (2 . "Walls") (70 . 0)))
           (entmake '((0 . "LTYPE") (100 . "AcDbSymbolTableRecord")
                      (100 . "AcDbLinetypeTableRecord") (2 . "DASHED") (70 . 0) (72 . 65))))");
    struct Row {
        const char* set;
        const char* answer;
    } rows[] = {
        {R"((setvar "CLAYER" "walls"))", R"("walls")"},
        {R"((setvar "CLAYER" "nosuch"))",
         R"(error: AutoCAD variable setting rejected: "CLAYER" "nosuch")"},
        {R"((setvar "CECOLOR" "5"))", R"("5")"},
        {R"((setvar "CECOLOR" "256"))",
         R"(error: AutoCAD variable setting rejected: "CECOLOR" "256")"},
        {R"((setvar "CELTYPE" "dashed"))", R"("dashed")"},
        {R"((setvar "CELTYPE" "NOSUCH"))",
         R"(error: AutoCAD variable setting rejected: "CELTYPE" "NOSUCH")"},
        {R"((setvar "CELWEIGHT" 25))", "25"},
        {R"((setvar "CELWEIGHT" 26))",
         R"(error: AutoCAD variable setting rejected: "CELWEIGHT" 26)"},
        {R"((setvar "HANDSEED" "FFFF"))",
         R"(error: AutoCAD variable setting rejected: "HANDSEED" "FFFF")"},
        {R"((setvar "INSBASE" '(1 2)))", "(1 2)"},
        {R"((list (getvar "CLAYER") (getvar "CECOLOR") (getvar "CELTYPE") (getvar "CELWEIGHT")
                  (getvar "INSBASE")))",
         R"(("Walls" "5" "DASHED" 25 (1.0 2.0 0.0)))"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(run(row.set), row.answer) << row.set;
    // What a list leaves out, entmake takes from them; what it gives, it keeps.
    run(R"((entmake '((0 . "LINE") (10 0 0) (11 1 1))))");
    EXPECT_EQ(run(groupsOf({8, 6, 62, 370})),
              R"(((8 . "Walls") (6 . "DASHED") (62 . 5) (370 . 25)))");
    run(R"((entmake '((0 . "LINE") (8 . "0") (62 . 1) (10 0 0) (11 1 1))))");
    EXPECT_EQ(run(groupsOf({8, 62})), R"(((8 . "0") (62 . 1)))");
    // The next entity takes the handle HANDSEED shows.
    EXPECT_EQ(run(R"((progn (setq h (getvar "HANDSEED")) (entmake '((0 . "POINT") (10 0 0)))
                           (list (= h (cdr (assoc 5 (entget (entlast)))))
                                 (= h (getvar "HANDSEED")))))"),
              "(T nil)");
    // Paper space: TILEMODE 0 and CTAB follow each other, and entities go there.
    EXPECT_EQ(run(R"((list (getvar "CTAB") (setvar "TILEMODE" 0) (getvar "CTAB")))"),
              R"(("Model" 0 "Layout1"))");
    run(R"((entmake '((0 . "CIRCLE") (10 0 0) (40 . 1))))");
    EXPECT_EQ(run(groupsOf({67, 410})), R"(((67 . 1) (410 . "Layout1")))");
    EXPECT_EQ(run(R"((list (setvar "CTAB" "MODEL") (getvar "TILEMODE")))"), R"(("MODEL" 1))");
    EXPECT_EQ(run(R"((setvar "CTAB" "Layout9"))"),
              R"(error: AutoCAD variable setting rejected: "CTAB" "Layout9")");
    EXPECT_EQ(run(R"((progn (setvar "ERRNO" 0) (entmake '((0 . "LINE"))) (getvar "ERRNO")))"),
              "47");
}

} // namespace
} // namespace drawingtest
