// The host's drawing database as applications see it: entity names to ids, the opening
// protocol (several readers or one writer, erased entities only on request), run-time
// classes, and the host's own functions keeping to the same protocol.
#include "host/acdb.h"
#include "lisphost/drawing/drawing.h"
#include "lisphost/lang/eval.h"
#include "lisphost/lang/printer.h"
#include "lisphost/lang/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace arxtest {
namespace {

namespace dwg = lisphost::drawing;
namespace sol = lisphost::solids;

class Database : public ::testing::Test {
  protected:
    void SetUp() override { dwg::clear(); }
    void TearDown() override { dwg::clear(); }

    static AcDbObjectId idOf(std::uint64_t ename) {
        ads_name name = {static_cast<std::int32_t>(ename & 0xffffffffu),
                         static_cast<std::int32_t>(ename >> 32)};
        AcDbObjectId id;
        EXPECT_EQ(acdbGetObjectId(id, name), Acad::eOk);
        return id;
    }
    static Acad::ErrorStatus open(AcDbObjectId id, AcDb::OpenMode mode, AcDbEntity** out = nullptr,
                                  bool openErased = false) {
        AcDbEntity* e = reinterpret_cast<AcDbEntity*>(1);
        Acad::ErrorStatus es = acdbOpenAcDbEntity(e, id, mode, openErased);
        EXPECT_EQ(es == Acad::eOk, e != nullptr); // no entity comes with a failure
        if (out) *out = e;
        return es;
    }
};

TEST_F(Database, ReadersShareAWriterIsAlone) {
    AcDbObjectId id = idOf(dwg::addLine({0, 0, 0}, {1, 0, 0}));
    AcDbEntity *first = nullptr, *second = nullptr;

    // Each step: what is asked, and what the host answers.
    ASSERT_EQ(open(id, AcDb::kForRead, &first), Acad::eOk);
    ASSERT_EQ(open(id, AcDb::kForRead, &second), Acad::eOk);
    EXPECT_EQ(first, second);
    EXPECT_EQ(open(id, AcDb::kForWrite), Acad::eWasOpenForRead);
    EXPECT_EQ(first->close(), Acad::eOk);
    EXPECT_EQ(open(id, AcDb::kForWrite), Acad::eWasOpenForRead); // one reader is left
    EXPECT_EQ(second->close(), Acad::eOk);

    AcDbEntity* writer = nullptr;
    ASSERT_EQ(open(id, AcDb::kForWrite, &writer), Acad::eOk);
    EXPECT_EQ(open(id, AcDb::kForWrite), Acad::eWasOpenForWrite);
    EXPECT_EQ(open(id, AcDb::kForRead), Acad::eWasOpenForWrite);
    EXPECT_EQ(writer->close(), Acad::eOk);
    EXPECT_EQ(writer->close(), Acad::eNotOpen);
    EXPECT_EQ(open(id, AcDb::kForRead, &first), Acad::eOk);
    EXPECT_EQ(first->close(), Acad::eOk);
}

TEST_F(Database, ReadersUpToTheLimit) {
    AcDbObjectId id = idOf(dwg::addCircle({0, 0, 0}, 1));
    AcDbEntity* e = nullptr;
    for (int i = 0; i < AcDbStub::maxReaders; ++i)
        ASSERT_EQ(open(id, AcDb::kForRead, &e), Acad::eOk) << i;
    EXPECT_EQ(open(id, AcDb::kForRead), Acad::eAtMaxReaders);
    for (int i = 0; i < AcDbStub::maxReaders; ++i)
        ASSERT_EQ(e->close(), Acad::eOk) << i;
    EXPECT_EQ(open(id, AcDb::kForWrite, &e), Acad::eOk);
    EXPECT_EQ(e->close(), Acad::eOk);
}

TEST_F(Database, ErasedOpenOnlyOnRequest) {
    std::uint64_t ename = dwg::addSolid(sol::sphere({0, 0, 0}, 1));
    AcDbObjectId id = idOf(ename);
    ASSERT_TRUE(dwg::toggleErased(ename));
    AcDbEntity* e = nullptr;
    EXPECT_EQ(open(id, AcDb::kForRead), Acad::eWasErased);
    EXPECT_EQ(open(id, AcDb::kForWrite), Acad::eWasErased);
    ASSERT_EQ(open(id, AcDb::kForRead, &e, true), Acad::eOk);
    EXPECT_TRUE(e->isErased());
    EXPECT_TRUE(e->objectId() == id);
    EXPECT_EQ(e->close(), Acad::eOk);
    ASSERT_TRUE(dwg::toggleErased(ename));
    ASSERT_EQ(open(id, AcDb::kForRead, &e), Acad::eOk);
    EXPECT_FALSE(e->isErased());
    EXPECT_EQ(e->close(), Acad::eOk);
}

TEST_F(Database, NamesAndIds) {
    std::uint64_t line = dwg::addLine({0, 0, 0}, {1, 0, 0});
    std::uint64_t box = dwg::addSolid(sol::box({0, 0, 0}, {1, 1, 1}));
    AcDbObjectId a = idOf(line), b = idOf(box);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == idOf(line));
    EXPECT_TRUE(AcDbObjectId() == AcDbObjectId());
    EXPECT_FALSE(a == AcDbObjectId());

    // A name that is no entity of the drawing leaves the id as it was.
    ads_name unknown = {static_cast<std::int32_t>(box + 0x10), 0};
    AcDbObjectId kept = a;
    EXPECT_EQ(acdbGetObjectId(kept, unknown), Acad::eInvalidAdsName);
    EXPECT_TRUE(kept == a);
    EXPECT_EQ(open(AcDbObjectId(), AcDb::kForRead), Acad::eNullObjectId);

    // Ids of a drawing that is gone name nothing, even where the new drawing has entities.
    dwg::clear();
    dwg::addLine({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(open(a, AcDb::kForRead), Acad::eWasErased);
    EXPECT_FALSE(dwg::contains(line));
}

TEST_F(Database, RunTimeClasses) {
    struct Case {
        std::uint64_t ename;
        std::string name;
        bool solid;
    };
    const Case cases[] = {
        {dwg::addLine({0, 0, 0}, {1, 0, 0}), "AcDbLine", false},
        {dwg::addCircle({0, 0, 0}, 1), "AcDbCircle", false},
        {dwg::addSolid(sol::torus({0, 0, 0}, 2, 1)), "AcDb3dSolid", true},
        {dwg::addEmptySolid(), "AcDb3dSolid", true},
    };
    for (const Case& c : cases) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(open(idOf(c.ename), AcDb::kForRead, &e), Acad::eOk);
        EXPECT_EQ(e->isA()->name(), c.name);
        EXPECT_EQ(e->isKindOf(AcDb3dSolid::desc()), c.solid) << c.name;
        EXPECT_TRUE(e->isKindOf(AcDbEntity::desc())) << c.name;
        EXPECT_TRUE(e->isKindOf(AcDbObject::desc())) << c.name;
        EXPECT_TRUE(e->isKindOf(AcRxObject::desc())) << c.name;
        EXPECT_EQ(e->close(), Acad::eOk);
    }
    EXPECT_FALSE(AcDbEntity::desc()->isDerivedFrom(AcDb3dSolid::desc()));
}

// entget, entdel and the moving commands open the entity as an application would.
TEST_F(Database, HostFunctionsKeepToTheProtocol) {
    std::uint64_t ename = dwg::addSolid(sol::box({0, 0, 0}, {1, 1, 1}));
    AcDbEntity* app = nullptr;
    ASSERT_EQ(open(idOf(ename), AcDb::kForWrite, &app), Acad::eOk);
    EXPECT_EQ(dwg::entityGroups(ename), nullptr);
    EXPECT_FALSE(dwg::toggleErased(ename));
    EXPECT_FALSE(dwg::transform({ename}, sol::translation({0, 0, 0}, {1, 0, 0}), 0));
    EXPECT_EQ(app->close(), Acad::eOk);

    ASSERT_EQ(open(idOf(ename), AcDb::kForRead, &app), Acad::eOk);
    EXPECT_NE(dwg::entityGroups(ename), nullptr); // readers share
    EXPECT_FALSE(dwg::toggleErased(ename));
    EXPECT_EQ(app->close(), Acad::eOk);

    // Named twice in one selection, an entity moves once.
    EXPECT_TRUE(dwg::transform({ename, ename}, sol::translation({0, 0, 0}, {1, 0, 0}), 0));
    double volume;
    AcGePoint3d centroid;
    double mom[3], prod[3], prin[3], radii[3];
    AcGeVector3d axes[3];
    AcDbExtents extents;
    ASSERT_EQ(open(idOf(ename), AcDb::kForRead, &app), Acad::eOk);
    ASSERT_EQ(static_cast<AcDb3dSolid*>(app)->getMassProp(volume, centroid, mom, prod, prin, axes,
                                                          radii, extents),
              Acad::eOk);
    EXPECT_EQ(app->close(), Acad::eOk);
    EXPECT_DOUBLE_EQ(centroid.x, 1.5);
    EXPECT_DOUBLE_EQ(extents.minPoint().x, 1);
}

// A break asked for before a move is answered by it: "Function cancelled", nothing moved and
// nothing left open.
TEST_F(Database, BreakCancelsAMoveBeforeAnythingMoves) {
    std::vector<std::uint64_t> lines;
    for (int i = 0; i < 3; ++i)
        lines.push_back(dwg::addLine({0, double(i), 0}, {1, double(i), 0}));
    const std::string before = lisp::prin1(dwg::entityGroups(lines.back()));
    lisp::requestBreak();
    try {
        dwg::transform(lines, sol::translation({0, 0, 0}, {5, 0, 0}), 0);
        ADD_FAILURE() << "the move ran to its end";
    } catch (const lisp::Error& e) {
        EXPECT_STREQ(e.what(), "Function cancelled");
    }
    for (std::uint64_t ename : lines) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(open(idOf(ename), AcDb::kForWrite, &e), Acad::eOk);
        EXPECT_EQ(e->close(), Acad::eOk);
    }
    EXPECT_EQ(lisp::prin1(dwg::entityGroups(lines.back())), before);
    // The break is answered: the next move runs.
    EXPECT_TRUE(dwg::transform(lines, sol::translation({0, 0, 0}, {5, 0, 0}), 0));

    // command too answers a break before it draws.
    lisp::initBuiltins();
    lisp::requestBreak();
    try {
        lisp::eval(lisp::readOne(R"((command "_.LINE" '(0 0) '(1 0) ""))"));
        ADD_FAILURE() << "the line was drawn";
    } catch (const lisp::Error& e) {
        EXPECT_STREQ(e.what(), "Function cancelled");
    }
    EXPECT_EQ(dwg::lastEntity(), lines.back());
}

} // namespace
} // namespace arxtest
