// Windows file search: FindFirstFileA, FindNextFileA, FindClose. When a search begins, the
// directory is read once, its matching names are sorted the way an NTFS directory delivers
// them and every entry's status is read; FindNextFileA hands out what was found.
#include "platform/held.h"
#include "platform/sys.h"
#include "platform/win32_detail.h"
#include "platform/winpath.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace win32 {
namespace {

struct CloseDir {
    void operator()(DIR* dir) const { sys::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, CloseDir>;

// Names read from a directory, kept in one buffer, each followed by its terminator.
class Names {
  public:
    void add(std::string_view name) {
        spans_.push_back({text_.size(), name.size()});
        text_.append(name);
        text_.push_back('\0');
    }
    size_t size() const { return spans_.size(); }
    std::string_view operator[](size_t i) const { return {cName(i), spans_[i].length}; }
    const char* cName(size_t i) const { return text_.data() + spans_[i].offset; }

  private:
    struct Span {
        size_t offset, length;
    };
    std::string text_;
    std::vector<Span> spans_;
};

// An entry's find data apart from its name, made when the search begins.
struct Found {
    DWORD attributes = INVALID_FILE_ATTRIBUTES; // this when the entry was gone by then
    FILETIME created{}, accessed{}, written{};
    std::uint64_t size = 0;
};

struct Search {
    Names names;                      // the matching entries, as read
    std::vector<Found> found;         // one per name
    std::vector<std::uint32_t> order; // indices into names, in delivery order
    size_t next = 0;                  // the next place in order to deliver
};

// The open searches, owned here; a handle is the address of its search.
std::unordered_map<HANDLE, std::unique_ptr<Search>> searches;

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// A search pattern as the file system matches it. The Win32 search hands the file system
// `?` as "any character, or none before a dot or at the end" (DOS_QM), a `*` followed by a dot
// as "anything up to the name's last dot" (DOS_STAR), and a dot followed by a wildcard or
// ending the pattern as "a dot, or the end of the name" (DOS_DOT). So `x??` finds `x1`, `*.`
// the names without a dot, and `*.*` every name. Letters match without regard to case.
class Pattern {
  public:
    explicit Pattern(std::string_view text) {
        everything_ = text == "*" || text == "*.*";
        for (size_t i = 0; i < text.size(); ++i) {
            char next = i + 1 < text.size() ? text[i + 1] : '\0';
            switch (text[i]) {
            case '?': ops_.push_back({Op::dosQm}); break;
            case '*': ops_.push_back({next == '.' ? Op::dosStar : Op::star}); break;
            case '.':
                if (next == '?' || next == '*' || next == '\0')
                    ops_.push_back({Op::dosDot});
                else
                    ops_.push_back({Op::literal, '.'});
                break;
            default: ops_.push_back({Op::literal, upper(text[i])});
            }
        }
        now_.resize(ops_.size() + 1);
        next_.resize(ops_.size() + 1);
    }

    bool matches(std::string_view name) {
        if (everything_) return true;
        const size_t end = ops_.size();
        const size_t lastDot = name.rfind('.');
        std::fill(now_.begin(), now_.end(), 0);
        now_[0] = 1;
        for (size_t k = 0;; ++k) {
            const bool atEnd = k == name.size();
            const char c = atEnd ? '\0' : name[k];
            // What matches nothing here: `*` always, `?` before a dot or at the end, and the
            // dot of DOS_DOT at the end.
            for (size_t i = 0; i < end; ++i) {
                if (!now_[i]) continue;
                Op op = ops_[i].op;
                if (op == Op::star || op == Op::dosStar ||
                    (op == Op::dosQm && (atEnd || c == '.')) || (op == Op::dosDot && atEnd))
                    now_[i + 1] = 1;
            }
            if (atEnd) return now_[end];
            std::fill(next_.begin(), next_.end(), 0);
            bool any = false;
            for (size_t i = 0; i < end; ++i) {
                if (!now_[i]) continue;
                const Token& t = ops_[i];
                size_t to = end + 1; // none
                switch (t.op) {
                case Op::star: to = i; break;
                case Op::dosStar:
                    if (c != '.' || k != lastDot) to = i;
                    break;
                case Op::dosQm:
                    if (c != '.') to = i + 1;
                    break;
                case Op::dosDot:
                    if (c == '.') to = i + 1;
                    break;
                case Op::literal:
                    if (upper(c) == t.c) to = i + 1;
                    break;
                }
                if (to <= end) {
                    next_[to] = 1;
                    any = true;
                }
            }
            if (!any) return false;
            now_.swap(next_);
        }
    }

  private:
    enum class Op : char { literal, star, dosStar, dosQm, dosDot };
    struct Token {
        Op op;
        char c = 0; // the upper-cased character of a literal
    };
    std::vector<Token> ops_;
    std::vector<char> now_, next_; // the pattern positions reached, before and after a character
    bool everything_ = false;
};

// Up to 8 upper-cased bytes, packed so that the integers compare as the texts do (bytes
// unsigned, a shorter text first).
std::uint64_t packUpper(std::string_view text) {
    std::uint64_t packed = 0;
    for (size_t i = 0; i < 8; ++i)
        packed = packed << 8 | (i < text.size() ? static_cast<unsigned char>(upper(text[i])) : 0);
    return packed;
}

// A name's place in delivery order: `.` and `..` first, then the first 16 upper-cased bytes,
// packed; these settle most comparisons without reaching the name itself.
struct SortKey {
    int rank;
    std::uint64_t head, tail;
    std::uint32_t index;

    SortKey(std::string_view name, std::uint32_t i)
        : rank(name == "."    ? 0
               : name == ".." ? 1
                              : 2),
          head(packUpper(name)), tail(packUpper(name.substr(std::min<size_t>(8, name.size())))),
          index(i) {}
};

bool lessUpper(std::string_view a, std::string_view b) {
    auto key = [](char c) { return static_cast<unsigned char>(upper(c)); };
    return std::ranges::lexicographical_compare(a, b, {}, key, key);
}

// The order an NTFS directory delivers: `.` and `..` first, then by upper-cased name; names
// that differ only in case (possible on Linux) keep a fixed order.
std::vector<std::uint32_t> deliveryOrder(const Names& names) {
    std::vector<SortKey> keys;
    keys.reserve(names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i)
        keys.emplace_back(names[i], i);
    std::ranges::sort(keys, [&names](const SortKey& a, const SortKey& b) {
        if (std::tie(a.rank, a.head, a.tail) != std::tie(b.rank, b.head, b.tail))
            return std::tie(a.rank, a.head, a.tail) < std::tie(b.rank, b.head, b.tail);
        std::string_view x = names[a.index], y = names[b.index];
        if (lessUpper(x, y)) return true;
        if (lessUpper(y, x)) return false;
        return x < y;
    });
    std::vector<std::uint32_t> order;
    order.reserve(keys.size());
    for (const SortKey& key : keys)
        order.push_back(key.index);
    return order;
}

FILETIME fileTime(const native::Time& t) {
    constexpr std::int64_t secondsFrom1601 = 11644473600;
    std::int64_t ticks = (t.sec + secondsFrom1601) * 10000000 + t.nsec / 100;
    std::uint64_t value = ticks > 0 ? static_cast<std::uint64_t>(ticks) : 0;
    return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

// A link is described by what it points to, or by itself when that is gone.
Found find(int dirFd, const char* name) {
    std::optional<native::FileInfo> info = native::statAt(dirFd, name);
    if (!info) info = native::statAt(dirFd, name, false);
    if (!info) return {};
    return {detail::attributesOf(*info, name), fileTime(info->changed), fileTime(info->accessed),
            fileTime(info->written), info->isDirectory() ? 0 : info->size};
}

// Each status is a name lookup in the directory, which dominates a large search; threads
// make those lookups side by side, each filling its own slice. Below this many entries a
// thread costs more than it saves.
constexpr size_t parallelFrom = 4096;

unsigned threadsFor(size_t entries) {
    if (entries < parallelFrom) return 1;
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// Fills `found`, one per name. A large search's lookups go to helper threads, joined when
// the caller drops the answer, so that it can sort meanwhile.
std::vector<std::jthread> startFinding(int dirFd, const Names& names, std::vector<Found>& found) {
    found.resize(names.size());
    auto findSlice = [dirFd, &names, &found](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            found[i] = find(dirFd, names.cName(i));
    };
    size_t count = names.size();
    unsigned threads = threadsFor(count);
    std::vector<std::jthread> helpers;
    if (threads == 1) {
        findSlice(0, count);
        return helpers;
    }
    helpers.reserve(threads);
    size_t slice = (count + threads - 1) / threads;
    for (size_t begin = 0; begin < count; begin += slice) {
        size_t end = std::min(count, begin + slice);
        try {
            helpers.emplace_back(findSlice, begin, end);
        } catch (const std::system_error&) {
            findSlice(begin, end); // no thread to be had: this one does the slice
        }
    }
    return helpers;
}

std::unique_ptr<Search> makeSearch(DIR* dir, Names names) {
    auto search = std::make_unique<Search>();
    std::vector<std::jthread> helpers = startFinding(::dirfd(dir), names, search->found);
    search->order = deliveryOrder(names);
    helpers.clear(); // joins them
    search->names = std::move(names);
    return search;
}

DirPtr openDir(const winpath::Location& loc) {
    std::optional<std::string> path = loc.native();
    return DirPtr(path ? sys::opendir(path->c_str()) : nullptr);
}

// A search for the entries of `dirPart` that match a wildcard pattern. A drive's root has no
// `.` and `..` entries on Windows. A directory that cannot be read to its end gives no search:
// part of a listing delivered as if it were all of it would pass for the whole directory.
std::unique_ptr<Search> listMatches(std::string_view dirPart, std::string_view pattern) {
    std::optional<winpath::Location> loc = winpath::locate(dirPart);
    DirPtr dir = loc ? openDir(*loc) : nullptr;
    if (!dir) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    Pattern matcher(pattern);
    Names names;
    for (;;) {
        errno = 0; // the end of the directory and a failure differ only by errno
        const dirent* entry = sys::readdir(dir.get());
        if (!entry) break;
        std::string_view name = entry->d_name;
        if (loc->isRoot() && (name == "." || name == "..")) continue;
        if (matcher.matches(name)) names.add(name);
    }
    if (errno != 0) {
        SetLastError(detail::fromLinux(errno));
        return nullptr;
    }
    return makeSearch(dir.get(), std::move(names));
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
    DirPtr dir = openDir(parent);
    if (!dir) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    Names names;
    names.add(loc->leaf());
    return makeSearch(dir.get(), std::move(names));
}

// Fills `data` with the next entry that still existed when the search began; false at the end.
bool deliver(Search& search, WIN32_FIND_DATAA* data) {
    constexpr size_t ahead = 16; // the delivery order jumps about the tables: fetch ahead
    while (search.next < search.order.size()) {
        if (search.next + ahead < search.order.size()) {
            std::uint32_t later = search.order[search.next + ahead];
            __builtin_prefetch(&search.found[later]);
            __builtin_prefetch(search.names.cName(later));
        }
        std::uint32_t i = search.order[search.next++];
        const Found& found = search.found[i];
        if (found.attributes == INVALID_FILE_ATTRIBUTES) continue;
        std::string_view name = search.names[i];
        *data = {};
        data->dwFileAttributes = found.attributes;
        data->ftCreationTime = found.created;
        data->ftLastAccessTime = found.accessed;
        data->ftLastWriteTime = found.written;
        data->nFileSizeHigh = static_cast<DWORD>(found.size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(found.size);
        std::memcpy(data->cFileName, name.data(), std::min<size_t>(name.size(), MAX_PATH - 1));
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
    // Devices are in every directory, but no search delivers them.
    if (namePart.empty() || (!winpath::hasWildcard(namePart) && winpath::deviceName(text)))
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

std::size_t platform::openFileSearches() {
    return win32::searches.size();
}
