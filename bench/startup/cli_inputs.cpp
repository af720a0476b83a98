// Writes the inputs of bench/cli_speed.sh: a 1 MiB ROM image with the
// game's identification, a patch of six levels, every kind of resource that
// a level has, a pack of 42 whole levels for check and info, and a patch of
// 255 IPS resources of one-byte records all over the image.
#include "document/patchfile.h"
#include "support/romtest.h"

#include <QString>
#include <cstdio>

using namespace korvane;

namespace {

// 42 levels that pass the check, each with the longest way out the check
// must walk: walls on every other row with one door, alternating sides, the
// exit at the far end; the monsters off the walls and the start.
Patch Pack()
{
    Patch p;
    for (int level = 0; level < 42; ++level) {
        std::vector<std::uint8_t> layout(LayoutCells, 0);
        for (int y = 1; y < LayoutSide; y += 2) {
            for (int x = 0; x < LayoutSide; ++x)
                layout[std::size_t(x + LayoutSide * y)] = 1;
            layout[std::size_t(((y / 2) % 2 == 0 ? LayoutSide - 1 : 0) + LayoutSide * y)] = 3;
        }
        layout[std::size_t(LayoutSide * (LayoutSide - 1) + LayoutSide - 1)] = 4;
        const auto index = static_cast<std::uint8_t>(level);
        p.AppendRaw(romtest::MakeRes(LevelLayout, index, layout));
        p.AppendRaw(romtest::MakeRes(LevelPassword, index, {'Q', 'A', 'M', static_cast<std::uint8_t>('A' + level % 26)}));
        p.AppendRaw(romtest::MakeRes(StartingPosition, index, {0, 0, 2}));
        p.AppendRaw(romtest::MakeRes(LevelTimes, index, {60, 0, 30, 0}));
        p.AppendRaw(romtest::MakeRes(MusicSelection, index, {1, 0}));
        std::vector<std::uint8_t> monsters{2};
        for (int m = 0; m < 12; ++m)
            monsters.insert(monsters.end(), {std::uint8_t(m % 4), 0, std::uint8_t(1 + m), std::uint8_t(2 * (m % 12))});
        p.AppendRaw(romtest::MakeRes(LevelMonsters, index, monsters));
    }
    return p;
}

// 255 resources of 32,000 bytes, each 5,333 one-byte records (1.36 million
// in all) at scattered offsets below the cartridge header, so applying it
// in place again and again keeps the image one the command accepts.
Patch ManyRecords()
{
    Patch p;
    std::uint32_t state = 12345;
    for (int r = 0; r < 255; ++r) {
        std::vector<std::uint8_t> body;
        body.reserve(32000);
        for (int k = 0; k < 5333; ++k) {
            state = state * 1103515245u + 12345u;
            const std::uint32_t offset = (state >> 8) % 0xF0000;
            const auto one = romtest::PlainRec(offset, {static_cast<std::uint8_t>(state >> 3)});
            body.insert(body.end(), one.begin(), one.end());
        }
        p.AppendRaw(romtest::MakeRes(IpsPatch, 0, body));
    }
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fputs("Usage: cli_inputs ROM.vb PATCH.orl PACK.orl [RECORDS.orl]\n", stderr);
        return 2;
    }
    romtest::WriteFile(QString::fromLocal8Bit(argv[1]), romtest::SyntheticRom());
    Patch p;
    for (int level = 0; level < 6; ++level) {
        std::vector<std::uint8_t> layout(LayoutCells);
        for (std::size_t i = 0; i < layout.size(); ++i)
            layout[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(level)) % 6);
        const auto index = static_cast<std::uint8_t>(level * 7);
        p.AppendRaw(romtest::MakeRes(LevelLayout, index, layout));
        p.AppendRaw(romtest::MakeRes(LevelPassword, index, {'A', 'B', 'C', static_cast<std::uint8_t>('D' + level)}));
        p.AppendRaw(romtest::MakeRes(StartingPosition, index, {3, 4, 2}));
        p.AppendRaw(romtest::MakeRes(LevelTimes, index, {60, 0, 30, 0}));
        p.AppendRaw(romtest::MakeRes(MusicSelection, index, {1, 0}));
        p.AppendRaw(romtest::MakeRes(LevelMonsters, index, {2, 1, 0, 5, 5, 3, 0, 9, 9}));
    }
    if (SavePatchFile(p, QString::fromLocal8Bit(argv[2])).failed()) {
        std::fputs("cli_inputs: the patch could not be written\n", stderr);
        return 1;
    }
    if (SavePatchFile(Pack(), QString::fromLocal8Bit(argv[3])).failed()) {
        std::fputs("cli_inputs: the pack could not be written\n", stderr);
        return 1;
    }
    if (argc == 5 && SavePatchFile(ManyRecords(), QString::fromLocal8Bit(argv[4])).failed()) {
        std::fputs("cli_inputs: the patch of records could not be written\n", stderr);
        return 1;
    }
    return 0;
}
