// The writers' bytes, read back with the readers, in both line-end modes; their argument
// errors; the readers on files made byte by byte; the 2048-byte limit.
#include "tests/binio/binio_fixture.h"

using AcRx::kRetError;
using biniotest::hex;
using biniotest::Step;
using biniotest::unhex;
using orbtest::call;
using orbtest::orbErrno;

namespace {

const std::string fputcUsage = "(binio-fputc <file> <byte>|<list-of-bytes>)";
const std::string fputintUsage = "(binio-fputint <file> <int>|<list-of-int>)";
const std::string fputlongUsage = "(binio-fputlong <file> <long>|<list-of-long>)";
const std::string fputrealUsage = "(binio-fputreal <file> <real>|<list-of-reals>)";
const std::string fputsUsage = "binio-fputs <file> <string> [<size>])";
const std::string fputstringUsage = "binio-fputstring <file> <string>)";

std::string bad(const std::string& usage, int number, const std::string& message) {
    return usage + " bad " + std::to_string(number) + "-th argument type:  " + message + "\n";
}

class Values : public biniotest::BinioTest {
  protected:
    // Writes with one call on a new file; answers the file's bytes in hex.
    std::string written(const std::string& mode, const std::string& fn, const std::string& args,
                        orbtest::Reply* reply = nullptr) {
        int h = open("out", mode + "w+");
        orbtest::Reply r = call(fn, std::to_string(h) + " " + args);
        if (reply) *reply = r;
        close(h);
        return hex(readFile("out"));
    }
};

// ---- Writers, read back ----------------------------------------------------------------

struct WriteCase {
    std::string fn, args;
    std::string bytes;
    std::string macBytes; // when the "Mac" line end makes a difference
    std::vector<Step> reads;
};

TEST_P(Values, WritersByteExactAndReadBack) {
    const WriteCase cases[] = {
        {"binio-fputc", "321", "41", "", {{"binio-fgetc", "$", "65"}}},
        {"binio-fputc", "-1", "FF", "", {{"binio-fgetc", "$", "255"}}},
        {"binio-fputc", "65.9", "41", "", {{"binio-fgetc", "$", "65"}}},
        {"binio-fputc",
         "(72 105)",
         "48 69",
         "",
         {{"binio-fgetc", "$", "72"}, {"binio-fgetc", "$", "105"}}},
        {"binio-fputc",
         "(1 300 -2 7.5 70000)",
         "01 2C FE 07 70",
         "",
         {{"binio-fgetlong", "$", "134097921"}, {"binio-fgetc", "$", "112"}}},
        {"binio-fputint", "-2", "FE FF", "", {{"binio-fgetint", "$", "-2"}}},
        {"binio-fputint", "70000", "70 11", "", {{"binio-fgetint", "$", "4464"}}},
        {"binio-fputint",
         "(1 -32768 32767)",
         "01 00 00 80 FF 7F",
         "",
         {{"binio-fgetint", "$", "1"},
          {"binio-fgetint", "$", "-32768"},
          {"binio-fgetint", "$", "32767"}}},
        {"binio-fputlong", "1", "01 00 00 00", "", {{"binio-fgetlong", "$", "1"}}},
        {"binio-fputlong", "-1", "FF FF FF FF", "", {{"binio-fgetlong", "$", "4294967295.0"}}},
        {"binio-fputlong", "40000", "40 9C 00 00", "", {{"binio-fgetlong", "$", "40000"}}},
        {"binio-fputlong",
         "(2147483647 -2147483648 3000000000.0)",
         "FF FF FF 7F 00 00 00 80 00 5E D0 B2",
         "",
         {{"binio-fgetlong", "$", "2147483647"},
          {"binio-fgetlong", "$", "2147483648.0"},
          {"binio-fgetlong", "$", "3000000000.0"}}},
        {"binio-fputreal", "1.0", "00 00 00 00 00 00 F0 3F", "", {{"binio-fgetreal", "$", "1.0"}}},
        {"binio-fputreal",
         "(1.0 2 3.0)",
         "00 00 00 00 00 00 F0 3F",
         "",
         {{"binio-fgetreal", "$", "1.0"}}},
        {"binio-fputreal",
         "(-2.5 0.1)",
         "00 00 00 00 00 00 04 C0 9A 99 99 99 99 99 B9 3F",
         "",
         {{"binio-fgetreal", "$", "-2.5"}, {"binio-fgetreal", "$", "0.1"}}},
        {"binio-fputreal", "(2)", "", "", {}},
        {"binio-fputs", "\"abc\"", "61 62 63 00", "", {{"binio-fgets", "$", "\"abc\""}}},
        {"binio-fputs",
         "\"abc\" 6",
         "61 62 63 00 00 00",
         "",
         {{"binio-fgets", "$", "\"abc\""},
          {"binio-fgets", "$", "\"\""},
          {"binio-fgets", "$", "\"\""}}},
        {"binio-fputs", "\"abc\" 3", "61 62 63", "", {{"binio-fgets", "$", "\"abc\""}}},
        {"binio-fputs", "\"abc\" 2", "61 62", "", {{"binio-fgets", "$", "\"ab\""}}},
        {"binio-fputs", "\"abc\" 0", "", "", {}},
        {"binio-fputs", "\"abc\" 6.0", "61 62 63 00", "", {{"binio-fgets", "$", "\"abc\""}}},
        {"binio-fputs", "\"abc\" 70000", "61 62 63 00", "", {{"binio-fgets", "$", "\"abc\""}}},
        {"binio-fputs", "\"\"", "00", "", {{"binio-fgets", "$", "\"\""}}},
        {"binio-fputs", "\"caf\xE9\"", "63 61 66 E9 00", "", {{"binio-fgets", "$", "\"caf\xE9\""}}},
        {"binio-fputstring",
         "\"abc\"",
         "61 62 63 0D 0A",
         "61 62 63 0D",
         {{"binio-fgetstring", "$", "\"abc\""}, {"binio-fgetstring", "$", "nil"}}},
        {"binio-fputstring",
         "(\"ab\" \"c\")",
         "61 62 0D 0A 63 0D 0A",
         "61 62 0D 63 0D",
         {{"binio-fgetstring", "$", "\"ab\""}, {"binio-fgetstring", "$", "\"c\""}}},
        {"binio-fputstring", "\"\"", "0D 0A", "0D", {{"binio-fgetstring", "$", "nil"}}},
        {"binio-fputstring",
         "(\"a\" \"\" \"b\")",
         "61 0D 0A 0D 0A 62 0D 0A",
         "61 0D 0D 62 0D",
         {{"binio-fgetstring", "$", "\"a\""},
          {"binio-fgetstring", "$", "nil"},
          {"binio-fgetstring", "$", "\"b\""}}},
    };
    for (std::string mode : {"", "Mac"}) {
        for (const WriteCase& c : cases) {
            SCOPED_TRACE("(" + c.fn + " h " + c.args + ") in mode " + mode + "w+");
            orbtest::Reply r;
            std::string expected = mode == "Mac" && !c.macBytes.empty() ? c.macBytes : c.bytes;
            EXPECT_EQ(written(mode, c.fn, c.args, &r), expected);
            EXPECT_TRUE(r.ok());
            EXPECT_FALSE(r.hasValue);
            EXPECT_EQ(r.screen, "");
            int h = open("out", mode + "r");
            std::vector<Step> reads = c.reads;
            reads.push_back({"binio-fgetc", "$"}); // every byte read back
            run(reads, h);
            close(h);
        }
    }
    EXPECT_EQ(orbErrno(), "nil");
}

struct WriteErrorCase {
    std::string fn, args;
    std::string bytes; // what the file holds after the call
    std::string screen;
    std::string code;
};

TEST_P(Values, WriterErrors) {
    const WriteErrorCase cases[] = {
        {"binio-fputc", "(1 x 2)", "01", bad(fputcUsage, 3, "no integer"), "1"},
        {"binio-fputc", "(1 (2) 3)", "01", bad(fputcUsage, 3, "no integer"), "1"},
        {"binio-fputc", "nil", "",
         bad(fputcUsage, 2, "no not-empty list") + bad(fputcUsage, 2, "no list of integers"), "14"},
        {"binio-fputc", "", "",
         bad(fputcUsage, 2, "no not-empty list") + bad(fputcUsage, 2, "no list of integers"), "14"},
        {"binio-fputint", "\"a\"", "",
         bad(fputintUsage, 2, "no not-empty list") + bad(fputintUsage, 2, "no list of integers"),
         "14"},
        {"binio-fputint", "(5 6.5 nil)", "05 00 06 00", bad(fputintUsage, 4, "no integer"), "1"},
        {"binio-fputlong", "\"x\"", "",
         bad(fputlongUsage, 2, "no not-empty list") +
             bad(fputlongUsage, 2, "no list of long integers"),
         "18"},
        {"binio-fputlong", "(5 \"x\")", "05 00 00 00", bad(fputlongUsage, 3, "no long integer"),
         "11"},
        {"binio-fputreal", "1", "", bad(fputrealUsage, 2, "no real"), "2"},
        {"binio-fputreal", "", "", bad(fputrealUsage, 2, "no real"), "2"},
        {"binio-fputreal", "\"1.0\"", "", bad(fputrealUsage, 2, "no real"), "2"},
        {"binio-fputs", "5", "", bad(fputsUsage, 2, "no string"), "10"},
        {"binio-fputs", "(\"a\")", "", bad(fputsUsage, 2, "no string"), "10"},
        {"binio-fputs", "\"abc\" -1", "", bad(fputsUsage, 3, "bad argument type"), "22"},
        {"binio-fputs", "\"abc\" 2049", "", fputsUsage + " maximum string size 2048 exceeded\n",
         "106"},
        {"binio-fputstring", "5", "",
         bad(fputstringUsage, 2, "no not-empty list") + bad(fputstringUsage, 2, "no string"), "10"},
        {"binio-fputstring", "(\"a\" 5)", "61 0D 0A", bad(fputstringUsage, 3, "no string"), "10"},
    };
    for (const WriteErrorCase& c : cases) {
        SCOPED_TRACE("(" + c.fn + " h " + c.args + ")");
        orbtest::Reply r;
        EXPECT_EQ(written("", c.fn, c.args, &r), c.bytes);
        EXPECT_EQ(r.answer, kRetError);
        EXPECT_EQ(r.screen, c.screen);
        EXPECT_EQ(orbErrno(), c.code);
    }
}

TEST_P(Values, BreakStopsFputreal) {
    lisphost::setBreak(true);
    orbtest::Reply r;
    std::string bytes = written("", "binio-fputreal", "1.0", &r);
    lisphost::setBreak(false);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(r.answer, kRetError);
    EXPECT_EQ(r.status, RTCAN) << "the host sees the handler's own status";
    EXPECT_EQ(r.screen, "");
    EXPECT_EQ(orbErrno(), "nil");
}

// ---- The 2048-byte limit -----------------------------------------------------------------

TEST_P(Values, WritersCutAt2048) {
    const std::string x2048(2048, 'x'), x2100(2100, 'x');
    orbtest::Reply r;
    written("", "binio-fputs", "\"" + x2100 + "\"", &r);
    EXPECT_EQ(readFile("out"), x2048 + '\0');
    EXPECT_EQ(r.screen, "** Failure: " + fputsUsage + "string cut to 2048 chars\n");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(orbErrno(), "nil");

    written("", "binio-fputs", "\"" + x2048 + "\"", &r);
    EXPECT_EQ(readFile("out"), x2048 + '\0');
    EXPECT_EQ(r.screen, "");

    written("", "binio-fputs", "\"abc\" 2048", &r);
    EXPECT_EQ(readFile("out"), "abc" + std::string(2045, '\0'));

    written("", "binio-fputstring", "\"" + x2100 + "\"", &r);
    EXPECT_EQ(readFile("out"), x2048 + "\r\n");
    EXPECT_EQ(r.screen, "");
}

TEST_P(Values, ReadersStopAt2048) {
    const std::string x2048(2048, 'x');
    const std::string tooLong = " maximum string size 2048 exceeded\n";
    writeFile("f", x2048 + '\0' + x2048 + "yz" + '\0');
    int h = open("f", "r");
    run({{"binio-fgets", "$", "\"" + x2048 + "\""},
         {"binio-fgets", "$", "<void>", "binio-fgets <file>)" + tooLong, kRetError},
         {"binio-ftell", "$", "4098"}, // the 2049th byte is consumed, the rest is not
         {"binio-fgets", "$", "\"z\""}},
        h);
    EXPECT_EQ(orbErrno(), "106");
    close(h);

    writeFile("f", x2048 + "\r\n" + x2048 + "y\n");
    h = open("f", "r");
    run({{"binio-fgetstring", "$", "\"" + x2048 + "\""},
         {"binio-fgetstring", "$", "<void>", "binio-fgetstring <file>)" + tooLong, kRetError},
         {"binio-fgetstring", "$", "nil"},
         {"binio-fgetc", "$"}},
        h);
}

// ---- Readers on files made byte by byte ---------------------------------------------------

struct ReadCase {
    std::string bytes;
    std::string mode;
    std::vector<Step> reads;
};

TEST_P(Values, ReadersOnGivenBytes) {
    const ReadCase cases[] = {
        {"",
         "r",
         {{"binio-fgetc", "$"},
          {"binio-fgetint", "$"},
          {"binio-fgetlong", "$"},
          {"binio-fgetreal", "$"},
          {"binio-fgets", "$", "\"\""},
          {"binio-fgetstring", "$", "nil"}}},
        {"41", "r", {{"binio-fgetint", "$"}, {"binio-ftell", "$", "1"}, {"binio-fgetc", "$"}}},
        {"01 02 03 04 05 06 07", "r", {{"binio-fgetreal", "$"}, {"binio-ftell", "$", "7"}}},
        {"FF 00 80 FF FF FF FF",
         "r",
         {{"binio-fgetc", "$", "255"},
          {"binio-fgetint", "$", "-32768"},
          {"binio-fgetlong", "$", "4294967295.0"}}},
        {"61 62 00 63",
         "r",
         {{"binio-fgets", "$", "\"ab\""},
          {"binio-fgets", "$", "\"c\""},
          {"binio-fgets", "$", "\"\""}}},
        {"61 E9 00", "r", {{"binio-fgets", "$", "\"a\xE9\""}}},
        {"61 62 0D 0A 63 64 0A",
         "r",
         {{"binio-fgetstring", "$", "\"ab\""},
          {"binio-fgetstring", "$", "\"cd\""},
          {"binio-fgetstring", "$", "nil"}}},
        {"61 62 0D 63 64",
         "r",
         {{"binio-fgetstring", "$", "\"ab\""},
          {"binio-ftell", "$", "3"},
          {"binio-fgetc", "$", "99"}}},
        {"61 62 0D",
         "r",
         {{"binio-fgetstring", "$", "\"ab\""}, {"binio-ftell", "$", "3"}, {"binio-fgetc", "$"}}},
        {"0A 61", "r", {{"binio-fgetstring", "$", "nil"}, {"binio-fgetstring", "$", "\"a\""}}},
        {"61 00 62 0A 00 63 0A 0D 0D",
         "r",
         {{"binio-fgetstring", "$", "\"a\""}, // the string ends at its zero byte
          {"binio-fgetstring", "$", "nil"},   // a line that begins with one is nil
          {"binio-ftell", "$", "7"},
          {"binio-fgetstring", "$", "nil"},
          {"binio-ftell", "$", "8"}, // CR CR: two empty lines
          {"binio-fgetstring", "$", "nil"},
          {"binio-ftell", "$", "9"}}},
        {"61 62 0D 0A",
         "Macr",
         {{"binio-fgetstring", "$", "\"ab\""},
          {"binio-ftell", "$", "3"},
          {"binio-fgetstring", "$", "nil"},
          {"binio-ftell", "$", "4"}}},
        {"61 0D 62 0A 63",
         "Macr",
         {{"binio-fgetstring", "$", "\"a\""},
          {"binio-fgetstring", "$", "\"b\""},
          {"binio-fgetstring", "$", "\"c\""}}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.mode + " on " + c.bytes);
        writeFile("f", unhex(c.bytes));
        int h = open("f", c.mode);
        run(c.reads, h);
        close(h);
    }
    EXPECT_EQ(orbErrno(), "nil");
}

// ---- A script of every format ------------------------------------------------------------

TEST_P(Values, ScriptWritesAndReadsBackEveryFormat) {
    for (std::string mode : {"", "Mac"}) {
        SCOPED_TRACE("mode " + mode);
        const bool mac = mode == "Mac";
        const std::string lineEnd = mac ? "0D" : "0D 0A";
        const std::string end = mac ? "54" : "56";
        int h = open("script.bin", mode + "w+");
        run({{"binio-fputc", "$ (0 127 128 255)"},
             {"binio-fputint", "$ (-1 256)"},
             {"binio-fputlong", "$ (-2 65536)"},
             {"binio-ftell", "$", "16"},
             {"binio-fputreal", "$ (1.5 -0.0)"},
             {"binio-fputs", "$ \"name\" 8"},
             {"binio-fputs", "$ \"zt\""},
             {"binio-fputstring", "$ (\"line one\" \"\")"},
             {"binio-fputc", "$ 7"},
             {"binio-ftell", "$", end},
             {"binio-fclose", "$"}},
            h);
        EXPECT_EQ(hex(readFile("script.bin")), "00 7F 80 FF FF FF 00 01 FE FF FF FF 00 00 01 00 "
                                               "00 00 00 00 00 00 F8 3F 00 00 00 00 00 00 00 80 "
                                               "6E 61 6D 65 00 00 00 00 7A 74 00 "
                                               "6C 69 6E 65 20 6F 6E 65 " +
                                                   lineEnd + " " + lineEnd + " 07");
        h = open("script.bin", mode + "r");
        run({{"binio-fgetc", "$", "0"},
             {"binio-fgetc", "$", "127"},
             {"binio-fgetc", "$", "128"},
             {"binio-fgetc", "$", "255"},
             {"binio-fgetint", "$", "-1"},
             {"binio-fgetint", "$", "256"},
             {"binio-fgetlong", "$", "4294967294.0"},
             {"binio-fgetlong", "$", "65536"},
             {"binio-fgetreal", "$", "1.5"},
             {"binio-fgetreal", "$", "-0.0"},
             {"binio-fgets", "$", "\"name\""},
             {"binio-fgets", "$", "\"\""},
             {"binio-fgets", "$", "\"\""},
             {"binio-fgets", "$", "\"\""},
             {"binio-fgets", "$", "\"zt\""},
             {"binio-fgetstring", "$", "\"line one\""},
             {"binio-fgetstring", "$", "nil"},
             {"binio-fgetc", "$", "7"},
             {"binio-ftell", "$", end},
             {"binio-fgetc", "$"},
             {"binio-fgetstring", "$", "nil"},
             {"binio-fclose", "$"}},
            h);
    }
}

INSTANTIATE_TEST_SUITE_P(Later, Values, orbtest::laterReleases, orbtest::releaseName);

} // namespace
