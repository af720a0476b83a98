// Where Patch ROM puts each kind of resource in an Ombrelane ROM image, and
// how a monster list is laid out there. The patcher, the level reader and the
// diff all place and find bytes through this header alone.
#pragma once

#include "document/level.h"
#include "document/patch.h"

#include <cstddef>
#include <cstdint>

namespace korvane {

// The unpadded cartridge image: exactly 1 MiB.
inline constexpr std::size_t RomSize = 0x100000;
// Maker and game code in the cartridge header.
inline constexpr std::size_t RomIdOffset = 0xFFDF9;
inline constexpr char RomId[] = "2KWQTE";

// Where each per-level table starts, and the shared monster list area.
namespace romaddr {
inline constexpr std::size_t Passwords = 0x415C0;
inline constexpr std::size_t MonsterKinds = 0x41B1C;
inline constexpr std::size_t MonsterPointers = 0x42450;
inline constexpr std::size_t StartPositions = 0xD51B0;
inline constexpr std::size_t StartDirections = 0xD520C;
inline constexpr std::size_t Layouts = 0xD5268;
inline constexpr std::size_t TimesAndMusic = 0xDBCE0;
inline constexpr std::size_t MonsterArea = 0xED2E0;
// The cartridge header begins here: monster lists must end before it.
inline constexpr std::size_t MonsterAreaEnd = 0xFFDE0;
// The console sees the cartridge ROM from here on.
inline constexpr std::uint32_t CartridgeBase = 0x07000000;
} // namespace romaddr

// How Patch ROM places a resource of each level kind: bytes into a table of
// one entry a level, the same with a starting position's third byte (the
// direction) into its own table at DirectionEntry, or a monster list, whose
// kind word and list pointer the patcher places itself (the 1 byte counted is
// the kind). The patcher, the level reader and the diff each do what the
// placing says; a new level kind is one row here.
enum class Placing { Table, TableAndDirection, MonsterList };

struct KindPlace {
    Placing placing = Placing::Table;
    std::size_t table = 0;  // level 0's entry
    std::size_t stride = 0; // bytes from one level's entry to the next
    std::size_t bytes = 0;  // bytes of a resource that go there
};

inline constexpr PerLevelKind<KindPlace> KindPlaces = OneForEachLevelKind<KindPlace>({
    {LevelLayout, {Placing::Table, romaddr::Layouts, LayoutCells, LayoutCells}},
    {LevelPassword, {Placing::Table, romaddr::Passwords, 4, 4}},
    {StartingPosition, {Placing::TableAndDirection, romaddr::StartPositions, 2, 2}},
    {LevelTimes, {Placing::Table, romaddr::TimesAndMusic, 6, 4}},
    {MusicSelection, {Placing::Table, romaddr::TimesAndMusic + 4, 6, 2}},
    {LevelMonsters, {Placing::MonsterList, romaddr::MonsterKinds, 2, 1}},
});

// How many bytes of a resource of `kind` its table entry takes; 0 for a kind
// that is no level kind.
inline constexpr std::size_t PlacedBytes(std::uint8_t kind)
{
    const KindPlace* place = KindPlaces.Find(kind);
    return place ? place->bytes : 0;
}

// Where the table entry of `kind` for level `index` starts; 0 for a kind
// placed as a monster list or no level kind.
inline constexpr std::size_t TableEntry(std::uint8_t kind, std::uint8_t index)
{
    const KindPlace* place = KindPlaces.Find(kind);
    if (!place || place->placing == Placing::MonsterList)
        return 0;
    return place->table + place->stride * std::size_t{index};
}

inline constexpr std::size_t DirectionEntry(std::uint8_t index)
{
    return romaddr::StartDirections + 2 * std::size_t{index};
}

// A monster list in the image: one 8-byte entry a monster, then an entry
// whose first 6 bytes are 0xFF. Bytes 6 and 7 of an entry are never written
// and not part of the list. A monster's 4 resource bytes (MonsterFieldOffset)
// go to entry bytes 0, 1, 2 and 4; 2 and 4 are the low bytes of 16-bit
// coordinates whose high bytes Patch ROM writes as 0.
namespace monsterentry {
inline constexpr std::size_t Bytes = 8;
inline constexpr std::size_t Used = 6;
inline constexpr std::uint8_t EndMarker = 0xFF;
inline constexpr std::size_t FieldAt[MonsterFieldCount] = {0, 1, 2, 4};
// What a list of `monsters` monsters takes, its end marker included.
inline constexpr std::size_t ListBytes(int monsters) { return Bytes * (static_cast<std::size_t>(monsters) + 1); }
} // namespace monsterentry

// Where level `index`'s monster kind word and list pointer are.
inline constexpr std::size_t MonsterKindEntry(std::size_t index) { return romaddr::MonsterKinds + 2 * index; }
inline constexpr std::size_t MonsterPointerEntry(std::size_t index) { return romaddr::MonsterPointers + 4 * index; }

} // namespace korvane
