// The Windows path view: drive mapping, current drive, textual resolution.
#include "platform/winpath.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using orbtest::Scratch;

// The C: form of a Linux path under the default mapping.
std::string onC(std::string native) {
    std::replace(native.begin(), native.end(), '/', '\\');
    return "C:" + native;
}

std::string located(std::string_view name) {
    std::optional<winpath::Location> loc = winpath::locate(name);
    return loc ? loc->windows() : "<none>";
}

TEST(WinPath, DefaultDriveIsCMappedToRoot) {
    Scratch dir;
    EXPECT_EQ(winpath::driveMask(), 1u << 2);
    EXPECT_EQ(winpath::toWindows("/home/ada/plan.bin"), "C:\\home\\ada\\plan.bin");
    EXPECT_EQ(winpath::toWindows("/"), "C:\\");
    EXPECT_EQ(winpath::toWindows("relative/name"), std::nullopt);
    EXPECT_EQ(winpath::currentDirectory(), onC(dir.root().string()));
}

// The current directory is D:\sub, on a mapped drive D.
class WinPathOnD : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.makeDir("d/sub");
        dir.makeDir("e");
        dir.setSetting("ORBEL_DRIVES", "D=" + dir.native("d") + "/;e=" + dir.native("e"));
        dir.chdir("d/sub");
    }
    Scratch dir;
};

TEST_F(WinPathOnD, MappedDrivesAndTheDeepestMatch) {
    EXPECT_EQ(winpath::driveMask(), (1u << 2) | (1u << 3) | (1u << 4));
    EXPECT_EQ(winpath::currentDirectory(), "D:\\sub");
    EXPECT_EQ(winpath::toWindows(dir.native("d")), "D:\\");
    EXPECT_EQ(winpath::toWindows(dir.native("d/sub/x.bin")), "D:\\sub\\x.bin");
    EXPECT_EQ(winpath::toWindows(dir.native("dx")), onC(dir.native("dx")));
}

TEST_F(WinPathOnD, NamesResolveAgainstTheCurrentDrive) {
    struct Case {
        const char* name;
        const char* windows;
    };
    const Case cases[] = {
        {"", "D:\\sub"},
        {".", "D:\\sub"},
        {"x.bin", "D:\\sub\\x.bin"},
        {"\\x.bin", "D:\\x.bin"},
        {"/x.bin", "D:\\x.bin"},
        {"d:x.bin", "D:\\sub\\x.bin"},           // the current drive: its current directory
        {"E:x.bin", "E:\\x.bin"},                // another drive: its root
        {"C:\\..\\..\\x", "C:\\x"},              // `..` stops at the root
        {"..\\..\\..\\x", "D:\\x"},              // also on the current drive
        {"a//b\\\\c", "D:\\sub\\a\\b\\c"},       // doubled separators collapse
        {"a\\.\\b\\..\\c\\", "D:\\sub\\a\\c\\"}, // trailing separator kept
        {"C:\\", "C:\\"},
        {"C:", "C:\\"},     // C: is not current, so its root
        {"Q:\\x", "Q:\\x"}, // resolved as text even on an unmapped drive
    };
    for (const Case& c : cases)
        EXPECT_EQ(located(c.name), c.windows) << "name: " << c.name;
    EXPECT_EQ(winpath::locate("\\\\server\\share"), std::nullopt);
}

TEST_F(WinPathOnD, NativePathsFollowTheMapping) {
    EXPECT_EQ(winpath::locate("x.bin")->native(), dir.native("d/sub/x.bin"));
    EXPECT_EQ(winpath::locate("\\")->native(), dir.native("d"));
    EXPECT_EQ(winpath::locate("E:\\f\\g\\")->native(), dir.native("e/f/g/"));
    EXPECT_EQ(winpath::locate("C:\\etc\\hosts")->native(), "/etc/hosts");
    EXPECT_EQ(winpath::locate("Q:\\x")->native(), std::nullopt);
}

TEST(WinPath, RemappedCAndACurrentDirectoryOutsideEveryDrive) {
    Scratch dir;
    dir.makeDir("c");
    dir.setSetting("ORBEL_DRIVES", "C=" + dir.native("c"));
    EXPECT_EQ(winpath::toWindows(dir.native("c/q")), "C:\\q");
    EXPECT_EQ(winpath::toWindows("/etc"), std::nullopt);
    EXPECT_EQ(winpath::currentDirectory(), std::nullopt);
    EXPECT_EQ(winpath::locate("x"), std::nullopt);
    EXPECT_EQ(located("C:x"), "C:\\x");
    dir.chdir("c");
    EXPECT_EQ(winpath::currentDirectory(), "C:\\");
    EXPECT_EQ(located("x"), "C:\\x");
}

TEST(WinPath, MalformedEntriesAreSkipped) {
    Scratch dir;
    dir.setSetting("ORBEL_DRIVES", "1=/x;D:/y;E=relative;;=/z;F=/f;G");
    EXPECT_EQ(winpath::driveMask(), (1u << 2) | (1u << 5));
}

} // namespace
