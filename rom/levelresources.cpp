/*
 * Finds which resources of a patch make up one level, and edits that level's start and monster
 * resources byte by byte, each edit reporting whether any byte actually changed.
 * FindLevelResources fills a LevelResources whose members are resource numbers counted from 1,
 * with 0 for none. The edits and DescribeCell then reach the patch's resources through those
 * numbers. DescribeCell looks at the monster, start and layout resources in that order and stops
 * at the first that speaks for the cell.
 */
#include "rom/levelresources.h"

#include "document/cellops.h"
#include "document/resourceops.h"

#include <algorithm>

namespace korvane {

int* LevelResources::OfKind(std::uint8_t kind) { return LevelKindMember(*this, kind); }

// Reuses the non-const lookup through const_cast; the pointer it gets back is only read, never
// written through.
int LevelResources::OfKind(std::uint8_t kind, int none) const
{
    const int* member = const_cast<LevelResources*>(this)->OfKind(kind);
    return member ? *member : none;
}

LevelResources FindLevelResources(const Patch& patch, int level)
{
    LevelResources found;
    // Resource numbers run from 1 to ResourceCount. A later match overwrites an earlier one, so
    // each member ends up as the last resource of its kind for the level. Kinds that are no level
    // kind get nullptr from OfKind and are skipped.
    for (int n = 1; n <= patch.ResourceCount(); ++n) {
        const Resource& r = patch.Res(n);
        if (r.Index != level)
            continue;
        if (int* slot = found.OfKind(r.Kind))
            *slot = n;
    }
    return found;
}

std::uint8_t TurnedClockwise(std::uint8_t direction)
{
    switch (direction) {
    case DirectionUp: return DirectionRight;
    case DirectionRight: return DirectionDown;
    case DirectionDown: return DirectionLeft;
    default: return DirectionUp;
    }
}

std::uint8_t StartDirection(const Resource& r) { return r.Length >= 3 ? r.at(2) : 0; }

namespace {

// Writes one byte, growing the resource to hold it; returns whether anything changed.
bool Put(Resource& r, int offset, std::uint8_t value)
{
    // An equal byte already present leaves the resource, length included, untouched, so an edit
    // that changes nothing reports false.
    if (r.Length > offset && r.at(offset) == value)
        return false;
    // Grows only to offset + 1: writing the direction at offset 2 of a 2-byte start makes it
    // exactly 3 bytes.
    if (r.Length <= offset)
        r.SetLength(offset + 1);
    r.set(offset, value);
    return true;
}

// Clamps into the byte range before narrowing: -5 becomes 0 and 300 becomes 255.
std::uint8_t Coordinate(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

} // namespace

bool PlaceStart(Resource& r, int x, int y)
{
    // Both Puts run before the result is combined; writing `Put(x) || Put(y)` instead would skip
    // writing y whenever x changed.
    const bool movedX = Put(r, 0, Coordinate(x));
    const bool movedY = Put(r, 1, Coordinate(y));
    return movedX || movedY;
}

// A 2-byte start reads as direction 0, which turns to up (1), and Put grows the resource to 3
// bytes.
bool TurnStart(Resource& r) { return Put(r, 2, TurnedClockwise(StartDirection(r))); }

std::optional<int> MonsterAt(const Resource& r, int x, int y)
{
    // Monster m's record starts at 1 + 4 * m, with x at +2 and y at +3. Searching from the end
    // returns the last listed match first.
    for (int m = r.monsterCount() - 1; m >= 0; --m)
        if (r.at(1 + 4 * m + 2) == x && r.at(1 + 4 * m + 3) == y)
            return m;
    return std::nullopt;
}

bool AddMonsterAt(Resource& r, int x, int y, std::uint8_t sizeShade)
{
    const int m = r.monsterCount();
    if (m >= MonsterLimit)
        return false;
    AddMonster(r, m, Coordinate(x), Coordinate(y), sizeShade);
    return true;
}

bool MoveMonster(Resource& r, int m, int x, int y)
{
    if (m < 0 || m >= r.monsterCount())
        return false;
    const int at = 1 + 4 * m;
    // Compares the clamped coordinates, so moving a monster at (0, 0) to (-3, 0) reports no
    // change.
    if (r.at(at + 2) == Coordinate(x) && r.at(at + 3) == Coordinate(y))
        return false;
    r.set(at + 2, Coordinate(x));
    r.set(at + 3, Coordinate(y));
    return true;
}

bool RemoveMonsterAt(Resource& r, int m)
{
    if (m < 0 || m >= r.monsterCount())
        return false;
    RemoveMonster(r, m, r.monsterCount());
    return true;
}

std::string CellValueName(std::uint8_t value)
{
    switch (value) {
    case 1: return "Wall";
    case 2: return "Floor";
    case 3: return "Door";
    case 4: return "Exit";
    case 5: return "Moving wall";
    default: return "Value " + std::to_string(value);
    }
}

std::string DirectionName(std::uint8_t direction)
{
    switch (direction) {
    case DirectionUp: return "up";
    case DirectionRight: return "right";
    case DirectionDown: return "down";
    case DirectionLeft: return "left";
    default: return "none known";
    }
}

std::string SizeShadeText(std::uint8_t sizeShade)
{
    switch (sizeShade) {
    case 0: return "tall, dark";
    case 1: return "tall, bright";
    case 2: return "short, dark";
    case 3: return "short, bright";
    default: return {};
    }
}

std::string DescribeCell(const Patch& patch, const LevelResources& level, int x, int y)
{
    // A monster on the cell wins over the start, and the start over the cell value; each is looked
    // at only when its resource number is nonzero.
    std::string text = std::to_string(x) + ", " + std::to_string(y) + ": ";
    if (level.monsters) {
        const Resource& r = patch.Res(level.monsters);
        if (const auto m = MonsterAt(r, x, y)) {
            text += "Monster " + std::to_string(*m + 1);
            // Byte 1 + 4 * m is the monster's size and shade. An unknown value gives empty text,
            // so the comma is left off.
            const std::string shade = SizeShadeText(r.at(1 + 4 * *m));
            return shade.empty() ? text : text + ", " + shade;
        }
    }
    if (level.start) {
        const Resource& r = patch.Res(level.start);
        if (r.Length >= 2 && r.at(0) == x && r.at(1) == y) {
            const std::uint8_t direction = StartDirection(r);
            // Up through left are 1 to 4. A short resource's 0, or any other value, falls through
            // to the next line.
            if (direction >= DirectionUp && direction <= DirectionLeft)
                return text + "Start, facing " + DirectionName(direction);
            return text + "Start, no known direction";
        }
    }
    std::uint8_t value = WallCell;
    if (level.layout) {
        const Resource& r = patch.Res(level.layout);
        // Cells are stored row by row, LayoutSide to a row. An index at or past the content's end
        // keeps WallCell, so cells beyond a short layout read as wall.
        const int at = x + LayoutSide * y;
        if (static_cast<std::size_t>(at) < ContentLength(r))
            value = r.Data[static_cast<std::size_t>(at)];
    }
    return text + CellValueName(value);
}

} // namespace korvane
