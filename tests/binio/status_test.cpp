// The handlers' own statuses, as the host sees them when it calls a registered handler:
// BINIO compiled into the test and hosted in-process, each handler run as the body of a probe
// function. RTCAN after a user break in binio-fputreal, RSRSLT with no value where a reader
// or the character stream ends a bad handle normally, RSERR elsewhere.
#include "args/args.h"
#include "binio/binio.h"
#include "lisphost/apps/host.h"
#include "lisphost/lang/printer.h"
#include "lisphost/lang/reader.h"
#include "platform/crt.h"
#include "platform/sys.h"
#include "tests/support/probe.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using namespace binio;

struct Outcome {
    int status = 0;
    bool hasValue = false;
    std::string value; // prin1 form, "<void>" for no value
    std::string screen;
};

class Status : public orbtest::ProbeTest {
  protected:
    orbtest::Scratch scratch;

    void TearDown() override {
        sys::restoreAll();
        lisphost::setBreak(false);
        run(binio_fcloseall, "");
        orbtest::ProbeTest::TearDown();
    }

    // Runs a handler with arguments read from text.
    Outcome run(int (*handler)(), const std::string& args) {
        orbtest::ProbeRun r = orbtest::runProbe(handler, args);
        const lisphost::CallResult& c = r.result;
        return {r.status, c.hasValue, c.hasValue ? lisp::prin1(c.value) : "<void>", r.screen};
    }

    std::string file(const std::string& name) const { return scratch.native(name); }
    std::string readFile(const std::string& name) const { return scratch.read(name); }
    // A handle of the test's own runtime, through binio-fopen.
    int open(const std::string& name, const std::string& bytes, const std::string& mode) {
        std::ofstream(file(name), std::ios::binary) << bytes;
        Outcome o = run(binio_fopen, "\"" + file(name) + "\" \"" + mode + "\"");
        EXPECT_EQ(o.status, RSRSLT) << o.screen;
        return o.hasValue ? std::atoi(o.value.c_str()) : -1;
    }
};

std::string errnoText() {
    return lisp::prin1(lisp::symbolValue("*ORB-ERRNO*"));
}

// binio-fputreal asks for a pending break after the handle rule and ends the call with RTCAN at
// once: nothing written, no message, *ORB-ERRNO* as it was.
TEST_F(Status, BreakEndsFputrealWithRtcan) {
    int h = open("out", "", "w+");
    const std::string handle = std::to_string(h);
    lisphost::setBreak(true);
    Outcome o = run(binio_fputreal, handle + " 1.0");
    EXPECT_EQ(o.status, RTCAN);
    EXPECT_EQ(o.value, "<void>");
    EXPECT_EQ(o.screen, "");
    EXPECT_EQ(errnoText(), "nil");
    o = run(binio_fputreal, handle + " (1.0 2.0)");
    EXPECT_EQ(o.status, RTCAN);

    // A bad handle is the handle rule's, break or no break.
    o = run(binio_fputreal, "250 1.0");
    EXPECT_EQ(o.status, RSERR);
    EXPECT_EQ(o.screen, "(binio-fputreal <file> <real>|<list-of-reals>) file was not open\n");
    EXPECT_EQ(errnoText(), "103");
    lisphost::setBreak(false);

    // The other writers do not ask.
    lisphost::setBreak(true);
    EXPECT_EQ(run(binio_fputc, handle + " 65").status, RSRSLT);
    lisphost::setBreak(false);
    EXPECT_EQ(run(binio_fputreal, handle + " 1.0").status, RSRSLT);
    run(binio_fclose, handle);
    EXPECT_EQ(readFile("out"), std::string("A\0\0\0\0\0\0\xF0\x3F", 9));
}

struct StatusCase {
    int (*handler)();
    const char* name;
    std::string args; // $ for an open handle
    int status;
    std::string value = "<void>";
};

// What each handler returns on a handle that is not open (250) and on argument errors, with
// the rows where BINIO ends such a call normally, and at the end of a file.
TEST_F(Status, HandlerStatuses) {
    const StatusCase cases[] = {
        {binio_fclose, "fclose", "250", RSERR},
        {binio_fseek, "fseek", "250 0", RSERR},
        {binio_fseek, "fseek", "$ x", RSERR},
        {binio_ftell, "ftell", "250", RSERR},
        {binio_rewind, "rewind", "250", RSERR},
        {binio_fputc, "fputc", "250 1", RSERR},
        {binio_fputc, "fputc", "$ nil", RSERR},
        {binio_fputint, "fputint", "250 1", RSERR},
        {binio_fputlong, "fputlong", "250 1", RSERR},
        {binio_fputreal, "fputreal", "250 1.0", RSERR},
        {binio_fputreal, "fputreal", "$ 1", RSERR},
        {binio_fputs, "fputs", "250 \"a\"", RSERR},
        {binio_fputstring, "fputstring", "250 \"a\"", RSERR},
        {binio_fgetc, "fgetc", "250", RSERR},
        {binio_fgetint, "fgetint", "250", RSERR},
        {binio_fgetlong, "fgetlong", "250", RSERR},
        {binio_fgetreal, "fgetreal", "250", RSRSLT},
        {binio_fgetreal, "fgetreal", "\"h\"", RSRSLT},
        {binio_fgets, "fgets", "250", RSRSLT},
        {binio_fgets, "fgets", "\"h\"", RSRSLT},
        {binio_fgetstring, "fgetstring", "250", RSERR},
        {binio_read_char, "read-char", "250", RSRSLT, "0"},
        {binio_read_char, "read-char", "250 nil 7", RSRSLT, "7"},
        {binio_read_char, "read-char", "250 T", RSERR},
        {binio_read_char, "read-char", "\"h\"", RSERR},
        {binio_peek_char, "peek-char", "nil 250 nil 7", RSRSLT, "7"},
        {binio_peek_char, "peek-char", "nil 250 T", RSERR},
        {binio_unread_char, "unread-char", "0 250", RSERR},
        {binio_unread_char, "unread-char", "\"a\" $", RSERR},
        {binio_double_to_2long, "%double->2long", "\"x\"", RSERR},
        {binio_2long_to_double, "%2long->double", "1", RSERR},
        {binio_fopen, "fopen", "5", RSERR},
        {binio_fopen, "fopen", "\"x\" \"q\"", RSERR},
        // At the end of the file: no value, the normal status.
        {binio_fgetc, "fgetc", "$", RSRSLT},
        {binio_fgetreal, "fgetreal", "$", RSRSLT},
        {binio_fgets, "fgets", "$", RSRSLT, "\"\""},
        {binio_fgetstring, "fgetstring", "$", RSRSLT, "nil"},
        {binio_read_char, "read-char", "$ T", RSRSLT},
        {binio_peek_char, "peek-char", "T $", RSRSLT},
    };
    int h = open("empty", "", "r");
    for (const StatusCase& c : cases) {
        std::string args = c.args;
        if (std::size_t at = args.find('$'); at != std::string::npos)
            args.replace(at, 1, std::to_string(h));
        SCOPED_TRACE(std::string("binio-") + c.name + " " + args);
        Outcome o = run(c.handler, args);
        EXPECT_EQ(o.status, c.status) << o.screen;
        EXPECT_EQ(o.value, c.value);
    }
}

// A failed write or read ends every handler with RSERR, also the readers that end a bad
// handle normally.
TEST_F(Status, FailedWriteOrReadEndsWithRserr) {
    const StatusCase cases[] = {
        {binio_fputc, "fputc", "$ 1", RSERR},
        {binio_fputc, "fputc", "$ (1 2)", RSERR},
        {binio_fputreal, "fputreal", "$ (1.0)", RSERR},
        {binio_fputs, "fputs", "$ \"a\"", RSERR},
        {binio_fgetc, "fgetc", "$", RSERR},
        {binio_fgetreal, "fgetreal", "$", RSERR},
        {binio_fgets, "fgets", "$", RSERR},
        {binio_fgetstring, "fgetstring", "$", RSERR},
        {binio_read_char, "read-char", "$", RSERR},
        {binio_peek_char, "peek-char", "nil $", RSERR},
    };
    int h = open("data", "abc", "r+");
    ASSERT_TRUE(sys::fail("write", 1, ENOSPC, sys::fromThenOn));
    ASSERT_TRUE(sys::fail("read", 1, EIO, sys::fromThenOn));
    for (const StatusCase& c : cases) {
        std::string args = c.args;
        args.replace(args.find('$'), 1, std::to_string(h));
        SCOPED_TRACE(std::string("binio-") + c.name + " " + args);
        Outcome o = run(c.handler, args);
        EXPECT_EQ(o.status, c.status) << o.screen;
        EXPECT_EQ(o.value, c.value);
    }
    sys::restoreAll();
    EXPECT_EQ(readFile("data"), "abc");
}

// A signal interrupts a read, a write or an open now and then: the call is made again and
// nothing is lost. When the user's break is what interrupted it (a terminal or a FIFO that
// waits), the call gives way: RTCAN, no report, *ORB-ERRNO* as it was.
TEST_F(Status, InterruptedCallsContinueUnlessTheUserBroke) {
    struct Case {
        int (*handler)();
        const char* name;
        std::string args; // $ for the open handle, @ for the file's name
        bool userBreak;
        int status;
        std::string value = "<void>";
    };
    const Case cases[] = {
        {binio_fgetc, "fgetc", "$", false, RSRSLT, "97"},
        {binio_fgetc, "fgetc", "$", true, RTCAN},
        {binio_fgets, "fgets", "$", true, RTCAN},
        {binio_read_char, "read-char", "$", true, RTCAN},
        {binio_fputc, "fputc", "$ 65", false, RSRSLT},
        {binio_fputc, "fputc", "$ 65", true, RTCAN},
        {binio_fputs, "fputs", "$ \"x\"", true, RTCAN},
        {binio_fopen, "fopen", "\"@\" \"r\"", false, RSRSLT, "*"},
        {binio_fopen, "fopen", "\"@\" \"r\"", true, RTCAN},
    };
    for (const Case& c : cases) {
        int h = open("data", "abc", "r+");
        std::string args = c.args;
        if (std::size_t at = args.find('$'); at != std::string::npos)
            args.replace(at, 1, std::to_string(h));
        if (std::size_t at = args.find('@'); at != std::string::npos)
            args.replace(at, 1, file("data"));
        SCOPED_TRACE(std::string("binio-") + c.name + " " + args +
                     (c.userBreak ? " after a break" : ""));
        lisp::setSymbolValue("*ORB-ERRNO*", nullptr);
        lisphost::setBreak(c.userBreak);
        for (const char* call : {"read", "write", "open"})
            ASSERT_TRUE(sys::fail(call, 1, EINTR, 2));
        Outcome o = run(c.handler, args);
        lisphost::setBreak(false);
        sys::restoreAll();
        EXPECT_EQ(o.status, c.status) << o.screen;
        if (c.value != "*") {
            EXPECT_EQ(o.value, c.value);
        }
        EXPECT_EQ(o.screen, "");
        EXPECT_EQ(errnoText(), "nil");
        if (c.value == "*") run(binio_fclose, o.value);
        run(binio_fclose, std::to_string(h));
        if (c.handler == binio_fputc && !c.userBreak) {
            EXPECT_EQ(readFile("data"), "Abc");
        }
    }
}

// A break while a list of a million bytes is written ends the call after the element being
// written: RTCAN, what was written stays, the rest is not.
int writesBeforeBreak = 0;
ssize_t writeThenBreak(int fd, const void* buffer, std::size_t count) {
    if (--writesBeforeBreak == 0) lisphost::setBreak(true);
    return reinterpret_cast<decltype(::write)*>(sys::original("write"))(fd, buffer, count);
}

TEST_F(Status, BreakEndsALongListWrite) {
    constexpr int elements = 1000000;
    std::string list = "(";
    for (int i = 0; i < elements; ++i)
        list += "7 ";
    list += ")";
    const std::pair<int (*)(), std::string> writers[] = {
        {binio_fputc, list},
        {binio_fputint, list},
        {binio_fputlong, list},
    };
    for (const auto& [handler, values] : writers) {
        int h = open("long", "", "w+");
        writesBeforeBreak = 1000;
        sys::override("write", reinterpret_cast<void*>(writeThenBreak));
        Outcome o = run(handler, std::to_string(h) + " " + values);
        sys::restoreAll();
        lisphost::setBreak(false);
        EXPECT_EQ(o.status, RTCAN);
        EXPECT_EQ(o.screen, "");
        crt::_off_t written = crt::_lseek(h, 0, crt::_SEEK_END);
        EXPECT_GT(written, 0);
        EXPECT_LE(written, 4000); // 1000 values of at most 4 bytes
        run(binio_fclose, std::to_string(h));
    }
}

} // namespace
