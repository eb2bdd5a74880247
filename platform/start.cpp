// What the platform makes sure of when it is loaded, for any host. Descriptors 0, 1 and 2 are
// open: a process started with one of them closed would otherwise hand that number to the
// first file it opens, and whatever the program writes to its standard output or error would
// go into the user's file. A closed one is opened on /dev/null, as a shell does. And a write to
// a pipe or FIFO whose reader has gone fails with "Broken pipe", as on Windows, which has no
// signal for it, instead of ending the process.
#include "platform/sys.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

__attribute__((constructor)) void openStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        struct stat st;
        if (sys::fstat(fd, &st) == 0 || errno != EBADF) continue;
        // The lowest free number is this one: those below it are open.
        int opened = sys::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
        if (opened != fd && opened >= 0) sys::close(opened); // cannot be, but never keep a stray
    }
}

// A host that handles the signal itself keeps its handler.
__attribute__((constructor)) void ignoreBrokenPipes() {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) != 0) return;
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL)
        ::signal(SIGPIPE, SIG_IGN);
}

} // namespace
