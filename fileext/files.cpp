// FILEEXT file queries and file times: directory and readable tests, size, attributes,
// modification time as seconds or as a cdate real, deletion and the run time.
#include "fileext/fileext.h"

#include "args/args.h"
#include "platform/crt.h"
#include "platform/win32.h"

#include <cstring>
#include <ctime>
#include <string>

namespace fileext {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool statOf(const char* name, struct crt::_stat* st) {
    return crt::_stat(name, st) == 0;
}

} // namespace

// ---- Shared within the module ----------------------------------------------------------

bool isDirectory(char* path) {
    std::size_t n = std::strlen(path);
    if (n > 0 && isSeparator(path[n - 1])) path[n - 1] = '\0';
    struct crt::_stat st;
    return statOf(path, &st) && (st.st_mode & crt::_S_IFMT) == crt::_S_IFDIR;
}

int timeToCdate(std::int32_t seconds, double* cdate) {
    std::time_t t = seconds;
    const std::tm* lt = crt::localtime(&t);
    if (!lt) return 0;
    // The nearest double to the digits YYYYMMDD.HHMMSS: the digits as one whole number (exact
    // in a double) divided by 10^6, which rounds once. Adding the time with the factors 0.01,
    // 0.0001 and 1e-6 rounds at each step and lands next to it for some seconds.
    std::int32_t date = (lt->tm_year + 1900) * 10000 + (lt->tm_mon + 1) * 100 + lt->tm_mday;
    std::int64_t digits =
        std::int64_t{date} * 1000000 + lt->tm_hour * 10000 + lt->tm_min * 100 + lt->tm_sec;
    *cdate = static_cast<double>(digits) / 1e6;
    return 1;
}

const char* fileNameArg(const char* usage) {
    argBegin(usage);
    const char* name = argString(0);
    if (!name) argFail(ERR_NO_STRING);
    return name;
}

// ---- Handlers ----------------------------------------------------------------------------

int orb_file_directory_p() {
    const char* name = fileNameArg("(orb-%file-directory-p filename)");
    if (!name) return RSERR;
    std::string path = name; // the test shortens its text; the argument stays the host's
    return retBool(isDirectory(path.data()));
}

int orb_file_readable_p() {
    const char* name = fileNameArg("(orb-%file-readable-p filename)");
    if (!name) return RSERR;
    struct crt::_stat st;
    return retBool(statOf(name, &st) && (st.st_mode & crt::_S_IREAD));
}

int orb_file_systime() {
    const char* name = fileNameArg("(orb-%file-systime filename)");
    if (!name) return RSERR;
    struct crt::_stat st;
    double cdate;
    if (statOf(name, &st) && timeToCdate(st.st_mtime, &cdate))
        acedRetReal(cdate);
    else
        acedRetNil();
    return RSRSLT;
}

int orb_file_modtime() {
    const char* name = fileNameArg("(orb-%file-modtime filename)");
    if (!name) return RSERR;
    struct crt::_stat st;
    if (statOf(name, &st))
        acedRetReal(static_cast<double>(st.st_mtime));
    else
        acedRetNil();
    return RSRSLT;
}

int orb_file_size() {
    const char* name = fileNameArg("(orb-%file-size filename)");
    if (!name) return RSERR;
    struct crt::_stat st;
    if (statOf(name, &st))
        retUnsigned(static_cast<std::uint32_t>(st.st_size));
    else
        acedRetNil();
    return RSRSLT;
}

int orb_file_delete() {
    const char* name = fileNameArg("(orb-file-delete filename)");
    if (!name) return RSERR;
    return retBool(crt::remove(name) == 0);
}

int orb_file_attrib() {
    const char* name = fileNameArg("(orb-%file-attrib filename)");
    if (!name) return RSERR;
    win32::DWORD attributes = win32::GetFileAttributesA(name);
    if (attributes == win32::INVALID_FILE_ATTRIBUTES)
        acedRetNil();
    else
        retUnsigned(attributes);
    return RSRSLT;
}

int orb_internal_time_to_cdate() {
    argBegin("(orb-%internal-time->cdate modtime)");
    std::int32_t seconds;
    if (!argInt(&seconds, 0)) {
        argFail(ERR_NO_NUMBER);
        return RSERR;
    }
    double cdate;
    if (timeToCdate(seconds, &cdate))
        acedRetReal(cdate);
    else
        acedRetNil();
    return RSRSLT;
}

// Reads no argument: the cursor stays as the previous call left it.
int orb_get_internal_run_time() {
    retUnsigned(static_cast<std::uint32_t>(crt::clock()) / 10);
    return RSRSLT;
}

} // namespace fileext
