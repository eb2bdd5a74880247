// What the platform makes sure of when it is loaded, for any host: descriptors 0, 1 and 2
// are open. A process started with one of them closed would otherwise hand that number to
// the first file it opens, and whatever the program writes to its standard output or error
// would go into the user's file. A closed one is opened on /dev/null, as a shell does.
#include "platform/sys.h"

#include <fcntl.h>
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

} // namespace
