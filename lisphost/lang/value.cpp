// Value construction, the symbol table and list helpers.
#include "lisphost/lang/value.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace lisp {
namespace {

// Symbols live as long as the process; the table is never torn down, so symbols that
// refer to themselves (T) stay reachable.
std::unordered_map<std::string, Value>& symbolTable() {
    static auto* table = new std::unordered_map<std::string, Value>;
    return *table;
}

} // namespace

constinit BlockPool intPool{sizeof(Int)};
constinit BlockPool realPool{sizeof(Real)};
constinit BlockPool strPool{sizeof(Str)};
constinit BlockPool consPool{sizeof(Cons)};

// A new chunk; its first block is the one asked for. Chunks are never given back: a program
// that once held that many cells is likely to again. Each begins with the address of the one
// before, so that all stay reachable from the pool (as a leak checker sees it).
void* BlockPool::refill() {
    constexpr std::size_t chunkSize = 64 * 1024, link = 16;
    char* chunk = static_cast<char*>(std::malloc(chunkSize));
    if (!chunk) {
        --inUse_;
        throw std::bad_alloc();
    }
    *reinterpret_cast<void**>(chunk) = std::exchange(chunks_, chunk);
    char* first = chunk + link;
    next_ = first + size_;
    end_ = first + (chunkSize - link) / size_ * size_;
    return first;
}

std::size_t cellsInUse() {
    return intPool.inUse() + realPool.inUse() + strPool.inUse() + consPool.inUse();
}

// Never freed: each holds a reference to itself from the start.
Int* smallInts = [] {
    constexpr std::size_t count = smallIntHigh - smallIntLow + 1;
    auto* table = static_cast<Int*>(std::malloc(count * sizeof(Int)));
    if (!table) throw std::bad_alloc();
    for (std::size_t i = 0; i < count; ++i) {
        ::new (table + i) Int(smallIntLow + static_cast<std::int32_t>(i));
        table[i].refs = 1;
    }
    return table;
}();

Value makeLargeInt(std::int32_t v) {
    return make<Int>(v);
}

Value makeReal(double v) {
    return make<Real>(v);
}
Value makeStr(std::string v) {
    return make<Str>(std::move(v));
}
Value makeStr(std::string_view v) {
    return make<Str>(v);
}
Value makeStr(const char* v) {
    return make<Str>(std::string_view(v));
}
Value makeEname(std::uint64_t id) {
    return make<Ename>(id);
}
Value cons(Value car, Value cdr) {
    return make<Cons>(std::move(car), std::move(cdr));
}

std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string trimmed(std::string_view text) {
    std::size_t b = text.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return std::string(text.substr(b, text.find_last_not_of(" \t") - b + 1));
}

bool sameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

Value intern(std::string_view name) {
    std::string key = upperCase(name);
    if (key == "NIL") return nullptr;
    auto& table = symbolTable();
    auto it = table.find(key);
    if (it != table.end()) return it->second;
    Value sym = make<Sym>(key);
    table.emplace(std::move(key), sym);
    return sym;
}

std::vector<Value> allSymbols() {
    std::vector<Value> out;
    for (const auto& [name, sym] : symbolTable())
        out.push_back(sym);
    return out;
}

const Value& T() {
    static const Value t = [] {
        Value sym = intern("T");
        symOf(sym).value = sym;
        return sym;
    }();
    return t;
}

void kindFault(Kind expected) {
    static const char* const names[] = {
        "an integer",     "a real",     "a string",   "a symbol",           "a list",
        "an entity name", "a built-in", "a function", "a plug-in function", "a value"};
    throw std::logic_error(std::string("lisp value is not ") + names[static_cast<int>(expected)]);
}

Value symbolValue(std::string_view name) {
    Value sym = intern(name);
    return sym ? symOf(sym).value : nullptr;
}

void setSymbolValue(std::string_view name, Value value) {
    Value sym = intern(name);
    if (sym) symOf(sym).value = std::move(value);
}

namespace {

bool alone(const Value& v) {
    return v && v->kind == Kind::Cons && v.use_count() == 1;
}

} // namespace

// Left to itself, a cell would free its car and cdr from inside its destructor, one level of
// recursion per element or per level of nesting, and a long or deep enough list would
// exhaust the stack. The cells this one alone holds are unlinked here and freed one after
// the other instead; each then has nothing left to free of its own. Along the cdr, which is
// how most lists go, each next cell is freed without its own tail, which this one takes over;
// a car that is a list of its own goes to the general walk.
Cons::~Cons() {
    if (!alone(car)) {
        while (alone(cdr)) {
            auto* next = static_cast<Cons*>(cdr.release()); // its one reference
            cdr.swap(next->cdr);
            delete next;
        }
        return;
    }
    std::vector<Value> pending;
    auto take = [&](Value& v) {
        if (alone(v)) pending.push_back(std::move(v));
    };
    take(car);
    take(cdr);
    while (!pending.empty()) {
        Value cell = std::move(pending.back());
        pending.pop_back();
        auto& c = static_cast<Cons&>(*cell);
        take(c.car);
        take(c.cdr);
    }
}

void ListBuilder::add(Value v) {
    Value cell = cons(std::move(v), nullptr);
    Cons* raw = &consOf(cell);
    if (last_)
        last_->cdr = std::move(cell);
    else
        head_ = std::move(cell);
    last_ = raw;
}

void ListBuilder::dot(Value tail) {
    if (last_)
        last_->cdr = std::move(tail);
    else
        head_ = std::move(tail);
}

Value ListBuilder::take() {
    last_ = nullptr;
    return std::move(head_);
}

std::size_t listLength(const Value& list) {
    std::size_t n = 0;
    for (const Object* p = list.get(); p && p->kind == Kind::Cons;
         p = static_cast<const Cons*>(p)->cdr.get())
        ++n;
    return n;
}

} // namespace lisp
