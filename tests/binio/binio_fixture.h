// A deliverable loaded into the host, a scratch directory of the test's own, and steps of
// BINIO calls checked by value, printed text and status.
#pragma once

#include "host/codes.h"
#include "tests/support/plugin.h"
#include "tests/support/scratch.h"

#include <string>
#include <vector>

namespace biniotest {

// "61 62 0D" for the bytes of a text, and back.
std::string hex(const std::string& bytes);
std::string unhex(const std::string& text);

// The same kinds and exactly the same numbers, NaN bit patterns included.
bool sameValue(const lisp::Value& a, const lisp::Value& b);

// The value of a reply as the Lisp text `expected` reads ("<void>" for no value), by sameValue.
::testing::AssertionResult gives(const orbtest::Reply& reply, const std::string& expected);

// The usage text followed by the message of a handle that is not open.
std::string notOpen(const std::string& usage);

// One call of a script: `args` with each $ standing for the handle; the expected value, the
// text screen (nothing, unless given) and the entry point's answer.
struct Step {
    std::string fn;
    std::string args;
    std::string value = "<void>";
    std::string screen = "";
    int answer = AcRx::kRetOK;
};

class BinioTest : public orbtest::PluginTest {
  protected:
    // A name in the scratch directory, and the same as a Lisp string.
    std::string path(const std::string& name) const;
    std::string lispPath(const std::string& name) const;

    void writeFile(const std::string& name, const std::string& bytes) const;
    std::string readFile(const std::string& name) const;
    bool exists(const std::string& name) const;

    // binio-fopen, which must succeed; answers the handle.
    int open(const std::string& name, const std::string& mode);
    void close(int handle);
    // The file's position as binio-ftell answers it.
    long tell(int handle);

    void run(const std::vector<Step>& steps, int handle);

  private:
    orbtest::Scratch scratch_;
};

} // namespace biniotest
