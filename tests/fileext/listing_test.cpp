// orb-%directory-files: the pattern forms, the selection flag and the pattern buffer's limit.
#include "tests/fileext/fixture.h"

#include "platform/sys.h"

#include <cerrno>

using orbtest::call;

namespace fileexttest {
namespace {

class Listing : public FileExt {};

#define ALL_ENTRIES R"(("." ".." ".hidden" "a.txt" "b.dat" "noext" "ro.txt" "sub"))"

struct Case {
    const char* args; // Lisp text; {} stands for the fixture directory
    const char* printed;
};

TEST_P(Listing, PatternFormsAndFlags) {
    const Case cases[] = {
        // A directory alone is listed with "*.*", with or without its separator.
        {R"("{}")", ALL_ENTRIES},
        {R"("{}/")", ALL_ENTRIES},
        {R"("{}\\")", ALL_ENTRIES},
        {R"("{}//")", "nil"}, // one separator dropped, and the other makes no directory
        // A pattern in dir is searched as it stands.
        {R"("{}/*.txt")", R"(("a.txt" "ro.txt"))"},
        {R"("{}\\?.txt")", R"(("a.txt"))"},
        {R"("{}/a.txt")", R"(("a.txt"))"},
        {R"("{}/sub")", R"(("." ".." "inner.txt"))"},
        // dir and fspec, with or without a separator between them.
        {R"("{}" "*.txt")", R"(("a.txt" "ro.txt"))"},
        {R"("{}/" "*.TXT")", R"(("a.txt" "ro.txt"))"},
        {R"("{}" "*")", ALL_ENTRIES},
        {R"("{}" "*.*")", ALL_ENTRIES},
        {R"("{}" "sub")", R"(("sub"))"},
        {R"("{}" "*.none")", "nil"},
        {R"("{}/missing")", "nil"},
        {R"("{}/missing" "*.*")", "nil"},
        // The flag, after dir or after fspec.
        {R"("{}" -1)", R"(("." ".." "sub"))"},
        {R"("{}" 1)", R"((".hidden" "a.txt" "b.dat" "noext" "ro.txt"))"},
        {R"("{}" 0)", ALL_ENTRIES},
        {R"("{}" 2)", ALL_ENTRIES},
        {R"("{}" 65535)", R"(("." ".." "sub"))"}, // -1 in 16 bits
        {R"("{}" "*" -1)", R"(("." ".." "sub"))"},
        {R"("{}" "*.txt" 1)", R"(("a.txt" "ro.txt"))"},
        {R"("{}" "*.txt" -1)", "nil"},
        {R"("{}/sub" 1)", R"(("inner.txt"))"},
        // A second argument that is neither string nor number: no flag is read.
        {R"("{}" nil -1)", ALL_ENTRIES},
        {R"("{}" "*.txt" "x")", R"(("a.txt" "ro.txt"))"},
    };
    for (const Case& c : cases) {
        orbtest::Reply r = call("orb-%directory-files", withRoot(c.args));
        EXPECT_TRUE(r.ok()) << c.args;
        EXPECT_EQ(r.printed(), c.printed) << c.args;
        EXPECT_EQ(r.screen, "") << c.args;
    }
}

// Bytes from 0x80 sort after every ASCII letter, as unsigned bytes do.
TEST_P(Listing, NamesWithHighBytesSortAsUnsignedBytes) {
    fs::create_directory(root / "high");
    for (const char* name : {"B", "\xC3\xA9", "A\xC3\xA9", "z", "\x7F"})
        writeFile(std::string("high/") + name, 1);
    orbtest::Reply r = call("orb-%directory-files", at("high"));
    EXPECT_EQ(r.printed(), "(\".\" \"..\" \"A\xC3\xA9\" \"B\" \"z\" \"\\177\" \"\xC3\xA9\")");
}

bool holds(const lisp::Value& list, const std::string& name) {
    for (const lisp::Value* p = &list; lisp::is(*p, lisp::Kind::Cons); p = &lisp::cdr(*p))
        if (lisp::is(lisp::car(*p), lisp::Kind::Str) && lisp::strOf(lisp::car(*p)) == name)
            return true;
    return false;
}

TEST_P(Listing, DriveRootAndTheCurrentDrive) {
    // The root with its backslash is tested as the bare drive, which finds nothing.
    EXPECT_EQ(call("orb-%directory-files", R"("C:\\")").printed(), "nil");
    orbtest::Reply root = call("orb-%directory-files", R"("C:\\" "*.*")");
    EXPECT_TRUE(holds(root.value, "tmp")) << root.printed();
    // An empty dir with an fspec searches the current drive's root.
    EXPECT_EQ(call("orb-%directory-files", R"("" "tmp")").printed(), R"(("tmp"))");
    EXPECT_EQ(call("orb-%directory-files", R"("/" -1)").printed(), "nil");
    orbtest::Reply dirs = call("orb-%directory-files", R"("\\" "*" -1)");
    EXPECT_TRUE(holds(dirs.value, "tmp")) << dirs.printed();
}

// The pattern buffer holds 259 characters and the terminator.
TEST_P(Listing, PatternThatDoesNotFitAnswersNil) {
    std::string name(254 - root.string().size(), 'd'); // root "/" name "\*.*" is 259 long
    fs::create_directory(root / name);
    writeFile(name + "/x", 1);
    std::string longDir = lispString(native(name));
    EXPECT_EQ(call("orb-%directory-files", longDir + " 1").printed(), R"(("x"))");
    EXPECT_EQ(call("orb-%directory-files", longDir + R"( "x")").printed(), R"(("x"))");
    EXPECT_EQ(call("orb-%directory-files", longDir + R"( "?")").printed(), R"(("x"))");
    EXPECT_EQ(call("orb-%directory-files", longDir + R"( "*.**")").printed(), "nil");
    EXPECT_EQ(call("orb-%directory-files", longDir + R"( "x" "*")").printed(), R"(("x"))");

    std::string far = lispString(native("") + std::string(1000, 'z'));
    EXPECT_EQ(call("orb-%directory-files", far).printed(), "nil");
    EXPECT_EQ(call("orb-%directory-files", far + R"( "*")").printed(), "nil");
    EXPECT_EQ(call("orb-%directory-files", withRoot(R"("{}" )") + lispString(std::string(300, '*')))
                  .printed(),
              "nil");
}

// A directory that cannot be read to its end answers nil, not the part that was read.
TEST_P(Listing, ListingThatFailsHalfWayAnswersNil) {
    ASSERT_TRUE(sys::fail("readdir", 3, EIO));
    EXPECT_EQ(call("orb-%directory-files", lispString(native("")) + " 1").printed(), "nil");
    EXPECT_EQ(sys::counted("readdir"), 3);
    sys::restoreAll();
    EXPECT_EQ(call("orb-%directory-files", lispString(native("")) + " 1").printed(),
              R"((".hidden" "a.txt" "b.dat" "noext" "ro.txt"))");
}

// A failure of the system answers nil, as a missing file does, and leaves nothing behind: no
// report, no search open, no directory made.
TEST_P(Listing, FailuresOfTheSystemAnswerNil) {
    struct Case {
        const char* call;
        int error;
        const char* function;
        std::string args;
    };
    const Case cases[] = {
        {"opendir", EMFILE, "orb-%directory-files", lispString(native(""))},
        {"mkdir", ENOSPC, "orb-%mkdir", at("made")},
        {"stat", EIO, "orb-%file-size", at("a.txt")},
        {"stat", EIO, "orb-%file-directory-p", at("sub")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " with " + c.call + " failing");
        ASSERT_TRUE(sys::fail(c.call, 1, c.error, sys::fromThenOn));
        orbtest::Reply r = call(c.function, c.args);
        sys::restoreAll();
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(r.printed(), "nil");
        EXPECT_EQ(r.screen, "");
    }
    EXPECT_FALSE(fs::exists(root / "made"));
}

INSTANTIATE_TEST_SUITE_P(AllReleases, Listing, orbtest::allReleases, orbtest::releaseName);

} // namespace
} // namespace fileexttest
