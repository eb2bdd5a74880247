// Host memory for records and texts, and the conversion between record chains and values,
// written once over the record type of either layout (lisphost/layout.h).
#pragma once

#include "host/codes.h"
#include "lisphost/apps/layout.h"
#include "lisphost/lang/value.h"

#include <cstdint>
#include <vector>

namespace lisphost {

// Host memory: every record and text handed out is registered, every release checked.
void* allocRecord(std::size_t size);
void releaseRecord(void* record);
char* allocText(std::size_t size);
char* copyText(const char* text);
void releaseText(void* text);

template <class R> R* newRecord(short type) {
    R* r = static_cast<R*>(allocRecord(sizeof(R)));
    r->restype = type;
    return r;
}

template <class R> void releaseChain(R* chain) {
    while (chain) {
        R* next = chain->rbnext;
        if (chain->restype == RTSTR && chain->resval.rstring) releaseText(chain->resval.rstring);
        releaseRecord(chain);
        chain = next;
    }
}

// ---- Values to chains --------------------------------------------------------------------

// Links new records onto the end of a chain: `tail` is where the next one goes (the head's
// slot of an empty chain, else the last record's rbnext). The chain stays its owner's.
template <class R> class ChainAppender {
  public:
    explicit ChainAppender(R** tail) : tail_(tail) {}
    R* add(short type) {
        R* r = newRecord<R>(type);
        *tail_ = r;
        tail_ = &r->rbnext;
        return r;
    }
    R** tail() const { return tail_; }

  protected:
    R** tail_;
};

// A chain of its own, released with the builder unless taken.
template <class R> class ChainBuilder : public ChainAppender<R> {
  public:
    ChainBuilder() : ChainAppender<R>(&head_) {}
    ChainBuilder(const ChainBuilder&) = delete;
    ChainBuilder& operator=(const ChainBuilder&) = delete;
    ~ChainBuilder() { releaseChain(head_); }
    R* take() {
        R* h = head_;
        head_ = nullptr;
        this->tail_ = &head_;
        return h;
    }

  private:
    R* head_ = nullptr;
};

template <class R> void encodeAtom(ChainAppender<R>& out, const Value& v) {
    using lisp::Kind;
    if (!v) {
        out.add(RTNIL);
        return;
    }
    switch (v->kind) {
    case Kind::Int: {
        std::int32_t n = lisp::intOf(v);
        if (n >= -32768 && n <= 32767)
            out.add(RTSHORT)->resval.rint = static_cast<short>(n);
        else
            out.add(RTLONG)->resval.rlong = n;
        break;
    }
    case Kind::Real: out.add(RTREAL)->resval.rreal = lisp::realOf(v); break;
    case Kind::Str: out.add(RTSTR)->resval.rstring = copyText(lisp::strOf(v).c_str()); break;
    case Kind::Ename: {
        std::uint64_t id = static_cast<const lisp::Ename&>(*v).id;
        R* r = out.add(RTENAME);
        r->resval.rlname[0] = static_cast<std::int32_t>(id & 0xffffffffu);
        r->resval.rlname[1] = static_cast<std::int32_t>(id >> 32);
        break;
    }
    case Kind::Sym:
        if (v == lisp::T())
            out.add(RTT);
        else
            out.add(hostSymbolType)->resval.rstring = nullptr;
        break;
    default: out.add(hostFunctionType); break;
    }
}

// Over a stack of its own, holding the cell each open list has reached: a list nested
// deeper than the program's stack allows is still a value to pass.
template <class R> [[gnu::noinline]] void encodeList(ChainAppender<R>& out, const Value& v) {
    using lisp::Kind;
    std::vector<const Value*> open;
    const Value* next = &v;
    for (;;) {
        if (next) {
            if (lisp::is(*next, Kind::Cons)) {
                out.add(RTLB);
                open.push_back(next);
                next = &lisp::car(*next);
                continue;
            }
            encodeAtom(out, *next);
            next = nullptr;
        }
        if (open.empty()) return;
        const Value& rest = lisp::cdr(*open.back());
        if (lisp::is(rest, Kind::Cons)) {
            open.back() = &rest;
            next = &lisp::car(rest);
            continue;
        }
        if (rest) {
            out.add(RTDOTE);
            encodeAtom(out, rest);
        }
        out.add(RTLE);
        open.pop_back();
    }
}

// Most arguments are atoms: they go without the list walk's stack.
template <class R> void encodeValue(ChainAppender<R>& out, const Value& v) {
    if (lisp::is(v, lisp::Kind::Cons))
        encodeList(out, v);
    else
        encodeAtom(out, v);
}

// ---- Chains to values --------------------------------------------------------------------

template <class R> bool decodeAtom(const R* r, Value& out) {
    switch (r->restype) {
    case RTREAL: out = lisp::makeReal(r->resval.rreal); return true;
    case RTSHORT: out = lisp::makeInt(r->resval.rint); return true;
    case RTLONG: out = lisp::makeInt(r->resval.rlong); return true;
    case RTSTR: out = lisp::makeStr(r->resval.rstring ? r->resval.rstring : ""); return true;
    case RTENAME:
        out = lisp::makeEname(
            static_cast<std::uint32_t>(r->resval.rlname[0]) |
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(r->resval.rlname[1])) << 32);
        return true;
    case RTNIL: out = nullptr; return true;
    case RTT: out = lisp::T(); return true;
    case RTPOINT:
    case RT3DPOINT: {
        lisp::ListBuilder pt;
        for (int i = 0; i < (r->restype == RTPOINT ? 2 : 3); ++i)
            pt.add(lisp::makeReal(r->resval.rpoint[i]));
        out = pt.take();
        return true;
    }
    default: return false;
    }
}

// Reads one item (an atom, or a list from RTLB to its RTLE) and moves past it; answers
// false on a record the host cannot read or a list that does not close. Open lists wait on
// a stack of their own, so a chain of any depth decodes.
template <class R> bool decodeItem(const R*& p, Value& out) {
    struct Open {
        lisp::ListBuilder items;
        bool dotted = false, haveTail = false;
        Value tail;
    };
    std::vector<Open> open;
    for (;;) {
        if (!p) return false;
        const R* r = p;
        p = p->rbnext;
        Value value;
        Open* top = open.empty() ? nullptr : &open.back();
        if (top && top->haveTail) {
            if (r->restype != RTLE) return false;
            top->items.dot(std::move(top->tail));
        }
        if (top && (top->haveTail || (r->restype == RTLE && !top->dotted))) {
            value = top->items.take();
            open.pop_back();
        } else if (r->restype == RTDOTE && top && !top->dotted) {
            top->dotted = true;
            continue;
        } else if (r->restype == RTLB) {
            open.emplace_back();
            continue;
        } else if (!decodeAtom(r, value)) {
            return false;
        }
        if (open.empty()) {
            out = std::move(value);
            return true;
        }
        Open& into = open.back();
        if (into.dotted) {
            into.tail = std::move(value);
            into.haveTail = true;
        } else {
            into.items.add(std::move(value));
        }
    }
}

// A whole chain. As a symbol's value one item stands for itself and several for the list of
// them; handed to acedRetList, the items are always the elements of a new list, so that a
// chain of one list item answers a list holding that list.
template <class R> bool decodeChain(const R* chain, bool asList, Value& out) {
    lisp::ListBuilder items;
    std::size_t count = 0;
    while (chain) {
        Value item;
        if (!decodeItem(chain, item)) return false;
        items.add(std::move(item));
        ++count;
    }
    Value all = items.take();
    if (count == 1 && !asList)
        out = lisp::car(all);
    else
        out = std::move(all);
    return true;
}

} // namespace lisphost
