// The reader and the printer through one table: the text read, its prin1 form and, where
// strings make them differ, its princ form.
#include "lisphost/lang/eval.h"
#include "lisphost/lang/printer.h"
#include "lisphost/lang/reader.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

namespace {

struct Row {
    const char* text;
    const char* printed;
    const char* raw = nullptr; // princ form, when it differs
};

const Row rows[] = {
    // Integers, and literals beyond 32 bits that read as reals.
    {"0", "0"},
    {"-17", "-17"},
    {"+5", "5"},
    {"2147483647", "2147483647"},
    {"-2147483648", "-2.14748e+009"},
    {"2147483648", "2.14748e+009"},
    {"-2147483649", "-2.14748e+009"},
    {"99999999999999999999", "1.0e+020"},
    // Reals: %g with six digits, ".0" on whole values, three-digit exponents.
    {"3.", "3.0"},
    {"2.0", "2.0"},
    {".5", "0.5"},
    {"-0.25", "-0.25"},
    {"1.41421356", "1.41421"},
    {"0.3333333333", "0.333333"},
    {"123456.7", "123457.0"},
    {"1234567.0", "1.23457e+006"},
    {"4294967296.0", "4.29497e+009"},
    {"1e3", "1000.0"},
    {"2.5E-7", "2.5e-007"},
    {"1e100", "1.0e+100"},
    {"-1.5e+300", "-1.5e+300"},
    {"0.0001", "0.0001"},
    {"0.00001", "1.0e-005"},
    // Strings and their escapes.
    {R"("plain")", R"("plain")", "plain"},
    {R"("a\"b")", R"("a\"b")", "a\"b"},
    {R"("back\\slash")", R"("back\\slash")", "back\\slash"},
    {R"("\n\r\t")", R"("\n\r\t")", "\n\r\t"},
    {R"("\e[0m")", R"("\e[0m")", "\x1b[0m"},
    {R"("\101\102")", R"("AB")", "AB"},
    {R"("\1x")", R"("\001x")", "\001x"},
    {R"("\1012")", R"("A2")", "A2"}, // three octal digits at most
    {"\"\x7f\"", R"("\177")", "\x7f"},
    {R"("")", R"("")", ""},
    {"\"two\nlines\"", R"("two\nlines")", "two\nlines"},
    // Symbols: case-insensitive, printed upper case; nil and T.
    {"foo", "FOO"},
    {"Foo-Bar*", "FOO-BAR*"},
    {"nil", "nil"},
    {"NIL", "nil"},
    {"t", "T"},
    {"1+", "1+"},
    {"-", "-"},
    {"1.2.3", "1.2.3"},
    // Quote, lists and dotted pairs.
    {"'x", "(QUOTE X)"},
    {"'(1 \"a\")", R"((QUOTE (1 "a")))", "(QUOTE (1 a))"},
    {"()", "nil"},
    {"(1 2 3)", "(1 2 3)"},
    {"(a . 2)", "(A . 2)"},
    {"(1 2 . 3)", "(1 2 . 3)"},
    {"(1 . (2 3))", "(1 2 3)"},
    {"(1 . nil)", "(1)"},
    {"((a . 1.5) (b))", "((A . 1.5) (B))"},
    {"(nil t)", "(nil T)"},
    {"(a.b)", "(A.B)"},
    // Comments, line and block; blocks may span lines.
    {"(a ; to the end of the line\n b)", "(A B)"},
    {"(a ;| inline |; b)", "(A B)"},
    {"(a ;| over\ntwo lines |; b)", "(A B)"},
    {";| first |; 42", "42"},
    {"(a ; CR alone ends the line\r b)", "(A B)"},
    {"(a ; so does CR LF\r\n b)", "(A B)"},
};

class ReadPrint : public ::testing::TestWithParam<Row> {};

TEST_P(ReadPrint, PrintedForms) {
    const Row& row = GetParam();
    lisp::Value v = lisp::readOne(row.text);
    EXPECT_EQ(lisp::prin1(v), row.printed) << "read from " << row.text;
    EXPECT_EQ(lisp::princ(v), row.raw ? row.raw : row.printed) << "read from " << row.text;
}

INSTANTIATE_TEST_SUITE_P(Table, ReadPrint, ::testing::ValuesIn(rows));

TEST(ReadPrint, Prin1FormReadsBack) {
    for (const Row& row : rows) {
        std::string once = lisp::prin1(lisp::readOne(row.text));
        if (once.find("e+0") != std::string::npos || once.find("e-0") != std::string::npos)
            continue; // six digits lose precision; the text itself reads back
        EXPECT_EQ(lisp::prin1(lisp::readOne(once)), once) << row.text;
    }
}

TEST(ReadPrint, IncompleteAndMalformedText) {
    struct Case {
        const char* text;
        lisp::Reader::Status status;
    };
    const Case cases[] = {
        {"(1 2", lisp::Reader::Status::Incomplete},
        {"\"open", lisp::Reader::Status::Incomplete},
        {"(a ;| never closed", lisp::Reader::Status::Incomplete},
        {"'", lisp::Reader::Status::Incomplete},
        {")", lisp::Reader::Status::Error},
        {"(1 . 2 3)", lisp::Reader::Status::Error},
        {"   ; only a comment", lisp::Reader::Status::End},
    };
    for (const Case& c : cases) {
        lisp::Reader reader(c.text);
        lisp::Value v;
        EXPECT_EQ(reader.next(v), c.status) << c.text;
    }
}

// A value left incomplete is continued where the reader stopped: the text before is not
// read again (here it is gone), so text that comes line by line is read in linear time.
TEST(ReadPrint, IncompleteTextContinuesWithTheNextPiece) {
    std::string text = "(+ 1 2) (+ 1";
    lisp::Reader reader(text);
    lisp::Value v;
    ASSERT_EQ(reader.next(v), lisp::Reader::Status::Ok);
    EXPECT_EQ(lisp::prin1(v), "(+ 1 2)");
    ASSERT_EQ(reader.next(v), lisp::Reader::Status::Incomplete);
    EXPECT_TRUE(reader.midValue());
    text.assign(text.size(), '#');
    reader.append(" 3)");
    ASSERT_EQ(reader.next(v), lisp::Reader::Status::Ok);
    EXPECT_EQ(lisp::prin1(v), "(+ 1 3)");
    EXPECT_FALSE(reader.midValue());
    EXPECT_EQ(reader.next(v), lisp::Reader::Status::End);
}

// Cut anywhere (inside a string, an escape, a comment's end, between a quote and its value),
// text read in pieces gives what it gives read whole.
TEST(ReadPrint, TextInPiecesReadsAsWhole) {
    const char* const texts[] = {
        R"((a "b\"c" 'd (e . f)) )",
        R"(("\101\1012" ;| com|ment |; x) )",
        "('(1 2) \"two\nlines\" ; note\r y) ",
    };
    for (const char* text : texts) {
        std::string whole = lisp::prin1(lisp::readOne(text));
        std::string_view t = text;
        for (std::size_t cut = 1; cut < t.size(); ++cut) {
            lisp::Reader reader(t.substr(0, cut));
            lisp::Value v;
            lisp::Reader::Status s = reader.next(v);
            if (s == lisp::Reader::Status::Incomplete) {
                reader.append(t.substr(cut));
                s = reader.next(v);
            }
            ASSERT_EQ(s, lisp::Reader::Status::Ok) << text << " cut at " << cut;
            EXPECT_EQ(lisp::prin1(v), whole) << text << " cut at " << cut;
        }
    }
}

// Nesting is the reader's own stack, not the program's: 20,000 parentheses or quotes (a
// 36 KB file) overflowed it.
TEST(ReadPrint, DeepNestingReads) {
    constexpr std::size_t depth = 100000;
    struct Case {
        std::string text, innermost;
        std::size_t closedAfter; // lists closing after the innermost one
    };
    const Case cases[] = {
        {std::string(depth, '(') + std::string(depth, ')'), "(nil)", depth - 2},
        {std::string(depth, '(') + "1 . 2" + std::string(depth, ')'), "(1 . 2)", depth - 1},
        {std::string(depth, '\'') + "x", "(QUOTE X)", depth - 1},
    };
    for (const Case& c : cases) {
        std::string printed = lisp::prin1(lisp::readOne(c.text));
        std::size_t at = printed.find(c.innermost);
        ASSERT_NE(at, std::string::npos) << c.innermost;
        EXPECT_EQ(printed.substr(0, 4), c.text[0] == '(' ? "((((" : "(QUO");
        EXPECT_EQ(printed.size() - at - c.innermost.size(), c.closedAfter) << c.innermost;
    }
    std::string unclosed(depth, '(');
    lisp::Reader open(unclosed);
    lisp::Value v;
    EXPECT_EQ(open.next(v), lisp::Reader::Status::Incomplete);
}

// A long list is freed cell by cell: recursion over its length would overflow the stack.
// A tail that another list still holds stays intact.
TEST(Values, LongListsAreFreedWithoutRecursion) {
    lisp::ListBuilder shared;
    for (int i = 0; i < 1000; ++i)
        shared.add(lisp::makeInt(i));
    lisp::Value tail = shared.take();
    {
        lisp::ListBuilder items;
        for (int i = 0; i < 3000000; ++i)
            items.add(lisp::makeInt(i));
        items.dot(tail);
        lisp::Value list = items.take();
        EXPECT_EQ(lisp::listLength(list), 3001000u);
    }
    EXPECT_EQ(lisp::listLength(tail), 1000u);
    EXPECT_EQ(lisp::intOf(lisp::car(tail)), 0);
}

// Printing and equal go over stacks of their own: recursion down a long list or into a
// deeply nested one would overflow the program's stack.
class BigLists : public ::testing::Test {
  protected:
    static constexpr int depth = 200000;
    void SetUp() override { lisp::initBuiltins(); }
    // (((...(nil)...))), depth levels.
    static lisp::Value nested() {
        lisp::Value v;
        for (int i = 0; i < depth; ++i)
            v = lisp::cons(std::move(v), nullptr);
        return v;
    }
    static lisp::Value flat() {
        lisp::ListBuilder items;
        for (int i = 0; i < depth; ++i)
            items.add(lisp::makeInt(i));
        return items.take();
    }
    static bool equal(const lisp::Value& a, const lisp::Value& b) {
        std::array<lisp::Value, 2> args{a, b};
        return !lisp::isNil(lisp::applyFunction(lisp::symbolValue("EQUAL"), args));
    }
};

TEST_F(BigLists, LongListPrintsAndCompares) {
    lisp::Value a = flat(), b = flat();
    EXPECT_TRUE(equal(a, b));
    EXPECT_FALSE(equal(a, lisp::cons(lisp::makeInt(-1), lisp::cdr(b))));
    std::string text = lisp::prin1(a);
    EXPECT_EQ(text.substr(0, 7), "(0 1 2 ");
    EXPECT_EQ(text.substr(text.size() - 8), " 199999)");
}

TEST_F(BigLists, DeeplyNestedListPrintsAndCompares) {
    lisp::Value a = nested(), b = nested();
    EXPECT_TRUE(equal(a, b));
    EXPECT_FALSE(equal(a, lisp::cons(a, nullptr)));
    std::string text = lisp::prin1(a);
    EXPECT_EQ(text.size(), 2u * depth + 3);
    EXPECT_EQ(text.substr(depth - 2, 7), "((nil))");
    std::string dotted =
        lisp::princ(lisp::cons(lisp::makeStr("s"), lisp::cons(a, lisp::makeInt(2))));
    EXPECT_EQ(dotted.substr(0, 4), "(s (");
    EXPECT_EQ(dotted.substr(dotted.size() - 8), "))) . 2)");
}

// Freeing goes over a stack of its own too: a list nested through car, through cdr and
// through both, each far deeper than recursion allows, is freed when its last holder lets go.
TEST_F(BigLists, DeeplyNestedListsAreFreed) {
    constexpr int deep = 1000000;
    lisp::Value inCar, inBoth;
    for (int i = 0; i < deep; ++i) {
        inCar = lisp::cons(std::move(inCar), lisp::makeInt(i));
        inBoth = lisp::cons(lisp::cons(lisp::makeInt(i), nullptr), std::move(inBoth));
        inBoth = lisp::cons(std::move(inBoth), nullptr);
    }
    lisp::Value kept = inCar;
    for (int i = 0; i < 10; ++i)
        kept = lisp::car(kept);
    inCar.reset();
    inBoth.reset();
    EXPECT_EQ(lisp::intOf(lisp::cdr(kept)), deep - 11); // a part another holder keeps stays
}

} // namespace
