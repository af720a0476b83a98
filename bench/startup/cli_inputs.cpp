// Writes the inputs of bench/cli_speed.sh: a 1 MiB ROM image with the
// game's identification and a patch of six levels, every kind of resource
// that a level has.
#include "document/patchfile.h"
#include "support/romtest.h"

#include <QString>
#include <cstdio>

using namespace korvane;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("Usage: cli_inputs ROM.vb PATCH.orl\n", stderr);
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
    if (SavePatchFile(p, QString::fromLocal8Bit(argv[2]))) {
        std::fputs("cli_inputs: the patch could not be written\n", stderr);
        return 1;
    }
    return 0;
}
