/*
 * Reads and edits one level of a patch. FindLevelResources picks, for each level kind, the last
 * resource whose Index is the level, and LevelFromPatch, DescribeCell and the status text all
 * start from those resource numbers. Start and monster edits write through Put, Coordinate and the
 * Resource accessors, which clamp coordinates to 0..255. Each edit returns whether a byte changed,
 * so a caller can tell a change from no change. The naming helpers turn stored bytes into the
 * status bar's words and fall back to generic text for values outside their tables.
 */
#include "document/level.h"

#include "document/cellops.h"
#include "document/resourceops.h"

#include <algorithm>

namespace korvane {

LevelResources FindLevelResources(const Patch& patch, int level)
{
    LevelResources found;
    // Walks every resource in number order and overwrites the slot on each match, so the last
    // match wins: if resources 3 and 7 are both layouts of level 2, the slot ends at 7. Kinds that
    // are not level kinds get no slot from Find and are skipped.
    for (int n = 1; n <= patch.ResourceCount(); ++n) {
        const Resource& r = patch.Res(n);
        if (r.Index != level)
            continue;
        if (int* slot = found.Find(r.Kind))
            *slot = n;
    }
    return found;
}

std::vector<std::uint8_t> Content(const Resource& r)
{
    // Copies only ContentLength bytes, so the spare byte of an empty resource stays out. A Length
    // larger than Data is cut to what Data holds.
    return std::vector<std::uint8_t>(r.Data.begin(), r.Data.begin() + static_cast<std::ptrdiff_t>(ContentLength(r)));
}

LevelData LevelFromPatch(const Patch& patch, int level)
{
    LevelData data;
    const LevelResources found = FindLevelResources(patch, level);
    for (std::uint8_t kind : LevelKinds)
        if (const int n = found[kind])
            data[kind] = Content(patch.Res(n));
    return data;
}

Resource NewResource(std::uint8_t kind, int level)
{
    Resource r;
    r.Kind = kind;
    // Index holds one byte, so the level is cast down to fit it.
    r.Index = static_cast<std::uint8_t>(level);
    const std::vector<std::uint8_t> data = DefaultData(kind);
    // SetLength sizes Data before the copy writes into it.
    r.SetLength(static_cast<int>(data.size()));
    std::copy(data.begin(), data.end(), r.Data.begin());
    return r;
}

std::uint8_t TurnedClockwise(std::uint8_t direction)
{
    switch (direction) {
    case DirectionUp: return DirectionRight;
    case DirectionRight: return DirectionDown;
    case DirectionDown: return DirectionLeft;
    // Left, 0 from a start without a direction byte, and any other value all turn to up.
    default: return DirectionUp;
    }
}

// Byte 2 counts only when Length says it exists, even if Data holds more.
std::uint8_t StartDirection(const Resource& r) { return r.Length >= 3 ? r.at(2) : 0; }

std::optional<StartPlace> ReadStart(const Resource& r)
{
    // Patch ROM writes the first two bytes a resource holds and the third
    // when its Length says it has one.
    if (ContentLength(r) < 2)
        return std::nullopt;
    return StartPlace{r.at(0), r.at(1), StartDirection(r)};
}

namespace {

// Writes one byte, growing the resource to hold it; returns whether anything changed.
bool Put(Resource& r, int offset, std::uint8_t value)
{
    // An equal byte already inside Length is reported as no change, and Length is left alone.
    if (r.Length > offset && r.at(offset) == value)
        return false;
    // Growing to offset + 1 zero-fills any gap: writing offset 2 into a 1-byte resource makes it 3
    // bytes, with byte 1 set to 0.
    if (r.Length <= offset)
        r.SetLength(offset + 1);
    r.set(offset, value);
    return true;
}

// Clamps rather than wraps: -3 becomes 0 and 300 becomes 255.
std::uint8_t Coordinate(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

} // namespace

bool PlaceStart(Resource& r, int x, int y)
{
    // Both Puts run before the results are combined, so Y is written even when X already changed.
    const bool movedX = Put(r, 0, Coordinate(x));
    const bool movedY = Put(r, 1, Coordinate(y));
    return movedX || movedY;
}

// A 2-byte start reads direction 0, which turns to up, and Put grows the resource to 3 bytes to
// hold it.
bool TurnStart(Resource& r) { return Put(r, 2, TurnedClockwise(StartDirection(r))); }

MonsterRecord ReadMonster(const Resource& r, int m)
{
    // Reads through at, so fields past Data read as 0.
    return MonsterRecord{r.at(MonsterFieldOffset(m, MonsterSizeShade)), r.at(MonsterFieldOffset(m, MonsterSpare)),
                   r.at(MonsterFieldOffset(m, MonsterX)), r.at(MonsterFieldOffset(m, MonsterY))};
}

MonsterRecord ReadMonster(const std::vector<std::uint8_t>& content, int m)
{
    const auto at = [&](int field) {
        const auto i = static_cast<std::size_t>(MonsterFieldOffset(m, field));
        // Bytes beyond the content read as 0, as they do in the Resource overload.
        return i < content.size() ? content[i] : std::uint8_t{0};
    };
    return MonsterRecord{at(MonsterSizeShade), at(MonsterSpare), at(MonsterX), at(MonsterY)};
}

int MonsterCount(const std::vector<std::uint8_t>& content)
{
    // Byte 0 is the monster kind, and a partial record is dropped: 10 bytes give (10 - 1) / 4 = 2
    // monsters.
    return content.empty() ? 0 : static_cast<int>((content.size() - 1) / MonsterFieldCount);
}

std::optional<int> MonsterAt(const Resource& r, int x, int y)
{
    // Searches from the end so that, of several monsters on one cell, the one drawn on top is
    // found.
    for (int m = r.monsterCount() - 1; m >= 0; --m) {
        const MonsterRecord monster = ReadMonster(r, m);
        // x and y are compared unclamped, so a coordinate outside 0..255 matches no monster.
        if (monster.x == x && monster.y == y)
            return m;
    }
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
    const MonsterRecord monster = ReadMonster(r, m);
    // Compares against the clamped target: moving a monster at x 255 to x 300 counts as no change.
    if (monster.x == Coordinate(x) && monster.y == Coordinate(y))
        return false;
    r.set(MonsterFieldOffset(m, MonsterX), Coordinate(x));
    r.set(MonsterFieldOffset(m, MonsterY), Coordinate(y));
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
    for (const CellValueInfo& c : CellValues)
        if (c.value == value)
            return std::string(c.name);
    // Values not in CellValues, such as 7, read as "Value 7".
    return "Value " + std::to_string(value);
}

int TuneOf(int value)
{
    for (int i = 0; i < TuneCount; ++i)
        if (Tunes[i].value == value)
            return i;
    // TuneCount, one past the last index, marks a value that no tune has.
    return TuneCount;
}

std::string WithoutAccessKey(std::string_view caption)
{
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // "&&" is a "&" of the caption itself.
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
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
    // Any out-of-range byte gives an empty string, and DescribeCell then leaves off the comma.
    return sizeShade < SizeShadeCount ? std::string(SizesShades[sizeShade]) : std::string();
}

std::string DescribeCell(const Patch& patch, const LevelResources& level, int x, int y)
{
    std::string text = std::to_string(x) + ", " + std::to_string(y) + ": ";
    // The order of these checks sets precedence: a monster hides the start, and both hide the cell
    // value.
    if (const int n = level[LevelMonsters]) {
        const Resource& r = patch.Res(n);
        if (const auto m = MonsterAt(r, x, y)) {
            // Shown counted from 1, so list index 1 reads as Monster 2.
            text += "Monster " + std::to_string(*m + 1);
            const std::string shade = SizeShadeText(ReadMonster(r, *m).sizeShade);
            return shade.empty() ? text : text + ", " + shade;
        }
    }
    if (const int n = level[StartingPosition]) {
        const std::optional<StartPlace> start = ReadStart(patch.Res(n));
        if (start && start->x == x && start->y == y) {
            // Only 1 to 4 are directions. A 2-byte start reads 0 and falls through to the
            // no-direction text.
            if (start->direction >= DirectionUp && start->direction <= DirectionLeft)
                return text + "Start, facing " + DirectionName(start->direction);
            return text + "Start, no known direction";
        }
    }
    // Starts as MissingCell, so a level without a layout, or a cell past a short layout, reads as
    // a wall.
    std::uint8_t value = MissingCell;
    if (const int n = level[LevelLayout]) {
        const Resource& r = patch.Res(n);
        // Rows of LayoutSide bytes lie one after another. A negative index becomes a huge size_t
        // and fails the bound check like any cell past the content.
        const int at = x + LayoutSide * y;
        if (static_cast<std::size_t>(at) < ContentLength(r))
            value = r.Data[static_cast<std::size_t>(at)];
    }
    return text + CellValueName(value);
}

} // namespace korvane
