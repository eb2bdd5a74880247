// Windows API profile (INI) files over Linux files.
//
//   Names: where a profile file lies (the Windows directory, the path view)
//   Links: following them only where the kernel's rule for shared directories would
//   Reading: the file's bytes split into lines, each a section header, a key or neither
//   Answers: the buffer protocol of GetPrivateProfileStringA
//   Editing: the bytes of the file after one write, every other byte kept
//   Replacing: the advisory lock and its wait, the new file beside the old one, the rename
//   The two calls
#include "platform/interrupt.h"
#include "platform/settings.h"
#include "platform/sys.h"
#include "platform/win32_detail.h"
#include "platform/winpath.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {
namespace {

// ---- Names -----------------------------------------------------------------------------

// Where a profile file lies: its directory and its name in it, as Linux paths.
struct Place {
    std::string dir;
    std::string base;
    std::string path() const { return dir + "/" + base; }
};

// The Windows directory and the directories above it, as far as they are missing. They are
// the user's alone, as the registry's are: the files in them are of one user's session.
bool makeDirectories(const std::string& dir) {
    struct stat st;
    if (sys::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    std::size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeDirectories(dir.substr(0, slash)))
        return false;
    return sys::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool hasDirectoryPart(std::string_view name) {
    return name.find_first_of("\\/") != std::string_view::npos ||
           (name.size() >= 2 && name[1] == ':');
}

// Null when the name reaches no file; the Windows directory is made on request. The last
// error is set on failure.
std::optional<Place> placeOf(LPCSTR fileName, bool makeWindowsDirectory) {
    // No name is the system's own profile, as on Windows.
    std::string_view name = fileName ? fileName : "win.ini";
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    if (!hasDirectoryPart(name)) {
        std::optional<std::string> dir = platform::windowsDirectory();
        if (!dir) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return std::nullopt;
        }
        if (makeWindowsDirectory && !makeDirectories(*dir)) {
            SetLastError(detail::fromLinux(errno));
            return std::nullopt;
        }
        return Place{*dir, std::string(name)};
    }
    std::optional<winpath::Location> loc =
        winpath::hasWildcard(name) ? std::nullopt : winpath::locate(name);
    std::optional<std::string> native = loc ? loc->native() : std::nullopt;
    if (!native || loc->isRoot() || loc->trailingSeparator) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    std::size_t slash = native->find_last_of('/');
    return Place{slash == 0 ? "/" : native->substr(0, slash), native->substr(slash + 1)};
}

// ---- Links -----------------------------------------------------------------------------

// The kernel's rule for links in a directory that is sticky and writable by all (/tmp): only
// a link of the follower's own or of the directory's owner is followed, so that another
// user's link cannot turn a write onto a file of ours. Kept here whether or not the kernel
// enforces it, since the write follows the links itself.
bool mayFollow(const struct stat& link, const struct stat& dir) {
    if ((dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

constexpr int maxLinks = 40; // as the kernel allows in one name

// The names in `path`, pushed so that the first comes off the back first.
void pushNames(std::vector<std::string>& names, std::string_view path) {
    std::vector<std::string> ahead;
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at) ahead.emplace_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    names.insert(names.end(), ahead.rbegin(), ahead.rend());
}

// Where the file lies, every link on the way followed as the kernel follows one, so that it
// is replaced where it lies and the links stay. Null with errno set: EACCES for a link the
// rule refuses, ELOOP for too many; a missing last name is a file still to be made.
std::optional<Place> resolved(const Place& place) {
    std::vector<std::string> names;
    pushNames(names, place.path());
    if (!place.dir.starts_with('/')) { // a relative ORBEL_WINDIR
        char cwd[PATH_MAX];
        if (!sys::getcwd(cwd, sizeof cwd)) return std::nullopt;
        pushNames(names, cwd);
    }
    std::string done; // the resolved directories so far, no link among them; "" is the root
    int links = 0;
    while (!names.empty()) {
        std::string name = std::move(names.back());
        names.pop_back();
        if (name == ".") continue;
        if (name == "..") {
            done.erase(std::min(done.size(), done.rfind('/')));
            continue;
        }
        std::string next = done + "/" + name;
        struct stat st;
        if (sys::fstatat(AT_FDCWD, next.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !names.empty()) return std::nullopt;
        } else if (S_ISLNK(st.st_mode)) {
            struct stat dir;
            if (sys::stat(done.empty() ? "/" : done.c_str(), &dir) != 0) return std::nullopt;
            if (!mayFollow(st, dir)) {
                errno = EACCES;
                return std::nullopt;
            }
            if (++links > maxLinks) {
                errno = ELOOP;
                return std::nullopt;
            }
            char target[PATH_MAX];
            ssize_t n = sys::readlink(next.c_str(), target, sizeof target);
            if (n < 0) return std::nullopt;
            if (n == static_cast<ssize_t>(sizeof target)) {
                errno = ENAMETOOLONG;
                return std::nullopt;
            }
            if (target[0] == '/') done.clear();
            pushNames(names, std::string_view(target, static_cast<std::size_t>(n)));
            continue;
        }
        done = std::move(next);
    }
    std::size_t slash = done.find_last_of('/');
    if (slash == std::string::npos || slash + 1 == done.size()) {
        errno = EISDIR; // the name came to the root
        return std::nullopt;
    }
    return Place{slash == 0 ? "/" : done.substr(0, slash), done.substr(slash + 1)};
}

// ---- Reading ---------------------------------------------------------------------------

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimFront(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view trim(std::string_view text) {
    text = trimFront(text);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Letters of the ANSI code page (1252) compared without regard to case.
unsigned char folded(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 0x10;
    if (c == 0x9F) return 0xFF;
    return c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (folded(a[i]) != folded(b[i])) return false;
    return true;
}

// One line of a file; offsets into the file's bytes.
struct Line {
    enum Kind { other, section, key };
    Kind kind = other;
    std::size_t begin = 0;   // first byte
    std::size_t end = 0;     // end of the text, before CR LF or LF
    std::size_t next = 0;    // first byte of the next line
    std::string_view name;   // a section's or key's name, trimmed
    std::size_t valueAt = 0; // a key's first byte after `=`
};

// A header runs from `[` to the first `]`; a line that begins with `[` but has no `]` is
// neither a header nor a key, and the section before it goes on. A key line has an `=`, and
// its name is what stands before the first one.
std::vector<Line> linesOf(std::string_view text) {
    std::vector<Line> lines;
    for (std::size_t at = 0; at < text.size();) {
        Line line;
        line.begin = at;
        std::size_t lf = text.find('\n', at);
        line.next = lf == std::string_view::npos ? text.size() : lf + 1;
        line.end = lf == std::string_view::npos ? text.size() : lf;
        if (line.end > at && lf != std::string_view::npos && text[line.end - 1] == '\r') --line.end;
        std::string_view body = trim(text.substr(at, line.end - at));
        if (body.starts_with('[')) {
            if (std::size_t close = body.find(']'); close != std::string_view::npos) {
                line.kind = Line::section;
                line.name = trim(body.substr(1, close - 1));
            }
        } else if (std::size_t eq = body.find('='); eq != std::string_view::npos) {
            line.kind = Line::key;
            line.name = trim(body.substr(0, eq));
            line.valueAt = static_cast<std::size_t>(body.data() - text.data()) + eq + 1;
        }
        lines.push_back(line);
        at = line.next;
    }
    return lines;
}

// A section as the lines from its header to the next header; lines before the first header
// belong to none.
struct Span {
    std::size_t header = 0, end = 0; // line indexes
};

std::optional<Span> findSection(const std::vector<Line>& lines, std::string_view name) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::section || !sameName(lines[i].name, name)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && lines[end].kind != Line::section)
            ++end;
        return Span{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<Line>& lines, Span span,
                                   std::string_view name) {
    for (std::size_t i = span.header + 1; i < span.end; ++i)
        if (lines[i].kind == Line::key && sameName(lines[i].name, name)) return i;
    return std::nullopt;
}

std::string_view valueOf(std::string_view text, const Line& line) {
    std::string_view value = trim(text.substr(line.valueAt, line.end - line.valueAt));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// An open that a signal interrupted is made again.
int openFile(const char* path, int flags, mode_t mode) {
    int fd;
    do
        fd = sys::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// The whole file; null when it cannot be read (errno set, ENOENT when it is missing).
std::optional<std::string> readAll(const std::string& path, int flags = 0) {
    int fd = openFile(path.c_str(), O_RDONLY | O_CLOEXEC | flags, 0);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[8192];
    for (;;) {
        ssize_t n = sys::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            sys::close(fd);
            errno = err;
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    sys::close(fd);
    return text;
}

// ---- Answers ---------------------------------------------------------------------------

DWORD answerText(std::string_view text, LPSTR buffer, DWORD size) {
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// Names each ended by a zero byte, then one more; each name once, as first spelt.
DWORD answerNames(const std::vector<std::string_view>& names, LPSTR buffer, DWORD size) {
    std::string list;
    std::vector<std::string_view> seen;
    for (std::string_view name : names) {
        // An empty name would read as the end of the list.
        if (name.empty()) continue;
        bool again = false;
        for (std::string_view s : seen)
            again = again || sameName(s, name);
        if (again) continue;
        seen.push_back(name);
        list.append(name);
        list += '\0';
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    if (list.empty()) {
        buffer[0] = buffer[1] = '\0';
        return 0;
    }
    if (list.size() < size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return static_cast<DWORD>(list.size());
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = buffer[size - 1] = '\0';
    return size - 2;
}

// ---- Editing ---------------------------------------------------------------------------

constexpr std::string_view lineEnd = "\r\n";

// Text at `at`, after a line end for an unended last line before it.
void insertLine(std::string& text, std::size_t at, std::string_view added) {
    std::string piece;
    if (at == text.size() && at > 0 && text.back() != '\n') piece += lineEnd;
    piece += added;
    piece += lineEnd;
    text.insert(at, piece);
}

// The file's bytes after the write; null when they stay as they are.
std::optional<std::string> edited(std::string_view original, std::string_view section, LPCSTR key,
                                  LPCSTR value) {
    std::string text(original);
    std::vector<Line> lines = linesOf(original);
    std::optional<Span> span = findSection(lines, section);

    if (!key) {
        if (!span) return std::nullopt;
        std::size_t end = span->end < lines.size() ? lines[span->end].begin : text.size();
        text.erase(lines[span->header].begin, end - lines[span->header].begin);
        return text;
    }
    std::string_view name = trim(key);
    if (!value) {
        if (!span) return std::nullopt;
        bool found = false;
        for (std::size_t i = span->end; i-- > span->header + 1;)
            if (lines[i].kind == Line::key && sameName(lines[i].name, name)) {
                text.erase(lines[i].begin, lines[i].next - lines[i].begin);
                found = true;
            }
        return found ? std::optional<std::string>(text) : std::nullopt;
    }
    // Written as Windows writes them: leading blanks dropped, trailing ones kept.
    std::string_view written = trimFront(value);
    std::string entry = std::string(trimFront(key)) + "=" + std::string(written);
    if (!span) {
        std::string header = "[" + std::string(section) + "]";
        insertLine(text, text.size(), header + std::string(lineEnd) + entry);
        return text;
    }
    if (std::optional<std::size_t> at = findKey(lines, *span, name)) {
        const Line& line = lines[*at];
        std::size_t from = line.valueAt;
        while (from < line.end && (text[from] == ' ' || text[from] == '\t'))
            ++from;
        if (original.substr(from, line.end - from) == written) return std::nullopt;
        text.replace(from, line.end - from, written);
        return text;
    }
    // After the section's last key, so that blank lines and comments before the next header
    // stay with that header.
    std::size_t after = span->header;
    for (std::size_t i = span->header + 1; i < span->end; ++i)
        if (lines[i].kind == Line::key) after = i;
    insertLine(text, lines[after].next, entry);
    return text;
}

// What could not be read back as written: a line break anywhere, `]` in a section name,
// `=` in a key name or a key name that reads as a header.
bool readsBack(std::string_view section, LPCSTR key, LPCSTR value) {
    auto breaks = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
    if (breaks(section) || section.find(']') != section.npos) return false;
    if (key) {
        std::string_view name = trim(key);
        if (breaks(name) || name.find('=') != name.npos || name.starts_with('[')) return false;
    }
    return !value || !breaks(value);
}

// ---- Replacing -------------------------------------------------------------------------

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = sys::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The new bytes in a file beside the old one, flushed and renamed over it, so that the name
// always holds a whole file. With the lock held only one writer uses the one temporary name;
// one left by a writer that died is replaced. The permission bits stay as they were.
bool replace(const Place& place, int dirFd, std::string_view bytes, const struct stat* old) {
    std::string temp = place.dir + "/." + place.base + ".orbel-tmp";
    std::string path = place.path();
    sys::unlink(temp.c_str());
    int fd = openFile(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      old ? 0600 : 0666);
    if (fd < 0) return false;
    bool done = writeAll(fd, bytes) && (!old || sys::fchmod(fd, old->st_mode & 07777) == 0) &&
                sys::fsync(fd) == 0;
    int err = errno;
    if (sys::close(fd) != 0 && done) {
        done = false;
        err = errno;
    }
    if (done && sys::rename(temp.c_str(), path.c_str()) != 0) {
        done = false;
        err = errno;
    }
    if (!done) {
        sys::unlink(temp.c_str());
        errno = err;
        return false;
    }
    // The rename itself lasts once the directory is flushed.
    sys::fsync(dirFd);
    return true;
}

std::int64_t millisecondsNow() {
    struct timespec now {};
    sys::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How long a writer waits for another one, as long as the registry waits for its store.
constexpr std::int64_t lockWaitMillis = 60000;

// The directory's lock, taken when the writer before lets go. The wait gives way to the
// user's break (ERROR_CANCELLED) and ends after a minute (ERROR_TIMEOUT, said on standard
// error, since no answer of the call tells why). Answers ERROR_SUCCESS with the lock held.
DWORD lockDirectory(int dirFd, const Place& place) {
    std::int64_t start = millisecondsNow();
    long pause = 1; // milliseconds, doubled up to a limit while the wait goes on
    for (;;) {
        if (sys::flock(dirFd, LOCK_EX | LOCK_NB) == 0) return ERROR_SUCCESS;
        if (errno != EWOULDBLOCK && errno != EINTR) return detail::fromLinux(errno);
        if (platform::breakPending()) return ERROR_CANCELLED;
        std::int64_t waited = millisecondsNow() - start;
        if (waited >= lockWaitMillis) {
            std::string line = "orbel: profile file " + place.path() +
                               ": another program has held its directory's lock for " +
                               std::to_string(lockWaitMillis / 1000) +
                               " s; the write is given up\n";
            [[maybe_unused]] ssize_t n = sys::write(2, line.data(), line.size());
            return ERROR_TIMEOUT;
        }
        // A break's signal cuts the pause short.
        long millis = std::min<std::int64_t>(pause, lockWaitMillis - waited);
        struct timespec duration = {millis / 1000, (millis % 1000) * 1000000};
        sys::nanosleep(&duration, nullptr);
        pause = std::min(pause * 2, 8L);
    }
}

// Read, edit and replace the file under the directory's lock, so that two writers of one
// file each see the other's entry. Sets the last error on failure.
BOOL update(const Place& named, std::string_view section, LPCSTR key, LPCSTR value) {
    std::optional<Place> found = resolved(named);
    if (!found) {
        SetLastError(detail::fromLinux(errno));
        return FALSE;
    }
    const Place& place = *found;
    int dirFd = openFile(place.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dirFd < 0) {
        SetLastError(detail::fromLinux(errno));
        return FALSE;
    }
    if (DWORD locked = lockDirectory(dirFd, place); locked != ERROR_SUCCESS) {
        SetLastError(locked);
        sys::close(dirFd);
        return FALSE;
    }
    DWORD error = ERROR_SUCCESS;
    std::string path = place.path();
    struct stat st, dirSt;
    // The name was resolved to no link: one there now was put there since, and is not followed.
    bool exists = sys::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    std::optional<std::string> text;
    if (!exists && errno != ENOENT) {
        error = detail::fromLinux(errno);
    } else if (exists && !S_ISREG(st.st_mode)) {
        error = ERROR_ACCESS_DENIED;
    } else if (exists && !(st.st_mode & S_IWUSR)) {
        // Read-only as Windows sees it, even to root.
        error = ERROR_ACCESS_DENIED;
    } else if (exists && !(text = readAll(path, O_NOFOLLOW))) {
        error = detail::fromLinux(errno);
    } else if (std::optional<std::string> bytes = edited(text ? *text : "", section, key, value);
               !bytes) {
        // Nothing to change: the file stays as it is, and a missing one is not made.
    } else if (sys::fstat(dirFd, &dirSt) != 0 || !(dirSt.st_mode & S_IWUSR)) {
        error = ERROR_ACCESS_DENIED;
    } else if (!replace(place, dirFd, *bytes, exists ? &st : nullptr)) {
        error = detail::fromLinux(errno);
    }
    sys::close(dirFd); // and with it the lock
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

} // namespace

// ---- The two calls ---------------------------------------------------------------------

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
    if (!buffer || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::optional<Place> place = placeOf(fileName, false);
    std::optional<std::string> bytes = place ? readAll(place->path()) : std::nullopt;
    if (place && !bytes) SetLastError(detail::fromLinux(errno));
    std::string_view text = bytes ? std::string_view(*bytes) : std::string_view();
    std::vector<Line> lines = linesOf(text);

    std::vector<std::string_view> names;
    if (!section) {
        for (const Line& line : lines)
            if (line.kind == Line::section) names.push_back(line.name);
        return answerNames(names, buffer, size);
    }
    std::optional<Span> span = findSection(lines, trim(section));
    if (!key) {
        // A key whose name begins with `;` is found when asked for, but not listed.
        for (std::size_t i = span ? span->header + 1 : 0; span && i < span->end; ++i)
            if (lines[i].kind == Line::key && !lines[i].name.starts_with(';'))
                names.push_back(lines[i].name);
        return answerNames(names, buffer, size);
    }
    std::optional<std::size_t> at = span ? findKey(lines, *span, trim(key)) : std::nullopt;
    if (at) return answerText(valueOf(text, lines[*at]), buffer, size);
    // Windows drops the default's trailing blanks.
    std::string_view fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && isBlank(fallback.back()))
        fallback.remove_suffix(1);
    return answerText(fallback, buffer, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string_view name = trim(section);
    if (!readsBack(name, key, value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<Place> place = placeOf(fileName, true);
    if (!place) return FALSE;
    return update(*place, name, key, value);
}

} // namespace win32
