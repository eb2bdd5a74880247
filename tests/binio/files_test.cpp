// Handles, modes, closing, seeking, and the module's load and unload steps.
#include "lisphost/lang/screen.h"
#include "tests/binio/binio_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

using AcRx::kRetError;
using AcRx::kRetOK;
using biniotest::notOpen;
using orbtest::call;
using orbtest::orbErrno;

namespace {

constexpr int kLoadDwgMsg = 3, kUnloadDwgMsg = 4;
const std::string ten = "0123456789";
const std::string openUsage = "(binio-fopen filename [mode])";
const std::string couldNotOpen = openUsage + "\n** Failure:  couldn't open file\n";
const std::string invalidMode = "** Failure: BINIO: invalid mode argument\n";

// Links in /proc/self/fd that lead into a directory: the Linux files still open there.
int openedUnder(const std::string& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        auto target = std::filesystem::read_symlink(e.path(), ec);
        if (!ec && target.string().starts_with(dir + "/")) ++n;
    }
    return n;
}

class Files : public biniotest::BinioTest {
  protected:
    std::string dir() const { return path("").substr(0, path("").size() - 1); }
};

// ---- Modes -----------------------------------------------------------------------------

struct ModeCase {
    std::string modeArg; // Lisp text of the mode argument, or nothing
    std::string after;   // the ten-byte file after writing "ab", rewinding, writing "c"
    std::string read;    // what binio-fgetc gives after a rewind; nothing when write only
};

TEST_P(Files, ModesOnAnExistingTenByteFile) {
    const ModeCase cases[] = {
        {"\"w\"", "cb23456789", "<void>"},    // in place, length kept, write only
        {"\"wb\"", "cb23456789", "<void>"},   // only the first character decides
        {"\"Macw\"", "cb23456789", "<void>"}, //
        {"\"w+\"", "cb", "<void>"},           // truncated, and still write only
        {"\"a\"", ten + "abc", "<void>"},     // every write at the end, after rewind too
        {"\"a+\"", ten + "abc", "<void>"},    //
        {"\"r+\"", "cb23456789", "99"},       // read and write, not truncated
        {"\"Macr+\"", "cb23456789", "99"},    //
        {"\"r\"", ten, "48"},                 // read only: the writes fail
        {"\"rb+\"", ten, "48"},               // "b" is the second character, so no "+"
        {"", ten, "48"},                      // no mode is "r"
        {"5", ten, "48"},                     // nor is a mode that is no string
        {"foo", ten, "48"},                   //
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE("mode " + c.modeArg);
        lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
        writeFile("ten", ten);
        orbtest::Reply r = call("binio-fopen", lispPath("ten") + " " + c.modeArg);
        ASSERT_TRUE(r.ok()) << r.screen;
        int h = lisp::intOf(r.value);
        EXPECT_EQ(tell(h), 0);
        // A write on a handle that does not write, or a read on one that does not read, is
        // the runtime's "Bad file descriptor" (1009).
        const std::string badHandle = "Bad file descriptor";
        const bool writes = c.after != ten, reads = c.read != "<void>";
        const biniotest::Step put = {"binio-fputc", "$ 99"},
                              refusedPut = {"binio-fputc", "$ 99", "<void>",
                                            "(binio-fputc <file> <byte>|<list-of-bytes>)" +
                                                badHandle,
                                            kRetError};
        run({{"binio-fputc", "$ (97 98)", "<void>", writes ? "" : refusedPut.screen,
              writes ? kRetOK : kRetError},
             {"binio-rewind", "$", "0"},
             writes ? put : refusedPut,
             {"binio-rewind", "$", "0"},
             {"binio-fgetc", "$", c.read, reads ? "" : "(binio-fgetc <file>)" + badHandle,
              reads ? kRetOK : kRetError}},
            h);
        EXPECT_EQ(orbErrno(), writes && reads ? "nil" : "1009");
        close(h);
        EXPECT_EQ(readFile("ten"), c.after);
    }
}

TEST_P(Files, ModesOnAMissingFile) {
    for (std::string mode : {"w", "w+", "a", "Macw"}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove(path("new"));
        close(open("new", mode));
        EXPECT_TRUE(exists("new"));
        EXPECT_EQ(readFile("new"), "");
    }
    for (std::string mode : {"r", "r+", "Macr"}) {
        SCOPED_TRACE(mode);
        orbtest::Reply r = call("binio-fopen", lispPath("missing") + " \"" + mode + "\"");
        EXPECT_EQ(r.answer, kRetError);
        EXPECT_EQ(r.screen, couldNotOpen);
        EXPECT_EQ(orbErrno(), "100");
        EXPECT_FALSE(exists("missing"));
    }
}

TEST_P(Files, RefusedModesOpenNothingAndSetNoCode) {
    for (std::string mode : {"Mac", "x", "Mb", "", "mac", "MAC", "Ma", "M", "R", "+w"}) {
        SCOPED_TRACE("mode \"" + mode + "\"");
        orbtest::Reply r = call("binio-fopen", lispPath("f") + " \"" + mode + "\"");
        EXPECT_EQ(r.answer, kRetError);
        EXPECT_EQ(r.screen, invalidMode);
        EXPECT_EQ(orbErrno(), "nil");
        EXPECT_FALSE(exists("f"));
    }
}

// Handles stop at 254: the 255th descriptor is given back to the runtime at once.
TEST_P(Files, HandlesStopAt254) {
    writeFile("f", ten);
    int last = -1;
    for (;;) {
        orbtest::Reply r = call("binio-fopen", lispPath("f"));
        if (!r.ok()) {
            EXPECT_EQ(r.screen, couldNotOpen);
            break;
        }
        last = lisp::intOf(r.value);
        ASSERT_LT(last, 255);
    }
    EXPECT_EQ(last, 254);
    int held = openedUnder(dir());
    EXPECT_FALSE(call("binio-fopen", lispPath("f")).ok());
    EXPECT_EQ(openedUnder(dir()), held);
    call("binio-fcloseall");
    EXPECT_EQ(openedUnder(dir()), 0);
    close(open("f", "r"));
}

// ---- Closing, the handle rule ----------------------------------------------------------

TEST_P(Files, CloseTwiceReports102) {
    writeFile("f", ten);
    int h = open("f", "r");
    run({{"binio-fclose", "$"},
         {"binio-fclose", "$", "<void>", notOpen("(binio-fclose <file>)"), kRetError},
         {"binio-fgetc", "$", "<void>", notOpen("(binio-fgetc <file>)"), kRetError}},
        h);
    EXPECT_EQ(orbErrno(), "103");
}

// The "Mac" line end belongs to the open, not to the number: closed and the number opened
// again in another mode, the handle writes CR LF again.
TEST_P(Files, MacLineEndsEndWithTheirOpen) {
    int mac = open("m", "Macw+");
    run({{"binio-fputstring", "$ \"a\""}}, mac);
    close(mac);
    int h = open("p", "w+");
    ASSERT_EQ(h, mac);
    run({{"binio-fputstring", "$ \"b\""}}, h);
    close(h);
    EXPECT_EQ(biniotest::hex(readFile("m")), "61 0D");
    EXPECT_EQ(biniotest::hex(readFile("p")), "62 0D 0A");
}

// A long or a real handle keeps its low 16 bits.
TEST_P(Files, HandleReadAsA16BitInteger) {
    int h = open("f", "w");
    run({{"binio-fputc", std::to_string(h + 65536) + " 65"},
         {"binio-fputc", std::to_string(h) + ".7 66"},
         {"binio-fputc", std::to_string(h - 131072) + " 67"}},
        h);
    close(h);
    EXPECT_EQ(readFile("f"), "ABC");
}

// The Linux descriptors the host holds for itself are no runtime descriptors: BINIO can
// neither write into them nor close them, even when a BINIO handle has the same number.
TEST_P(Files, HostDescriptorsFailTheHandleTest) {
    writeFile("host", "host data");
    int own = ::open(path("host").c_str(), O_RDWR);
    ASSERT_GE(own, 3);
    const std::string fd = std::to_string(own);
    orbtest::Reply put = call("binio-fputc", fd + " 65");
    EXPECT_EQ(put.answer, kRetError);
    EXPECT_EQ(put.screen, notOpen("(binio-fputc <file> <byte>|<list-of-bytes>)"));
    EXPECT_EQ(orbErrno(), "103");
    orbtest::Reply shut = call("binio-fclose", fd);
    EXPECT_EQ(shut.answer, kRetError);
    EXPECT_EQ(shut.screen, notOpen("(binio-fclose <file>)"));
    EXPECT_EQ(orbErrno(), "102");
    EXPECT_NE(::fcntl(own, F_GETFD), -1);
    EXPECT_EQ(readFile("host"), "host data");

    // Runtime descriptors count from 3 as Linux ones do; until BINIO's handle reaches the
    // host's number, each handle is a file of BINIO's own.
    int h = -1;
    while ((h = open("mine", "a")) >= 0 && h < own) {
    }
    EXPECT_EQ(h, own);
    EXPECT_TRUE(call("binio-fputc", fd + " 65").ok());
    call("binio-fcloseall");
    EXPECT_EQ(readFile("host"), "host data");
    EXPECT_EQ(readFile("mine"), "A");
    EXPECT_NE(::fcntl(own, F_GETFD), -1);
    ::close(own);
}

// ---- Seeking ----------------------------------------------------------------------------

TEST_P(Files, SeekTellRewind) {
    writeFile("ten", ten);
    int h = open("ten", "r");
    run({{"binio-ftell", "$", "0"},
         {"binio-fseek", "$ 4", "4"},
         {"binio-ftell", "$", "4"},
         {"binio-fseek", "$ -1 2", "4294967295.0"},
         {"binio-ftell", "$", "9"},
         {"binio-fseek", "$ -3 1", "4294967293.0"},
         {"binio-ftell", "$", "6"},
         {"binio-fseek", "$ 3 5", "3"}, // unknown origin: the seek fails, the answer stays
         {"binio-ftell", "$", "6"},
         {"binio-fseek", "$ -20", "4294967276.0"}, // before the start: fails
         {"binio-ftell", "$", "6"},
         {"binio-fseek", "$ 2 \"x\"", "2"}, // origin no number: from the start
         {"binio-ftell", "$", "2"},
         {"binio-fseek", "$ 40000", "40000"},
         {"binio-ftell", "$", "40000"},
         {"binio-fseek", "$ 2147483647", "2147483647"}, // the farthest position there is
         {"binio-ftell", "$", "2147483647"},
         {"binio-fgetc", "$"},
         {"binio-rewind", "$", "0"},
         {"binio-fseek", "$ 3.9 0", "3"},
         {"binio-fgetc", "$", "51"},
         {"binio-ftell", "$", "4"}},
        h);
    close(h);
    h = open("new", "w+");
    run({{"binio-fputc", "$ (1 2 3)"}, {"binio-ftell", "$", "3"}}, h);
}

// ---- Load and unload steps --------------------------------------------------------------

TEST_P(Files, UnloadClosesEveryFileBinioOpened) {
    writeFile("f", ten);
    int a = open("f", "r");
    int b = open("g", "w");
    int c = open("f", "Macr+");
    close(b);
    int d = open("h", "a");
    EXPECT_EQ(openedUnder(dir()), 3);
    {
        lisp::ScreenCapture quiet;
        lisphost::sendMessage(app, kUnloadDwgMsg);
        EXPECT_EQ(openedUnder(dir()), 0);
        lisphost::sendMessage(app, kLoadDwgMsg);
    }
    for (int h : {a, c, d}) {
        orbtest::Reply r = call("binio-ftell", std::to_string(h));
        EXPECT_EQ(r.answer, kRetError) << h;
    }
}

// The load step forgets what was open: such a file stays open, out of binio-fcloseall's reach.
TEST_P(Files, LoadStepClosesNothing) {
    writeFile("f", ten);
    int h = open("f", "r");
    {
        lisp::ScreenCapture quiet;
        lisphost::sendMessage(app, kLoadDwgMsg);
    }
    call("binio-fcloseall");
    run({{"binio-fgetc", "$", "48"}, {"binio-fclose", "$"}}, h);
    EXPECT_EQ(openedUnder(dir()), 0);
}

INSTANTIATE_TEST_SUITE_P(Later, Files, orbtest::laterReleases, orbtest::releaseName);

// ---- Argument errors, in every release ---------------------------------------------------

class HandleRule : public orbtest::PluginTest {};

struct HandleCase {
    std::string fn;
    std::string usage;
    std::string args; // $ for the handle
    int code;
    int answer; // the status after a bad handle
    std::string position = "1";
};

TEST_P(HandleRule, BadHandlesGiveTheHandleCode) {
    const HandleCase cases[] = {
        {"binio-fclose", "(binio-fclose <file>)", "$", 102, kRetError},
        {"binio-fseek", "(binio-fseek <file> <position> [<start-from>])", "$ 0", 103, kRetError},
        {"binio-ftell", "(binio-ftell <file>)", "$", 103, kRetError},
        {"binio-rewind", "(binio-rewind <file>)", "$", 103, kRetError},
        {"binio-fputc", "(binio-fputc <file> <byte>|<list-of-bytes>)", "$ 1", 103, kRetError},
        {"binio-fputint", "(binio-fputint <file> <int>|<list-of-int>)", "$ 1", 103, kRetError},
        {"binio-fputlong", "(binio-fputlong <file> <long>|<list-of-long>)", "$ 1", 103, kRetError},
        {"binio-fputreal", "(binio-fputreal <file> <real>|<list-of-reals>)", "$ 1.0", 103,
         kRetError},
        {"binio-fputs", "binio-fputs <file> <string> [<size>])", "$ \"a\"", 103, kRetError},
        {"binio-fputstring", "binio-fputstring <file> <string>)", "$ \"a\"", 103, kRetError},
        {"binio-fgetc", "(binio-fgetc <file>)", "$", 103, kRetError},
        {"binio-fgetint", "(binio-fgetint <file>)", "$", 103, kRetError},
        {"binio-fgetlong", "(binio-fgetlong <file>)", "$", 103, kRetError},
        {"binio-fgetreal", "(binio-fgetreal <file>)", "$", 103, kRetOK},
        {"binio-fgets", "binio-fgets <file>)", "$", 103, kRetOK},
        {"binio-fgetstring", "binio-fgetstring <file>)", "$", 103, kRetError},
        {"binio-unread-char", "(binio-unread-char char file)", "65 $", 103, 3, "2"},
    };
    for (const HandleCase& c : cases) {
        auto with = [&](const std::string& handle) {
            std::string args = c.args;
            args.replace(args.find('$'), 1, handle);
            return args;
        };
        SCOPED_TRACE(c.fn);
        orbtest::Reply closed = call(c.fn, with("250"));
        EXPECT_EQ(closed.answer, c.answer);
        EXPECT_FALSE(closed.hasValue);
        EXPECT_EQ(closed.screen, notOpen(c.usage));
        EXPECT_EQ(orbErrno(), std::to_string(c.code));

        lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
        orbtest::Reply word = call(c.fn, with("\"h\""));
        EXPECT_EQ(word.answer, c.answer);
        EXPECT_EQ(word.screen, c.usage + " bad " + c.position + "-th argument type:  no integer\n" +
                                   notOpen(c.usage));
        EXPECT_EQ(orbErrno(), std::to_string(c.code));
    }
}

TEST_P(HandleRule, OpenAndSeekArguments) {
    const std::string seek = "(binio-fseek <file> <position> [<start-from>])";
    struct Case {
        std::string fn, args, screen, code;
    } cases[] = {
        {"binio-fopen", "5 \"r\"",
         openUsage + " bad 1-th argument type:  no string\n" + openUsage +
             " bad 1-th argument type:  no string\n",
         "10"},
        {"binio-fopen", "",
         openUsage + " bad 1-th argument type:  no string\n" + openUsage +
             " bad 1-th argument type:  no string\n",
         "10"},
        {"binio-fseek", "0",
         seek + " bad 2-th argument type:  no integer\n" + seek +
             " bad 2-th argument type:  no long integer\n",
         "11"},
        {"binio-fseek", "0 \"x\"",
         seek + " bad 2-th argument type:  no long integer\n" + seek +
             " bad 2-th argument type:  no long integer\n",
         "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fn + " " + c.args);
        orbtest::Reply r = call(c.fn, c.args);
        EXPECT_EQ(r.answer, kRetError);
        EXPECT_EQ(r.screen, c.screen);
        EXPECT_EQ(orbErrno(), c.code);
    }
}

INSTANTIATE_TEST_SUITE_P(All, HandleRule, orbtest::allReleases, orbtest::releaseName);

} // namespace
