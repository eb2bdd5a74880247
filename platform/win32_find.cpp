// Windows file search: FindFirstFileA, FindNextFileA, FindClose. When a search begins, the
// directory is read once, its matching names are sorted the way an NTFS directory delivers
// them and every entry's status is read; FindNextFileA hands out what was found. Each name
// is copied once out of the directory stream, into the search, and once into each answer.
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

// An entry's find data apart from its name, made when the search begins.
struct Found {
    DWORD attributes = INVALID_FILE_ATTRIBUTES; // this when the entry was gone by then
    FILETIME created{}, accessed{}, written{};
    std::uint64_t size = 0;
};

// Names read from a directory, in batches of a fixed count, each keeping its own text (each
// name followed by its terminator) and the find data of its names: a full batch can have its
// statuses read by a helper thread while the next one is being read from the directory.
class Names {
  public:
    static constexpr size_t batchSize = 4096;
    struct Batch {
        struct Span {
            size_t offset, length;
        };
        std::string text;
        std::vector<Span> spans;
        std::vector<Found> found;
        bool full() const { return spans.size() == batchSize; }
        const char* cName(size_t i) const { return text.data() + spans[i].offset; }
    };

    void add(std::string_view name) {
        if (batches_.empty() || batches_.back()->full()) {
            batches_.push_back(std::make_unique<Batch>());
            batches_.back()->spans.reserve(batchSize);
        }
        Batch& b = *batches_.back();
        b.spans.push_back({b.text.size(), name.size()});
        b.text.append(name);
        b.text.push_back('\0');
        ++size_;
    }
    size_t size() const { return size_; }
    std::string_view operator[](size_t i) const {
        const Batch& b = batchOf(i);
        size_t k = i % batchSize;
        return {b.cName(k), b.spans[k].length};
    }
    const char* cName(size_t i) const { return batchOf(i).cName(i % batchSize); }
    const Found& found(size_t i) const { return batchOf(i).found[i % batchSize]; }
    size_t batches() const { return batches_.size(); }
    Batch& batch(size_t b) { return *batches_[b]; }

  private:
    const Batch& batchOf(size_t i) const { return *batches_[i / batchSize]; }
    std::vector<std::unique_ptr<Batch>> batches_;
    size_t size_ = 0;
};

struct Search {
    Names names;                      // the matching entries, as read, with their find data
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

// A name's next 16 upper-cased bytes from `from` on, packed, and where it is.
struct SortKey {
    std::uint64_t head = 0, tail = 0;
    std::uint32_t index = 0;

    SortKey() = default;
    SortKey(std::string_view name, size_t from, std::uint32_t i)
        : head(packUpper(name.substr(std::min(from, name.size())))),
          tail(packUpper(name.substr(std::min(from + 8, name.size())))), index(i) {}
    bool sameKey(const SortKey& other) const { return head == other.head && tail == other.tail; }
};

// Sorts by (head, tail), a byte at a time from the last, each pass stable; a byte that is the
// same in every key needs no pass. Linear in the number of keys.
void radixSort(std::vector<SortKey>& keys, std::vector<SortKey>& spare) {
    std::uint64_t headSame = ~0ull, tailSame = ~0ull; // the bits where every key agrees
    for (const SortKey& k : keys) {
        headSame &= ~(k.head ^ keys.front().head);
        tailSame &= ~(k.tail ^ keys.front().tail);
    }
    spare.resize(keys.size());
    for (int pass = 15; pass >= 0; --pass) {
        bool inTail = pass >= 8;
        int shift = (7 - pass % 8) * 8;
        if (((inTail ? tailSame : headSame) >> shift & 0xff) == 0xff) continue;
        auto digit = [&](const SortKey& k) {
            return static_cast<size_t>(((inTail ? k.tail : k.head) >> shift) & 0xff);
        };
        size_t counts[257] = {};
        for (const SortKey& k : keys)
            ++counts[digit(k) + 1];
        for (size_t d = 1; d < 257; ++d)
            counts[d] += counts[d - 1];
        for (const SortKey& k : keys)
            spare[counts[digit(k)]++] = k;
        keys.swap(spare);
    }
}

// Puts indices of names that agree in their first `from` upper-cased bytes in order, 16
// bytes at a time: the names that still agree after the next 16 go on from there. So every
// byte of a name is looked at about once, and the whole order takes time linear in the
// length of the names. Names equal but for case (possible on Linux) keep a fixed order.
void orderFrom(const Names& names, std::vector<std::uint32_t>::iterator first,
               std::vector<std::uint32_t>::iterator last, size_t from) {
    std::vector<SortKey> keys, spare;
    keys.reserve(static_cast<size_t>(last - first));
    for (auto it = first; it != last; ++it)
        keys.emplace_back(names[*it], from, *it);
    radixSort(keys, spare);
    auto out = first;
    for (size_t run = 0; run < keys.size();) {
        size_t end = run + 1;
        while (end < keys.size() && keys[end].sameKey(keys[run]))
            ++end;
        auto runStart = out;
        for (size_t k = run; k < end; ++k)
            *out++ = keys[k].index;
        if (end - run > 1) {
            bool longer = std::any_of(runStart, out,
                                      [&](std::uint32_t i) { return names[i].size() > from + 16; });
            if (longer)
                orderFrom(names, runStart, out, from + 16);
            else // the same but for case
                std::sort(runStart, out,
                          [&](std::uint32_t a, std::uint32_t b) { return names[a] < names[b]; });
        }
        run = end;
    }
}

// The order an NTFS directory delivers: `.` and `..` first, then by upper-cased name.
std::vector<std::uint32_t> deliveryOrder(const Names& names) {
    std::vector<std::uint32_t> order, dots(2, UINT32_MAX);
    order.reserve(names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        std::string_view name = names[i];
        if (name == "." || name == "..")
            dots[name.size() - 1] = i;
        else
            order.push_back(i);
    }
    if (!order.empty()) orderFrom(names, order.begin(), order.end(), 0);
    for (auto it = dots.rbegin(); it != dots.rend(); ++it)
        if (*it != UINT32_MAX) order.insert(order.begin(), *it);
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

// Each status is a name lookup in the directory, which dominates a large search: each full
// batch of names has its lookups made by a helper thread while the directory is read on,
// a few helpers at a time. The last batch, and a search of fewer names than a batch, is
// looked up by the searching thread itself.
class Finder {
  public:
    explicit Finder(int dirFd)
        : dirFd_(dirFd), most_(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)) {}
    Finder(const Finder&) = delete;
    Finder& operator=(const Finder&) = delete;

    // A batch no longer written to: its lookups begin.
    void start(Names::Batch& batch) {
        if (helpers_.size() >= most_) {
            helpers_.front().join();
            helpers_.erase(helpers_.begin());
        }
        try {
            helpers_.emplace_back([this, &batch] { look(batch); });
        } catch (const std::system_error&) {
            look(batch); // no thread to be had: this one does the batch
        }
    }
    void look(Names::Batch& batch) const {
        batch.found.resize(batch.spans.size());
        for (size_t i = 0; i < batch.spans.size(); ++i)
            batch.found[i] = find(dirFd_, batch.cName(i));
    }
    // Waits for every helper.
    void finish() { helpers_.clear(); }

  private:
    int dirFd_;
    unsigned most_;
    std::vector<std::jthread> helpers_;
};

// The search over names read in full: the batches not yet looked up are looked up here, the
// delivery order is made meanwhile, and the helpers are waited for.
std::unique_ptr<Search> makeSearch(Finder& finder, size_t started, Names& names) {
    auto search = std::make_unique<Search>();
    for (size_t b = started; b < names.batches(); ++b)
        finder.look(names.batch(b));
    search->order = deliveryOrder(names);
    finder.finish();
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
    Finder finder(::dirfd(dir.get()));
    size_t started = 0; // batches handed to the finder
    for (;;) {
        errno = 0; // the end of the directory and a failure differ only by errno
        const dirent* entry = sys::readdir(dir.get());
        if (!entry) break;
        std::string_view name = entry->d_name;
        if (loc->isRoot() && (name == "." || name == "..")) continue;
        if (!matcher.matches(name)) continue;
        names.add(name);
        if (names.batch(names.batches() - 1).full()) finder.start(names.batch(started++));
    }
    if (errno != 0) {
        int error = errno;
        finder.finish();
        SetLastError(detail::fromLinux(error));
        return nullptr;
    }
    return makeSearch(finder, started, names);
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
    Finder finder(::dirfd(dir.get()));
    return makeSearch(finder, 0, names);
}

// Fills `data` with the next entry that still existed when the search began; false at the end.
bool deliver(Search& search, WIN32_FIND_DATAA* data) {
    constexpr size_t ahead = 16; // the delivery order jumps about the tables: fetch ahead
    while (search.next < search.order.size()) {
        if (search.next + ahead < search.order.size()) {
            std::uint32_t later = search.order[search.next + ahead];
            __builtin_prefetch(&search.names.found(later));
            __builtin_prefetch(search.names.cName(later));
        }
        std::uint32_t i = search.order[search.next++];
        const Found& found = search.names.found(i);
        if (found.attributes == INVALID_FILE_ATTRIBUTES) continue;
        std::string_view name = search.names[i];
        // The name and its terminator are all of cFileName that is written: the rest of the
        // buffer is no part of the answer, and clearing it would cost more than the name.
        size_t length = std::min<size_t>(name.size(), MAX_PATH - 1);
        data->dwFileAttributes = found.attributes;
        data->ftCreationTime = found.created;
        data->ftLastAccessTime = found.accessed;
        data->ftLastWriteTime = found.written;
        data->nFileSizeHigh = static_cast<DWORD>(found.size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(found.size);
        data->dwReserved0 = data->dwReserved1 = 0;
        std::memcpy(data->cFileName, name.data(), length);
        data->cFileName[length] = '\0';
        data->cAlternateFileName[0] = '\0';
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
