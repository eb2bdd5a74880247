// REGISTRY compiled into the test and hosted in-process, each handler run as the body of a
// probe function, over a store of the test's own in a scratch directory.
#pragma once

#include "platform/win32.h"
#include "tests/support/probe.h"
#include "tests/support/scratch.h"

#include <string>

namespace regtest {

struct Outcome {
    int status = 0;
    std::string value; // prin1 form, "<void>" for no value
    int resultType = 0;
    std::string screen;
};

// A Lisp string literal for a text: quotes and backslashes escaped.
std::string lispString(const std::string& text);

// The test's scratch directory; dir / "name" names a file in it.
class ScratchDir {
  public:
    std::string operator/(const std::string& name) const { return scratch_.native(name); }

  private:
    orbtest::Scratch scratch_;
};

class RegistryTest : public orbtest::ProbeTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a handler with arguments read from text.
    Outcome run(int (*handler)(), const std::string& args);
    // The type and bytes stored for a value, as the stand-in answers them; type REG_NONE
    // with "missing" when there is no such key or value.
    struct Stored {
        win32::DWORD type = win32::REG_NONE;
        std::string bytes = "missing";
    };
    Stored stored(win32::HKEY root, const char* subKey, const char* name);
    // Puts a value in through the stand-in.
    void put(win32::HKEY root, const char* subKey, const char* name, win32::DWORD type,
             const std::string& bytes);
    bool keyExists(win32::HKEY root, const char* subKey);

    ScratchDir dir;
    std::string storePath;
};

} // namespace regtest
