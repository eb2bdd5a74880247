#include "tests/registry/fixture.h"

#include "lisphost/apps/host.h"
#include "lisphost/lang/printer.h"
#include "platform/settings.h"

#include <gtest/gtest.h>

namespace regtest {

using namespace win32;

std::string lispString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void RegistryTest::SetUp() {
    orbtest::ProbeTest::SetUp();
    storePath = dir / "registry.sqlite3";
    platform::setSetting("ORBEL_REGISTRY", storePath.c_str());
}

void RegistryTest::TearDown() {
    lisphost::setBreak(false);
    platform::resetSettings();
    orbtest::ProbeTest::TearDown();
}

Outcome RegistryTest::run(int (*handler)(), const std::string& args) {
    orbtest::ProbeRun r = orbtest::runProbe(handler, args);
    const lisphost::CallResult& c = r.result;
    return {r.status, c.hasValue ? lisp::prin1(c.value) : "<void>", c.resultType, r.screen};
}

RegistryTest::Stored RegistryTest::stored(HKEY root, const char* subKey, const char* name) {
    Stored s;
    HKEY key;
    if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return s;
    DWORD size = 0, type = REG_NONE;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::string bytes(size, '\0');
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()),
                             &size) == ERROR_SUCCESS)
            s = {type, bytes.substr(0, size)};
    }
    RegCloseKey(key);
    return s;
}

void RegistryTest::put(HKEY root, const char* subKey, const char* name, DWORD type,
                       const std::string& bytes) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(root, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

bool RegistryTest::keyExists(HKEY root, const char* subKey) {
    HKEY key;
    if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

} // namespace regtest
