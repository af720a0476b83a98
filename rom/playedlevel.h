// A level as the game will have it once the patch is applied to a ROM image
// of this run: the patch's own data where it has a resource of a kind, the
// image's data for every kind it lacks. The levels panel, the pack sheet,
// the comparison and the level operations all read a level through this, so
// that they never disagree on what a level the patch leaves alone looks like.
#pragma once

#include "document/level.h"
#include "document/patch.h"
#include "document/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane {

struct PlayedLevel {
    LevelData data;
    // The kinds the data took from the image.
    PerLevelKind<bool> fromGame{};
    // Failed when the image could not give a kind the patch lacks; `data`
    // then holds what the patch has.
    Status read;
};

// `image` is empty (no image chosen: the patch alone) or has passed
// CheckRomImage.
PlayedLevel LevelAsPlayed(const Patch& patch, int level, std::span<const std::uint8_t> image);

// A new resource of `kind` for `level` holding the game's own data for it,
// read from `image`; the kind's defaults (NewResource) when the image is
// empty or cannot give it.
Resource NewResourceFromGame(std::uint8_t kind, int level, std::span<const std::uint8_t> image);

// The cells of a level's layout as every picture shows them: missing cells
// walls, a level with no layout all walls.
std::vector<std::uint8_t> PlayedCells(const LevelData& data);

// Where the played level differs from the game's own level: the cells (x +
// 24·y), whether the start and the monsters differ. Nothing differs for a
// level the image cannot give.
struct LevelDifferences {
    std::vector<int> cells;
    bool start = false;
    bool monsters = false;
    bool password = false, times = false, music = false;
    bool Any() const { return !cells.empty() || start || monsters || password || times || music; }
};
LevelDifferences CompareWithGame(const LevelData& played, int level, std::span<const std::uint8_t> image);
// The same against the game's level read already; nothing differs when it
// lacks a kind.
LevelDifferences CompareLevels(const LevelData& played, const LevelData& game);

// The game's own six kinds of every level, read once for an image; nothing
// for a kind the image cannot give.
using GameLevels = std::vector<LevelData>;
GameLevels ReadGameLevels(std::span<const std::uint8_t> image);

// LevelAsPlayed over a level read already: the patch's resources `own` of
// the level (FindLevelResources) over `game`. As there, when `game` lacks a
// kind the patch lacks too, nothing comes from the game.
PlayedLevel LevelOver(const Patch& patch, const LevelResources& own, const LevelData& game);

// A level as the game will have it, as a patch of its own, for the views
// that read a level's values with the readers of a patch (the status bar,
// the value panel): without an image the patch itself; with one, the
// level's own resources as they are and a resource of the game's data for
// each kind the patch lacks. `level` names each kind's resource in `patch`.
struct PlayedLevelPatch {
    Patch patch;
    LevelResources level{};
};
PlayedLevelPatch LevelAsPlayedPatch(const Patch& patch, int level, std::span<const std::uint8_t> image);

// What the status bar says of cell (x, y) of the level as it will be played
// (DescribeCell over LevelAsPlayedPatch).
std::string DescribePlayedCell(const Patch& patch, int level, std::span<const std::uint8_t> image, int x, int y);

} // namespace korvane
