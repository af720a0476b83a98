// Where Patch ROM puts each kind of resource in an Ombrelane ROM image, and
// how a monster list is laid out there. The patcher, the level reader and the
// diff all place and find bytes through this header alone.
#pragma once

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

// The table layout, once for the patcher, the level reader and the diff: where
// the entry of a per-level kind for level `index` starts, and how many bytes
// of a resource of that kind go there. A starting position's third byte, the
// direction, goes to its own table at DirectionEntry; a monsters resource
// places its kind word and list pointer itself (the 1 byte counted is the
// kind). Other kinds have no entry: 0.
inline constexpr std::size_t PlacedBytes(std::uint8_t kind)
{
    switch (kind) {
    case LevelLayout: return LayoutCells;
    case LevelPassword:
    case LevelTimes: return 4;
    case StartingPosition:
    case MusicSelection: return 2;
    case LevelMonsters: return 1; // the monster kind
    default: return 0;
    }
}

inline constexpr std::size_t TableEntry(std::uint8_t kind, std::uint8_t index)
{
    switch (kind) {
    case LevelLayout: return romaddr::Layouts + LayoutCells * std::size_t{index};
    case LevelPassword: return romaddr::Passwords + 4 * std::size_t{index};
    case StartingPosition: return romaddr::StartPositions + 2 * std::size_t{index};
    case LevelTimes: return romaddr::TimesAndMusic + 6 * std::size_t{index};
    case MusicSelection: return romaddr::TimesAndMusic + 6 * std::size_t{index} + 4;
    default: return 0;
    }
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
