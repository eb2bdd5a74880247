// Runs each scripts/NAME.lsp with lisphost and compares its text screen with NAME.out.
// A script's first lines may say how it runs:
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

class Script : public ::testing::TestWithParam<std::string> {};

TEST_P(Script, ScreenMatches) {
    fs::path lsp = scripts / (GetParam() + ".lsp");
    std::string source = slurp(lsp);
    std::vector<std::string> args = words(header(source, "options"));
    args.push_back(lsp.filename().string());
    std::string exit = header(source, "exit");
    lisptest::Run r = lisptest::lisphost(args, "", scripts.string());
    EXPECT_EQ(r.out, slurp(fs::path(lsp).replace_extension(".out")));
    EXPECT_EQ(r.status, exit.empty() ? 0 : std::stoi(exit));
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Lisp, Script, ::testing::ValuesIn(scriptNames()),
                         [](const auto& info) { return info.param; });

} // namespace
