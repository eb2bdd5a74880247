// What the host program itself answers: its Lisp version, the names of its commands, its
// help, and the programs a script starts.
#include "lisphost/env/env.h"
#include "lisphost/lang/builtins.h"
#include "lisphost/os/system.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace lisp {
namespace {

// "Visual LISP 2000 (en)" for release 15, "AutoLISP Release 14.0 (en)" before it: the release
// of the loaded deliverable, as ACADVER says.
Value ver(Args) {
    Value acadver = systemValue("ACADVER");
    int release = is(acadver, Kind::Str) ? std::atoi(strOf(acadver).c_str()) : 15;
    if (release >= 15) return makeStr("Visual LISP 2000 (en)");
    return makeStr("AutoLISP Release " + std::to_string(release) + ".0 (en)");
}

// The host's commands by their English names, in order; an English host's local names are
// the same.
constexpr std::string_view commands[] = {
    "3DARRAY",    "3DFACE",      "3DMESH",    "3DPOLY",      "ALIGN",       "ARC",
    "AREA",       "ARRAY",       "ATTDEF",    "ATTDISP",     "ATTEDIT",     "ATTEXT",
    "AUDIT",      "BASE",        "BHATCH",    "BLIPMODE",    "BLOCK",       "BOUNDARY",
    "BOX",        "BREAK",       "CHAMFER",   "CHANGE",      "CHPROP",      "CIRCLE",
    "CLOSE",      "COLOR",       "CONE",      "COPY",        "CYLINDER",    "DDEDIT",
    "DDIM",       "DDPTYPE",     "DDVPOINT",  "DELAY",       "DIM",         "DIMALIGNED",
    "DIMANGULAR", "DIMBASELINE", "DIMCENTER", "DIMCONTINUE", "DIMDIAMETER", "DIMEDIT",
    "DIMLINEAR",  "DIMRADIUS",   "DIMSTYLE",  "DIST",        "DIVIDE",      "DONUT",
    "DRAWORDER",  "DTEXT",       "DVIEW",     "DXFIN",       "DXFOUT",      "EDGESURF",
    "ELEV",       "ELLIPSE",     "END",       "ERASE",       "EXPLODE",     "EXPORT",
    "EXTEND",     "EXTRUDE",     "FILL",      "FILLET",      "FILTER",      "GRID",
    "GROUP",      "HATCH",       "HATCHEDIT", "HELP",        "HIDE",        "ID",
    "IMPORT",     "INSERT",      "INTERFERE", "INTERSECT",   "ISOPLANE",    "LAYER",
    "LAYOUT",     "LEADER",      "LENGTHEN",  "LIMITS",      "LINE",        "LINETYPE",
    "LIST",       "LOAD",        "LTSCALE",   "MATCHPROP",   "MEASURE",     "MENU",
    "MINSERT",    "MIRROR",      "MIRROR3D",  "MLINE",       "MOVE",        "MSPACE",
    "MTEXT",      "MVIEW",       "NEW",       "OFFSET",      "OOPS",        "OPEN",
    "ORTHO",      "OSNAP",       "PAN",       "PEDIT",       "PLINE",       "PLOT",
    "POINT",      "POLYGON",     "PSPACE",    "PURGE",       "QSAVE",       "QTEXT",
    "QUIT",       "RAY",         "RECTANG",   "REDO",        "REDRAW",      "REGEN",
    "REGION",     "RENAME",      "REVOLVE",   "REVSURF",     "ROTATE",      "ROTATE3D",
    "RSCRIPT",    "RULESURF",    "SAVE",      "SAVEAS",      "SCALE",       "SCRIPT",
    "SECTION",    "SELECT",      "SETVAR",    "SHADE",       "SHAPE",       "SKETCH",
    "SLICE",      "SNAP",        "SOLID",     "SPHERE",      "SPLINE",      "SPLINEDIT",
    "STATUS",     "STRETCH",     "STYLE",     "SUBTRACT",    "TABLET",      "TABSURF",
    "TEXT",       "TIME",        "TOLERANCE", "TORUS",       "TRACE",       "TRIM",
    "U",          "UCS",         "UNDO",      "UNION",       "UNITS",       "VIEW",
    "VPOINT",     "VPORTS",      "VSLIDE",    "WBLOCK",      "WEDGE",       "XATTACH",
    "XBIND",      "XLINE",       "XREF",      "ZOOM",
};

static_assert(std::is_sorted(std::begin(commands), std::end(commands)));

bool isCommand(const std::string& name) {
    std::string upper = upperCase(name);
    return std::binary_search(std::begin(commands), std::end(commands), std::string_view(upper));
}

// (getcname cname): the English name with its underscore for a local name, the local name
// for an underscored English one; nil for no command.
Value getcname(Args a) {
    const std::string& name = stringArg(a[0]);
    if (name.empty() || name.size() > 64) return nullptr;
    bool english = name[0] == '_';
    std::string bare = upperCase(english ? name.substr(1) : name);
    if (!isCommand(bare)) return nullptr;
    return makeStr(english ? bare : "_" + bare);
}

void optionalStrings(Args a, std::size_t from) {
    for (std::size_t i = from; i < a.size(); ++i)
        if (a[i]) stringArg(a[i]);
}

// There is no help viewer to open: the host's answers once it has shown the topic, the file
// named or "" without one.
Value help(Args a) {
    optionalStrings(a, 0);
    return !a.empty() && a[0] ? a[0] : makeStr("");
}

Value setfunhelp(Args a) {
    stringArg(a[0]);
    optionalStrings(a, 1);
    return a[0];
}

// (startapp appcmd [file]): the program with the file as its arguments, split as a command
// line is; the new process's id, or nil when it cannot be started.
Value startapp(Args a) {
    std::string line = stringArg(a[0]);
    if (a.size() > 1 && a[1]) line += " " + stringArg(a[1]);
    std::optional<long> id = lisphost::os::startProgram(line);
    return id ? makeInt(static_cast<std::int32_t>(*id)) : nullptr;
}

constexpr SubrDef subrs[] = {
    {"ver", ver, 0, 0},           {"getcname", getcname, 1, 1},
    {"help", help, 0, 3},         {"setfunhelp", setfunhelp, 1, 4},
    {"startapp", startapp, 1, 2},
};

} // namespace

void defineHostBuiltins() {
    defineSubrs(subrs);
}

} // namespace lisp
