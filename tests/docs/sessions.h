// The lisphost sessions of the reference pages: fenced blocks marked `lisphost` (optionally
// followed by lisphost's options), whose lines after "Command: " are typed and whose other
// lines are what the program shows.
#pragma once

#include <string>
#include <vector>

namespace docstest {

struct Session {
    int line = 0;                   // of the opening fence, 1-based
    std::vector<std::string> args;  // lisphost's options from the fence's info string
    std::vector<std::string> input; // the lines typed after "Command: "
    std::string screen;             // every other line, each ended by a line feed
};

std::vector<Session> sessions(const std::string& page);

// What went wrong in one session run against the program, or "" when it showed what the page
// shows. `dir` is the directory it runs in.
std::string check(const Session& session, const std::string& dir);

} // namespace docstest
