// The character stream: what each call answers and where it leaves the position.
#include "tests/binio/binio_fixture.h"

using AcRx::kRetError;
using biniotest::Step;
using biniotest::unhex;
using orbtest::call;
using orbtest::orbErrno;

namespace {

const std::string readUsage = "(binio-read-char file [eof-error-p [eof-value [recursive-p]]])";
const std::string unreadUsage = "(binio-unread-char char file)";
const std::string peekUsage =
    "(binio-peek-char peek-type file [eof-error-p [eof-value [recursive-p]]])";

class Stream : public biniotest::BinioTest {};

struct StreamCase {
    std::string bytes;
    std::vector<Step> steps;
};

TEST_P(Stream, PositionsAfterEachCall) {
    const StreamCase cases[] = {
        {"20 20 41",
         {{"binio-peek-char", "T $", "65"},
          {"binio-ftell", "$", "0"},
          {"binio-read-char", "$", "32"},
          {"binio-peek-char", "nil $", "32"},
          {"binio-ftell", "$", "1"}}},
        {"61 62 63",
         {{"binio-peek-char", "99 $", "99"},
          {"binio-ftell", "$", "0"},
          {"binio-peek-char", "120 $"},
          {"binio-ftell", "$", "0"},
          {"binio-peek-char", "0 $", "97"}, // 0 is the plain mode
          {"binio-peek-char", "(98) $", "97"},
          {"binio-peek-char", "99.0 $", "97"}, // only a 16-bit integer is a target
          {"binio-peek-char", "355 $"},        // a target above 255 never matches
          {"binio-ftell", "$", "0"}}},
        {"61 62 63",
         {{"binio-read-char", "$", "97"},
          {"binio-read-char", "$", "98"},
          {"binio-unread-char", "120 $", "97"}, // the code is not looked at
          {"binio-ftell", "$", "1"},
          {"binio-read-char", "$", "98"},
          {"binio-read-char", "$", "99"},
          {"binio-read-char", "$ T"}, // the end of the file: no value, no report
          {"binio-ftell", "$", "3"}}},
        {"09 0A 0B 0C 0D 20",
         {{"binio-peek-char", "T $"}, // nothing but white space
          {"binio-ftell", "$", "0"},
          {"binio-fseek", "$ 0 2", "0"},
          {"binio-peek-char", "nil $"},
          {"binio-ftell", "$", "6"}}},
        // Fewer than two bytes behind the position: one byte back where there is one, and
        // no value, as no byte precedes the new position.
        {"61 62",
         {{"binio-unread-char", "0 $"},
          {"binio-ftell", "$", "0"},
          {"binio-read-char", "$", "97"},
          {"binio-unread-char", "0 $"},
          {"binio-ftell", "$", "0"},
          {"binio-read-char", "$", "97"},
          {"binio-read-char", "$", "98"},
          {"binio-unread-char", "0 $", "97"},
          {"binio-ftell", "$", "1"}}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        writeFile("f", unhex(c.bytes));
        int h = open("f", "r");
        run(c.steps, h);
        close(h);
    }
    EXPECT_EQ(orbErrno(), "nil");
}

// binio-unread-char steps back one byte at most, also when
// the byte before the new position cannot be read: on a handle open for writing only, or at
// a position past the end of the file. It then answers no value.
struct UnreadCase {
    std::string mode;
    std::vector<Step> steps;
};

TEST_P(Stream, UnreadStepsBackOneByteWhenNothingArrives) {
    const UnreadCase cases[] = {
        {"w",
         {{"binio-fseek", "$ 4", "4"},
          {"binio-unread-char", "0 $"},
          {"binio-ftell", "$", "3"},
          {"binio-unread-char", "0 $"},
          {"binio-ftell", "$", "2"}}},
        {"a", {{"binio-fputc", "$ 65"}, {"binio-unread-char", "0 $"}, {"binio-ftell", "$", "6"}}},
        {"r",
         {{"binio-fseek", "$ 100", "100"},
          {"binio-unread-char", "0 $"},
          {"binio-ftell", "$", "99"},
          {"binio-fseek", "$ 8", "8"}, // two past the end: the byte at 6 does not exist
          {"binio-unread-char", "0 $"},
          {"binio-ftell", "$", "7"},
          {"binio-unread-char", "0 $", "102"}, // one past the end: the last byte precedes
          {"binio-ftell", "$", "6"},
          {"binio-unread-char", "0 $", "101"},
          {"binio-ftell", "$", "5"}}},
    };
    for (const UnreadCase& c : cases) {
        SCOPED_TRACE("mode " + c.mode);
        writeFile("f", "abcdef");
        int h = open("f", c.mode);
        run(c.steps, h);
        close(h);
    }
    EXPECT_EQ(orbErrno(), "nil");
}

// A peek reads ahead and gives the bytes back; what it leaves is what the readers see.
TEST_P(Stream, PeekThenTheReaders) {
    writeFile("f", " \tab\r\ncd");
    int h = open("f", "r");
    run({{"binio-peek-char", "T $", "97"},
         {"binio-fgetstring", "$", "\" \tab\""},
         {"binio-peek-char", "100 $", "100"},
         {"binio-fgetint", "$", "25699"}},
        h);
}

INSTANTIATE_TEST_SUITE_P(Later, Stream, orbtest::laterReleases, orbtest::releaseName);

// ---- Handles that are not open, and argument errors, in every release --------------------

class StreamArguments : public orbtest::PluginTest {};

TEST_P(StreamArguments, HandleNotOpenFollowsTheEndOfFileArguments) {
    const Step steps[] = {
        {"binio-read-char", "250", "0"},
        {"binio-read-char", "250 nil 7", "7"},
        {"binio-read-char", "250 nil 7 T", "7"},
        {"binio-read-char", "250 nil \"x\"", "0"},
        {"binio-read-char", "250 T 7", "<void>", readUsage + " file was not open\n", kRetError},
        {"binio-read-char", "250 (1) 7", "<void>", readUsage + " file was not open\n", kRetError},
        {"binio-read-char", "\"h\"", "<void>", readUsage + " bad 1-th argument type:  no integer\n",
         3},
        {"binio-peek-char", "T 250", "0"},
        {"binio-peek-char", "65 250 nil -3", "-3"},
        {"binio-peek-char", "(1 2) 250 1", "<void>", peekUsage + " file was not open\n", kRetError},
        {"binio-peek-char", "nil", "<void>", peekUsage + " bad 2-th argument type:  no integer\n",
         3},
        {"binio-unread-char", "65 250", "<void>", unreadUsage + " file was not open\n", kRetError},
        {"binio-unread-char", "\"a\" 250", "<void>",
         unreadUsage + " bad 1-th argument type:  no integer\n" + unreadUsage +
             " bad 1-th argument type:  no integer\n",
         3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("(" + s.fn + " " + s.args + ")");
        lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
        orbtest::Reply r = call(s.fn, s.args);
        EXPECT_EQ(r.answer, s.answer);
        EXPECT_TRUE(biniotest::gives(r, s.value));
        EXPECT_EQ(r.screen, s.screen);
        std::string code = s.screen.empty()                                     ? "nil"
                           : s.screen.find("file was not") != std::string::npos ? "103"
                                                                                : "1";
        EXPECT_EQ(orbErrno(), code);
    }
}

INSTANTIATE_TEST_SUITE_P(All, StreamArguments, orbtest::allReleases, orbtest::releaseName);

} // namespace
