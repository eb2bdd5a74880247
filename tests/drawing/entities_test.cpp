// entmake, entmakex and entmod as scripts call them: each entity type's list as entget shows it
// after entmake, complex entities walked with entnext, block definitions, the refusals with
// their ERRNO, and that a refusal leaves the drawing exactly as it was.
#include "tests/drawing/session.h"

#include "lisphost/drawing/database.h"
#include "lisphost/drawing/drawing.h"
#include "lisphost/lang/eval.h"
#include "lisphost/lang/printer.h"
#include "lisphost/lang/reader.h"

namespace drawingtest {
namespace {

namespace dwg = lisphost::drawing;

using Entities = Session;

// The groups entget lists after the AcDbEntity groups of a model space entity on layer 0.
std::string ownGroups(const std::string& list) {
    const std::string after = "(8 . \"0\") ";
    std::size_t at = list.find(after);
    return at == std::string::npos ? list : list.substr(at + after.size());
}

TEST_F(Entities, EachTypeAsEntgetShowsIt) {
    struct Row {
        const char* made;
        const char* shows;
    } rows[] = {
        {R"(((0 . "POINT") (10 1 2 3)))",
         R"((100 . "AcDbPoint") (10 1.0 2.0 3.0) (210 0.0 0.0 1.0) (50 . 0.0)))"},
        {R"(((0 . "LINE") (10 1 2) (11 6 5) (39 . 2)))",
         R"((100 . "AcDbLine") (39 . 2.0) (10 1.0 2.0 0.0) (11 6.0 5.0 0.0) (210 0.0 0.0 1.0)))"},
        {R"(((0 . "RAY") (100 . "AcDbEntity") (100 . "AcDbRay") (10 0 0 0) (11 2 0 0)))",
         R"((100 . "AcDbRay") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0)))"},
        {R"(((0 . "XLINE") (100 . "AcDbEntity") (100 . "AcDbXline") (10 0 0 0) (11 0 3 0)))",
         R"((100 . "AcDbXline") (10 0.0 0.0 0.0) (11 0.0 1.0 0.0)))"},
        {R"(((0 . "CIRCLE") (10 4 3) (40 . 1)))",
         R"((100 . "AcDbCircle") (10 4.0 3.0 0.0) (40 . 1.0) (210 0.0 0.0 1.0)))"},
        {R"(((0 . "ARC") (10 1 1) (40 . 2) (50 . 0) (51 . 1.5708)))",
         R"((100 . "AcDbCircle") (10 1.0 1.0 0.0) (40 . 2.0) (210 0.0 0.0 1.0) (100 . "AcDbArc") (50 . 0.0) (51 . 1.5708)))"},
        {R"(((0 . "ELLIPSE") (100 . "AcDbEntity") (100 . "AcDbEllipse") (10 0 0 0) (11 2 0 0) (40 . 0.5)))",
         R"((100 . "AcDbEllipse") (10 0.0 0.0 0.0) (11 2.0 0.0 0.0) (210 0.0 0.0 1.0) (40 . 0.5) (41 . 0.0) (42 . 6.28319)))"},
        {R"(((0 . "LWPOLYLINE") (100 . "AcDbEntity") (100 . "AcDbPolyline") (90 . 9) (70 . 1) (10 0 0) (10 4 0) (42 . 1) (10 4 3)))",
         R"((100 . "AcDbPolyline") (90 . 3) (70 . 1) (43 . 0.0) (38 . 0.0) (39 . 0.0) (10 0.0 0.0) (40 . 0.0) (41 . 0.0) (42 . 0.0) (91 . 0) (10 4.0 0.0) (40 . 0.0) (41 . 0.0) (42 . 1.0) (91 . 0) (10 4.0 3.0) (40 . 0.0) (41 . 0.0) (42 . 0.0) (91 . 0) (210 0.0 0.0 1.0)))"},
        {R"(((0 . "LWPOLYLINE") (100 . "AcDbEntity") (100 . "AcDbPolyline") (10 0 0) (40 . 1) (10 4 0)))",
         R"((100 . "AcDbPolyline") (90 . 2) (70 . 0) (38 . 0.0) (39 . 0.0) (10 0.0 0.0) (40 . 1.0) (41 . 0.0) (42 . 0.0) (91 . 0) (10 4.0 0.0) (40 . 0.0) (41 . 0.0) (42 . 0.0) (91 . 0) (210 0.0 0.0 1.0)))"},
        {R"(((0 . "TEXT") (10 1 1) (40 . 2.5) (1 . "Hello") (7 . "STANDARD")))",
         R"((100 . "AcDbText") (10 1.0 1.0 0.0) (40 . 2.5) (1 . "Hello") (50 . 0.0) (41 . 1.0) (51 . 0.0) (7 . "Standard") (71 . 0) (72 . 0) (11 0.0 0.0 0.0) (210 0.0 0.0 1.0) (100 . "AcDbText") (73 . 0)))"},
        {R"(((0 . "MTEXT") (100 . "AcDbEntity") (100 . "AcDbMText") (10 1 1 0) (40 . 2.5) (1 . "One\\PTwo") (90 . 1) (63 . 3)))",
         R"((100 . "AcDbMText") (10 1.0 1.0 0.0) (40 . 2.5) (41 . 0.0) (71 . 1) (72 . 5) (1 . "One\\PTwo") (7 . "Standard") (210 0.0 0.0 1.0) (11 1.0 0.0 0.0) (50 . 0.0) (73 . 1) (44 . 1.0) (90 . 1) (63 . 3)))"},
        {R"(((0 . "SOLID") (10 0 0) (11 1 0) (12 0 1)))",
         R"((100 . "AcDbTrace") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0) (12 0.0 1.0 0.0) (13 0.0 1.0 0.0) (39 . 0.0) (210 0.0 0.0 1.0)))"},
        {R"(((0 . "3DFACE") (10 0 0 0) (11 1 0 0) (12 1 1 1) (13 0 1 1)))",
         R"((100 . "AcDbFace") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0) (12 1.0 1.0 1.0) (13 0.0 1.0 1.0) (70 . 0)))"},
        // Data kept as given, not read: a spline, a hatch, the end of a dimension.
        {R"(((0 . "SPLINE") (100 . "AcDbEntity") (100 . "AcDbSpline") (70 . 8) (71 . 3) (40 . 0) (40 . 1) (10 0 0 0) (10 1 1 0) (11 2 2 2)))",
         R"((100 . "AcDbSpline") (70 . 8) (71 . 3) (40 . 0.0) (40 . 1.0) (10 0.0 0.0 0.0) (10 1.0 1.0 0.0) (11 2.0 2.0 2.0)))"},
        {R"(((0 . "HATCH") (100 . "AcDbEntity") (100 . "AcDbHatch") (10 0 0 0) (210 0 0 1) (2 . "SOLID") (70 . 1) (71 . 0) (91 . 1) (92 . 2) (72 . 0) (73 . 1) (93 . 3) (10 0 0) (10 4 0) (10 0 3) (97 . 0) (75 . 0) (76 . 1) (98 . 0)))",
         R"((100 . "AcDbHatch") (10 0.0 0.0 0.0) (210 0.0 0.0 1.0) (2 . "SOLID") (70 . 1) (71 . 0) (91 . 1) (92 . 2) (72 . 0) (73 . 1) (93 . 3) (10 0.0 0.0) (10 4.0 0.0) (10 0.0 3.0) (97 . 0) (75 . 0) (76 . 1) (98 . 0)))"},
        {R"(((0 . "DIMENSION") (100 . "AcDbEntity") (100 . "AcDbDimension") (10 5 0 0) (11 2.5 1 0) (70 . 1) (100 . "AcDbAlignedDimension") (13 0 0 0) (14 5 0 0)))",
         R"((100 . "AcDbDimension") (2 . "*D1") (10 5.0 0.0 0.0) (11 2.5 1.0 0.0) (70 . 1) (71 . 5) (1 . "") (210 0.0 0.0 1.0) (3 . "Standard") (100 . "AcDbAlignedDimension") (13 0.0 0.0 0.0) (14 5.0 0.0 0.0)))"},
        {R"(((0 . "3DSOLID") (100 . "AcDbEntity") (100 . "AcDbModelerGeometry") (100 . "AcDb3dSolid")))",
         R"((100 . "AcDbModelerGeometry") (70 . 1) (100 . "AcDb3dSolid")))"},
    };
    for (const Row& row : rows) {
        std::string made = run(std::string("(entmake '") + row.made + ")");
        EXPECT_EQ(made, row.made);
        EXPECT_EQ(ownGroups(run("(entget (entlast))")), row.shows) << row.made;
    }
}

// A refusal answers nil, says why in ERRNO, and leaves the drawing as it was: no handle
// taken, no layer made, nothing for entlast.
TEST_F(Entities, RefusalsLeaveTheDrawingAsItWas) {
    run("(setq old (entmakex '((0 . \"LINE\") (10 0 0) (11 1 1))))");
    lisp::Value stale = lisp::symbolValue("OLD");
    dwg::clear();
    lisp::setSymbolValue("OLD", stale);
    run("(entmake '((0 . \"LINE\") (10 0 0) (11 1 1)))");
    struct Row {
        const char* list;
        int errnoValue;
    } rows[] = {
        {R"(((0 . "CIRCLE") (10 0 0) (40 . 0)))", 22},          // no radius
        {R"(((0 . "CIRCLE") (8 . "NEW") (10 0 0)))", 47},       // the radius missing
        {R"(((0 . "LINE") (10 0 0) (11 . "x")))", 30},          // a point is no string
        {R"(((0 . "LINE") (10 0 0) (11 1 1 1 1)))", 30},        // nor four numbers
        {R"(((0 . "LINE") (10 0 0) (11 1 1) (62 . 1.5)))", 30}, // a colour is an integer
        {R"(((0 . "LINE") (10 0 0) (11 1 1) (70 . 40000)))", 22},
        {R"(((0 . "LINE") (8 . "A<B") (10 0 0) (11 1 1)))", 25},
        {R"(((0 . "LINE") (6 . "DASHED") (10 0 0) (11 1 1)))", 26},
        {R"(((0 . "LINE") (62 . 300) (10 0 0) (11 1 1)))", 27},
        {R"(((0 . "TEXT") (7 . "NOSTYLE") (10 0 0) (40 . 1) (1 . "x")))", 28},
        {R"(((0 . "NOSUCH") (10 0 0)))", 36},
        {R"(((8 . "0") (0 . "LINE") (10 0 0) (11 1 1)))", 36}, // the type comes first
        {R"(((0 . "VIEWPORT") (10 0 0)))", 54},
        {R"(((0 . "LWPOLYLINE") (10 0 0) (10 1 1)))", 47}, // its subclass markers missing
        {R"(((0 . "LWPOLYLINE") (100 . "AcDbEntity") (100 . "AcDbPolyline") (70 . 1)))", 47},
        {R"(((0 . "INSERT") (2 . "NOBLOCK") (10 0 0)))", 39},
        {R"(((0 . "INSERT") (2 . "*Model_Space") (10 0 0)))", 39},
        {R"(((0 . "VERTEX") (10 0 0)))", 37},
        {R"(((0 . "ATTRIB") (10 0 0) (40 . 1) (1 . "v") (2 . "T")))", 36},
        {R"(((0 . "SEQEND")))", 36},
        {R"(((0 . "ENDBLK")))", 5},
        {R"(((0 . "BLOCK") (70 . 0)))", 43},
        {R"(((0 . "BLOCK") (2 . "B")))", 44},
        {R"(((0 . "BLOCK") (2 . "B?") (70 . 0)))", 39},
        {R"(((0 . "BLOCK") (2 . "NOSTAR") (70 . 1)))", 45},
        {R"(((0 . "LINE") (10 0 0) (11 1 1) (210 0 0 0)))", 42},
        {R"(((0 . "LINE") (330 . old) (10 0 0) (11 1 1)))", 30}, // quoted: a symbol, no name
        {R"(((0 . "LAYER") (100 . "AcDbSymbolTableRecord") (100 . "AcDbLayerTableRecord") (2 . "0") (70 . 0)))",
         1},
        {R"(((0 . "LINE") (10 0 0) (11 1 1) (-3 ("NOAPP" (1000 . "x")))))", 50},
        {R"(((0 . "LINE") (10 0 0) (11 1 1) (-3 ("ACAD" (1002 . "{") (1000 . "x")))))", 49},
        {R"(((0 . "LINE") (10 0 0) (11 1 1) (-3 ("ACAD" (1071 . 1.5)))))", 48},
        {R"(((0 . "LINE") (10 0 0) (11 1 1) (-3 ("ACAD" (1001 . "ACAD")))))", 50},
        {R"(((0 . "XRECORD") (100 . "AcDbXrecord") (1000 . "not object data")))", 30},
    };
    dwg::Handle seed = dwg::db().handseed();
    std::size_t records = dwg::db().records().size();
    std::string last = run("(entlast)");
    for (const Row& row : rows) {
        run("(setvar \"ERRNO\" 0)");
        EXPECT_EQ(run(std::string("(entmake '") + row.list + ")"), "nil") << row.list;
        EXPECT_EQ(errnoAfter(""), row.errnoValue) << row.list;
        EXPECT_EQ(dwg::db().handseed(), seed) << row.list;
        EXPECT_EQ(dwg::db().records().size(), records) << row.list;
        EXPECT_EQ(run("(entlast)"), last) << row.list;
    }
    EXPECT_EQ(run("(tblsearch \"LAYER\" \"NEW\")"), "nil");
    // A name of a drawing that is gone names nothing in this one.
    EXPECT_EQ(run("(entmake (list '(0 . \"LINE\") (cons 330 old) '(10 0 0) '(11 1 1)))"), "nil");
    EXPECT_EQ(errnoAfter(""), 2);
    EXPECT_EQ(dwg::db().handseed(), seed);
}

// Lists too long or too deep are refused without harm.
TEST_F(Entities, HugeAndDeepListsAreRefused) {
    lisp::ListBuilder huge;
    huge.add(lisp::readOne("(0 . \"LINE\")"));
    for (int i = 0; i < (1 << 20) + 5; ++i)
        huge.add(lisp::readOne("(10 0 0)"));
    lisp::Value deep = lisp::makeReal(1);
    for (int i = 0; i < 200000; ++i)
        deep = lisp::cons(deep, nullptr);
    lisp::Value deepList = lisp::readOne("((0 . \"LINE\") (11 1 1))");
    deepList = lisp::cons(lisp::cons(lisp::makeInt(10), deep), deepList);
    dwg::Handle seed = dwg::db().handseed();
    for (const lisp::Value& list : {huge.take(), deepList}) {
        lisp::Value made = lisp::applyFunction(lisp::symbolValue("ENTMAKE"), {&list, 1});
        EXPECT_EQ(made, nullptr);
    }
    EXPECT_EQ(dwg::db().handseed(), seed);
    EXPECT_EQ(run("(entmake 5)"), "error: bad argument type: listp 5");
}

// entnext walks a polyline's vertices and its SEQEND, an insert's attributes, then the next
// main entity; the pieces are in the drawing only once SEQEND came.
TEST_F(Entities, ComplexEntitiesArePiecesUntilTheirSeqend) {
    run("(entmake '((0 . \"LINE\") (10 0 0) (11 1 1)))");
    std::string before = run("(entlast)");
    EXPECT_EQ(run("(entmake '((0 . \"POLYLINE\") (66 . 0) (8 . \"PL\")))"),
              "((0 . \"POLYLINE\") (66 . 0) (8 . \"PL\"))");
    run("(entmake '((0 . \"VERTEX\") (10 1 2) (42 . 1)))");
    run("(entmake '((0 . \"VERTEX\") (10 3 4)))");
    EXPECT_EQ(run("(entlast)"), before);
    EXPECT_EQ(run("(tblsearch \"LAYER\" \"PL\")"), "nil");
    run("(entmake '((0 . \"SEQEND\")))");
    EXPECT_EQ(run("(cdr (assoc 66 (entget (setq p (entlast)))))"), "1");
    EXPECT_EQ(run("(cdr (assoc 8 (entget p)))"), "\"PL\"");
    EXPECT_EQ(run("(mapcar '(lambda (e) (cdr (assoc 0 (entget e))))"
                  " (list (entnext p) (entnext (entnext p)) (entnext (entnext (entnext p)))))"),
              "(\"VERTEX\" \"VERTEX\" \"SEQEND\")");
    EXPECT_EQ(run("(cdr (assoc 10 (entget (entnext p))))"), "(1.0 2.0 0.0)");
    EXPECT_EQ(run("(cdr (assoc 42 (entget (entnext p))))"), "1.0");
    EXPECT_EQ(run("(equal (cdr (assoc -2 (entget (entnext (entnext (entnext p)))))) p)"), "T");
    EXPECT_EQ(run("(entnext (entnext (entnext (entnext p))))"), "nil");
    EXPECT_EQ(errnoAfter(""), 8);
    // A 3D polyline's vertices are 3D vertices.
    run("(entmake '((0 . \"POLYLINE\") (70 . 8))) (entmake '((0 . \"VERTEX\") (10 1 2 3)))"
        "(entmake '((0 . \"SEQEND\")))");
    EXPECT_EQ(run("(assoc 100 (reverse (entget (entnext (entlast)))))"),
              "(100 . \"AcDb3dPolylineVertex\")");
    EXPECT_EQ(run("(cdr (assoc 70 (entget (entnext (entlast)))))"), "32");
    // Anything but a vertex drops the polyline under way, and is refused with it.
    run("(entmake '((0 . \"POLYLINE\"))) (entmake '((0 . \"VERTEX\") (10 0 0)))");
    EXPECT_EQ(run("(entmake '((0 . \"LINE\") (10 0 0) (11 1 1)))"), "nil");
    EXPECT_EQ(run("(entmake '((0 . \"SEQEND\")))"), "nil");
    // (entmake) drops it too.
    run("(entmake '((0 . \"POLYLINE\")))");
    EXPECT_EQ(run("(entmake)"), "nil");
    EXPECT_EQ(run("(entmake '((0 . \"VERTEX\") (10 0 0)))"), "nil");
}

TEST_F(Entities, BlocksAndInsertsWithAttributes) {
    EXPECT_EQ(run("(entmake '((0 . \"BLOCK\") (2 . \"DOOR\") (70 . 2) (10 0 0 0)))"),
              "((0 . \"BLOCK\") (2 . \"DOOR\") (70 . 2) (10 0 0 0))");
    run("(entmake '((0 . \"LINE\") (10 0 0) (11 1 0)))");
    run("(entmake '((0 . \"ATTDEF\") (10 0 0) (40 . 1.0) (1 . \"D1\") (3 . \"Door?\")"
        " (2 . \"TAG\") (70 . 0)))");
    EXPECT_EQ(run("(tblsearch \"BLOCK\" \"DOOR\")"), "nil"); // not yet
    EXPECT_EQ(run("(entmake '((0 . \"ENDBLK\")))"), "\"DOOR\"");
    EXPECT_EQ(run("(entlast)"), "nil"); // a block's entities are no main entities
    run("(entmake '((0 . \"INSERT\") (2 . \"door\") (66 . 1) (10 5 5 0)))");
    run("(entmake '((0 . \"ATTRIB\") (10 5 5) (40 . 1.0) (1 . \"D7\") (2 . \"TAG\") (70 . 0)))");
    EXPECT_EQ(run("(entlast)"), "nil");
    run("(entmake '((0 . \"SEQEND\")))");
    EXPECT_EQ(run("(cdr (assoc 2 (entget (setq i (entlast)))))"), "\"DOOR\"");
    EXPECT_EQ(run("(cdr (assoc 66 (entget i)))"), "1");
    EXPECT_EQ(run("(cdr (assoc 1 (entget (entnext i))))"), "\"D7\"");
    EXPECT_EQ(run("(cdr (assoc 0 (entget (entnext (entnext i)))))"), "\"SEQEND\"");
    // Anonymous blocks are numbered; a block may not insert itself.
    EXPECT_EQ(run("(entmake '((0 . \"BLOCK\") (2 . \"*U\") (70 . 1) (10 0 0)))"
                  "(entmake '((0 . \"ENDBLK\")))"),
              "\"*U1\"");
    run("(entmake '((0 . \"BLOCK\") (2 . \"LOOP\") (70 . 0)))"
        "(entmake '((0 . \"CIRCLE\") (10 0 0) (40 . 1))) (entmake '((0 . \"ENDBLK\")))");
    run("(entmake '((0 . \"BLOCK\") (2 . \"OUTER\") (70 . 0)))"
        "(entmake '((0 . \"INSERT\") (2 . \"LOOP\") (10 0 0))) (entmake '((0 . \"ENDBLK\")))");
    run("(entmake '((0 . \"BLOCK\") (2 . \"LOOP\") (70 . 0)))"
        "(entmake '((0 . \"INSERT\") (2 . \"OUTER\") (10 0 0)))");
    EXPECT_EQ(run("(entmake '((0 . \"ENDBLK\")))"), "nil");
    EXPECT_EQ(errnoAfter(""), 5);
    // A block defined again keeps its record; its inserts show the new definition.
    run("(entmake '((0 . \"BLOCK\") (2 . \"DOOR\") (70 . 0) (10 1 1 0)))"
        "(entmake '((0 . \"POINT\") (10 0 0))) (entmake '((0 . \"ENDBLK\")))");
    EXPECT_EQ(run("(cdr (assoc 10 (tblsearch \"BLOCK\" \"DOOR\")))"), "(1.0 1.0 0.0)");
    EXPECT_EQ(run("(cdr (assoc 0 (entget (cdr (assoc -2 (tblsearch \"BLOCK\" \"DOOR\"))))))"),
              "\"POINT\"");
}

TEST_F(Entities, EntmodChangesOnlyWhatItIsGiven) {
    run("(setq e (entmakex '((0 . \"LWPOLYLINE\") (100 . \"AcDbEntity\") (100 . \"AcDbPolyline\")"
        " (10 0 0) (10 1 0) (10 1 1))))");
    EXPECT_EQ(run("(entmod (list (cons -1 e) '(62 . 3) '(8 . \"NEWLAYER\")))"),
              run("(list (cons -1 e) '(62 . 3) '(8 . \"NEWLAYER\"))"));
    EXPECT_EQ(run("(list (cdr (assoc 62 (entget e))) (cdr (assoc 8 (entget e)))"
                  " (length (vl-remove-if-not '(lambda (g) (= (car g) 10)) (entget e))))"),
              "(3 \"NEWLAYER\" 3)");
    EXPECT_NE(run("(tblsearch \"LAYER\" \"NEWLAYER\")"), "nil");
    // The vertices given replace all of them, as entget's list with one less.
    run("(entmod (vl-remove '(10 1.0 1.0) (entget e)))");
    EXPECT_EQ(run("(cdr (assoc 90 (entget e)))"), "2");
    EXPECT_EQ(run("(member '(10 1.0 1.0) (entget e))"), "nil");
    struct Row {
        const char* change;
        int errnoValue;
    } rows[] = {
        {"(list (cons -1 e) '(0 . \"LINE\"))", 24}, {"(list (cons -1 e) '(5 . \"FFFF\"))", 33},
        {"(list (cons -1 e) '(62 . 1.0))", 30},     {"(list '(62 . 1))", 2},
        {"(list (cons -1 (entget e)))", 2},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(run(std::string("(entmod ") + row.change + ")"), "nil") << row.change;
        EXPECT_EQ(errnoAfter(""), row.errnoValue) << row.change;
    }
    EXPECT_EQ(run("(cdr (assoc 62 (entget e)))"), "3");
    // An erased entity, a SEQEND and an entity on a locked layer are not changed.
    run("(entmake '((0 . \"POLYLINE\"))) (entmake '((0 . \"VERTEX\") (10 0 0)))"
        "(entmake '((0 . \"SEQEND\")))");
    EXPECT_EQ(run("(entmod (list (cons -1 (entnext (entnext (entlast)))) '(62 . 1)))"), "nil");
    EXPECT_EQ(errnoAfter(""), 32);
    run("(entdel e)");
    EXPECT_EQ(run("(entmod (list (cons -1 e) '(62 . 1)))"), "nil");
    EXPECT_EQ(errnoAfter(""), 31);
    run("(entdel e)");
    run("(setq layer (tblobjname \"LAYER\" \"NEWLAYER\"))"
        "(entmod (list (cons -1 layer) '(70 . 4)))");
    EXPECT_EQ(run("(entmod (list (cons -1 e) '(62 . 1)))"), "nil");
    EXPECT_EQ(errnoAfter(""), 35);
    // A vertex is changed on its own.
    run("(setq v (entnext (entlast)))(entmod (list (cons -1 v) '(10 7 8)))");
    EXPECT_EQ(run("(cdr (assoc 10 (entget v)))"), "(7.0 8.0 0.0)");
}

TEST_F(Entities, EntdelEntupdHandent) {
    run("(setq e (entmakex '((0 . \"CIRCLE\") (10 0 0) (40 . 1))))");
    EXPECT_EQ(run("(equal (handent (cdr (assoc 5 (entget e)))) e)"), "T");
    EXPECT_EQ(run("(equal (entupd e) e)"), "T");
    EXPECT_EQ(run("(equal (entdel e) e)"), "T");
    EXPECT_EQ(run("(list (entget e) (entlast) (entupd e))"), "(nil nil nil)");
    EXPECT_EQ(run("(equal (handent (cdr (assoc 5 (entget (entdel e))))) e)"), "T");
    EXPECT_EQ(run("(handent \"FFFFFF\")"), "nil");
    EXPECT_EQ(errnoAfter(""), 13);
    EXPECT_EQ(run("(handent \"not hex\")"), "nil");
    EXPECT_EQ(run("(handent 5)"), "error: bad argument type: stringp 5");
    // Vertices go and come back with their polyline, never alone.
    run("(entmake '((0 . \"POLYLINE\"))) (entmake '((0 . \"VERTEX\") (10 0 0)))"
        "(entmake '((0 . \"SEQEND\"))) (setq p (entlast) v (entnext p))");
    EXPECT_EQ(run("(entdel v)"), "nil");
    run("(entdel p)");
    EXPECT_EQ(run("(entget v)"), "nil");
    run("(entdel p)");
    EXPECT_NE(run("(entget v)"), "nil");
    // Objects made by entmakex belong to nobody until a dictionary takes them.
    EXPECT_EQ(run("(assoc 330 (entget (entmakex '((0 . \"XRECORD\") (100 . \"AcDbXrecord\")"
                  " (1 . \"x\")))))"),
              "nil");
}

} // namespace
} // namespace drawingtest
