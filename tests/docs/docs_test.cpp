// Every lisphost session in the reference pages, run against the program: a page can never
// show what the program does not do.
#include "tests/docs/sessions.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> pages() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(DOCS_DIR))
        if (entry.path().extension() == ".md") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each session runs in a scratch directory of its own, which is also drive D: and the home of
// every store the plug-in keeps (registry, Windows directory), so that what a page shows
// does not depend on the machine. The program takes them from its environment.
class Scratch {
  public:
    Scratch() : dir_(scratch_.root().string()) {
        scratch_.setEnv("ORBEL_DRIVES", "D=" + dir_);
        scratch_.setEnv("ORBEL_REGISTRY", dir_ + "/registry.sqlite3");
        scratch_.setEnv("ORBEL_WINDIR", dir_ + "/windows");
        scratch_.setEnv("XDG_DATA_HOME", dir_ + "/data");
        scratch_.setEnv("LANG", "en_US.UTF-8");
        scratch_.unsetEnv("LC_ALL");
        scratch_.setEnv("TZ", "UTC");
    }
    const std::string& dir() const { return dir_; }

  private:
    orbtest::Scratch scratch_;
    std::string dir_;
};

class Page : public ::testing::TestWithParam<std::string> {};

TEST_P(Page, SessionsShowWhatTheProgramShows) {
    std::string text = readFile(fs::path(DOCS_DIR) / GetParam());
    for (const docstest::Session& session : docstest::sessions(text)) {
        Scratch scratch;
        EXPECT_EQ(docstest::check(session, scratch.dir()), "") << GetParam();
    }
}

INSTANTIATE_TEST_SUITE_P(Docs, Page, ::testing::ValuesIn(pages()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = fs::path(info.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The checker itself: sessions are found with their options, and a page whose text differs
// from the program's by one character fails.
TEST(Sessions, ParsedWithTheirOptionsAndOtherBlocksLeftAlone) {
    auto found = docstest::sessions("text\n```lisp\n(not run)\n```\n"
                                    "```lisphost --app orbel13\nCommand: (+ 1 2)\n3\n```\n");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].line, 5);
    EXPECT_EQ(found[0].args, (std::vector<std::string>{"--app", "orbel13"}));
    EXPECT_EQ(found[0].input, (std::vector<std::string>{"(+ 1 2)"}));
    EXPECT_EQ(found[0].screen, "3\n");
}

TEST(Sessions, AChangedExampleFails) {
    Scratch scratch;
    const char* pages[][2] = {
        {"```lisphost\nCommand: (binio-version)\n2.26\n```\n", ""},
        {"```lisphost\nCommand: (binio-version)\n2.27\n```\n", "mismatch"},
        {"```lisphost\nCommand: (binio-version)\n```\n", "mismatch"},
    };
    for (auto& [page, expected] : pages) {
        auto found = docstest::sessions(page);
        ASSERT_EQ(found.size(), 1u);
        std::string why = docstest::check(found[0], scratch.dir());
        EXPECT_EQ(why.empty(), std::string(expected).empty()) << page << why;
    }
}

} // namespace
