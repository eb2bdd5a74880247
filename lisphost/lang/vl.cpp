// The extended string, pattern, symbol and list functions that scripts lean on: wcmatch and
// the vl-string family, symbol access, sorting, and the list searches that take predicates.
#include "lisphost/lang/builtins.h"

#include "lisphost/lang/ansi.h"

#include "lisphost/lang/printer.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <string>
#include <vector>

namespace lisp {
namespace {

// ---- wcmatch ---------------------------------------------------------------------------------

// One alternative of a pattern against a text, with backtracking over `*`.
class Wildcard {
  public:
    explicit Wildcard(std::string_view pattern) : p_(pattern) {}

    bool matches(std::string_view text) const { return match(text); }

  private:
    // A bracket class at p_[at] ('[' included); answers where it ends, or npos when unclosed.
    std::size_t classEnd(std::size_t at) const {
        std::size_t i = at + 1;
        if (i < p_.size() && p_[i] == '~') ++i;
        if (i < p_.size() && p_[i] == ']') ++i; // a leading ] is a member
        for (; i < p_.size(); ++i) {
            if (p_[i] == '`' && i + 1 < p_.size())
                ++i;
            else if (p_[i] == ']')
                return i;
        }
        return std::string_view::npos;
    }

    bool inClass(std::size_t at, std::size_t end, char c) const {
        std::size_t i = at + 1;
        bool negated = i < end && p_[i] == '~';
        if (negated) ++i;
        // The members, escapes resolved; a hyphen between two of them makes a range, one at
        // either end stands for itself.
        std::string members;
        std::vector<bool> literal;
        for (; i < end; ++i) {
            bool escaped = p_[i] == '`' && i + 1 < end;
            if (escaped) ++i;
            members += p_[i];
            literal.push_back(escaped);
        }
        auto u = [](char x) { return static_cast<unsigned char>(x); };
        bool found = false;
        for (std::size_t k = 0; k < members.size(); ++k) {
            if (k + 2 < members.size() && members[k + 1] == '-' && !literal[k + 1]) {
                if (u(c) >= u(members[k]) && u(c) <= u(members[k + 2])) found = true;
                k += 2;
            } else if (c == members[k]) {
                found = true;
            }
        }
        return found != negated;
    }

    // One element of the pattern at `pi` against one character; `pi` moves past it.
    bool single(std::size_t& pi, char ch) const {
        auto c = static_cast<unsigned char>(ch);
        char pc = p_[pi++];
        switch (pc) {
        case '#': return ansiIsDigit(c);
        case '@': return ansiIsAlpha(c);
        case '.': return !ansiIsAlnum(c);
        case '?': return true;
        case '[': {
            std::size_t end = classEnd(pi - 1);
            if (end == std::string_view::npos) return ch == '['; // an unclosed bracket is itself
            bool in = inClass(pi - 1, end, ch);
            pi = end + 1;
            return in;
        }
        case '`':
            if (pi < p_.size()) return ch == p_[pi++];
            return ch == '`';
        default: return ch == pc;
        }
    }

    // Every element but `*` takes one character, so going back to the last `*` and letting
    // it take one more is enough: time in proportion to text times pattern, whatever the stars.
    bool match(std::string_view t) const {
        std::size_t pi = 0, ti = 0, starP = std::string_view::npos, starT = 0;
        while (ti < t.size()) {
            if (pi < p_.size() && p_[pi] == '*') {
                while (pi < p_.size() && p_[pi] == '*')
                    ++pi;
                starP = pi;
                starT = ti;
                continue;
            }
            std::size_t next = pi;
            if (pi < p_.size() && single(next, t[ti])) {
                pi = next;
                ++ti;
                continue;
            }
            if (starP == std::string_view::npos) return false;
            pi = starP;
            ti = ++starT;
        }
        while (pi < p_.size() && p_[pi] == '*')
            ++pi;
        return pi == p_.size();
    }

    std::string_view p_;
};

// Splits a pattern at its commas, except escaped ones and those inside brackets.
std::vector<std::string_view> alternatives(std::string_view pattern) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    bool bracket = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '`') {
            ++i;
        } else if (c == '[' && !bracket) {
            bracket = true;
            if (i + 1 < pattern.size() && pattern[i + 1] == '~') ++i;
            if (i + 1 < pattern.size() && pattern[i + 1] == ']') ++i;
        } else if (c == ']' && bracket) {
            bracket = false;
        } else if (c == ',' && !bracket) {
            out.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(pattern.substr(start));
    return out;
}

} // namespace

bool wildcardMatch(std::string_view text, std::string_view pattern) {
    for (std::string_view alt : alternatives(pattern)) {
        bool negated = !alt.empty() && alt[0] == '~';
        if (negated) alt.remove_prefix(1);
        if (Wildcard(alt).matches(text) != negated) return true;
    }
    return false;
}

namespace {

Value wcmatch(Args a) {
    return boolValue(wildcardMatch(stringArg(a[0]), stringArg(a[1])));
}

// ---- vl-string functions ----------------------------------------------------------------------

// An optional position argument: nil or absent is the default.
std::size_t positionArg(Args a, std::size_t at, std::size_t fallback) {
    if (a.size() <= at || !a[at]) return fallback;
    std::int32_t n = intArg(a[at]);
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

Value position(std::size_t pos) {
    return makeInt(static_cast<std::int32_t>(pos));
}

Value vl_string_search(Args a) {
    const std::string& pattern = stringArg(a[0]);
    const std::string& s = stringArg(a[1]);
    std::size_t start = positionArg(a, 2, 0);
    if (start > s.size()) return nullptr;
    std::size_t at = s.find(pattern, start);
    return at == std::string::npos ? nullptr : position(at);
}

Value vl_string_subst(Args a) {
    const std::string& replacement = stringArg(a[0]);
    const std::string& pattern = stringArg(a[1]);
    std::string s = stringArg(a[2]);
    std::size_t start = positionArg(a, 3, 0);
    if (start <= s.size()) {
        std::size_t at = s.find(pattern, start);
        if (at != std::string::npos) s.replace(at, pattern.size(), replacement);
    }
    return makeStr(std::move(s));
}

template <bool Left, bool Right> Value trim(Args a) {
    const std::string& set = stringArg(a[0]);
    const std::string& s = stringArg(a[1]);
    std::size_t from = Left ? s.find_first_not_of(set) : 0;
    if (from == std::string::npos) return makeStr("");
    std::size_t to = Right ? s.find_last_not_of(set) + 1 : s.size();
    return makeStr(s.substr(from, to - from));
}

Value vl_string_to_list(Args a) {
    ListBuilder out;
    for (unsigned char c : stringArg(a[0]))
        out.add(makeInt(c));
    return out.take();
}

Value vl_list_to_string(Args a) {
    std::string s;
    for (const Value* p = &listArg(a[0]); is(*p, Kind::Cons); p = &cdr(*p)) {
        std::int32_t code = intArg(car(*p));
        if (code < 0 || code > 255) badValue("char code", car(*p));
        s += static_cast<char>(code);
    }
    return makeStr(std::move(s));
}

// The code of the character at a zero-based position.
Value vl_string_elt(Args a) {
    const std::string& s = stringArg(a[0]);
    std::int32_t at = intArg(a[1]);
    if (at < 0 || static_cast<std::size_t>(at) >= s.size()) badValue("position out of range", a[1]);
    return makeInt(static_cast<unsigned char>(s[static_cast<std::size_t>(at)]));
}

Value vl_string_position(Args a) {
    auto code = static_cast<char>(intArg(a[0]) & 0xff);
    const std::string& s = stringArg(a[1]);
    std::size_t start = positionArg(a, 2, 0);
    bool fromEnd = a.size() > 3 && a[3];
    if (start >= s.size()) return nullptr;
    std::size_t at = fromEnd ? s.rfind(code) : s.find(code, start);
    if (at == std::string::npos || at < start) return nullptr;
    return position(at);
}

Value vl_string_translate(Args a) {
    const std::string& from = stringArg(a[0]);
    const std::string& to = stringArg(a[1]);
    std::string s = stringArg(a[2]);
    for (char& c : s) {
        std::size_t k = from.find(c);
        if (k != std::string::npos && k < to.size()) c = to[k];
    }
    return makeStr(std::move(s));
}

Value vl_string_mismatch(Args a) {
    const std::string& s1 = stringArg(a[0]);
    const std::string& s2 = stringArg(a[1]);
    std::size_t i = positionArg(a, 2, 0), j = positionArg(a, 3, 0);
    bool ignoreCase = a.size() > 4 && a[4];
    std::size_t n = 0;
    auto fold = [&](char c) {
        return ignoreCase ? std::toupper(static_cast<unsigned char>(c)) : c;
    };
    while (i + n < s1.size() && j + n < s2.size() && fold(s1[i + n]) == fold(s2[j + n]))
        ++n;
    return position(n);
}

// ---- Symbols ---------------------------------------------------------------------------------

Value vl_symbol_name(Args a) {
    if (!a[0]) return makeStr("nil");
    return makeStr(symOf(symbolArg(a[0])).name);
}

Value vl_symbol_value(Args a) {
    if (!a[0]) return nullptr;
    return symOf(symbolArg(a[0])).value;
}

// nil is no symbol here, though it is a symbol's name elsewhere: the reference's own example.
Value vl_symbolp(Args a) {
    return boolValue(is(a[0], Kind::Sym));
}

// ---- Sorting ---------------------------------------------------------------------------------

int compareFolded(const std::string& x, const std::string& y) {
    std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        int cx = std::toupper(static_cast<unsigned char>(x[i]));
        int cy = std::toupper(static_cast<unsigned char>(y[i]));
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

// Alphabetical, letters without regard to case; a list with anything but strings answers nil.
Value acad_strlsort(Args a) {
    std::vector<Value> items = listItems(listArg(a[0]));
    for (const Value& v : items)
        if (!is(v, Kind::Str)) return nullptr;
    std::stable_sort(items.begin(), items.end(), [](const Value& x, const Value& y) {
        int c = compareFolded(strOf(x), strOf(y));
        return c != 0 ? c < 0 : strOf(x) < strOf(y);
    });
    ListBuilder out;
    for (Value& v : items)
        out.add(std::move(v));
    return out.take();
}

bool test(Value& fn, std::initializer_list<Value> args) {
    std::vector<Value> list(args);
    return applyAgain(fn, list) != nullptr;
}

// The order of the elements' indices under the comparison; stable, as callers expect.
std::vector<std::size_t> sortedOrder(const std::vector<Value>& items, Value fn) {
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A comparison that is no strict order must not take the sort out of the vector: merge
    // sort by hand keeps every step within bounds whatever the function answers.
    std::vector<std::size_t> buffer(order.size());
    for (std::size_t width = 1; width < order.size(); width *= 2) {
        for (std::size_t lo = 0; lo < order.size(); lo += 2 * width) {
            std::size_t mid = std::min(lo + width, order.size());
            std::size_t hi = std::min(lo + 2 * width, order.size());
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                checkBreak();
                if (test(fn, {items[order[j]], items[order[i]]}))
                    buffer[k++] = order[j++];
                else
                    buffer[k++] = order[i++];
            }
            while (i < mid)
                buffer[k++] = order[i++];
            while (j < hi)
                buffer[k++] = order[j++];
        }
        order.swap(buffer);
    }
    return order;
}

bool sameNumberOrObject(const Value& x, const Value& y) {
    if (x == y) return true;
    if (is(x, Kind::Int) && is(y, Kind::Int)) return intOf(x) == intOf(y);
    if (is(x, Kind::Real) && is(y, Kind::Real)) return realOf(x) == realOf(y);
    return false;
}

// Neighbours that are the same number or the same object are kept once, as the host does.
Value vl_sort(Args a) {
    std::vector<Value> items = listItems(listArg(a[0]));
    Value fn = functionArg(a[1]);
    std::vector<std::size_t> order = sortedOrder(items, fn);
    ListBuilder out;
    const Value* previous = nullptr;
    for (std::size_t i : order) {
        if (previous && sameNumberOrObject(*previous, items[i])) continue;
        out.add(items[i]);
        previous = &items[i];
    }
    return out.take();
}

Value vl_sort_i(Args a) {
    std::vector<Value> items = listItems(listArg(a[0]));
    Value fn = functionArg(a[1]);
    ListBuilder out;
    for (std::size_t i : sortedOrder(items, fn))
        out.add(position(i));
    return out.take();
}

// ---- Lists -----------------------------------------------------------------------------------

Value vl_remove(Args a) {
    ListBuilder out;
    for (const Value* p = &listArg(a[1]); is(*p, Kind::Cons); p = &cdr(*p))
        if (!equalValues(a[0], car(*p), 0.0)) out.add(car(*p));
    return out.take();
}

template <bool Keep> Value removeIf(Args a) {
    Value fn = functionArg(a[0]);
    ListBuilder out;
    for (const Value* p = &listArg(a[1]); is(*p, Kind::Cons); p = &cdr(*p))
        if (test(fn, {car(*p)}) == Keep) out.add(car(*p));
    return out.take();
}

Value vl_position(Args a) {
    std::size_t i = 0;
    for (const Value* p = &listArg(a[1]); is(*p, Kind::Cons); p = &cdr(*p), ++i)
        if (equalValues(a[0], car(*p), 0.0)) return position(i);
    return nullptr;
}

// Applies the predicate to the elements of the lists in step, until the shortest ends.
template <bool Every> Value someOrEvery(Args a) {
    Value fn = functionArg(a[0]);
    std::vector<Value> lists(a.begin() + 1, a.end());
    for (const Value& l : lists)
        listArg(l);
    for (;;) {
        std::vector<Value> args;
        for (Value& l : lists) {
            if (!is(l, Kind::Cons)) return Every ? T() : nullptr;
            args.push_back(car(l));
            l = cdr(l);
        }
        checkBreak();
        Value v = applyAgain(fn, args);
        if (Every && !v) return nullptr;
        if (!Every && v) return v;
    }
}

template <bool Wanted> Value memberIf(Args a) {
    Value fn = functionArg(a[0]);
    for (const Value* p = &listArg(a[1]); is(*p, Kind::Cons); p = &cdr(*p))
        if (test(fn, {car(*p)}) == Wanted) return *p;
    return nullptr;
}

Value vl_list_star(Args a) {
    Value tail = a.back();
    for (std::size_t i = a.size() - 1; i-- > 0;)
        tail = cons(a[i], tail);
    return tail;
}

// nil for a dotted list.
Value vl_list_length(Args a) {
    const Value* p = &a[0];
    if (!isList(*p)) badType("listp", *p);
    std::int32_t n = 0;
    for (; is(*p, Kind::Cons); p = &cdr(*p))
        ++n;
    return *p ? nullptr : makeInt(n);
}

Value vl_consp(Args a) {
    return boolValue(is(a[0], Kind::Cons));
}

constexpr SubrDef subrs[] = {
    {"wcmatch", wcmatch, 2, 2},
    {"vl-string-search", vl_string_search, 2, 3},
    {"vl-string-subst", vl_string_subst, 3, 4},
    {"vl-string-trim", trim<true, true>, 2, 2},
    {"vl-string-left-trim", trim<true, false>, 2, 2},
    {"vl-string-right-trim", trim<false, true>, 2, 2},
    {"vl-string->list", vl_string_to_list, 1, 1},
    {"vl-list->string", vl_list_to_string, 1, 1},
    {"vl-string-position", vl_string_position, 2, 4},
    {"vl-string-elt", vl_string_elt, 2, 2},
    {"vl-string-translate", vl_string_translate, 3, 3},
    {"vl-string-mismatch", vl_string_mismatch, 2, 5},
    {"vl-symbol-name", vl_symbol_name, 1, 1},
    {"vl-symbol-value", vl_symbol_value, 1, 1},
    {"vl-symbolp", vl_symbolp, 1, 1},
    {"acad_strlsort", acad_strlsort, 1, 1},
    {"vl-remove", vl_remove, 2, 2},
    {"vl-remove-if", removeIf<false>, 2, 2},
    {"vl-remove-if-not", removeIf<true>, 2, 2},
    {"vl-position", vl_position, 2, 2},
    {"vl-sort", vl_sort, 2, 2},
    {"vl-sort-i", vl_sort_i, 2, 2},
    {"vl-some", someOrEvery<false>, 2, -1},
    {"vl-every", someOrEvery<true>, 2, -1},
    {"vl-member-if", memberIf<true>, 2, 2},
    {"vl-member-if-not", memberIf<false>, 2, 2},
    {"vl-list*", vl_list_star, 1, -1},
    {"vl-list-length", vl_list_length, 1, 1},
    {"vl-consp", vl_consp, 1, 1},
};

} // namespace

void defineVlBuiltins() {
    defineSubrs(subrs);
}

} // namespace lisp
