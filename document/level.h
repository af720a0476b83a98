// One level of a patch as every part of the program sees it: which
// resources make it up (the ones Patch ROM leaves in the game), what its
// values mean (cell values, tunes, monster kinds, sizes and shades, the start
// and the monsters as the game reads them), and the edits made on its picture
// as operations over those resources, apart from any widget.
#pragma once

#include "document/patch.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// --- a record with one value for each level kind -------------------------

inline constexpr std::size_t LevelKindCount = LevelKinds.size();

// The place of `kind` in LevelKinds; -1 for a kind that is no level kind.
constexpr int LevelSlot(std::uint8_t kind)
{
    for (std::size_t i = 0; i < LevelKindCount; ++i)
        if (LevelKinds[i] == kind)
            return static_cast<int>(i);
    return -1;
}

constexpr bool IsLevelKind(std::uint8_t kind) { return LevelSlot(kind) >= 0; }

// One T for each level kind, indexed by the kind: the resources of a level,
// their bytes, how the ROM places them. It grows with the kinds table, so a
// new level kind has its place in every such record without a line more.
template <class T>
struct PerLevelKind {
    std::array<T, LevelKindCount> byKind{};

    // Precondition: IsLevelKind(kind).
    constexpr T& operator[](std::uint8_t kind) { return byKind[static_cast<std::size_t>(LevelSlot(kind))]; }
    constexpr const T& operator[](std::uint8_t kind) const
    {
        return byKind[static_cast<std::size_t>(LevelSlot(kind))];
    }
    // Nothing for a kind that is no level kind.
    constexpr T* Find(std::uint8_t kind)
    {
        const int slot = LevelSlot(kind);
        return slot < 0 ? nullptr : &byKind[static_cast<std::size_t>(slot)];
    }
    constexpr const T* Find(std::uint8_t kind) const { return const_cast<PerLevelKind*>(this)->Find(kind); }

    friend bool operator==(const PerLevelKind&, const PerLevelKind&) = default;
};

template <class T>
struct KindRow {
    ResourceKind kind;
    T value;
};

// A table written out by kind, one row for each level kind: a level kind
// added to the kinds table without its row here, a row twice, or a row for a
// kind that is no level kind, and the program does not compile. Every table
// of per-kind facts outside the kinds table itself is made with this.
template <class T, std::size_t N>
consteval PerLevelKind<T> OneForEachLevelKind(const KindRow<T> (&rows)[N])
{
    static_assert(N == LevelKindCount, "a table of level kinds needs one row for each level kind");
    PerLevelKind<T> out;
    std::array<bool, LevelKindCount> seen{};
    for (const KindRow<T>& row : rows) {
        const int slot = LevelSlot(row.kind);
        if (slot < 0 || seen[static_cast<std::size_t>(slot)])
            throw "a row for a kind that is no level kind, or a kind's second row";
        seen[static_cast<std::size_t>(slot)] = true;
        out.byKind[static_cast<std::size_t>(slot)] = row.value;
    }
    return out;
}

// For each level kind, the number of the last resource of that kind whose
// Index is the level: the one Patch ROM writes last, so the one the game
// uses. 0 where the patch has none. Every view of a level, the check and the
// pictures take a level's resources from here.
using LevelResources = PerLevelKind<int>;

LevelResources FindLevelResources(const Patch& patch, int level);

// The bytes of each level kind of one level; nothing where the level has no
// data of that kind.
using LevelData = PerLevelKind<std::optional<std::vector<std::uint8_t>>>;

// The content of a resource (ContentLength bytes).
std::vector<std::uint8_t> Content(const Resource& r);

// Level `level` as the patch alone gives it: for each level kind the content
// of the resource FindLevelResources names.
LevelData LevelFromPatch(const Patch& patch, int level);

// A new resource of `kind` for `level`: the kind's default data (DefaultData)
// and the level as its Index.
Resource NewResource(std::uint8_t kind, int level);

// --- the starting position -----------------------------------------------
// Directions as the data holds them.
inline constexpr std::uint8_t DirectionUp = 1;
inline constexpr std::uint8_t DirectionDown = 2;
inline constexpr std::uint8_t DirectionRight = 3;
inline constexpr std::uint8_t DirectionLeft = 4;

// Clockwise: up, right, down, left, up. A direction the game does not know
// (a 2-byte resource has none) turns to up.
std::uint8_t TurnedClockwise(std::uint8_t direction);

// The direction a starting position resource holds; 0 when it is shorter
// than 3 bytes.
std::uint8_t StartDirection(const Resource& r);

// The start a starting position resource gives the game, read as Patch ROM
// reads it: X and Y from its first two bytes, the direction from its third
// (0 when it has none: the game keeps the one it had). Nothing when it holds
// fewer than two bytes: it gives the start no cell of its own.
struct StartPlace {
    int x = 0, y = 0;
    std::uint8_t direction = 0;
    friend bool operator==(const StartPlace&, const StartPlace&) = default;
};
std::optional<StartPlace> ReadStart(const Resource& r);

// Moves the start to (x, y), leaving its direction byte, or its lack of one,
// as it was. Returns whether a byte changed.
bool PlaceStart(Resource& r, int x, int y);
// Turns the start clockwise; the resource grows to 3 bytes when it had no
// direction.
bool TurnStart(Resource& r);

// --- the monsters --------------------------------------------------------
// One monster as its four bytes hold it (document/patch.h, MonsterField).
struct MonsterRecord {
    std::uint8_t sizeShade = 0, spare = 0, x = 0, y = 0;
    friend bool operator==(const MonsterRecord&, const MonsterRecord&) = default;
};
// Monster m of a monsters resource, or of its content.
MonsterRecord ReadMonster(const Resource& r, int m);
MonsterRecord ReadMonster(const std::vector<std::uint8_t>& content, int m);
// How many whole monsters `content` holds after its kind byte.
int MonsterCount(const std::vector<std::uint8_t>& content);

// The number of monsters the monsters editor lets a level have.
inline constexpr int MonsterLimit = MaxMonsters;

// The monster (from 0) standing on (x, y); of several there the last in the
// list, which is the one drawn on top. Nothing when none stands there.
std::optional<int> MonsterAt(const Resource& r, int x, int y);

// Appends a monster as the monsters editor's Add does (document/resourceops.h).
// Refused (false, nothing changed) when the list already holds MonsterLimit
// or more.
bool AddMonsterAt(Resource& r, int x, int y, std::uint8_t sizeShade);
// Returns whether a byte changed; false also for a monster that is not there.
bool MoveMonster(Resource& r, int m, int x, int y);
// Takes monster m out as the monsters editor's Remove does. False when m is
// not there.
bool RemoveMonsterAt(Resource& r, int m);

// --- what the values mean --------------------------------------------------

// The cell values the painting tools offer, in the order of their keys 1 to 5.
struct CellValueInfo {
    std::uint8_t value;
    std::string_view name;
    // The colour the layout editor and the pictures show it in, 0xBBGGRR.
    std::uint32_t colour;
    // The player cannot pass it, whatever happens in the level: the check
    // counts only these as closing a way.
    bool blocksTheWay;
};
inline constexpr CellValueInfo CellValues[] = {
    {1, "Wall", 0x0000FF, true},
    {2, "Floor", 0x000000, false},
    {3, "Door", 0x008080, false},
    {4, "Exit", 0xFFFFFF, false},
    {5, "Moving wall", 0x000080, false},
};
inline constexpr std::uint8_t WallCell = 1;
inline constexpr std::uint8_t FloorCell = 2;
inline constexpr std::uint8_t ExitCell = 4;
inline constexpr std::uint8_t MovingWallCell = 5;
// The colour of any other value (0, 6 to 255).
inline constexpr std::uint32_t OtherCellColour = 0x000000;
// The value's colour, 0xBBGGRR.
constexpr std::uint32_t CellColour(std::uint8_t value)
{
    for (const CellValueInfo& c : CellValues)
        if (c.value == value)
            return c.colour;
    return OtherCellColour;
}
constexpr bool BlocksTheWay(std::uint8_t value)
{
    for (const CellValueInfo& c : CellValues)
        if (c.value == value)
            return c.blocksTheWay;
    return false;
}
static_assert(CellValues[0].value == WallCell && CellValues[0].blocksTheWay && CellValues[1].value == FloorCell);
// Missing cells of a short layout read as walls everywhere (both windows,
// the check, the pictures), and a paint that completes one writes walls
// there: the value a shift fills vacated cells with.
inline constexpr std::uint8_t MissingCell = WallCell;

// The tunes the music editor lists, by value, with its captions and their
// access keys.
struct TuneInfo {
    int value;
    std::string_view caption;
};
inline constexpr TuneInfo Tunes[] = {
    {0x0FE, "00FE - &silence"},
    {0x1FE, "01FE - &outside intro/password entry"},
    {0x2FE, "02FE - inside intro (&DEMO playback)"},
    {0x3FE, "03FE - level music &A"},
    {0x4FE, "04FE - level music &B"},
    {0x5FE, "05FE - &intense level music"},
    {0x6FE, "06FE"},
    {0x7FE, "07FE - i&ntermission"},
    {0x8FE, "08FE - &game over"},
    {0x9FE, "09FE - c&redits"},
    {0xAFE, "0AFE"},
    {0xBFE, "0BFE - level music &C"},
    {0xFFE, "0FFE - &title screen"},
};
inline constexpr int TuneCount = static_cast<int>(std::size(Tunes));
// The place of a tune in Tunes; TuneCount for a value no tune has.
int TuneOf(int value);

// The monster kinds a level can have (byte 0 of its monsters resource), as
// the monsters editor captions them.
inline constexpr std::string_view MonsterKinds[] = {"Big-&mouthed, small-eyed", "Big-&eyed", "&Monkey-faced",
                                                    "&Faceless"};
inline constexpr int MonsterKindCount = static_cast<int>(std::size(MonsterKinds));
// The sizes and shades a monster can have.
inline constexpr std::string_view SizesShades[] = {"tall, dark", "tall, bright", "short, dark", "short, bright"};
inline constexpr int SizeShadeCount = static_cast<int>(std::size(SizesShades));

// A caption without its access key's "&".
std::string WithoutAccessKey(std::string_view caption);

// --- names ---------------------------------------------------------------
// "Wall", "Floor", "Door", "Exit", "Moving wall"; "Value N" for the others.
std::string CellValueName(std::uint8_t value);
// "up", "right", "down", "left"; "none known" for the others.
std::string DirectionName(std::uint8_t direction);
// "tall, dark" … "short, bright"; empty for other values.
std::string SizeShadeText(std::uint8_t sizeShade);

// What the status bar says of cell (x, y) of level `level`: "X, Y: Door",
// "X, Y: Start, facing right", "X, Y: Monster 2, tall, bright". A monster is
// named before the start, and the start before the cell value; monsters are
// counted from 1 in the list's order. A level without a layout reads as walls.
std::string DescribeCell(const Patch& patch, const LevelResources& level, int x, int y);

} // namespace korvane
