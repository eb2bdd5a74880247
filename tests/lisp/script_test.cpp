// Runs each scripts/NAME.lsp with lisphost and compares its text screen with NAME.out, on
// Linux and, in the Windows build, under Wine. A script's first lines may say how it runs:
//   ;; options: --no-app        arguments before the script's name
//   ;; exit: 1                  the exit status expected (0 unless said)
#include "tests/lisp/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const fs::path scripts = LISP_SCRIPTS_DIR;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> scriptNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(scripts))
        if (e.path().extension() == ".lsp" &&
            fs::exists(fs::path(e.path()).replace_extension(".out")))
            names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The value of a ";; key: value" header line, or empty.
std::string header(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string line, prefix = ";; " + key + ": ";
    while (std::getline(lines, line) && line.rfind(";;", 0) == 0)
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    return {};
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Where Windows answers differently on purpose: a line of NAME.out as Linux prints it, the
// line Windows prints in its place, and why. Every other line is the same on both sides.
struct Difference {
    const char* script;
    const char* onLinux;
    const char* onWindows;
    const char* why;
};
const Difference differences[] = {
    {"arxload",
     R"((ARXLOAD "common.lsp") => "error: ARXLOAD failed: \"common.lsp\": invalid ELF header")",
     R"((ARXLOAD "common.lsp") => "error: ARXLOAD failed: \"common.lsp\": Bad EXE format for common.lsp.")",
     "a file that is no library: the system loader's reason, in its own words"},
    {"language", R"((VL-FILENAME-BASE (FINDFILE "loaded/VALUES.lsp")) => "values")",
     R"((VL-FILENAME-BASE (FINDFILE "loaded/VALUES.lsp")) => "VALUES")",
     "a name in another case: Linux names are case-sensitive, so the host looks for the file "
     "without regard to case and answers the name it has on disk; Windows finds it under any "
     "case, and the name stays as written"},
    {"platform", R"((SETQ H (BINIO-FOPEN "platform-tmp\\Plan.BIN" "w")) => 3)",
     R"((SETQ H (BINIO-FOPEN "platform-tmp\\Plan.BIN" "w")) => 4)",
     "the first handle: the Linux runtime's table holds only the plug-in's own opens; the "
     "Windows runtime is the host's too, which holds its copy of standard output on 3"},
    {"platform", R"((ORB-%FILE-SIZE "platform-tmp\\plan.bin") => nil)",
     R"((ORB-%FILE-SIZE "platform-tmp\\plan.bin") => 13)",
     "Linux names are case-sensitive; Windows finds Plan.BIN as plan.bin"},
    {"platform", R"((ORB-%DOS-FILENAME "platform-tmp\\Plan.BIN") => "platform-tmp\\Plan.BIN")",
     R"((ORB-%DOS-FILENAME "platform-tmp\\Plan.BIN") => "PLAT~EYA\\Plan.BIN")",
     "the Linux volumes have no 8.3 names; Wine's volume makes them (a hash of the long name)"},
    {"platform",
     R"((ORB-%DOS-FILENAME "platform-tmp\\A long file name.text") => "platform-tmp\\A long file name.text")",
     R"((ORB-%DOS-FILENAME "platform-tmp\\A long file name.text") => "PLAT~EYA\\A_LO~RBX.TEX")",
     "as above"},
    {"platform", R"((ORB-%GET-DRIVES-STRING) => "C")", R"((ORB-%GET-DRIVES-STRING) => "CZ")",
     "the drives: on Linux C: is mapped to / unless ORBEL_DRIVES says more; Wine has C: for "
     "its own tree and Z: for /"},
};

#ifdef _WIN32
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

// The screen expected of a script on this side.
std::string expectedScreen(const std::string& name) {
    std::string text = slurp(scripts / (name + ".out"));
    for (const Difference& d : differences) {
        if (d.script != name) continue;
        std::string line = std::string(d.onLinux) + "\n";
        std::size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos) << name << ".out has no line " << d.onLinux;
        if (onWindows && at != std::string::npos)
            text.replace(at, line.size(), std::string(d.onWindows) + "\n");
    }
    return text;
}

class Script : public ::testing::TestWithParam<std::string> {};

TEST_P(Script, ScreenMatches) {
    fs::path lsp = scripts / (GetParam() + ".lsp");
    std::string source = slurp(lsp);
    std::vector<std::string> args = words(header(source, "options"));
    args.push_back(lsp.filename().string());
    std::string exit = header(source, "exit");
    lisptest::Run r = lisptest::lisphost(args, "", scripts.string());
    EXPECT_EQ(r.out, expectedScreen(GetParam()));
    EXPECT_EQ(r.status, exit.empty() ? 0 : std::stoi(exit));
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Lisp, Script, ::testing::ValuesIn(scriptNames()),
                         [](const auto& info) { return info.param; });

} // namespace
