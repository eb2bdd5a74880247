// The database of a new drawing: its tables and their first records, the named object
// dictionary, the spaces and layouts, and an entity's owner, handle and common groups.
#include "tests/drawing/session.h"

#include "lisphost/drawing/database.h"
#include "lisphost/drawing/drawing.h"
#include "lisphost/drawing/grouplists.h"
#include "lisphost/lang/printer.h"

namespace drawingtest {
namespace {

namespace dwg = lisphost::drawing;

std::string listOf(const AcDbStub& r) {
    return lisp::prin1(dwg::recordList(r));
}

std::string name(const AcDbStub* r) {
    return r ? lisp::prin1(lisp::makeEname(dwg::db().enameOf(*r))) : "none";
}

using Database = Session;

TEST_F(Database, TheFirstRecordsOfEachTable) {
    dwg::Database& d = dwg::db();
    struct Row {
        dwg::TableId table;
        const char* name;
        const char* shows; // entget's list after -1, 0, 330 and 5
    } rows[] = {
        {dwg::TableId::Layer, "0",
         R"((100 . "AcDbSymbolTableRecord") (100 . "AcDbLayerTableRecord") (2 . "0") (70 . 0) (62 . 7) (6 . "Continuous") (290 . 1) (370 . -3) (390 . )"},
        {dwg::TableId::Ltype, "CONTINUOUS",
         R"((100 . "AcDbSymbolTableRecord") (100 . "AcDbLinetypeTableRecord") (2 . "Continuous") (70 . 0) (3 . "Solid line") (72 . 65) (73 . 0) (40 . 0.0)))"},
        {dwg::TableId::Style, "standard",
         R"((100 . "AcDbSymbolTableRecord") (100 . "AcDbTextStyleTableRecord") (2 . "Standard") (70 . 0) (40 . 0.0) (41 . 1.0) (50 . 0.0) (71 . 0) (42 . 0.2) (3 . "txt") (4 . "")))"},
        {dwg::TableId::Appid, "ACAD",
         R"((100 . "AcDbSymbolTableRecord") (100 . "AcDbRegAppTableRecord") (2 . "ACAD") (70 . 0)))"},
        {dwg::TableId::BlockRecord, "*MODEL_SPACE",
         R"((100 . "AcDbSymbolTableRecord") (100 . "AcDbBlockTableRecord") (2 . "*Model_Space") (340 . )"},
    };
    for (const Row& row : rows) {
        AcDbStub* r = d.lookup(row.table, row.name);
        ASSERT_NE(r, nullptr) << row.name;
        std::string shown = listOf(*r);
        std::string owner = "(330 . " + name(&d.table(row.table)) + ")";
        EXPECT_NE(shown.find(owner), std::string::npos) << shown;
        EXPECT_NE(shown.find(row.shows), std::string::npos) << shown;
    }
    // Layer 0's plot style is the drawing's Normal.
    AcDbStub* zero = d.lookup(dwg::TableId::Layer, "0");
    EXPECT_NE(listOf(*zero).find("(390 . " + name(&d.normalPlotStyle()) + ")"), std::string::npos);
    EXPECT_EQ(d.lookup(dwg::TableId::Layer, "WALLS"), nullptr);
}

TEST_F(Database, TheNamedObjectDictionaryAndTheLayouts) {
    dwg::Database& d = dwg::db();
    std::vector<std::string> keys;
    for (auto [key, object] : dwg::dictionaryEntries(d.namedObjects()))
        keys.emplace_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"ACAD_GROUP", "ACAD_LAYOUT", "ACAD_MLINESTYLE",
                                              "ACAD_PLOTSETTINGS", "ACAD_PLOTSTYLENAME"}));
    AcDbStub* layouts = dwg::dictionaryEntry(d.namedObjects(), "acad_layout");
    ASSERT_NE(layouts, nullptr);
    EXPECT_EQ(layouts->owner, &d.namedObjects());
    AcDbStub* model = dwg::dictionaryEntry(*layouts, "Model");
    AcDbStub* layout1 = dwg::dictionaryEntry(*layouts, "Layout1");
    ASSERT_TRUE(model && layout1);
    EXPECT_EQ(dwg::layoutName(d.modelSpace()), "Model");
    EXPECT_EQ(dwg::layoutName(d.paperSpace()), "Layout1");
    // A layout and its block record point at each other.
    EXPECT_NE(listOf(*model).find("(330 . " + name(&d.modelSpace()) + ")"), std::string::npos);
    EXPECT_NE(listOf(d.modelSpace()).find("(340 . " + name(model) + ")"), std::string::npos);
    // The plot style dictionary has a default entry, Normal.
    AcDbStub* styles = dwg::dictionaryEntry(d.namedObjects(), "ACAD_PLOTSTYLENAME");
    EXPECT_EQ(dwg::dictionaryEntry(*styles, "Normal"), &d.normalPlotStyle());
    EXPECT_NE(listOf(*styles).find(R"((100 . "AcDbDictionaryWithDefault") (340 . )" +
                                   name(&d.normalPlotStyle()) + ")"),
              std::string::npos);
}

TEST_F(Database, AnEntityInModelSpace) {
    dwg::Database& d = dwg::db();
    dwg::Handle seed = d.handseed();
    run("(command \"_.LINE\" '(1 2) '(6 5) \"\")");
    AcDbStub* line = d.find(dwg::lastEntity());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->handle, seed);
    EXPECT_EQ(d.handseed(), seed + 1);
    EXPECT_EQ(d.byHandle(seed), line);
    EXPECT_EQ(run("(entget (entlast))"),
              "((-1 . " + name(line) + ") (0 . \"LINE\") (330 . " + name(&d.modelSpace()) +
                  ") (5 . \"" + dwg::handleText(seed) +
                  "\") (100 . \"AcDbEntity\") (67 . 0) (410 . \"Model\") (8 . \"0\") (100 . "
                  "\"AcDbLine\") (10 1.0 2.0 0.0) (11 6.0 5.0 0.0) (210 0.0 0.0 1.0))");
    ASSERT_EQ(d.modelSpace().extra->children.size(), 1u);
    EXPECT_EQ(d.modelSpace().extra->children[0], line);
}

// Each new drawing's names follow the last one's, so none is reused; its handles start again.
TEST_F(Database, ANewDrawingNamesNothingOfTheOld) {
    std::uint64_t old = dwg::addLine({0, 0, 0}, {1, 0, 0});
    dwg::Handle seed = dwg::db().handseed();
    dwg::clear();
    std::uint64_t fresh = dwg::addLine({0, 0, 0}, {1, 0, 0});
    EXPECT_GT(fresh, old);
    EXPECT_FALSE(dwg::contains(old));
    EXPECT_EQ(dwg::db().handseed(), seed);
}

} // namespace
} // namespace drawingtest
