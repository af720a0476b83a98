// The image a test-play of one level runs: the patch written into a copy of
// the ROM as Patch ROM writes it, and then the chosen level, as the game
// will have it, written once more into the places of level 0, the level a
// new game starts with. Only the copy changes.
#pragma once

#include "document/message.h"
#include "document/patch.h"
#include "document/result.h"
#include "rom/levelcheck.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvane {

// Which level to play and, for "from here", the cell to start on; the start
// keeps the direction the level has.
struct PlayFrom {
    int level = 0;
    struct Cell {
        int x = 0, y = 0;
    };
    std::optional<Cell> start;
};

// The patch whose Patch ROM run makes the test copy: `patch` with level
// `play.level`, as the game will have it over `image` (the patch's last
// resource of each level kind, else the image's own bytes), in level 0's
// resources: those of the patch where it has them, in their places, else
// added after it. Its start is moved when asked; a starting position without
// a direction byte takes the image's direction of the level, as the game
// would. Where the played monster list pushes the lists packed after it over
// those of levels the patch lacks, those levels' lists come along from the
// image unchanged. Refused: a level outside 0 to 45, and a level whose data
// the image cannot give (the level reader's words). `image` must have passed
// CheckRomImage.
Result<Patch> PlayPatch(const Patch& patch, std::span<const std::uint8_t> image, const PlayFrom& play);

// The whole copy: `image` (the clean ROM) patched with PlayPatch. The
// refusals are Patch ROM's, in its order (the image, then the patch), and a
// level whose monster list the copy cannot hold in level 0's places (past the
// monster area, or over a list the image cannot read) is refused in Patch
// ROM's words, naming the level played. On a refusal `image` is
// left exactly as it was.
Result<Message> MakePlayCopy(const Patch& patch, std::vector<std::uint8_t>& image, const PlayFrom& play);

// The level check of the test: the copy's levels as they will be played
// (the played level as level 0 too), except that level 0 always shares the
// played level's password there; the pack's own shared passwords are named
// instead. Without a copy to check (PlayPatch refuses), the patch's findings.
std::vector<LevelFinding> CheckPlayCopy(const Patch& patch, std::span<const std::uint8_t> image, const PlayFrom& play);

} // namespace korvane
