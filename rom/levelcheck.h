// Checking a level's data for what makes it unplayable before anyone plays
// it: a start or monster in a wall or off the maze, no exit, or no exit that
// can be reached from the start.
//
// One core serves the command-line tool and the windows, so both say the same
// thing about the same level. A level is what Patch ROM would leave in the
// game: the last resource of each level kind with that Index, and, when an
// image is given, the image's own data for the kinds the patch has none of.
#pragma once

#include "document/level.h"
#include "document/message.h"
#include "document/patch.h"
#include "document/result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// The rule number of the finding that the image cannot give a level; it sorts
// before the level's other findings.
inline constexpr int CannotBeReadRule = 0;
// The rules that look at the patch as a whole rather than one level's data:
// a resource that a later one of its kind and level hides, and a level
// whose password an earlier level has too.
inline constexpr int HiddenResourceRule = 13;
inline constexpr int SharedPasswordRule = 14;

struct LevelFinding {
    int level = 0;
    int rule = 0;         // 1 to 14, or CannotBeReadRule
    bool hasCell = false; // all but rules 5, 6, 12, 13, 14 and CannotBeReadRule
    int x = 0;            // column, as the data holds it (may lie past 23)
    int y = 0;            // row
    std::string text;     // without the "level N" part

    friend bool operator==(const LevelFinding&, const LevelFinding&) = default;
};

// Findings of `data` as level `level`, ordered by rule, then Y, then X.
std::vector<LevelFinding> CheckLevel(int level, const LevelData& data);

// Orders findings by level, rule, Y, X; findings equal in all four keep their
// order.
void SortFindings(std::vector<LevelFinding>& findings);

// "level N, X, Y: TEXT", or "level N: TEXT" for findings without a cell.
std::string FindingLine(const LevelFinding& finding);

// The levels (0 to 45, ascending) that `patch` has a resource of a level kind
// for. Resources whose Index is above 45 belong to no level.
std::vector<int> PatchLevels(const Patch& patch);

// Level `level` as the patch alone gives it: LevelFromPatch (document/level.h).

// Level `level` as the patch gives it over `image` (which must have passed
// CheckRomImage): the kinds the patch lacks are read from the image. When the
// image cannot give one of them, `read` fails with the reader's message and
// `data` holds only what the patch has.
struct AssembledLevel {
    LevelData data;
    Status read;
};
AssembledLevel LevelFromPatch(const Patch& patch, int level, std::span<const std::uint8_t> image);

// The findings of every level PatchLevels gives, sorted; with an image, over
// it as LevelFromPatch says, a level it cannot read getting the finding
// "cannot be read: MESSAGE" first. Beside each level's own: every hidden
// resource, and every level whose password an earlier level has (with an
// image, the game's levels count too).
std::vector<LevelFinding> CheckPatch(const Patch& patch);
std::vector<LevelFinding> CheckPatch(const Patch& patch, std::span<const std::uint8_t> image);

// The findings of the image's own levels `levels` (each checked once however
// often it is named), sorted; a level the reader refuses, including one
// outside 0 to 45, gets only "cannot be read: MESSAGE".
std::vector<LevelFinding> CheckRom(std::span<const std::uint8_t> image, std::vector<int> levels);

} // namespace korvane
