// What the host's Lisp session offers beside the language: the namespaces of documents and
// separate-namespace applications, of which lisphost has one document and no application;
// the memory functions of a heap that frees each value with its last reference; and the
// modes of *error*.
#include "lisphost/lang/builtins.h"

#include "lisphost/lang/screen.h"

#include <map>
#include <set>
#include <string>

namespace lisp {
namespace {

// ---- Namespaces ---------------------------------------------------------------------------------

// The blackboard: variables that every document shares, apart from the document's own.
std::map<std::string, Value>& blackboard() {
    static std::map<std::string, Value> variables;
    return variables;
}

Value vl_bb_ref(Args a) {
    auto it = blackboard().find(symOf(symbolArg(a[0])).name);
    return it == blackboard().end() ? nullptr : it->second;
}

Value vl_bb_set(Args a) {
    blackboard()[symOf(symbolArg(a[0])).name] = a[1];
    return a[1];
}

// The one document's namespace is the global one: what set and the symbol's value do.
Value vl_doc_ref(Args a) {
    return symOf(symbolArg(a[0])).value;
}

Value vl_doc_set(Args a) {
    symOf(symbolArg(a[0])).value = a[1];
    return a[1];
}

// Into every other open document, and those opened later: there are none.
Value vl_propagate(Args a) {
    symbolArg(a[0]);
    return nullptr;
}

// Functions are exported from a separate-namespace application into the document; code
// loaded here runs in the document's own namespace, where every function is seen already.
Value vl_doc_export(Args a) {
    symbolArg(a[0]);
    return T();
}

Value vl_doc_import(Args a) {
    stringArg(a[0]);
    for (std::size_t i = 1; i < a.size(); ++i)
        symbolArg(a[i]);
    return nullptr;
}

// No separate-namespace application can be loaded, so none exports a function, holds a
// resource or is loaded.
Value vl_list_exported_functions(Args a) {
    if (!a.empty() && a[0]) stringArg(a[0]);
    return nullptr;
}

Value vl_list_loaded_vlx(Args) {
    return nullptr;
}

Value vl_vlx_loaded_p(Args a) {
    stringArg(a[0]);
    return nullptr;
}

Value vl_get_resource(Args a) {
    stringArg(a[0]);
    return nullptr;
}

// vl-acad-defun marks a Lisp function as callable by applications; none of lisphost's
// applications calls Lisp functions, so the mark is all it does.
std::set<std::string>& applicationCallable() {
    static std::set<std::string> names;
    return names;
}

bool holdsLispFunction(const Value& sym) {
    const Value& fn = symOf(sym).value;
    return is(fn, Kind::Usubr) || (is(fn, Kind::Cons) && isLambdaList(fn));
}

Value vl_acad_defun(Args a) {
    const Value& sym = symbolArg(a[0]);
    if (!holdsLispFunction(sym)) return nullptr;
    applicationCallable().insert(symOf(sym).name);
    return T();
}

Value vl_acad_undefun(Args a) {
    const Value& sym = symbolArg(a[0]);
    return boolValue(applicationCallable().erase(symOf(sym).name) > 0);
}

// ---- Memory ---------------------------------------------------------------------------------

// The cells come from pools that grow when they run out and each value is freed with its
// last reference: there is nothing to collect, and every expansion asked for is granted.
std::int32_t segmentSize = 1000;

Value alloc(Args a) {
    std::int32_t size = intArg(a[0]);
    if (size <= 0) badValue("positive", a[0]);
    std::int32_t previous = segmentSize;
    segmentSize = size;
    return makeInt(previous);
}

Value expand(Args a) {
    std::int32_t segments = intArg(a[0]);
    if (segments < 0) badValue("non-negative", a[0]);
    return makeInt(segments);
}

Value gc(Args) {
    return nullptr;
}

Value mem(Args) {
    freshLine();
    screenWrite("; GC calls: 0; GC run time: 0 ms\n"
                "Cells in use: " +
                std::to_string(cellsInUse()) +
                "\n"
                "Segment size: " +
                std::to_string(segmentSize) + "\n");
    return nullptr;
}

// ---- Modes of *error* -----------------------------------------------------------------------

// *error* runs where the error happened, before the failed function's locals are unbound:
// the stack mode, which is the host's default. A handler written for the command mode reads
// only global variables and runs the same.
Value errorMode(Args) {
    return T();
}

constexpr SubrDef subrs[] = {
    {"vl-bb-ref", vl_bb_ref, 1, 1},
    {"vl-bb-set", vl_bb_set, 2, 2},
    {"vl-doc-ref", vl_doc_ref, 1, 1},
    {"vl-doc-set", vl_doc_set, 2, 2},
    {"vl-propagate", vl_propagate, 1, 1},
    {"vl-doc-export", vl_doc_export, 1, 1},
    {"vl-doc-import", vl_doc_import, 1, -1},
    {"vl-list-exported-functions", vl_list_exported_functions, 0, 1},
    {"vl-list-loaded-vlx", vl_list_loaded_vlx, 0, 0},
    {"vl-vlx-loaded-p", vl_vlx_loaded_p, 1, 1},
    {"vl-get-resource", vl_get_resource, 1, 1},
    {"vl-acad-defun", vl_acad_defun, 1, 1},
    {"vl-acad-undefun", vl_acad_undefun, 1, 1},
    {"alloc", alloc, 1, 1},
    {"expand", expand, 1, 1},
    {"gc", gc, 0, 0},
    {"mem", mem, 0, 0},
    {"*push-error-using-command*", errorMode, 0, 0},
    {"*push-error-using-stack*", errorMode, 0, 0},
    {"*pop-error-mode*", errorMode, 0, 0},
};

} // namespace

void defineSessionBuiltins() {
    defineSubrs(subrs);
}

} // namespace lisp
