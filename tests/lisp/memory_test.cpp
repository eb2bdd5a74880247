// The host's memory: the Lisp cells come back when the last value that holds them goes, and
// the account of records and texts stays exact with records and texts reused from pools, so
// that the accounting guard of every fixture still finds a leak.
#include "lisphost/apps/host.h"
#include "lisphost/apps/records.h"
#include "lisphost/lang/eval.h"
#include "lisphost/lang/reader.h"
#include "tests/support/accounting.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using lisp::Value;

class Cells : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { lisp::initBuiltins(); }
    static Value run(const std::string& text) { return lisp::eval(lisp::readOne(text)); }
};

// Lists built in Lisp, long and deep, and each freed by dropping the one value that held it.
TEST_F(Cells, EveryCellComesBackWhenItsListGoes) {
    struct Row {
        const char* build;
        std::size_t atLeast; // cells the list holds
    } rows[] = {
        {"(progn (setq i 0 l nil) (repeat 100000 (setq l (cons (itoa (setq i (1+ i))) l))))",
         200000},
        {"(progn (setq l nil) (repeat 10000 (setq l (list l (+ 0.5 2.0)))))", 30000},
        {"(setq l (mapcar '(lambda (x) (list x (strcat x \"!\"))) (list \"a\" \"bb\" \"ccc\")))",
         12},
    };
    for (const Row& row : rows) {
        std::size_t before = lisp::cellsInUse();
        run(row.build);
        EXPECT_GE(lisp::cellsInUse() - before, row.atLeast) << row.build;
        run("(setq l nil i nil)");
        EXPECT_EQ(lisp::cellsInUse(), before) << row.build;
    }
}

// A value taken from inside a list stays whole when the list that held it goes first.
TEST_F(Cells, AValueOutlivesTheListItCameFrom) {
    Value list = lisp::readOne("(\"head\" (1 \"two\" 3.0) \"tail\")");
    Value inner = lisp::car(lisp::cdr(list));
    Value rest = list;
    while (lisp::is(rest, lisp::Kind::Cons))
        rest = lisp::cdr(rest); // each step drops the cell that holds the next
    list = nullptr;
    ASSERT_EQ(lisp::listLength(inner), 3u);
    EXPECT_EQ(lisp::strOf(lisp::car(lisp::cdr(inner))), "two");
    EXPECT_EQ(lisp::realOf(lisp::car(lisp::cdr(lisp::cdr(inner)))), 3.0);
}

// The guard sees each kind of leftover and each bad release, also after the pools have
// handed out and taken back far more records and texts than one call does.
lisphost::AcedRecord* leftRecord = nullptr;
char* leftText = nullptr;

TEST(HostMemory, TheGuardFindsWhatWasNotGivenBack) {
    {
        lisphost::ChainBuilder<lisphost::AcedRecord> chain;
        Value many = lisp::readOne("(\"a\" \"bb\")");
        for (int i = 0; i < 5000; ++i)
            lisphost::encodeValue(chain, many);
        lisphost::releaseChain(chain.take());
        for (int i = 0; i < 3000; ++i)
            lisphost::releaseText(lisphost::allocText(static_cast<std::size_t>(i % 400)));
    }
    static orbtest::AccountingGuard guard;
    guard.begin();
    leftRecord = lisphost::newRecord<lisphost::AcedRecord>(RTSHORT);
    EXPECT_NONFATAL_FAILURE(guard.check(), "records left over");
    lisphost::releaseRecord(leftRecord);
    guard.check();

    for (std::size_t size : {1u, 40u, 200u, 5000u}) {
        leftText = lisphost::allocText(size);
        EXPECT_NONFATAL_FAILURE(guard.check(), "texts left over");
        lisphost::releaseText(leftText);
        guard.check();
    }

    leftRecord = lisphost::newRecord<lisphost::AcedRecord>(RTSTR);
    leftText = lisphost::copyText("a name");
    leftRecord->resval.rstring = leftText;
    lisphost::releaseRecord(leftRecord); // its text stays behind
    EXPECT_NONFATAL_FAILURE(guard.check(), "texts left over");
    lisphost::releaseText(leftText);
    guard.check();

    static char notTheHosts[64] = {};
    lisphost::releaseText(notTheHosts + 16);
    EXPECT_NONFATAL_FAILURE(guard.check(), "never handed out");
    guard.begin();

    leftRecord = lisphost::newRecord<lisphost::AcedRecord>(RTNIL);
    lisphost::releaseRecord(leftRecord);
#if ORBEL_POOLED_CELLS // the block is back in the pool, still mapped: release it again
    lisphost::releaseRecord(leftRecord);
    EXPECT_NONFATAL_FAILURE(guard.check(), "never handed out");
#endif
}

} // namespace
