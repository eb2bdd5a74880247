// Reading and setting global symbols, and the list edits the module registry makes.
#include "core/symbols.h"

#include <cstring>

int symValue(struct resbuf** value, const char* name) {
    *value = nullptr;
    return acedGetSym(name, value) == RTNORM && *value ? 1 : 0;
}

char* hostCopy(const char* text) {
    std::size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(acad_malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

int symSet(const char* name, int type, const union ads_u_val& value) {
    struct resbuf* rb = acutNewRb(type);
    if (!rb) return 0;
    switch (type) {
    case RTREAL: rb->resval.rreal = value.rreal; break;
    case RTSHORT: rb->resval.rint = value.rint; break;
    case RTLONG: rb->resval.rlong = value.rlong; break;
    case RTSTR:
        rb->resval.rstring = hostCopy(value.rstring);
        if (!rb->resval.rstring) {
            acutRelRb(rb);
            return 0;
        }
        break;
    default: break;
    }
    int status = acedPutSym(name, rb);
    acutRelRb(rb);
    return status == RTNORM ? 1 : 0;
}

void symClear(const char* name) {
    acedPutSym(name, nullptr);
}

// Values are read member by member: in the packed layouts of releases 13 and 14 the value
// is not aligned, so no reference to it may be formed.
int rbEqual(const struct resbuf* a, const struct resbuf* b) {
    if (a->restype != b->restype) return 0;
    switch (a->restype) {
    case RTSTR: return std::strcmp(a->resval.rstring, b->resval.rstring) == 0;
    case RTSHORT: return a->resval.rint == b->resval.rint;
    case RTLONG: return a->resval.rlong == b->resval.rlong;
    case RTENAME:
    case RTPICKS:
        return a->resval.rlname[0] == b->resval.rlname[0] &&
               a->resval.rlname[1] == b->resval.rlname[1];
    case RTPOINT:
        return a->resval.rpoint[0] == b->resval.rpoint[0] &&
               a->resval.rpoint[1] == b->resval.rpoint[1];
    case RT3DPOINT:
        return a->resval.rpoint[0] == b->resval.rpoint[0] &&
               a->resval.rpoint[1] == b->resval.rpoint[1] &&
               a->resval.rpoint[2] == b->resval.rpoint[2];
    default:
        if (a->restype < RTREAL || a->restype > RTLONG) return 1; // the type decides
        return a->resval.rreal == b->resval.rreal;                // reals and angles
    }
}

static struct resbuf* findEqual(struct resbuf* chain, const struct resbuf* item) {
    for (; chain; chain = chain->rbnext)
        if (rbEqual(chain, item)) return chain;
    return nullptr;
}

struct resbuf* listAdjoin(struct resbuf* list, struct resbuf* item) {
    if (!item) return list;
    item->rbnext = nullptr;
    if (list && findEqual(list, item)) return list;
    if (list && list->restype == RTLB) {
        item->rbnext = list->rbnext;
        list->rbnext = item;
        return list;
    }
    // A new list, the item first, then the atom if there is one. Without records for its
    // ends, the list stays as it was and the item the caller's.
    struct resbuf* lb = acutNewRb(RTLB);
    struct resbuf* le = acutNewRb(RTLE);
    if (!lb || !le) {
        if (lb) acutRelRb(lb);
        if (le) acutRelRb(le);
        return list;
    }
    struct resbuf* last = item;
    if (list) {
        item->rbnext = list;
        last = list;
        while (last->rbnext)
            last = last->rbnext;
    }
    last->rbnext = le;
    lb->rbnext = item;
    return lb;
}

struct resbuf* listRemove(struct resbuf* list, const struct resbuf* item) {
    if (!item || !list || list->restype != RTLB) return list;
    if (rbEqual(list, item)) {
        struct resbuf* rest = list->rbnext;
        list->rbnext = nullptr;
        acutRelRb(list);
        return rest;
    }
    for (struct resbuf* prev = list; prev->rbnext; prev = prev->rbnext) {
        struct resbuf* rb = prev->rbnext;
        if (rbEqual(rb, item)) {
            prev->rbnext = rb->rbnext;
            rb->rbnext = nullptr;
            acutRelRb(rb);
            break;
        }
    }
    return list;
}
