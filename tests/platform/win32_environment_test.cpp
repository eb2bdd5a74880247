// Windows' standard environment variables, for an environment that does not set them: each
// derived from the stand-ins' view of the machine (drives, the Windows directory, the user's
// home and data home), found in any case, and given way to by the environment's own.
#include "platform/win32.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace win32;

const char* const standardNames[] = {
    "SystemRoot",   "windir",
    "SystemDrive",  "ProgramFiles",
    "ProgramData",  "ALLUSERSPROFILE",
    "PUBLIC",       "CommonProgramFiles",
    "USERPROFILE",  "HOMEDRIVE",
    "HOMEPATH",     "APPDATA",
    "LOCALAPPDATA", "TEMP",
    "TMP",          "USERNAME",
    "COMPUTERNAME", "OS",
};

bool sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b,
                              [](char x, char y) { return std::toupper(x) == std::toupper(y); });
}

std::string expand(const std::string& source) {
    char out[1024];
    DWORD n = ExpandEnvironmentStringsA(source.c_str(), out, sizeof out);
    return n > 0 && n <= sizeof out ? std::string(out) : "<failed>";
}

// The first label of the host's name, upper-cased, in at most 15 characters.
std::string computerName() {
    utsname u{};
    uname(&u);
    std::string name(u.nodename, std::min<std::size_t>(std::strcspn(u.nodename, "."), 15));
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Drive W: holds the Windows directory, U: the user's home; the temporary directory is on C:.
class StandardVariables : public ::testing::Test {
  protected:
    void SetUp() override {
        for (char** e = environ; e && *e; ++e) {
            std::string_view entry = *e;
            std::string name(entry.substr(0, entry.find('=')));
            for (const char* standard : standardNames)
                if (sameName(name, standard)) present.push_back(name);
        }
        for (const std::string& name : present)
            dir.unsetEnv(name.c_str());
        settings();
    }
    void settings() {
        dir.setSetting("ORBEL_DRIVES", "W=" + dir.native("w") + ";U=" + dir.native("home"));
        dir.setSetting("ORBEL_WINDIR", dir.native("w/windows"));
        dir.setSetting("HOME", dir.native("home/ada"));
        dir.setSetting("XDG_DATA_HOME", dir.native("home/ada/.data"));
        dir.setSetting("TMPDIR", dir.native("tmp") + "/");
        dir.setSetting("USER", "ada");
    }

    // The scratch directory's C: form.
    std::string onC(const std::string& rel) const {
        std::string path = dir.native(rel);
        std::replace(path.begin(), path.end(), '/', '\\');
        return "C:" + path;
    }

    orbtest::Scratch dir;
    std::vector<std::string> present;
};

TEST_F(StandardVariables, DerivedFromTheStandInsView) {
    const std::pair<std::string, std::string> rows[] = {
        {"%SystemRoot%", "W:\\windows"},
        {"%windir%\\system32", "W:\\windows\\system32"},
        {"%systemroot%|%WINDIR%", "W:\\windows|W:\\windows"},
        {"%SystemDrive%", "W:"},
        {"%ProgramFiles%", "W:\\Program Files"},
        {"%CommonProgramFiles%", "W:\\Program Files\\Common Files"},
        {"%ProgramData%", "W:\\ProgramData"},
        {"%ALLUSERSPROFILE%", "W:\\ProgramData"},
        {"%PUBLIC%", "W:\\Users\\Public"},
        {"%USERPROFILE%", "U:\\ada"},
        {"%HOMEDRIVE%|%HOMEPATH%", "U:|\\ada"},
        {"%APPDATA%", "U:\\ada\\.data"},
        {"%LocalAppData%", "U:\\ada\\.data"},
        {"%TEMP%", onC("tmp")},
        {"%tmp%", onC("tmp")},
        {"%USERNAME%", "ada"},
        {"%COMPUTERNAME%", computerName()},
        {"%OS%", "Windows_NT"},
        {"%SystemRoots%", "%SystemRoots%"},
    };
    for (const auto& [source, expanded] : rows)
        EXPECT_EQ(expand(source), expanded) << source;
}

// Each row changes settings or the environment from the fixture's, then expands.
TEST_F(StandardVariables, FollowTheSettingsAndGiveWayToTheEnvironment) {
    struct Row {
        const char* label;
        std::vector<std::pair<const char*, std::string>> settings, environment;
        std::string source, expanded;
    };
    struct passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    const Row rows[] = {
        {"the environment's own value, in any case",
         {},
         {{"Temp", "/var/tmp"}, {"windir", "Q:\\win"}},
         "%TEMP%|%WinDir%|%SystemRoot%",
         "/var/tmp|Q:\\win|W:\\windows"},
        {"the default Windows directory and data home",
         {{"ORBEL_WINDIR", ""}, {"XDG_DATA_HOME", ""}},
         {},
         "%SystemRoot%|%APPDATA%",
         "U:\\ada\\.local\\share\\orbel\\windows|U:\\ada\\.local\\share"},
        {"a home at a drive's root",
         {{"HOME", dir.native("home")}},
         {},
         "%USERPROFILE%|%HOMEDRIVE%|%HOMEPATH%",
         "U:\\|U:|\\"},
        {"directories on no mapped drive",
         {{"ORBEL_DRIVES", "C=" + dir.native("c")}},
         {},
         "%SystemRoot%|%SystemDrive%|%ProgramFiles%|%USERPROFILE%|%TEMP%|%OS%",
         "%SystemRoot%|%SystemDrive%|%ProgramFiles%|%USERPROFILE%|%TEMP%|Windows_NT"},
        {"no TMPDIR", {{"TMPDIR", ""}}, {}, "%TMP%", "C:\\tmp"},
        {"the user's name from the account",
         {{"USER", ""}, {"LOGNAME", ""}},
         {},
         "%USERNAME%",
         user->pw_name},
        {"LOGNAME without USER", {{"USER", ""}, {"LOGNAME", "bob"}}, {}, "%USERNAME%", "bob"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        settings();
        for (const auto& [name, value] : r.settings)
            dir.setSetting(name, value);
        for (const auto& [name, value] : r.environment)
            dir.setEnv(name, value);
        EXPECT_EQ(expand(r.source), r.expanded) << r.source;
        for (const auto& [name, value] : r.environment)
            dir.unsetEnv(name);
    }
}

} // namespace
