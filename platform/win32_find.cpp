// Windows file search: FindFirstFileA, FindNextFileA, FindClose. The directory is read once
// and its matching names sorted the way an NTFS directory delivers them; each entry's status
// is read when it is delivered, so a search costs one pass over the directory.
#include "platform/win32_detail.h"
#include "platform/winpath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace win32 {
namespace {

struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, CloseDir>;

struct Search {
    DirPtr dir;                     // the searched directory, for the entries' status
    std::vector<std::string> names; // the matching entries, in delivery order
    size_t next = 0;                // the next entry to deliver
};

// The open searches, owned here; a handle is the address of its search.
std::unordered_map<HANDLE, std::unique_ptr<Search>> searches;

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// `*` matches any run of characters, `?` any one; letters match without regard to case.
bool wildcardMatch(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || upper(pattern[p]) == upper(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Windows also lets a final `.*` match a name without an extension (`*.*` matches every
// name, `plan.*` matches `plan`), and a final `.` match names without one (`*.`).
bool matches(std::string_view pattern, std::string_view name) {
    if (wildcardMatch(pattern, name)) return true;
    if (pattern.ends_with(".*")) return wildcardMatch(pattern.substr(0, pattern.size() - 2), name);
    if (pattern.ends_with('.') && name.find('.') == std::string_view::npos)
        return wildcardMatch(pattern.substr(0, pattern.size() - 1), name);
    return false;
}

int rank(const std::string& name) {
    return name == "." ? 0 : name == ".." ? 1 : 2;
}

// The order an NTFS directory delivers: `.` and `..` first, then by upper-cased name; names
// that differ only in case (possible on Linux) keep a fixed order. Keys are made once, so
// the sort compares plain strings.
void sortForDelivery(std::vector<std::string>& names) {
    struct Keyed {
        int rank;
        std::string key;
        std::string* name;
        bool operator<(const Keyed& other) const {
            return std::tie(rank, key, *name) < std::tie(other.rank, other.key, *other.name);
        }
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names) {
        Keyed entry{rank(name), name, &name};
        std::ranges::transform(entry.key, entry.key.begin(), upper);
        keyed.push_back(std::move(entry));
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (Keyed& entry : keyed)
        sorted.push_back(std::move(*entry.name));
    names = std::move(sorted);
}

DirPtr openDir(const winpath::Location& loc) {
    std::optional<std::string> path = loc.native();
    return DirPtr(path ? ::opendir(path->c_str()) : nullptr);
}

// A search for the entries of `dirPart` that match a wildcard pattern. A drive's root has no
// `.` and `..` entries on Windows.
std::unique_ptr<Search> listMatches(std::string_view dirPart, std::string_view pattern) {
    std::optional<winpath::Location> loc = winpath::locate(dirPart);
    auto search = std::make_unique<Search>();
    if (loc) search->dir = openDir(*loc);
    if (!search->dir) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    while (const dirent* entry = ::readdir(search->dir.get())) {
        std::string_view name = entry->d_name;
        if (loc->isRoot() && (name == "." || name == "..")) continue;
        if (matches(pattern, name)) search->names.emplace_back(name);
    }
    sortForDelivery(search->names);
    return search;
}

// A search for one named entry, resolved as text; a drive's root is no entry.
std::unique_ptr<Search> findOne(std::string_view name) {
    std::optional<winpath::Location> loc = winpath::locate(name);
    if (!loc || loc->isRoot()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    winpath::Location parent = *loc;
    parent.parts.pop_back();
    auto search = std::make_unique<Search>();
    search->dir = openDir(parent);
    if (!search->dir) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    search->names.emplace_back(loc->leaf());
    return search;
}

FILETIME fileTime(const native::Time& t) {
    constexpr std::int64_t secondsFrom1601 = 11644473600;
    std::int64_t ticks = (t.sec + secondsFrom1601) * 10000000 + t.nsec / 100;
    std::uint64_t value = ticks > 0 ? static_cast<std::uint64_t>(ticks) : 0;
    return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

void fill(WIN32_FIND_DATAA* data, const std::string& name, const native::FileInfo& info) {
    *data = {};
    data->dwFileAttributes = detail::attributesOf(info, name);
    data->ftCreationTime = fileTime(info.changed);
    data->ftLastAccessTime = fileTime(info.accessed);
    data->ftLastWriteTime = fileTime(info.written);
    std::uint64_t size = info.isDirectory() ? 0 : info.size;
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    std::memcpy(data->cFileName, name.data(), std::min<size_t>(name.size(), MAX_PATH - 1));
}

// Fills `data` with the next entry that still exists; false at the end. A link is described
// by what it points to, or by itself when that is gone.
bool deliver(Search& search, WIN32_FIND_DATAA* data) {
    int dirFd = ::dirfd(search.dir.get());
    while (search.next < search.names.size()) {
        const std::string& name = search.names[search.next++];
        std::optional<native::FileInfo> info = native::statAt(dirFd, name.c_str());
        if (!info) info = native::statAt(dirFd, name.c_str(), false);
        if (!info) continue;
        fill(data, name, *info);
        return true;
    }
    return false;
}

// The pattern's directory part keeps its separator (or is a bare `X:`); `dir\`, `C:` and
// `C:\` leave no name to search for.
size_t nameStart(std::string_view pattern) {
    size_t sep = pattern.find_last_of("\\/");
    if (sep != std::string_view::npos) return sep + 1;
    return winpath::isBareDrive(pattern.substr(0, 2)) ? 2 : 0;
}

} // namespace

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string_view text = pattern;
    size_t start = nameStart(text);
    std::string_view dirPart = text.substr(0, start), namePart = text.substr(start);
    if (winpath::hasWildcard(dirPart)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    std::unique_ptr<Search> search;
    if (namePart.empty())
        SetLastError(ERROR_FILE_NOT_FOUND);
    else if (winpath::hasWildcard(namePart))
        search = listMatches(dirPart, namePart);
    else
        search = findOne(text);
    if (!search) return INVALID_HANDLE_VALUE;
    if (!deliver(*search, data)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = search.get();
    searches.emplace(handle, std::move(search));
    return handle;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
    auto found = searches.find(handle);
    if (found == searches.end() || !data) {
        SetLastError(found == searches.end() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (deliver(*found->second, data)) return TRUE;
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
}

BOOL FindClose(HANDLE handle) {
    if (searches.erase(handle) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

} // namespace win32
