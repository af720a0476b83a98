// ROM images that hold monster lists the way the game's own data does, for
// the level reader's tests, benchmarks and fuzz target.
#pragma once

#include "support/romtest.h"

#include <array>
#include <cstdint>
#include <vector>

namespace romtest {

using Monster = std::array<std::uint8_t, 4>; // size/shade, second byte, X, Y

inline void PutLong(std::vector<std::uint8_t>& img, std::size_t at, std::uint32_t v)
{
    for (std::size_t k = 0; k < 4; ++k)
        img[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// A list for `level` at `offset`: pointer, 8-byte entries, six 0xFF. Bytes 6
// and 7 of each entry keep what the image held.
inline void PlaceList(std::vector<std::uint8_t>& img, int level, std::size_t offset,
                      const std::vector<Monster>& monsters)
{
    PutLong(img, 0x42450 + 4 * std::size_t(level), 0x07000000 + std::uint32_t(offset));
    std::size_t at = offset;
    for (const Monster& m : monsters) {
        const std::uint8_t entry[6] = {m[0], m[1], m[2], 0, m[3], 0};
        std::copy(entry, entry + 6, img.begin() + std::ptrdiff_t(at));
        at += 8;
    }
    std::fill_n(img.begin() + std::ptrdiff_t(at), 6, 0xFF);
}

// The synthetic image with every monster kind word below 256.
inline std::vector<std::uint8_t> Rom()
{
    std::vector<std::uint8_t> img = SyntheticRom();
    for (std::size_t level = 0; level < 46; ++level)
        img[0x41B1C + 2 * level + 1] = 0;
    return img;
}

// Rom() with every level's list packed from `listsAt` on (the start of the
// monster area unless said), level l holding l % 5 monsters: every level reads.
inline std::vector<std::uint8_t> GameRom(std::size_t listsAt = 0xED2E0)
{
    std::vector<std::uint8_t> img = Rom();
    std::size_t at = listsAt;
    for (int level = 0; level < 46; ++level) {
        std::vector<Monster> monsters;
        for (int m = 0; m < level % 5; ++m)
            monsters.push_back({std::uint8_t(m % 4), 0, std::uint8_t(level % 24), std::uint8_t(m * 3)});
        PlaceList(img, level, at, monsters);
        at += 8 * (monsters.size() + 1);
    }
    return img;
}

} // namespace romtest
