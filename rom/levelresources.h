// One level as the whole-level window sees it: which resources of the patch
// make it up, and the edits made on its picture (the starting position and
// the monsters) as operations over those resources, apart from any widget.
#pragma once

#include "document/patch.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The member of a per-level record (members layout, password, start, times,
// music, monsters) that holds `kind`; nullptr for a kind that is no level
// kind. One switch for every such record.
template <class Level>
auto LevelKindMember(Level& level, std::uint8_t kind) -> decltype(&level.layout)
{
    switch (kind) {
    case LevelLayout: return &level.layout;
    case LevelPassword: return &level.password;
    case StartingPosition: return &level.start;
    case LevelTimes: return &level.times;
    case MusicSelection: return &level.music;
    case LevelMonsters: return &level.monsters;
    default: return nullptr;
    }
}

// For each of the six level kinds, the number of the last resource of that
// kind whose Index is the level (the one Patch ROM writes last, so the one
// the game uses); 0 where the patch has none.
struct LevelResources {
    int layout = 0;
    int password = 0;
    int start = 0;
    int times = 0;
    int music = 0;
    int monsters = 0;

    // The member for `kind`; nullptr for a kind that is no level kind.
    int* OfKind(std::uint8_t kind);
    int OfKind(std::uint8_t kind, int none) const;
    friend bool operator==(const LevelResources&, const LevelResources&) = default;
};

LevelResources FindLevelResources(const Patch& patch, int level);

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

// Moves the start to (x, y), leaving its direction byte, or its lack of one,
// as it was. Returns whether a byte changed.
bool PlaceStart(Resource& r, int x, int y);
// Turns the start clockwise; the resource grows to 3 bytes when it had no
// direction.
bool TurnStart(Resource& r);

// --- the monsters --------------------------------------------------------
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
