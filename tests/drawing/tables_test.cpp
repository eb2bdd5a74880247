// The symbol tables, extended data and dictionaries through the functions scripts call:
// tblsearch, tblnext and tblobjname with the lists they answer, blocks, snvalid and regapp,
// xdata under registered applications, the dictionary functions, layoutlist.
#include "tests/drawing/session.h"

namespace drawingtest {
namespace {

using Tables = Session;

TEST_F(Tables, SearchNextAndObjectNames) {
    struct Row {
        const char* call;
        const char* answer;
    } rows[] = {
        {R"((tblsearch "LAYER" "0"))",
         R"(((0 . "LAYER") (2 . "0") (70 . 0) (62 . 7) (6 . "Continuous")))"},
        {R"((tblsearch "layer" "NOSUCH"))", "nil"},
        {R"((tblsearch "ltype" "continuous"))",
         R"(((0 . "LTYPE") (2 . "Continuous") (70 . 0) (3 . "Solid line") (72 . 65) (73 . 0) (40 . 0.0)))"},
        {R"((tblsearch "STYLE" "Standard"))",
         R"(((0 . "STYLE") (2 . "Standard") (70 . 0) (40 . 0.0) (41 . 1.0) (50 . 0.0) (71 . 0) (42 . 0.2) (3 . "txt") (4 . "")))"},
        {R"((tblsearch "APPID" "ACAD"))", R"(((0 . "APPID") (2 . "ACAD") (70 . 0)))"},
        {R"((cdr (assoc 2 (tblsearch "VPORT" "*ACTIVE"))))", R"("*Active")"},
        {R"((cdr (assoc 41 (tblsearch "DIMSTYLE" "Standard"))))", "0.18"},
        // The spaces are no blocks for the table functions.
        {R"((tblsearch "BLOCK" "*Model_Space"))", "nil"},
        {R"((tblnext "BLOCK" T))", "nil"},
        {R"((list (cdr (assoc 2 (tblnext "LTYPE" T))) (cdr (assoc 2 (tblnext "LTYPE")))
                  (cdr (assoc 2 (tblnext "LTYPE"))) (tblnext "LTYPE")
                  (cdr (assoc 2 (tblnext "LTYPE" T)))))",
         R"(("ByBlock" "ByLayer" "Continuous" nil "ByBlock"))"},
        // With setnext, tblnext goes on after the record found.
        {R"((progn (tblsearch "LTYPE" "ByLayer" T) (cdr (assoc 2 (tblnext "LTYPE")))))",
         R"("Continuous")"},
        {R"((cdr (assoc 0 (entget (tblobjname "LAYER" "0")))))", R"("LAYER")"},
        {R"((tblobjname "LAYER" "nosuch"))", "nil"},
        {R"((tblsearch "LAYER" 5))", "error: bad argument type: stringp 5"},
        {R"((tblsearch 'layer "0"))", "error: bad argument type: stringp LAYER"},
        {R"((tblobjname "LAYER" nil))", "error: bad argument type: stringp nil"},
        {R"((tblnext "LAYERS"))", "nil"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(run(row.call), row.answer) << row.call;
    EXPECT_EQ(errnoAfter(R"((tblsearch "NOTABLE" "0"))"), 18);
}

TEST_F(Tables, RecordsMadeAndChanged) {
    run(R"((entmake '((0 . "LAYER") (100 . "AcDbSymbolTableRecord") (100 . "AcDbLayerTableRecord")
                      (2 . "Walls") (70 . 0) (62 . 1) (6 . "CONTINUOUS"))))");
    EXPECT_EQ(run(R"((tblsearch "LAYER" "WALLS"))"),
              R"(((0 . "LAYER") (2 . "Walls") (70 . 0) (62 . 1) (6 . "Continuous")))");
    // A layer is turned off by a negative colour, frozen by flag 1; renamed within its table.
    run(R"((setq w (tblobjname "LAYER" "walls"))
           (entmod (subst '(62 . -1) '(62 . 1) (entget w)))
           (entmod (list (cons -1 w) '(70 . 1) '(2 . "Outer"))))");
    EXPECT_EQ(run(R"((tblsearch "LAYER" "Outer"))"),
              R"(((0 . "LAYER") (2 . "Outer") (70 . 1) (62 . -1) (6 . "Continuous")))");
    EXPECT_EQ(run(R"((tblsearch "LAYER" "Walls"))"), "nil");
    EXPECT_EQ(run(R"((entmod (list (cons -1 w) '(2 . "0"))))"), "nil");
    EXPECT_EQ(run(R"((entmod (list (cons -1 (tblobjname "LAYER" "0")) '(2 . "Zero"))))"), "nil");
    EXPECT_EQ(run(R"((entmake '((0 . "LAYER") (100 . "AcDbSymbolTableRecord")
                                (100 . "AcDbLayerTableRecord") (2 . "L2") (62 . 0))))"),
              "nil");
    EXPECT_EQ(errnoAfter(""), 27);
    // A frozen layer cannot be current.
    EXPECT_EQ(run(R"((setvar "CLAYER" "Outer"))"),
              R"(error: AutoCAD variable setting rejected: "CLAYER" "Outer")");
    run(R"((entmake '((0 . "LTYPE") (100 . "AcDbSymbolTableRecord")
                      (100 . "AcDbLinetypeTableRecord") (2 . "DASHED") (70 . 0)
                      (3 . "__ __") (72 . 65) (40 . 0.75) (49 . 0.5) (74 . 0) (49 . -0.25) (74 . 0))))");
    EXPECT_EQ(
        run(R"((tblsearch "LTYPE" "dashed"))"),
        R"(((0 . "LTYPE") (2 . "DASHED") (70 . 0) (3 . "__ __") (72 . 65) (73 . 2) (40 . 0.75) (49 . 0.5) (49 . -0.25)))");
    EXPECT_NE(run(R"((entmake '((0 . "LINE") (6 . "Dashed") (10 0 0) (11 1 1))))"), "nil");
    EXPECT_EQ(run(R"((cdr (assoc 6 (entget (entlast)))))"), R"("DASHED")");
}

TEST_F(Tables, Blocks) {
    run(R"((entmake '((0 . "BLOCK") (2 . "TAGGED") (70 . 0) (10 1 2 0)))
           (entmake '((0 . "CIRCLE") (10 0 0) (40 . 1)))
           (entmake '((0 . "ATTDEF") (10 0 0) (40 . 1) (1 . "") (3 . "Tag?") (2 . "T") (70 . 0)))
           (entmake '((0 . "ENDBLK"))))");
    EXPECT_EQ(run(R"((list (cdr (assoc 70 (setq b (tblsearch "BLOCK" "tagged"))))
                          (cdr (assoc 10 b))
                          (cdr (assoc 0 (entget (cdr (assoc -2 b)))))))"),
              R"((2 (1.0 2.0 0.0) "CIRCLE"))");
    // The block's record leads to its entities, which end at the definition's end.
    EXPECT_EQ(run(R"((cdr (assoc 0 (entget (setq r (tblobjname "BLOCK" "TAGGED"))))))"),
              R"("BLOCK_RECORD")");
    EXPECT_EQ(run(R"((mapcar '(lambda (e) (cdr (assoc 0 (entget e))))
                           (list (entnext r) (entnext (entnext r)))))"),
              R"(("CIRCLE" "ATTDEF"))");
    EXPECT_EQ(run("(entnext (entnext (entnext r)))"), "nil");
    EXPECT_EQ(errnoAfter(""), 9);
    EXPECT_EQ(run(R"((cdr (assoc 2 (tblnext "BLOCK" T))))"), R"("TAGGED")");
}

TEST_F(Tables, NamesAndApplications) {
    struct Row {
        const char* call;
        const char* answer;
    } rows[] = {
        {R"((snvalid "Walls 2"))", "T"},
        {R"((snvalid ""))", "nil"},
        {R"((snvalid "A<B"))", "nil"},
        {R"((snvalid "a*"))", "nil"},
        {R"((snvalid "x|y"))", "nil"},
        {R"((snvalid "x|y" 1))", "T"},
        {R"((snvalid 5))", "error: bad argument type: stringp 5"},
        {R"((regapp "MyApp"))", R"("MyApp")"},
        {R"((regapp "MYAPP"))", "nil"},
        {R"((regapp "bad?name"))", "nil"},
        {R"((tblsearch "APPID" "myapp"))", R"(((0 . "APPID") (2 . "MyApp") (70 . 0)))"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(run(row.call), row.answer) << row.call;
}

TEST_F(Tables, ExtendedData) {
    run(R"((regapp "MYAPP") (regapp "OTHER")
           (setq e (entmakex '((0 . "LINE") (10 0 0) (11 1 1)
                               (-3 ("MYAPP" (1000 . "SUITOFARMOR") (1002 . "{") (1040 . 0.0)
                                            (1040 . 1.0) (1002 . "}") (1010 1 2 3))
                                   ("OTHER" (1070 . 7)))))))");
    EXPECT_EQ(run("(assoc -3 (entget e))"), "nil");
    EXPECT_EQ(
        run(R"((assoc -3 (entget e '("myapp"))))"),
        R"((-3 ("MYAPP" (1000 . "SUITOFARMOR") (1002 . "{") (1040 . 0.0) (1040 . 1.0) (1002 . "}") (1010 1.0 2.0 3.0))))");
    EXPECT_EQ(run(R"((assoc -3 (entget e '("OTH*"))))"), R"((-3 ("OTHER" (1070 . 7))))");
    EXPECT_EQ(run(R"((length (cdr (assoc -3 (entget e '("*"))))))"), "2");
    EXPECT_EQ(run(R"((assoc -3 (entget e '("NONE"))))"), "nil");
    // entmod changes the data of the applications it names, and drops that of one named
    // with none.
    run(R"((entmod (list (cons -1 e) '(-3 ("OTHER" (1000 . "new"))))))");
    EXPECT_EQ(
        run(R"((cdr (assoc -3 (entget e '("*")))))"),
        R"((("MYAPP" (1000 . "SUITOFARMOR") (1002 . "{") (1040 . 0.0) (1040 . 1.0) (1002 . "}") (1010 1.0 2.0 3.0)) ("OTHER" (1000 . "new"))))");
    run(R"((entmod (list (cons -1 e) '(-3 ("MYAPP")))))");
    EXPECT_EQ(run(R"((cdr (assoc -3 (entget e '("*")))))"), R"((("OTHER" (1000 . "new"))))");
    // Sizes: one byte a code, two bytes a text's length and an application's index.
    EXPECT_EQ(run(R"((xdsize '(-3 ("MYAPP" (1000 . "SUITOFARMOR") (1002 . "{") (1040 . 0.0)
                                           (1040 . 1.0) (1002 . "}")))))"),
              "39");
    EXPECT_EQ(run(R"((xdsize '(("MYAPP" (1000 . "x")))))"), "7");
    EXPECT_EQ(run("(xdroom e)"), "16374");
    EXPECT_EQ(run(R"((xdsize '(("UNKNOWN" (1000 . "x")))))"), "nil");
    EXPECT_EQ(errnoAfter(""), 50);
    // At most 16383 bytes of it.
    EXPECT_EQ(run(R"((progn (setq big nil)
                            (repeat 70 (setq big (cons (cons 1000 (substr (strcat "x" (itoa 0)) 1 1)) big)))
                            (setq s (apply 'strcat (mapcar 'cdr big)))
                            (setq big nil)
                            (repeat 70 (setq big (cons (cons 1000 (strcat s s s s)) big)))
                            (entmod (list (cons -1 e) (list -3 (cons "MYAPP" big))))))"),
              "nil");
    EXPECT_EQ(errnoAfter(""), 51);
}

TEST_F(Tables, Dictionaries) {
    run(R"((setq x (entmakex '((0 . "XRECORD") (100 . "AcDbXrecord") (1 . "hello") (40 . 2.5)))))");
    EXPECT_EQ(run(R"((equal (dictadd (namedobjdict) "MyData" x) x))"), "T");
    EXPECT_EQ(run(R"((dictadd (namedobjdict) "MYDATA" x))"), "nil"); // the key is taken
    EXPECT_EQ(run(R"((cdr (assoc 1 (dictsearch (namedobjdict) "mydata"))))"), R"("hello")");
    EXPECT_EQ(run(R"((equal (cdr (assoc 330 (entget x))) (namedobjdict)))"), "T");
    EXPECT_EQ(run(R"((cdr (assoc 0 (dictsearch (namedobjdict) "ACAD_LAYOUT"))))"),
              R"("DICTIONARY")");
    // dictnext goes through the entries in the order of their keys.
    EXPECT_EQ(run(R"((progn (setq keys nil d (namedobjdict) e (dictnext d T))
                            (while e (setq keys (cons (cdr (assoc 5 e)) keys) e (dictnext d)))
                            (length keys)))"),
              "6");
    EXPECT_EQ(run(R"((progn (dictsearch (namedobjdict) "ACAD_PLOTSTYLENAME" T)
                            (cdr (assoc 1 (dictnext (namedobjdict))))))"),
              R"("hello")");
    EXPECT_EQ(run(R"((dictrename (namedobjdict) "MYDATA" "Renamed"))"), R"("Renamed")");
    EXPECT_EQ(run(R"((dictsearch (namedobjdict) "MYDATA"))"), "nil");
    EXPECT_EQ(run(R"((dictrename (namedobjdict) "NOSUCH" "X"))"), "nil");
    EXPECT_EQ(run(R"((equal (dictremove (namedobjdict) "renamed") x))"), "T");
    EXPECT_EQ(run(R"((list (dictsearch (namedobjdict) "Renamed") (assoc 330 (entget x))))"),
              "(nil nil)");
    // Dictionaries of one's own, also as an entity's extension dictionary.
    run(R"((setq mine (entmakex '((0 . "DICTIONARY") (100 . "AcDbDictionary"))))
           (dictadd (namedobjdict) "MINE" mine)
           (dictadd mine "ENTRY" (entmakex '((0 . "XRECORD") (100 . "AcDbXrecord") (70 . 1)))))");
    EXPECT_EQ(run(R"((cdr (assoc 70 (dictsearch (cdr (assoc -1 (dictsearch (namedobjdict) "MINE")))
                                                 "ENTRY"))))"),
              "1");
    run(R"((setq xd (entmakex '((0 . "DICTIONARY") (100 . "AcDbDictionary"))))
           (setq e (entmakex (list '(0 . "LINE") '(102 . "{ACAD_XDICTIONARY") (cons 360 xd)
                                   '(102 . "}") '(10 0 0) '(11 1 1)))))");
    EXPECT_EQ(run(R"((equal (cdr (assoc 360 (entget e))) xd))"), "T");
    EXPECT_EQ(run(R"((equal (cdr (assoc 330 (entget xd))) e))"), "T");
    EXPECT_EQ(run(R"((equal (cdr (assoc 330 (member '(102 . "{ACAD_REACTORS") (entget xd)))) e))"),
              "T");
    EXPECT_EQ(run("(dictsearch e \"X\")"), "nil"); // a line is no dictionary
    EXPECT_EQ(run("(layoutlist)"), R"(("Layout1"))");
}

} // namespace
} // namespace drawingtest
