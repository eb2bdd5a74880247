// Selection sets against a fixed drawing of 31 entities: a table of filter lists (each
// relational operator, wildcards, points by coordinate, nested logic, extended data), each row
// with the handles it selects; ssget's modes; and the other selection set functions.
#include "tests/drawing/session.h"

#include <sstream>

namespace drawingtest {
namespace {

// Three layers beside 0 (HIDDEN is off, LOCKED locked), two applications, a block B1, and the
// entities; the comments number them. The first gets handle 2C, and so on: 2C to 3D are 1 to
// 18 (3E to 40 are the polyline's vertices and SEQEND), 41 to 4D are 19 to 31.
const char* drawing = R"(
    (entmake '((0 . "LAYER") (100 . "AcDbSymbolTableRecord") (100 . "AcDbLayerTableRecord") (2 . "WALLS") (70 . 0) (62 . 1)))
    (entmake '((0 . "LAYER") (100 . "AcDbSymbolTableRecord") (100 . "AcDbLayerTableRecord") (2 . "DOORS") (70 . 0) (62 . 3)))
    (entmake '((0 . "LAYER") (100 . "AcDbSymbolTableRecord") (100 . "AcDbLayerTableRecord") (2 . "HIDDEN") (70 . 0) (62 . -5)))
    (entmake '((0 . "LAYER") (100 . "AcDbSymbolTableRecord") (100 . "AcDbLayerTableRecord") (2 . "LOCKED") (70 . 4) (62 . 4)))
    (regapp "MYAPP") (regapp "OTHERAPP")
    (entmake '((0 . "BLOCK") (2 . "B1") (70 . 0) (10 0 0 0)))
    (entmake '((0 . "CIRCLE") (10 0 0) (40 . 1)))
    (entmake '((0 . "ENDBLK")))
    (entmake '((0 . "LINE") (10 0 0) (11 10 0)))                                  ; 1
    (entmake '((0 . "LINE") (8 . "WALLS") (62 . 1) (10 0 5) (11 10 5)))           ; 2
    (entmake '((0 . "LINE") (8 . "WALLS") (62 . 2) (10 0 10) (11 10 10)))         ; 3
    (entmake '((0 . "LINE") (8 . "DOORS") (10 20 0) (11 20 10)))                  ; 4
    (entmake '((0 . "CIRCLE") (8 . "WALLS") (10 5 5) (40 . 2)))                   ; 5
    (entmake '((0 . "CIRCLE") (62 . 5) (10 30 30) (40 . 1)))                      ; 6
    (entmake '((0 . "CIRCLE") (8 . "DOORS") (10 15 15) (40 . 3.5)))               ; 7
    (entmake '((0 . "ARC") (10 0 0) (40 . 5) (50 . 0) (51 . 1.5708)))             ; 8
    (entmake '((0 . "ARC") (8 . "WALLS") (10 10 10) (40 . 1) (50 . 3.14159) (51 . 0))) ; 9
    (entmake '((0 . "POINT") (10 1 1 1)))                                         ; 10
    (entmake '((0 . "POINT") (8 . "DOORS") (10 2 2 0)))                           ; 11
    (entmake '((0 . "TEXT") (10 0 20) (40 . 2.5) (1 . "Hello")))                  ; 12
    (entmake '((0 . "TEXT") (8 . "WALLS") (10 5 20) (40 . 1) (1 . "Door A")))     ; 13
    (entmake '((0 . "TEXT") (8 . "DOORS") (10 10 20) (40 . 1.5) (1 . "door b")))  ; 14
    (entmake '((0 . "MTEXT") (100 . "AcDbEntity") (100 . "AcDbMText") (10 0 30 0) (40 . 2) (1 . "Note"))) ; 15
    (entmake '((0 . "LWPOLYLINE") (100 . "AcDbEntity") (8 . "WALLS") (100 . "AcDbPolyline") (70 . 1) (10 0 0) (10 4 0) (10 4 4) (10 0 4))) ; 16
    (entmake '((0 . "LWPOLYLINE") (100 . "AcDbEntity") (100 . "AcDbPolyline") (10 -5 -5) (42 . 1) (10 -1 -5))) ; 17
    (entmake '((0 . "POLYLINE") (70 . 9))) (entmake '((0 . "VERTEX") (10 60 0 0))) (entmake '((0 . "VERTEX") (10 70 5 3))) (entmake '((0 . "SEQEND"))) ; 18, its pieces 3E to 40
    (entmake '((0 . "ELLIPSE") (100 . "AcDbEntity") (100 . "AcDbEllipse") (10 50 0 0) (11 3 0 0) (40 . 0.5))) ; 19
    (entmake '((0 . "SOLID") (8 . "DOORS") (10 30 0) (11 32 0) (12 30 2) (13 32 2)))  ; 20
    (entmake '((0 . "3DFACE") (10 35 0 0) (11 36 0 0) (12 36 1 0)))                ; 21
    (entmake '((0 . "INSERT") (2 . "B1") (10 40 40 0)))                           ; 22
    (entmake '((0 . "INSERT") (8 . "WALLS") (2 . "B1") (10 45 40 0) (50 . 1.0)))  ; 23
    (entmake '((0 . "LINE") (10 100 100) (11 101 101) (-3 ("MYAPP" (1000 . "a"))))) ; 24
    (entmake '((0 . "CIRCLE") (8 . "WALLS") (10 60 60) (40 . 2) (-3 ("OTHERAPP" (1070 . 1))))) ; 25
    (entmake '((0 . "LINE") (8 . "DOORS") (10 0 -5) (11 5 -5) (-3 ("MYAPP" (1000 . "c")) ("OTHERAPP" (1000 . "b"))))) ; 26
    (entmake '((0 . "LINE") (8 . "HIDDEN") (10 0 -10) (11 5 -10)))                ; 27
    (entmake '((0 . "RAY") (100 . "AcDbEntity") (100 . "AcDbRay") (10 0 0 0) (11 1 1 0))) ; 28
    (entmake '((0 . "XLINE") (100 . "AcDbEntity") (100 . "AcDbXline") (10 0 50 0) (11 1 0 0))) ; 29
    (entmake '((0 . "LINE") (67 . 1) (10 0 0) (11 1 1)))                          ; 30
    (entmake '((0 . "LINE") (8 . "LOCKED") (10 0 2) (11 3 2)))                    ; 31
)";

class Selection : public Session {
  protected:
    void SetUp() override {
        Session::SetUp();
        run(drawing);
        ASSERT_EQ(run("(cdr (assoc 5 (entget (entlast))))"), "\"4D\"");
    }
    // The handles of the entities a call selects, in the set's order; "nil" for none.
    static std::string handles(const std::string& call) {
        return run("(if (setq ss " + call +
                   ") (progn (setq i 0 out nil) (repeat (sslength ss) "
                   "(setq out (cons (cdr (assoc 5 (entget (ssname ss i)))) out) i (1+ i))) "
                   "(reverse out)))");
    }
};

std::string quoted(std::initializer_list<const char*> hs) {
    std::ostringstream out;
    out << '(';
    bool first = true;
    for (const char* h : hs) {
        out << (first ? "" : " ") << '"' << h << '"';
        first = false;
    }
    out << ')';
    return hs.size() ? out.str() : "nil";
}

TEST_F(Selection, FilterLists) {
    struct Row {
        const char* filter;
        std::initializer_list<const char*> selects;
    } rows[] = {
        {R"(((0 . "LINE")))", {"2C", "2D", "2E", "2F", "46", "48", "49", "4C", "4D"}},
        {R"(((0 . "line,arc")))",
         {"2C", "2D", "2E", "2F", "33", "34", "46", "48", "49", "4C", "4D"}},
        {R"(((0 . "~LINE")))", {"30", "31", "32", "33", "34", "35", "36", "37", "38", "39", "3A",
                                "3B", "3C", "3D", "41", "42", "43", "44", "45", "47", "4A", "4B"}},
        {R"(((0 . "VERTEX")))", {}}, // no main entities
        {R"(((8 . "walls")))", {"2D", "2E", "30", "34", "38", "3B", "45", "47"}},
        {R"(((8 . "W*,D*")))",
         {"2D", "2E", "2F", "30", "32", "34", "36", "38", "39", "3B", "42", "45", "47", "48"}},
        {R"(((0 . "*POLYLINE")))", {"3B", "3C", "3D"}},
        {R"(((62 . 1)))", {"2D"}},
        {R"(((62 . 256) (0 . "CIRCLE")))", {"30", "32", "47"}}, // by layer: no 62 of their own
        {R"(((6 . "BYLAYER") (0 . "POINT")))", {"35", "36"}},
        {R"(((-4 . ">") (40 . 2.0)))", {"32", "33", "37"}},
        {R"(((-4 . "<=") (40 . 1)))", {"31", "34", "38", "3B", "3C", "3D", "41"}},
        {R"(((40 . 1.5)))", {"39"}},
        {R"(((-4 . "=") (40 . 1.5)))", {"39"}},
        {R"(((-4 . "!=") (8 . "0")))",
         {"2D", "2E", "2F", "30", "32", "34", "36", "38", "39", "3B", "42", "45", "47", "48", "49",
          "4D"}},
        {R"(((-4 . "/=") (0 . "LINE") (8 . "WALLS")))", {"30", "34", "38", "3B", "45", "47"}},
        {R"(((-4 . "<>") (0 . "LINE") (8 . "DOORS")))", {"32", "36", "39", "42"}},
        {R"(((-4 . ">=") (50 . 1.0) (0 . "INSERT")))", {"45"}},
        {R"(((-4 . "*") (62 . 0) (0 . "SOLID,3DFACE")))", {"42", "43"}},
        {R"(((-4 . "&") (70 . 1)))", {"3B", "3D"}},
        {R"(((-4 . "&=") (70 . 9)))", {"3D"}},
        {R"(((-4 . ">,>,*") (10 10 10 0)))", {"31", "32", "44", "45", "46", "47"}},
        {R"(((-4 . "=,=,*") (10 0 0)))", {"2C", "33", "3B", "3D", "4A", "4C"}},
        {R"(((-4 . "<=,<=,<=") (10 1 1 1)))",
         {"2C", "33", "35", "3B", "3C", "3D", "48", "49", "4A", "4C"}},
        {R"(((-4 . "<OR") (-4 . "<AND") (0 . "CIRCLE") (8 . "WALLS") (-4 . "AND>")
                          (-4 . "<AND") (0 . "LINE") (8 . "DOORS") (-4 . "AND>") (-4 . "OR>")))",
         {"2F", "30", "47", "48"}},
        {R"(((8 . "0") (-4 . "<NOT") (0 . "LINE") (-4 . "NOT>")))",
         {"31", "33", "35", "37", "3A", "3C", "3D", "41", "43", "44", "4A", "4B"}},
        {R"(((-4 . "<XOR") (0 . "CIRCLE") (8 . "WALLS") (-4 . "XOR>")))",
         {"2D", "2E", "31", "32", "34", "38", "3B", "45"}},
        {R"(((-4 . "<OR") (-4 . "<") (40 . 1.2) (-4 . ">") (40 . 3) (-4 . "OR>")))",
         {"31", "32", "33", "34", "38", "3B", "3C", "3D", "41"}},
        {R"(((0 . "TEXT") (-4 . "<NOT") (-4 . "<OR") (8 . "WALLS") (8 . "DOORS") (-4 . "OR>")
                          (-4 . "NOT>")))",
         {"37"}},
        {R"(((-3 ("MYAPP"))))", {"46", "48"}},
        {R"(((-3 ("MYAPP") ("OTHERAPP"))))", {"48"}},
        {R"(((-3 ("*APP"))))", {"46", "47", "48"}},
        {R"(((0 . "CIRCLE") (-3 ("other*"))))", {"47"}},
        {R"(((410 . "Layout1")))", {"4C"}},
        {R"(((67 . 0) (0 . "RAY,XLINE")))", {"4A", "4B"}},
        {R"(((1 . "door*")))", {"38", "39"}},
        {R"(((1 . "?ello")))", {"37"}},
        {R"(((1 . "#*")))", {}},
        {R"(((2 . "B1")))", {"44", "45"}},
        {R"(((5 . "2f")))", {"2F"}},
        {R"(((39 . 0.0) (0 . "SOLID,LINE")))", {"42"}}, // a line's thickness is never set
    };
    for (const Row& row : rows)
        EXPECT_EQ(handles(std::string("(ssget \"X\" '") + row.filter + ")"), quoted(row.selects))
            << row.filter;
}

TEST_F(Selection, MalformedFilterLists) {
    struct Row {
        const char* filter;
        const char* error;
        int errnoValue;
    } rows[] = {
        {R"(((-4 . "<OR") (0 . "LINE")))", "bad SSGET list", 56},
        {R"(((-4 . ">")))", "bad SSGET list", 57},
        {R"(((-4 . ">") (-4 . "<") (40 . 1)))", "bad SSGET list", 57},
        {R"(((-4 . "=>") (40 . 1)))", "bad SSGET list", 58},
        {R"(((-4 . "<AND") (-4 . "AND>")))", "bad SSGET list", 59},
        {R"(((-4 . "OR>")))", "bad SSGET list", 59},
        {R"(((-4 . "<AND") (0 . "LINE") (-4 . "OR>")))", "bad SSGET list", 60},
        {R"(((-4 . "<NOT") (0 . "A") (0 . "B") (-4 . "NOT>")))", "bad SSGET list", 61},
        {R"(((-4 . "<XOR") (0 . "A") (-4 . "XOR>")))", "bad SSGET list", 61},
        {R"(((1001 . "x")))", "bad SSGET list value", 63},
        {R"(((-4 . "<") (8 . "A")))", "bad SSGET list value", 64},
        {R"(((0 . LINE)))", "bad SSGET list value", 64},
        {R"(((-4 . "&") (10 1 2)))", "bad SSGET list value", 65},
        {R"(((10 . 1)))", "bad SSGET list value", 65},
        {R"(((-4 . "&") (40 . 1.0)))", "bad SSGET list value", 66},
        {R"(((62 . "red")))", "bad SSGET list value", 67},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(run(std::string("(ssget \"X\" '") + row.filter + ")"),
                  std::string("error: ") + row.error)
            << row.filter;
        EXPECT_EQ(errnoAfter(""), row.errnoValue) << row.filter;
    }
    std::string deep;
    for (int i = 0; i < 70; ++i)
        deep += "(-4 . \"<AND\") ";
    EXPECT_EQ(run("(ssget \"X\" '(" + deep + "))"), "error: bad SSGET list");
    EXPECT_EQ(errnoAfter(""), 62);
}

// With no screen the windows see the current space as if zoomed to its extents, from above:
// what is on a layer that is off, or in another space, is not seen; "X" takes everything.
TEST_F(Selection, Modes) {
    struct Row {
        const char* call;
        std::initializer_list<const char*> selects;
    } rows[] = {
        {R"((ssget "X"))", {"2C", "2D", "2E", "2F", "30", "31", "32", "33", "34", "35", "36",
                            "37", "38", "39", "3A", "3B", "3C", "3D", "41", "42", "43", "44",
                            "45", "46", "47", "48", "49", "4A", "4B", "4C", "4D"}},
        {R"((ssget "W" '(-1 -1) '(11 11)))",
         {"2C", "2D", "2E", "30", "33", "34", "35", "36", "3B", "4D"}},
        {R"((ssget "_W:L" '(11 11) '(-1 -1)))",
         {"2C", "2D", "2E", "30", "33", "34", "35", "36", "3B"}},
        {R"((ssget "W" '(-1 -1) '(11 11) '((0 . "LINE"))))", {"2C", "2D", "2E", "4D"}},
        {R"((ssget "C" '(8 -1) '(9 11)))", {"2C", "2D", "2E", "34", "4A"}},
        {R"((ssget "_WP" '((-2 -2) (12 -2) (-2 12))))", {"2C", "33", "35", "36", "3B", "4D"}},
        {R"((ssget "CP" '((-2 -2) (12 -2) (-2 12))))",
         {"2C", "2D", "2E", "30", "33", "35", "36", "3B", "4A", "4D"}},
        {R"((ssget "F" '((5.5 -20) (5.5 40))))", {"2C", "2D", "2E", "30", "37", "38", "3A", "4A"}},
        {R"((ssget "F" '((5.5 -20) (5.5 40)) '((0 . "TEXT"))))", {"37", "38"}},
        {R"((ssget "L"))", {"4D"}},
        {R"((ssget "_:L"))", {}}, // nothing implied yet
        {R"((progn (ssget "X" '((0 . "CIRCLE"))) (ssget "P")))", {"30", "31", "32", "47"}},
        {R"((progn (sssetfirst nil (ssget "X" '((0 . "ARC")))) (ssget "I")))", {"33", "34"}},
        {R"((progn (sssetfirst nil (ssget "X" '((0 . "ARC")))) (ssget)))", {"33", "34"}},
        {R"((progn (sssetfirst nil (ssget "X" '((0 . "ARC")))) (ssget '((8 . "WALLS")))))", {"34"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(handles(row.call), quoted(row.selects)) << row.call;
    // In paper space the windows see paper space.
    run(R"((setvar "CTAB" "Layout1"))");
    EXPECT_EQ(handles(R"((ssget "C" '(-10 -10) '(10 10)))"), quoted({"4C"}));
    EXPECT_EQ(run(R"((ssget "Q"))"), "error: bad ssget mode string");
    EXPECT_EQ(run(R"((ssget "W" '(0 0)))"), "error: bad point argument");
    EXPECT_EQ(run(R"((ssget "X" "list"))"), "error: bad argument type: listp \"list\"");
}

TEST_F(Selection, HowMembersWereChosen) {
    EXPECT_EQ(run(R"((ssnamex (ssget "X" '((5 . "2C")))))"),
              run(R"((list (list 0 (handent "2C") 0)))"));
    EXPECT_EQ(run(R"((ssnamex (ssget "C" '(8 -1) '(9 11)) 0))"),
              run(R"((list (list 3 (handent "2C") 0 -1)
                           '(-1 (0 (8.0 -1.0 0.0)) (0 (9.0 -1.0 0.0)) (0 (9.0 11.0 0.0))
                                (0 (8.0 11.0 0.0)))))"));
    EXPECT_EQ(
        run(R"((ssnamex (ssget "F" '((5.5 -20) (5.5 40)) '((0 . "CIRCLE"))) 0))"),
        run(R"((list (list 4 (handent "30") 0 '(0 (5.5 3.06351 0.0)) '(0 (5.5 6.93649 0.0)))))"));
    EXPECT_EQ(run(R"((progn (setq ss (ssget "W" '(-1 -1) '(11 11) '((0 . "POINT"))))
                            (ssadd (handent "2F") ss)
                            (mapcar 'car (ssnamex ss))))"),
              "(2 2 0 -1)");
    EXPECT_EQ(run(R"((ssnamex ss 5))"), "nil");
}

TEST_F(Selection, SetsAreChangedInPlace) {
    EXPECT_EQ(run("(sslength (ssadd))"), "0");
    run(R"((setq a (handent "2C") b (handent "2D") s (ssadd a)))");
    EXPECT_EQ(run("(eq (ssadd b s) s)"), "T");
    EXPECT_EQ(run("(sslength (ssadd a s))"), "2"); // a member is not added twice
    EXPECT_EQ(run("(list (equal (ssmemb b s) b) (equal (ssname s 1) b) (ssname s 2))"),
              "(T T nil)");
    EXPECT_EQ(run("(eq (ssdel a s) s)"), "T");
    EXPECT_EQ(run("(list (ssdel a s) (ssmemb a s) (sslength s))"), "(nil nil 1)");
    EXPECT_EQ(run("(ssname s 0.9)"), run("b"));
    // An erased entity, a vertex's polyline aside, and a table record are no members.
    run("(entdel a)");
    EXPECT_EQ(run("(ssadd a)"), "nil");
    EXPECT_EQ(run(R"((ssadd (tblobjname "LAYER" "0")))"), "nil");
    EXPECT_EQ(run("(ssadd 5)"), "error: bad argument type: lentityp 5");
    EXPECT_EQ(run("(ssadd b 5)"), "error: bad argument type: lselsetp 5");
    EXPECT_EQ(run("(ssgetfirst)"), "(nil nil)");
    EXPECT_EQ(run("(equal (sssetfirst nil s) (list nil s))"), "T");
    EXPECT_EQ(run("(equal (ssgetfirst) (list nil s))"), "T");
    EXPECT_EQ(run("(sssetfirst nil)"), "(nil nil)");
    EXPECT_EQ(run("(ssgetfirst)"), "(nil nil)");
}

} // namespace
} // namespace drawingtest
