#include "tests/lisp/run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>

namespace lisptest {
namespace {

void readInto(int fd, std::string& out, bool& open) {
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0)
        out.append(buf, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR)
        open = false;
}

} // namespace

std::string program() {
    return LISPHOST_PROGRAM;
}

std::string windowsForm(const std::string& path) {
    std::string win = "C:" + path;
    for (char& c : win)
        if (c == '/') c = '\\';
    return win;
}

Run lisphost(const std::vector<std::string>& args, const std::string& input,
             const std::string& dir) {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return {};
    // ORBEL_LISPHOST_UNDER: a program with its options, words separated by blanks, that runs
    // lisphost (valgrind for the suites' valgrind runs).
    std::vector<std::string> argv;
    if (const char* under = std::getenv("ORBEL_LISPHOST_UNDER")) {
        std::istringstream words(under);
        for (std::string w; words >> w;)
            argv.push_back(w);
    }
    argv.push_back(program());
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> cargs;
        for (auto& a : argv)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        execvp(cargs[0], cargs.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    std::signal(SIGPIPE, SIG_IGN);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) { /* it may quit early */
    }
    close(in[1]);
    Run r;
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (outOpen && (fds[0].revents & (POLLIN | POLLHUP))) readInto(out[0], r.out, outOpen);
        if (errOpen && (fds[1].revents & (POLLIN | POLLHUP))) readInto(err[0], r.err, errOpen);
    }
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace lisptest
