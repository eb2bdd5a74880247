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

// The handle as groups 5 and 105 show it: hexadecimal, upper case.
std::string handleText(Handle h);

} // namespace lisphost::drawing
