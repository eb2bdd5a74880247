// The host's memory: the records and texts it hands the applications, each marked so that a
// release can tell it from anything else, and the account of what is still out.
#include "lisphost/apps/state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace lisphost {

// Every block the host hands out carries a header that says what it is and where it came
// from, so a release can tell the host's own memory from anything else and the account is
// two counters. Records and short texts come from pools of blocks, as a call hands out and
// takes back a few of each, and a listing many; sanitizer builds take every block from the
// allocator and free it at once, so that a use after release is caught.
namespace {

enum Tag : std::uint64_t {
    recordTag = 0x4f52424c5245434fULL,
    textTag = 0x4f52424c54455854ULL,
    releasedTag = 0x4f52424c44454144ULL,
};

struct alignas(16) Header {
    std::uint64_t tag;
    std::uint32_t pool; // the pool of text blocks it came from, or fromAllocator
};
constexpr std::size_t headerSize = 16;
static_assert(sizeof(Header) == headerSize);
constexpr std::size_t recordBlock = 48; // fits a record of either layout
static_assert(sizeof(AdsRecord) <= recordBlock && sizeof(AcedRecord) <= recordBlock);

constexpr std::uint32_t fromAllocator = ~0u;
constexpr std::size_t textBlocks[] = {64, 128, 256}; // header included

struct Account {
    long records = 0, texts = 0, faults = 0;
};

// Constant-initialised and without a destructor: there before any call, and still there
// for applications that release while the process exits.
constinit Account theAccount;
inline Account& account() {
    return theAccount;
}

constinit lisp::BlockPool recordPool{headerSize + recordBlock};
constinit lisp::BlockPool textPools[] = {
    lisp::BlockPool{textBlocks[0]}, lisp::BlockPool{textBlocks[1]}, lisp::BlockPool{textBlocks[2]}};

Header* headerOf(void* block) {
    return reinterpret_cast<Header*>(static_cast<char*>(block) - headerSize);
}

void* blockOf(Header* h) {
    return reinterpret_cast<char*>(h) + headerSize;
}

bool claim(void* block, Tag tag, const char* what) {
    Header* h = headerOf(block);
    if (h->tag == tag) {
        h->tag = releasedTag;
        return true;
    }
    ++account().faults;
    std::fprintf(stderr, "lisphost: release of a %s the host never handed out (%p)\n", what, block);
    return false;
}

} // namespace

void* allocRecord(std::size_t size) {
    if (size > recordBlock) throw std::bad_alloc();
    auto* h = static_cast<Header*>(recordPool.allocate());
    h->tag = recordTag;
    h->pool = fromAllocator;
    ++account().records;
    return std::memset(blockOf(h), 0, recordBlock);
}

void releaseRecord(void* record) {
    if (!claim(record, recordTag, "record")) return;
    --account().records;
    recordPool.release(headerOf(record));
}

char* allocText(std::size_t size) {
    std::size_t need = headerSize + (size ? size : 1);
    Header* h = nullptr;
    std::uint32_t pool = 0;
    while (pool < std::size(textBlocks) && need > textBlocks[pool])
        ++pool;
    if (pool < std::size(textBlocks)) {
        h = static_cast<Header*>(textPools[pool].allocate());
    } else {
        h = static_cast<Header*>(std::malloc(need));
        if (!h) throw std::bad_alloc();
        pool = fromAllocator;
    }
    h->tag = textTag;
    h->pool = pool;
    ++account().texts;
    return static_cast<char*>(blockOf(h));
}

char* copyText(const char* text) {
    std::size_t n = std::char_traits<char>::length(text) + 1;
    char* t = allocText(n);
    std::memcpy(t, text, n);
    return t;
}

void releaseText(void* text) {
    if (!claim(text, textTag, "text")) return;
    --account().texts;
    Header* h = headerOf(text);
    if (h->pool == fromAllocator)
        std::free(h);
    else
        textPools[h->pool].release(h);
}

Accounting accounting() {
    const Account& a = account();
    return Accounting{a.records, a.texts, a.faults};
}

} // namespace lisphost
