// Runs the lisphost program for a test: arguments, standard input, and what it printed.
#pragma once

#include <string>
#include <vector>

namespace lisptest {

struct Run {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out, err;
};

// Runs build/.../bin/lisphost with the arguments, in the directory given (or the current
// one), with the input text on a pipe as its standard input.
Run lisphost(const std::vector<std::string>& args, const std::string& input = "",
             const std::string& dir = "");

// The program file.
std::string program();

// The name the plug-in and lisphost give a local path, with `\` separators. On Linux the
// drive C: is mapped to `/` (the default of ORBEL_DRIVES), so /home/ada is C:\home\ada; on
// Windows a path is its own name.
std::string windowsForm(const std::string& path);

} // namespace lisptest
