// ssget's filter lists: groups whose values an entity must have (strings as wildcard patterns),
// the -4 relational tests on numbers and on points coordinate by coordinate, the logical
// groups <AND, <OR, <XOR and <NOT, and the extended data filter (-3 ("APP")). A list is read
// once into a tree of tests, then tried on each entity.
#pragma once

#include "lisphost/drawing/database.h"
#include "lisphost/lang/value.h"

#include <memory>
#include <string>
#include <vector>

namespace lisphost::drawing {

class Filter {
  public:
    // Reads a filter list; a malformed one raises ssget's error ("bad SSGET list", or "bad
    // SSGET list value" for a value of the wrong type) with ERRNO set to its reason (56 to 67).
    explicit Filter(const lisp::Value& list);
    ~Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    bool matches(const AcDbStub& entity) const;

    // Logical groups may nest this deep.
    static constexpr int nestingLimit = 64;

  private:
    struct Test;
    struct Node;
    bool evaluate(const Node& node, const AcDbStub& e) const;
    bool test(const Test& t, const AcDbStub& e) const;
    std::vector<std::unique_ptr<Test>> tests_;
    std::vector<Node> nodes_; // nodes_[0] is the list itself, all of whose tests must pass
    // A list of tests alone, without logical groups, the usual kind: each tried in turn.
    std::vector<const Test*> flat_;
    bool isFlat_ = false;
};

} // namespace lisphost::drawing
