// Records as AutoLISP sees them: association lists of DXF groups, in entget's order, and the
// lists entmake and entmod are given, read back into drafts.
#pragma once

#include "lisphost/drawing/entities.h"
#include "lisphost/lang/value.h"

#include <string>
#include <vector>

namespace lisphost::drawing {

// (code . value): a point as (code x y z), a reference as (code . <Entity name>).
lisp::Value groupValue(const Group& g);

// entget's list of a record. apps: the applications (patterns, as entget takes them) whose
// extended data follows under -3; none when null.
lisp::Value recordList(const AcDbStub& r, const std::vector<std::string>* apps = nullptr);

// The groups a solid drawn by a command shows after AcDb3dSolid, from its body.
GroupList bodyGroups(const solids::Body& body);

// The handle as groups 5 and 105 show it: hexadecimal, upper case.
std::string handleText(Handle h);

// What reading a list needs to know beyond the list.
struct Reading {
    AcDbStub* target = nullptr; // entmod: the record the list changes
    // entmake: the kind of the polyline a VERTEX would belong to.
    PolylineKind vertexKind = PolylineKind::Plain;
};

// Reads an entmake or entmod list into a draft: its class, its groups each after the subclass
// marker that precedes it, its layer, space, owner, 102 groups and extended data. A group of a
// wrong type, a name of no object of the drawing, an unknown type or application refuse it.
Draft readList(const lisp::Value& list, const Reading& how);

// The extended data of a -3 group's value, ((app group...) ...), checked: registered
// applications, the extended data's codes and types, balanced braces. Answers the groups,
// each application's after its 1001 group.
GroupList readXdata(const lisp::Value& apps);
// Extended data without the applications that have none of it.
GroupList withoutEmptyApps(const GroupList& xdata);
// The size extended data takes, as xdsize and xdroom count it.
std::size_t xdataSize(const GroupList& xdata);
// The most extended data an object may have.
inline constexpr std::size_t xdataLimit = 16383;

} // namespace lisphost::drawing
