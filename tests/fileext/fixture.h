// A fixture directory for the FILEEXT tests, made afresh for each test:
//   .hidden  a.txt (100 bytes)  b.dat (40,000 bytes)  noext  ro.txt (read-only)  sub/inner.txt
// with the deliverable loaded, TZ fixed at one hour east of UTC without daylight saving,
// and the default drive mapping (C: is /). The directory is the test's scratch directory and
// its current directory. Every file search the test began is closed by its end, as every
// record is released.
#pragma once

#include "tests/support/plugin.h"
#include "tests/support/scratch.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fileexttest {

namespace fs = std::filesystem;

// A Lisp string literal for a text: quotes and backslashes escaped.
std::string lispString(std::string_view text);
// The Windows form of an absolute Linux path under the default mapping.
std::string windowsForm(const fs::path& native);
// The number a reply holds, integer or real.
double numberOf(const orbtest::Reply& reply);

class FileExt : public orbtest::PluginTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A Lisp string literal of a name inside the fixture directory.
    std::string at(std::string_view name) const { return lispString(native(name)); }
    std::string native(std::string_view name) const;
    // Lisp argument text with the fixture directory put in for each {}.
    std::string withRoot(std::string_view args) const;
    void writeFile(std::string_view name, std::uintmax_t size) const;
    // A file of the given size whose bytes are not stored.
    void sparseFile(std::string_view name, std::uintmax_t size) const;
    void setModTime(std::string_view name, long long seconds) const;
    // For the rest of the test; a null value unsets.
    void setEnv(const char* name, const char* value);
    void setZone(const char* tz) { setEnv("TZ", tz); }

    orbtest::Scratch scratch;
    const fs::path& root = scratch.root();

  private:
    std::size_t searches_ = 0; // file searches open before the test
};

} // namespace fileexttest
