// The graphics screen, which a headless host has not: vectors drawn on it, its status line
// and menu boxes, redrawing, switching between it and the text screen, and the tablet. Each
// function checks its arguments and answers as the host does once it has drawn.
#include "lisphost/env/env.h"
#include "lisphost/lang/builtins.h"

namespace lisp {
namespace {

void colourArg(const Value& v) {
    intArg(v);
}

// (grdraw from to color [highlight])
Value grdraw(Args a) {
    pointArg(a[0]);
    pointArg(a[1]);
    colourArg(a[2]);
    if (a.size() > 3 && a[3]) intArg(a[3]);
    return nullptr;
}

// (grvecs vlist [trans]): colours and pairs of points; the transformation a list of four
// rows of four numbers.
Value grvecs(Args a) {
    std::size_t points = 0;
    for (const Value& item : listItems(listArg(a[0]))) {
        if (is(item, Kind::Int)) continue;
        pointArg(item);
        ++points;
    }
    if (points % 2) badType("2D/3D point:", nullptr);
    if (a.size() > 1 && a[1]) {
        std::vector<Value> rows = listItems(listArg(a[1]));
        if (rows.size() != 4) badType("matrix", a[1]);
        for (const Value& row : rows) {
            std::vector<Value> cells = listItems(listArg(row));
            if (cells.size() != 4) badType("matrix", a[1]);
            for (const Value& c : cells)
                numberArg(c);
        }
    }
    return nullptr;
}

Value nothing(Args) {
    return nullptr;
}

// (grtext [box text [highlight]]): the status line (-1) and the coordinates (-2) take the
// text; there is no screen menu, so no menu box does.
Value grtext(Args a) {
    if (a.empty()) return nullptr;
    if (a.size() < 2) raise("too few arguments");
    std::int32_t box = intArg(a[0]);
    stringArg(a[1]);
    if (a.size() > 2 && a[2]) intArg(a[2]);
    return box == -1 || box == -2 ? a[1] : nullptr;
}

// (redraw [ename [mode]])
Value redraw(Args a) {
    if (!a.empty() && a[0] && !is(a[0], Kind::Ename)) badType("lentityp", a[0]);
    if (a.size() > 1 && a[1]) intArg(a[1]);
    return nullptr;
}

// (tablet code [row1 row2 row3 direction]): no tablet is configured, so there is no
// calibration to answer or to set.
Value tablet(Args a) {
    std::int32_t code = intArg(a[0]);
    if (code != 0 && code != 1) badValue("code", a[0]);
    if (code == 1) {
        if (a.size() != 5) raise(a.size() < 5 ? "too few arguments" : "too many arguments");
        for (std::size_t i = 1; i < 5; ++i)
            pointArg(a[i]);
    }
    return nullptr;
}

constexpr SubrDef subrs[] = {
    {"grdraw", grdraw, 3, 4},   {"grvecs", grvecs, 1, 2},    {"grclear", nothing, 0, 0},
    {"grtext", grtext, 0, 3},   {"redraw", redraw, 0, 2},    {"graphscr", nothing, 0, 0},
    {"textscr", nothing, 0, 0}, {"textpage", nothing, 0, 0}, {"tablet", tablet, 1, 5},
};

} // namespace

void defineGraphicsBuiltins() {
    defineSubrs(subrs);
}

} // namespace lisp
