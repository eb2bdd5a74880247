#include "tests/docs/sessions.h"

#include "tests/lisp/run.h"

#include <sstream>

namespace docstest {
namespace {

const std::string prompt = "Command: ";
const std::string fence = "```";

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

} // namespace

std::vector<Session> sessions(const std::string& page) {
    std::vector<Session> found;
    std::istringstream in(page);
    std::string line;
    Session* open = nullptr;
    bool inOtherBlock = false;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.rfind(fence, 0) == 0) {
            if (open || inOtherBlock) {
                open = nullptr;
                inOtherBlock = false;
                continue;
            }
            std::vector<std::string> info = words(line.substr(fence.size()));
            if (!info.empty() && info[0] == "lisphost") {
                found.push_back({number, {info.begin() + 1, info.end()}, {}, {}});
                open = &found.back();
            } else {
                inOtherBlock = true;
            }
            continue;
        }
        if (!open) continue;
        if (line.rfind(prompt, 0) == 0)
            open->input.push_back(line.substr(prompt.size()));
        else
            open->screen += line + "\n";
    }
    return found;
}

std::string check(const Session& session, const std::string& dir) {
    std::string typed;
    for (const std::string& line : session.input)
        typed += line + "\n";
    lisptest::Run run = lisptest::lisphost(session.args, typed, dir);
    if (run.out == session.screen) return "";
    std::ostringstream why;
    why << "the session at line " << session.line << " shows\n"
        << session.screen << "but lisphost showed\n"
        << run.out;
    if (!run.err.empty()) why << "and on standard error\n" << run.err;
    return why.str();
}

} // namespace docstest
