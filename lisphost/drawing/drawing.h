// The drawing of the substitute host: its entities with their entity names and object ids,
// the host's protocol for opening them (several readers or one writer, erased ones only on
// request), and the lines, circles and 3D solids the commands draw. One drawing per process,
// empty at start.
#pragma once

#include "host/acdb.h"
#include "lisphost/drawing/solids.h"
#include "lisphost/lang/value.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lisphost::drawing {

using solids::Motion;
using solids::Vec;

// What the host itself asks of an entity, beside what the plug-in sees of it.
class Shape {
  public:
    virtual ~Shape() = default;
    virtual const char* typeName() const = 0; // group 0
    // The defining points and sizes, as entget lists them after -1, 0 and 8.
    virtual void addGroups(lisp::ListBuilder& out) const = 0;
    // degrees: how far the motion turns the entity about z.
    virtual void transform(const Motion& m, double degrees) = 0;
    // Whether the entity moved so would still hold finite numbers only (and a solid be
    // measurable).
    virtual bool staysInRange(const Motion& m, double degrees) const = 0;
};

// ---- Drawing ------------------------------------------------------------------------------

// Each answers the new entity's name.
std::uint64_t addLine(const Vec& from, const Vec& to);
std::uint64_t addCircle(const Vec& center, double radius);
std::uint64_t addSolid(const solids::Body& body);
// A solid without a body, as a program may make one: it has no mass properties.
std::uint64_t addEmptySolid();

// Entity names in drawing order, erased entities passed over; 0 when there is none.
std::uint64_t firstEntity();
std::uint64_t nextEntity(std::uint64_t ename);
std::uint64_t lastEntity();
std::vector<std::uint64_t> allEntities();

// True for an entity of the current drawing, erased or not.
bool contains(std::uint64_t ename);
bool isErased(std::uint64_t ename);
// The null id for a name that is not of the current drawing.
AcDbObjectId objectIdOf(std::uint64_t ename);

// entget's list, or nil for an erased entity, a name not of this drawing, or an entity that
// cannot be opened for read.
lisp::Value entityGroups(std::uint64_t ename);
// Erases the entity, or brings back an erased one; false when it cannot be opened for write.
bool toggleErased(std::uint64_t ename);
// What became of a move: done, or refused because of the entity named, nothing moved.
struct Moved {
    enum Status { Done, HeldOpen, OutOfRange } status = Done;
    std::uint64_t ename = 0;
    explicit operator bool() const { return status == Done; }
};
// Moves each entity, opened for write, unless one cannot be opened or would leave the range
// of numbers. A user break while they are opened cancels it ("Function cancelled"), nothing
// moved.
Moved transform(const std::vector<std::uint64_t>& enames, const Motion& m, double degrees);

// Starts a new, empty drawing; the names and ids of the old one name nothing any more.
void clear();

} // namespace lisphost::drawing

// The host's record of one entity: what its name and id stand for, and who has it open.
struct AcDbStub {
    std::unique_ptr<AcDbEntity> object; // none once its drawing is gone
    lisphost::drawing::Shape* shape = nullptr;
    std::uint64_t ename = 0;
    int readers = 0;
    bool writer = false;
    bool erased = false;

    static constexpr int maxReaders = 256;
    void attach() { static_cast<AcDbObject*>(object.get())->stub_ = this; }
};

namespace lisp {

// command with the drawing commands, the entity functions and selection sets.
void defineDrawingBuiltins();

} // namespace lisp
