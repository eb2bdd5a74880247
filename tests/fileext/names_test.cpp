// The Windows rules for file names as a Lisp script meets them: trailing dots, wildcards,
// device names, the long-name prefix and the runtime's error texts.
#include "tests/fileext/fixture.h"

using orbtest::call;
using orbtest::orbErrno;

namespace fileexttest {
namespace {

class Names : public FileExt {};

struct Case {
    const char* function;
    const char* args; // Lisp text; {} stands for the fixture directory
    const char* printed;
};

TEST_P(Names, TrailingDotsAndWildcards) {
    for (const char* name : {"x", "x1", "x22", "x333", "x.a"})
        writeFile(name, 1);
    const Case cases[] = {
        {"orb-%file-size", R"("{}/a.txt.")", "100"},
        {"orb-%file-size", R"("{}\\a.txt ")", "100"},
        {"orb-%file-attrib", R"("{}/sub. ")", "16"},
        {"orb-%file-directory-p", R"("{}/sub.")", "T"},
        {"orb-%directory-files", R"("{}" "x??")", R"(("x" "x1" "x22"))"},
        {"orb-%directory-files", R"("{}" "x??.a")", R"(("x.a"))"}, // `?` is none before a dot
        {"orb-%directory-files", R"("{}" "*.")",
         R"(("." ".." "noext" "sub" "x" "x1" "x22" "x333"))"},
        {"orb-%directory-files", R"("{}" "*.*." 1)",
         R"((".hidden" "a.txt" "b.dat" "noext" "ro.txt" "x" "x.a" "x1" "x22" "x333"))"},
        {"orb-%directory-files", R"("{}/a.txt.")", R"(("a.txt"))"},
        {"orb-file-delete", R"("{}/noext.")", "T"},
        {"orb-%file-size", R"("{}/noext")", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call(c.function, withRoot(c.args)).printed(), c.printed)
            << c.function << " " << c.args;
}

TEST_P(Names, DevicesAndTheLongNamePrefix) {
    fs::current_path(root);
    orbtest::Reply nul = call("binio-fopen", R"("NUL" "w")");
    ASSERT_TRUE(nul.ok()) << nul.screen;
    const std::string handle = nul.printed();
    EXPECT_TRUE(call("binio-fputstring", handle + R"( "into nothing")").ok());
    EXPECT_EQ(call("binio-fclose", handle).printed(), "<void>");
    orbtest::Reply inSub = call("binio-fopen", withRoot(R"("{}/sub/nul.txt" "w+")"));
    ASSERT_TRUE(inSub.ok()) << inSub.screen;
    call("binio-fclose", inSub.printed());
    EXPECT_FALSE(fs::exists(root / "NUL"));
    EXPECT_FALSE(fs::exists(root / "sub/nul.txt"));

    // The other devices are missing: the open fails as for a missing file.
    orbtest::Reply printer = call("binio-fopen", R"("prn" "w")");
    EXPECT_FALSE(printer.ok());
    EXPECT_EQ(orbErrno(), "100");
    EXPECT_FALSE(fs::exists(root / "prn"));

    const std::string prefixed = "\\\\?\\" + windowsForm(root);
    struct Row {
        const char* function;
        std::string name;
        std::string printed;
    };
    const Row rows[] = {
        {"orb-%fullpath", "nul", lispString("\\\\.\\nul")},
        {"orb-%fullpath", native("Con.txt"), lispString("\\\\.\\Con")},
        {"orb-%fullpath", prefixed + "\\x\\..\\y.", lispString(prefixed + "\\x\\..\\y.")},
        {"orb-%file-size", prefixed + "\\b.dat", "40000"},
        {"orb-%file-size", prefixed + "\\sub\\..\\b.dat", "nil"},
        {"orb-%file-size", prefixed + "/b.dat", "nil"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(call(r.function, lispString(r.name)).printed(), r.printed)
            << r.function << " " << r.name;
}

TEST_P(Names, RuntimeErrorTexts) {
    const Case cases[] = {
        {"orb-print-errno", "1000", "No error"},
        {"orb-print-errno", "1007", "Arg list too long"},
        {"orb-print-errno", "1012", "Not enough space"},
        {"orb-print-errno", "1016", "Resource device"},
        {"orb-print-errno", "1033", "Domain error"},
        {"orb-print-errno", "1042", "Illegal byte sequence"},
        {"orb-print-errno", "1026", "Unknown error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call(c.function, c.args).screen, c.printed) << c.args;
}

INSTANTIATE_TEST_SUITE_P(AllReleases, Names, orbtest::allReleases, orbtest::releaseName);

} // namespace
} // namespace fileexttest
