// Directories, full and short path names, the current directory, the drives, the BINIO
// handle test and the system queries.
#include "host/codes.h"
#include "tests/fileext/fixture.h"

#include "platform/settings.h"

using orbtest::call;

namespace fileexttest {
namespace {

class Paths : public FileExt {};

using AcRx::kRetError;

std::string quoted(const std::string& text) {
    return lisp::prin1(lisp::makeStr(text));
}

TEST_P(Paths, MakeAndRemoveDirectories) {
    struct Step {
        const char* function;
        const char* name;
        const char* printed;
    };
    const Step steps[] = {
        {"orb-%mkdir", "new", "T"},           {"orb-%mkdir", "new", "nil"}, // exists
        {"orb-%mkdir", "none/deeper", "nil"},                               // no parent
        {"orb-%mkdir", "a.txt", "nil"},                                     // a file of that name
        {"orb-%mkdir", "new\\inner\\", "T"}, // a trailing separator is accepted
        {"orb-%rmdir", "new", "nil"},        // not empty
        {"orb-%rmdir", "a.txt", "nil"},      // a file
        {"orb-%rmdir", "missing", "nil"},     {"orb-%rmdir", "new/inner", "T"},
        {"orb-%rmdir", "new", "T"},
    };
    for (const Step& s : steps)
        EXPECT_EQ(call(s.function, at(s.name)).printed(), s.printed) << s.function << " " << s.name;
    EXPECT_FALSE(fs::exists(root / "new"));
    EXPECT_TRUE(fs::is_directory(root / "sub"));
}

TEST_P(Paths, FullPathAgainstTheCurrentDirectory) {
    fs::current_path(root);
    const std::string here = windowsForm(root);
    struct Case {
        std::string name;
        std::string printed;
    };
    const Case cases[] = {
        {"", quoted(here)},
        {"a.txt", quoted(here + "\\a.txt")},
        {"missing.bin", quoted(here + "\\missing.bin")},
        {"sub/../a.txt", quoted(here + "\\a.txt")},
        {".\\sub\\", quoted(here + "\\sub\\")},
        {"/tmp//x", quoted("C:\\tmp\\x")},
        {"\\x", quoted("C:\\x")},
        {"C:\\..\\..\\x", quoted("C:\\x")},
        // 259 characters fit the buffer with the terminator; 260 do not.
        {std::string(258 - here.size(), 'n'),
         quoted(here + "\\" + std::string(258 - here.size(), 'n'))},
        {std::string(259 - here.size(), 'n'), "nil"},
        {std::string(1000, 'n'), "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call("orb-%fullpath", lispString(c.name)).printed(), c.printed) << c.name;
}

TEST_P(Paths, ShortNameIsTheNameItself) {
    EXPECT_EQ(call("orb-%dos-filename", at("a.txt")).printed(), quoted(native("a.txt")));
    EXPECT_EQ(call("orb-%dos-filename", at("sub")).printed(), quoted(native("sub")));
    EXPECT_EQ(call("orb-%dos-filename", at("missing")).printed(), "nil");
    // A short form of 260 characters or more does not fit the answer buffer.
    std::string dir(200, 'p'), file(100, 'q');
    fs::create_directory(root / dir);
    writeFile(dir + "/" + file, 1);
    EXPECT_EQ(call("orb-%dos-filename", at(dir + "/" + file)).printed(), "nil");
}

TEST_P(Paths, CurrentDirectory) {
    fs::current_path(root / "sub");
    EXPECT_EQ(call("orb-%current-path", "\"ignored\"").printed(),
              quoted(windowsForm(root / "sub")));
    // Deeper than the 2048-byte buffer: no result.
    std::string step(250, 'c');
    for (int i = 0; i < 9; ++i) {
        fs::create_directory(step);
        fs::current_path(step);
    }
    orbtest::Reply deep = call("orb-%current-path");
    EXPECT_TRUE(deep.ok());
    EXPECT_EQ(deep.printed(), "<void>");
    // A current directory that no longer exists has no name: no result either.
    fs::current_path(root);
    fs::create_directory(root / "gone");
    fs::current_path(root / "gone");
    fs::remove(root / "gone");
    orbtest::Reply gone = call("orb-%current-path");
    EXPECT_TRUE(gone.ok());
    EXPECT_EQ(gone.printed(), "<void>");
}

TEST_P(Paths, DriveLetters) {
    EXPECT_EQ(call("orb-%get-drives-string", "1 2").printed(), "\"C\"");
    platform::setSetting("ORBEL_DRIVES", ("z=/srv;D=" + root.string() + ";A=/mnt").c_str());
    EXPECT_EQ(call("orb-%get-drives-string").printed(), "\"ACDZ\"");
    lisphost::setBreak(true);
    orbtest::Reply broken = call("orb-%get-drives-string");
    lisphost::setBreak(false);
    EXPECT_EQ(broken.answer, kRetError);
    EXPECT_EQ(broken.status, RTCAN);
    EXPECT_EQ(broken.printed(), "<void>");
}

TEST_P(Paths, OpenFileTestTakesOnlyShortIntegers) {
    orbtest::Reply opened = call("binio-fopen", at("a.txt"));
    ASSERT_TRUE(opened.ok()) << opened.screen;
    const std::string handle = opened.printed();
    struct Case {
        std::string args;
        const char* printed;
    };
    const Case whileOpen[] = {
        {handle, "T"},
        {handle + " \"more\"", "T"},
        {handle + ".0", "<void>"}, // a real is no handle
        {"0", "T"},                // the runtime's standard input
        {"65536", "<void>"},       // a long, though its low 16 bits are 0
        {"200", "<void>"},
        {"-1", "<void>"},
        {"\"" + handle + "\"", "<void>"},
        {"", "<void>"},
    };
    for (const Case& c : whileOpen) {
        orbtest::Reply r = call("orb-%open-file-p", c.args);
        EXPECT_TRUE(r.ok()) << c.args;
        EXPECT_EQ(r.printed(), c.printed) << c.args;
        EXPECT_EQ(r.screen, "") << c.args;
    }
    ASSERT_TRUE(call("binio-fclose", handle).ok());
    EXPECT_EQ(call("orb-%open-file-p", handle).printed(), "<void>");
}

TEST_P(Paths, FixedAnswersAndSystemVersion) {
    EXPECT_EQ(call("orb-%acad-connection-p", "1 \"x\"").printed(), "T");
    EXPECT_EQ(call("orb-%protectedp", "T").printed(), "nil");
    // The stand-in answers as Windows 7 SP1, of the NT family.
    EXPECT_EQ(call("orb-sys-version").printed(), "(2 6 1 7601)");
    EXPECT_EQ(call("orb-sys-version", "5 \"x\"").printed(), "(2 6 1 7601)");
}

INSTANTIATE_TEST_SUITE_P(AllReleases, Paths, orbtest::allReleases, orbtest::releaseName);

} // namespace
} // namespace fileexttest
