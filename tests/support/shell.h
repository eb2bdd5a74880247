// A word for the POSIX shell, for the tests that hand it a command line: the text in single
// quotes, so that a path with blanks, dots or capitals reaches the program as it is.
#pragma once

#include <string>

namespace orbtest {

inline std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace orbtest
