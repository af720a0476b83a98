/*
 * Builds a level as the game will hold it by laying the patch's own resources of each level kind
 * over what the level reader gets from the image. LevelAsPlayed merges for one level, while
 * LevelOver does the same over levels that ReadGameLevels read once. CompareLevels sets a merged
 * level against the game's own, cell by cell and kind by kind. LevelAsPlayedPatch repackages the
 * merge as a small patch so DescribeCell can read it. An empty image means the patch alone
 * throughout.
 */
#include "rom/playedlevel.h"

#include "rom/levelcheck.h"
#include "rom/levelreader.h"

#include <algorithm>

namespace korvane {

PlayedLevel LevelAsPlayed(const Patch& patch, int level, std::span<const std::uint8_t> image)
{
    PlayedLevel out;
    // Without an image nothing can be read, so fromGame keeps its all-false default and the data
    // is the patch's alone.
    if (image.empty()) {
        out.data = LevelFromPatch(patch, level);
        return out;
    }
    AssembledLevel assembled = LevelFromPatch(patch, level, image);
    const LevelResources own = FindLevelResources(patch, level);
    for (std::uint8_t kind : LevelKinds)
        out.fromGame[kind] = !own[kind] && assembled.data[kind].has_value();
    out.data = std::move(assembled.data);
    out.read = std::move(assembled.read);
    return out;
}

Resource NewResourceFromGame(std::uint8_t kind, int level, std::span<const std::uint8_t> image)
{
    // A failed read is dropped, not reported, and the kind's defaults stand in.
    if (!image.empty()) {
        Result<Resource> read = ReadLevelResource(image, level, kind);
        if (read.ok())
            return std::move(read).value();
    }
    return NewResource(kind, level);
}

std::vector<std::uint8_t> PlayedCells(const LevelData& data)
{
    // Every cell starts as MissingCell, so a layout shorter than LayoutCells leaves its tail
    // missing; a longer one is cut to LayoutCells.
    std::vector<std::uint8_t> cells(LayoutCells, MissingCell);
    if (const auto& layout = data[LevelLayout])
        std::copy_n(layout->begin(), std::min<std::size_t>(layout->size(), LayoutCells), cells.begin());
    return cells;
}

namespace {

// A kind the image cannot give is left empty rather than failing the whole level.
LevelData ReadGameLevel(std::span<const std::uint8_t> image, int level)
{
    LevelData game;
    for (std::uint8_t kind : LevelKinds)
        if (Result<Resource> read = ReadLevelResource(image, level, kind); read.ok())
            game[kind] = Content(read.value());
    return game;
}

} // namespace

GameLevels ReadGameLevels(std::span<const std::uint8_t> image)
{
    // There is one entry per level even for an empty image, so indexing by level stays valid; each
    // entry then stays empty.
    GameLevels out(LevelCount);
    if (!image.empty())
        for (int level = 0; level < LevelCount; ++level)
            out[static_cast<std::size_t>(level)] = ReadGameLevel(image, level);
    return out;
}

PlayedLevel LevelOver(const Patch& patch, const LevelResources& own, const LevelData& game)
{
    PlayedLevel out;
    // The image fills in only when every kind is covered by the patch or the game. For example, a
    // patch with only a layout, over a game level that lacks monsters, gives the layout alone.
    bool whole = true;
    for (std::uint8_t kind : LevelKinds)
        whole = whole && (own[kind] || game[kind]);
    for (std::uint8_t kind : LevelKinds) {
        if (const int n = own[kind]) {
            out.data[kind] = Content(patch.Res(n));
        } else if (whole && game[kind]) {
            out.data[kind] = game[kind];
            out.fromGame[kind] = true;
        }
    }
    return out;
}

LevelDifferences CompareWithGame(const LevelData& played, int level, std::span<const std::uint8_t> image)
{
    if (image.empty())
        return {};
    return CompareLevels(played, ReadGameLevel(image, level));
}

LevelDifferences CompareLevels(const LevelData& played, const LevelData& game)
{
    LevelDifferences out;
    // Any kind missing from the game's level ends the comparison with nothing differing, and this
    // also guards the dereferences of game below.
    for (std::uint8_t kind : LevelKinds)
        if (!game[kind])
            return out;
    const std::vector<std::uint8_t> now = PlayedCells(played), was = PlayedCells(game);
    for (int i = 0; i < LayoutCells; ++i)
        if (now[static_cast<std::size_t>(i)] != was[static_cast<std::size_t>(i)])
            out.cells.push_back(i);
    // A start resource of two bytes keeps the game's direction: compared as
    // the game will read it.
    const auto startOf = [](const std::optional<std::vector<std::uint8_t>>& s, const std::vector<std::uint8_t>& g) {
        std::vector<std::uint8_t> v = s ? *s : g;
        if (v.size() == 2 && g.size() >= 3)
            v.push_back(g[2]);
        return v;
    };
    // With no start in the played level the game's own is used, so the start differs only when the
    // played one exists. A played {5,7} over a game {5,7,2} compares as {5,7,2}, which is equal.
    out.start = startOf(played[StartingPosition], *game[StartingPosition]) != *game[StartingPosition];
    // Monsters are compared whole, so any change of length or byte counts.
    out.monsters = played[LevelMonsters] && *played[LevelMonsters] != *game[LevelMonsters];
    const auto differs = [&](std::uint8_t kind) {
        if (!played[kind])
            return false;
        const std::vector<std::uint8_t>& a = *played[kind];
        const std::vector<std::uint8_t>& b = *game[kind];
        // Only the bytes Patch ROM places count.
        const std::size_t n = std::min(b.size(), a.size());
        // Extra played bytes are ignored, but fewer bytes differ. With game {1,2}, the played
        // {1,2,9} is equal while {1} differs.
        return a.size() < b.size() || !std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin());
    };
    out.password = differs(LevelPassword);
    out.times = differs(LevelTimes);
    out.music = differs(MusicSelection);
    return out;
}

PlayedLevelPatch LevelAsPlayedPatch(const Patch& patch, int level, std::span<const std::uint8_t> image)
{
    PlayedLevelPatch out;
    const LevelResources own = FindLevelResources(patch, level);
    // Without an image, the patch itself and its own resource numbers serve, and no copy holding
    // only the level is made.
    if (image.empty()) {
        out.patch = patch;
        out.level = own;
        return out;
    }
    const PlayedLevel played = LevelAsPlayed(patch, level, image);
    // A kind the patch has is copied as it is, and a kind only the image gives becomes a new
    // resource of the game's bytes. A kind neither has is skipped, so its entry in level keeps its
    // zero initialisation.
    for (std::uint8_t kind : LevelKinds) {
        if (const int n = own[kind]) {
            out.patch.AppendRaw(patch.Res(n));
        } else if (const auto& data = played.data[kind]) {
            Resource r;
            r.Kind = kind;
            r.Index = static_cast<std::uint8_t>(level);
            // SetLength precedes the copy, which writes over Data in place rather than growing it.
            r.SetLength(static_cast<int>(data->size()));
            std::copy(data->begin(), data->end(), r.Data.begin());
            out.patch.AppendRaw(r);
        } else {
            continue;
        }
        // Resources are numbered from 1 in append order, so the count right after AppendRaw is the
        // new resource's number.
        out.level[kind] = out.patch.ResourceCount();
    }
    return out;
}

std::string DescribePlayedCell(const Patch& patch, int level, std::span<const std::uint8_t> image, int x, int y)
{
    // With no image, the cell is described from the patch's own resources of the level.
    if (image.empty())
        return DescribeCell(patch, FindLevelResources(patch, level), x, y);
    const PlayedLevelPatch played = LevelAsPlayedPatch(patch, level, image);
    return DescribeCell(played.patch, played.level, x, y);
}

} // namespace korvane
