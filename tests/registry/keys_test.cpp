// registry-delete, registry-descendents, and registry-write of nil: which keys go, which
// are refused, and what the lists hold.
#include "args/args.h"
#include "registry/registry.h"
#include "tests/registry/fixture.h"
#include "tests/support/regstore.h"

#include <gtest/gtest.h>

namespace {

using namespace win32;
using namespace registry;

class Keys : public regtest::RegistryTest {
  protected:
    void SetUp() override {
        RegistryTest::SetUp();
        for (const char* path : {"HKCU\\Tree\\beta", "HKCU\\Tree\\Alpha\\Inner",
                                 "HKCU\\Tree\\gamma", "HKCU\\Tree\\_last", "HKCU\\Other"})
            ASSERT_EQ(run(registry_write, regtest::lispString(path) + " \"v\" 1").value, "1");
    }
    std::string list(const char* path) {
        return run(registry_descendents, regtest::lispString(path)).value;
    }
};

TEST_F(Keys, DescendentsAreTheKeysDirectlyBelowInTheSystemsOrder) {
    // Names no key is made with any more, as a store may still hold them: one of 300
    // characters, listed, and one too long for the name buffer, passed over.
    const std::string name300(300, 'b');
    run(registry_write, R"("HKCU\\Long\\a" "v" 1)");
    run(registry_write, R"("HKCU\\Long\\c" "v" 1)");
    orbtest::OtherProgram other(storePath);
    ASSERT_TRUE(other.putKeys("Long", {name300}));
    ASSERT_TRUE(other.putKeys("Long", {std::string(3000, 'B')}));
    const std::string longList = "(\"a\" \"" + name300 + "\" \"c\")";
    struct Row {
        const char* path;
        const char* list;
    } rows[] = {
        {"HKCU\\Tree", R"(("Alpha" "beta" "gamma" "_last"))"},
        {"HKCU\\TREE\\", R"(("Alpha" "beta" "gamma" "_last"))"},
        {"HKCU\\", R"(("Long" "Other" "Tree"))"},
        {"HKCU\\Tree\\Alpha", R"(("Inner"))"},
        {"HKCU\\Tree\\beta", "nil"}, // no subkeys, though values
        {"HKCU\\Nothing", "nil"},
        {"HKU\\", "nil"},
        {"HKCU\\Long", longList.c_str()},
    };
    for (const auto& r : rows)
        EXPECT_EQ(list(r.path), r.list) << r.path;
}

TEST_F(Keys, DeleteRemovesAKeyWithoutSubkeys) {
    struct Row {
        const char* args;
        const char* answer;
        const char* after; // descendents of HKCU\Tree afterwards
    } rows[] = {
        {R"("HKCU\\Tree" "nothing")", "nil", R"(("Alpha" "beta" "gamma" "_last"))"},
        {R"("HKCU\\Tree" "Alpha")", "nil", R"(("Alpha" "beta" "gamma" "_last"))"}, // subkeys
        {R"("HKCU\\Tree" "v")", "nil", R"(("Alpha" "beta" "gamma" "_last"))"},     // a value
        {R"("HKCU\\Missing" "beta")", "nil", R"(("Alpha" "beta" "gamma" "_last"))"},
        {R"("HKCU\\Tree" "BETA")", "T", R"(("Alpha" "gamma" "_last"))"},
        {R"("HKCU\\Tree" "Alpha\\Inner")", "T", R"(("Alpha" "gamma" "_last"))"},
        {R"("HKCU\\Tree" "Alpha")", "T", R"(("gamma" "_last"))"},
        {R"("HKCU\\" "Tree")", "nil", R"(("gamma" "_last"))"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.args);
        regtest::Outcome o = run(registry_delete, r.args);
        EXPECT_EQ(o.status, RSRSLT);
        EXPECT_EQ(o.value, r.answer);
        EXPECT_EQ(list("HKCU\\Tree"), r.after);
    }
    // The values of a deleted key went with it.
    run(registry_write, R"("HKCU\\Tree\\beta" "w" 2)");
    EXPECT_EQ(run(registry_read, R"("HKCU\\Tree\\beta" "v")").value, "nil");
}

TEST_F(Keys, WritingNilDeletesTheSubkeyAndAnswersNoResult) {
    regtest::Outcome o = run(registry_write, R"("HKCU\\Tree" "gamma" nil)");
    EXPECT_EQ(o.status, RSRSLT);
    EXPECT_EQ(o.value, "<void>");
    EXPECT_EQ(list("HKCU\\Tree"), R"(("Alpha" "beta" "_last"))");
    // Nothing to delete: still no result; the key named by the path is made on the way.
    o = run(registry_write, R"("HKCU\\Made\\Here" "nothing" nil)");
    EXPECT_EQ(o.status, RSRSLT);
    EXPECT_EQ(o.value, "<void>");
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Made\\Here"));
    // A value of that name is no subkey and stays.
    o = run(registry_write, R"("HKCU\\Other" "v" nil)");
    EXPECT_EQ(run(registry_read, R"("HKCU\\Other" "v")").value, "1");
}

TEST_F(Keys, ArgumentErrors) {
    struct Row {
        int (*handler)();
        const char* args;
        const char* screen;
    } rows[] = {
        {registry_delete, R"("HKCU\\Tree")",
         "(registry-delete path key) bad 2-th argument type:  no string\n"
         "(registry-delete path key) bad 2-th argument type:  no string\n"},
        {registry_delete, R"(1 "beta")",
         "(registry-delete path key) bad 1-th argument type:  no string\n"
         "(registry-delete path key) bad 1-th argument type:  no string\n"},
        {registry_descendents, "",
         "(registry-descendents key) bad 1-th argument type:  no string\n"
         "(registry-descendents key) bad 1-th argument type:  no string\n"},
    };
    for (const auto& r : rows) {
        regtest::Outcome o = run(r.handler, r.args);
        EXPECT_EQ(o.status, RSERR) << r.args;
        EXPECT_EQ(o.value, "<void>") << r.args;
        EXPECT_EQ(o.screen, r.screen) << r.args;
    }
    EXPECT_EQ(list("HKCU\\Tree"), R"(("Alpha" "beta" "gamma" "_last"))");
}

} // namespace
