// Result-buffer records in the two layouts the host serves (the value right after the type
// code for releases 13 and 14, on the next 8-byte boundary for 2000), and the conversion
// between chains and values, written once over the record type.
#pragma once

#include "lisphost/value.h"

#include <cstdint>

namespace lisphost {

union RecordValue {
    double rreal;
    double rpoint[3];
    short rint;
    char* rstring;
    std::int32_t rlname[2];
    std::int32_t rlong;
};

#pragma pack(push, 2)
struct AdsRecord {
    AdsRecord* rbnext;
    short restype;
    RecordValue resval;
};
#pragma pack(pop)

struct AcedRecord {
    AcedRecord* rbnext;
    short restype;
    RecordValue resval;
};

namespace rt {
constexpr short REAL = 5001, POINT = 5002, SHORT = 5003, STR = 5005, ENAME = 5006, POINT3D = 5009,
                LONG = 5010, LB = 5016, LE = 5017, DOTE = 5018, NIL = 5019, T = 5021;
// Values the plug-in's interface has no code for reach it under codes of the host's own.
constexpr short SYM = 5030, FUNC = 5031;
constexpr int NORM = 5100, ERROR = -5001;
} // namespace rt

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
        if (chain->restype == rt::STR && chain->resval.rstring) releaseText(chain->resval.rstring);
        releaseRecord(chain);
        chain = next;
    }
}

// ---- Values to chains --------------------------------------------------------------------

template <class R> class ChainBuilder {
  public:
    R* add(short type) {
        R* r = newRecord<R>(type);
        *tail_ = r;
        tail_ = &r->rbnext;
        return r;
    }
    R* take() {
        R* h = head_;
        head_ = nullptr;
        tail_ = &head_;
        return h;
    }
    ~ChainBuilder() { releaseChain(head_); }

  private:
    R* head_ = nullptr;
    R** tail_ = &head_;
};

template <class R> void encodeValue(ChainBuilder<R>& out, const Value& v) {
    using lisp::Kind;
    if (!v) {
        out.add(rt::NIL);
        return;
    }
    switch (v->kind) {
    case Kind::Int: {
        std::int32_t n = lisp::intOf(v);
        if (n >= -32768 && n <= 32767)
            out.add(rt::SHORT)->resval.rint = static_cast<short>(n);
        else
            out.add(rt::LONG)->resval.rlong = n;
        break;
    }
    case Kind::Real: out.add(rt::REAL)->resval.rreal = lisp::realOf(v); break;
    case Kind::Str: out.add(rt::STR)->resval.rstring = copyText(lisp::strOf(v).c_str()); break;
    case Kind::Ename: {
        std::uint64_t id = static_cast<const lisp::Ename&>(*v).id;
        R* r = out.add(rt::ENAME);
        r->resval.rlname[0] = static_cast<std::int32_t>(id & 0xffffffffu);
        r->resval.rlname[1] = static_cast<std::int32_t>(id >> 32);
        break;
    }
    case Kind::Sym:
        if (v == lisp::T())
            out.add(rt::T);
        else
            out.add(rt::SYM)->resval.rstring = nullptr;
        break;
    case Kind::Cons: {
        out.add(rt::LB);
        const Value* p = &v;
        for (; lisp::is(*p, Kind::Cons); p = &lisp::cdr(*p))
            encodeValue(out, lisp::car(*p));
        if (*p) {
            out.add(rt::DOTE);
            encodeValue(out, *p);
        }
        out.add(rt::LE);
        break;
    }
    default: out.add(rt::FUNC); break;
    }
}

// Each element of a list becomes one item of the chain, as arguments travel.
template <class R> R* encodeItems(const Value& list) {
    ChainBuilder<R> out;
    for (const Value* p = &list; lisp::is(*p, lisp::Kind::Cons); p = &lisp::cdr(*p))
        encodeValue(out, lisp::car(*p));
    return out.take();
}

// ---- Chains to values --------------------------------------------------------------------

// Reads one item (an atom, or a list from RTLB to its RTLE) and moves past it; answers
// false on a record the host cannot read or a list that does not close.
template <class R> bool decodeItem(const R*& p, Value& out) {
    if (!p) return false;
    const R* r = p;
    p = p->rbnext;
    switch (r->restype) {
    case rt::REAL: out = lisp::makeReal(r->resval.rreal); return true;
    case rt::SHORT: out = lisp::makeInt(r->resval.rint); return true;
    case rt::LONG: out = lisp::makeInt(r->resval.rlong); return true;
    case rt::STR: out = lisp::makeStr(r->resval.rstring ? r->resval.rstring : ""); return true;
    case rt::ENAME:
        out = lisp::makeEname(
            static_cast<std::uint32_t>(r->resval.rlname[0]) |
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(r->resval.rlname[1])) << 32);
        return true;
    case rt::NIL: out = nullptr; return true;
    case rt::T: out = lisp::T(); return true;
    case rt::POINT:
    case rt::POINT3D: {
        lisp::ListBuilder pt;
        for (int i = 0; i < (r->restype == rt::POINT ? 2 : 3); ++i)
            pt.add(lisp::makeReal(r->resval.rpoint[i]));
        out = pt.take();
        return true;
    }
    case rt::LB: {
        lisp::ListBuilder items;
        while (p && p->restype != rt::LE) {
            if (p->restype == rt::DOTE) {
                p = p->rbnext;
                Value tail;
                if (!decodeItem(p, tail) || !p || p->restype != rt::LE) return false;
                items.dot(std::move(tail));
                break;
            }
            Value item;
            if (!decodeItem(p, item)) return false;
            items.add(std::move(item));
        }
        if (!p) return false;
        p = p->rbnext; // the RTLE
        out = items.take();
        return true;
    }
    default: return false;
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
