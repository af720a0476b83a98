// The image the level fuzz targets read: the game-like image with the input
// over its monster kind words and list pointers (most pointers kept inside
// the image, so lists are walked rather than refused at once) and, after
// them, over the start of the monster area or the end of the image. One
// image is kept and put back after each input: copying a megabyte per input
// was most of the time the targets took. The copies are memcpy's: the
// sanitizer's memmove, which std::copy comes down to, goes byte by byte.
#pragma once

#include "rom/romlayout.h"
#include "support/leveltest.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzzrom {

using namespace korvane;

inline constexpr std::size_t kTables = 2 * LevelCount + 4 * LevelCount;
inline constexpr std::size_t kRestMax = 0x10000;

inline const std::vector<std::uint8_t>& Game()
{
    static const std::vector<std::uint8_t> game = romtest::GameRom();
    return game;
}

// Where the input's rest goes, and how long it is.
inline std::size_t RestAt(const std::uint8_t* data, std::size_t size)
{
    const std::size_t rest = size > kTables ? std::min(size - kTables, kRestMax) : 0;
    return (data[0] & 1) ? RomSize - rest : romaddr::MonsterArea;
}

// The input over `img` (a copy of Game()).
inline void Apply(std::vector<std::uint8_t>& img, const std::uint8_t* data, std::size_t size)
{
    const std::size_t head = std::min(size, kTables);
    for (std::size_t k = 0; k < head; ++k) {
        const std::size_t at = k < 2 * LevelCount ? romaddr::MonsterKinds + k
                                                  : romaddr::MonsterPointers + (k - 2 * LevelCount);
        img[at] = data[k];
    }
    for (std::size_t level = 0; level < LevelCount; ++level) {
        std::uint8_t* p = img.data() + romaddr::MonsterPointers + 4 * level;
        if ((p[3] & 1) == 0) {
            p[3] = 0x07;
            p[2] &= 0x0F;
        }
    }
    if (size > head) {
        const std::size_t rest = std::min(size - head, kRestMax);
        std::memcpy(img.data() + RestAt(data, size), data + head, rest);
        // Keep the identification so the image passes the checks.
        std::copy(RomId, RomId + 6, img.begin() + RomIdOffset);
    }
}

// Puts back [at, at + count) of `img` from Game().
inline void Restore(std::vector<std::uint8_t>& img, std::size_t at, std::size_t count)
{
    count = std::min(count, img.size() - std::min(at, img.size()));
    std::memcpy(img.data() + at, Game().data() + at, count);
}

// Undoes Apply.
inline void Undo(std::vector<std::uint8_t>& img, const std::uint8_t* data, std::size_t size)
{
    Restore(img, romaddr::MonsterKinds, 2 * LevelCount);
    Restore(img, romaddr::MonsterPointers, 4 * LevelCount);
    if (size > kTables)
        Restore(img, RestAt(data, size), kRestMax);
    Restore(img, RomIdOffset, 6);
}

} // namespace fuzzrom
