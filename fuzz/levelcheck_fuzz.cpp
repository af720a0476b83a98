// The level check over arbitrary level bytes: layouts, starting positions and
// monster lists of any length and content, some kinds missing. Under the
// sanitizers this finds reads past short data and outside the 24 × 24 grid;
// the checks below find findings out of order or with a cell where the
// printed line has none.
#include "rom/levelcheck.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    // First byte: which kinds are there; then the lengths of the starting
    // position and of the monster list; the layout takes what is left.
    const std::uint8_t present = data[0];
    std::size_t startLength = std::min<std::size_t>(data[1] % 5, size - 3);
    std::size_t monstersLength = std::min<std::size_t>(data[2], size - 3 - startLength);
    const std::uint8_t* p = data + 3;
    LevelData level;
    if (present & 1)
        level[StartingPosition] = std::vector<std::uint8_t>(p, p + startLength);
    p += startLength;
    if (present & 2)
        level[LevelMonsters] = std::vector<std::uint8_t>(p, p + monstersLength);
    p += monstersLength;
    if (present & 4) {
        std::vector<std::uint8_t> layout(p, data + size);
        // Mostly whole layouts, so the way-out search runs on real mazes.
        if (present & 8)
            layout.resize(LayoutCells, (present & 16) ? 4 : 0);
        level[LevelLayout] = std::move(layout);
    }

    const std::vector<LevelFinding> found = CheckLevel(45, level);
    for (std::size_t k = 0; k < found.size(); ++k) {
        const LevelFinding& f = found[k];
        const bool cellless = f.rule == 5 || f.rule == 6 || f.rule == 12;
        if (f.level != 45 || f.rule < 1 || f.rule > 12 || f.hasCell == cellless || f.text.empty())
            std::abort();
        if (k > 0) {
            const LevelFinding& e = found[k - 1];
            if (std::tie(e.rule, e.y, e.x) > std::tie(f.rule, f.y, f.x))
                std::abort();
        }
    }
    return 0;
}
