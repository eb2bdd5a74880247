// Selection sets: AutoLISP's PICKSET values, the entity names in their order with how ssget
// chose them, and the previous and implied (pickfirst) sets of the session.
#pragma once

#include "lisphost/drawing/database.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lisphost::drawing {

struct PickSet final : lisp::Object {
    std::vector<std::uint64_t> names;
    // names[0, chosen) were chosen by ssget's method; those after were added with ssadd.
    std::size_t chosen = 0;
    std::uint8_t method = 0;  // as ssnamex numbers it: 0 by no place, 2 window, 3 crossing, 4 fence
    std::vector<Vec> outline; // the window's corners, the polygon or the fence
    std::unordered_map<std::uint64_t, std::vector<Vec>> crossed; // a fence's: where each crosses
    int number;

    explicit PickSet(std::vector<std::uint64_t> n);
    bool contains(std::uint64_t e) const;
    void add(std::uint64_t e);
    bool remove(std::uint64_t e);
    std::string typeName() const override { return "PICKSET"; }
    std::string printed() const override;

  private:
    // Built on the first membership test: ssget "X" of a million entities needs none.
    mutable std::unordered_set<std::uint64_t> index_;
    mutable bool indexed_ = false;
};

// The selection set a value is, or null.
PickSet* pickSetOf(const lisp::Value& v);

// The session's previous selection (ssget "P") and its implied one (pickfirst).
struct Selections {
    lisp::Value previous, implied;
};
Selections& selections();
// A command's selection becomes the previous one (ssget "P").
void rememberSelection(std::vector<std::uint64_t> names);

} // namespace lisphost::drawing
