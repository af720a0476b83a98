#include "ui/level/levelthumbnails.h"

#include "render/packsheet.h"

#include <algorithm>

namespace korvane {

void LevelThumbnails::SetGame(std::span<const std::uint8_t> image, const Patch& patch)
{
    game_ = ReadGameLevels(image);
    hasGame_ = !image.empty();
    RedrawAll(patch);
}

void LevelThumbnails::SetCompare(bool compare, const Patch& patch)
{
    compare_ = compare;
    RedrawAll(patch);
}

std::array<LevelResources, LevelCount> LevelThumbnails::Own(const Patch& patch) const
{
    // One pass over the table for all 46 levels, where FindLevelResources
    // would take one a level.
    std::array<LevelResources, LevelCount> own{};
    for (int n = 1; n <= patch.ResourceCount(); ++n) {
        const Resource& r = patch.Res(n);
        if (r.Index < LevelCount)
            if (int* slot = own[r.Index].Find(r.Kind))
                *slot = n;
    }
    return own;
}

void LevelThumbnails::Draw(Entry& entry, const LevelData& game) const
{
    const LevelData& data = entry.played.data;
    entry.differences = compare_ ? CompareLevels(data, game) : LevelDifferences{};
    entry.image = RenderSmall(PlayedCells(data), MarksForData(data), CellPixels);
    MarkDifferences(entry.image, CellPixels, entry.differences.cells);
}

void LevelThumbnails::RedrawAll(const Patch& patch)
{
    const auto own = Own(patch);
    for (int level = 0; level < LevelCount; ++level) {
        Entry& e = entries_[static_cast<std::size_t>(level)];
        e.own = own[static_cast<std::size_t>(level)];
        e.played = LevelOver(patch, e.own, game_[static_cast<std::size_t>(level)]);
        Draw(e, game_[static_cast<std::size_t>(level)]);
    }
}

std::vector<int> LevelThumbnails::Update(const Patch& patch)
{
    return Update(patch, [](int) { return true; });
}

std::vector<int> LevelThumbnails::Update(const Patch& patch, const DocumentChange& change)
{
    // A resource inserted or removed renumbers every later one: each of
    // those may now be another resource under the same number.
    int renumberedFrom = MaxResources + 1;
    if (change.insertedCount > 0)
        renumberedFrom = std::min(renumberedFrom, change.insertedFirst);
    if (change.removedCount > 0)
        renumberedFrom = std::min(renumberedFrom, change.removedFirst);
    return Update(patch, [&change, renumberedFrom](int n) { return n >= renumberedFrom || change.Changed(n); });
}

// A level is read again when its resources are not the ones its thumbnail
// was drawn from, or when one of them is among those `touched` names;
// every other level's data is what it was.
std::vector<int> LevelThumbnails::Update(const Patch& patch, const std::function<bool(int)>& touched)
{
    std::vector<int> redrawn;
    const auto own = Own(patch);
    for (int level = 0; level < LevelCount; ++level) {
        Entry& e = entries_[static_cast<std::size_t>(level)];
        const LevelResources& mine = own[static_cast<std::size_t>(level)];
        bool read = !(mine == e.own);
        for (std::size_t k = 0; k < LevelKindCount && !read; ++k)
            read = mine.byKind[k] != 0 && touched(mine.byKind[k]);
        if (!read)
            continue;
        const LevelData& game = game_[static_cast<std::size_t>(level)];
        PlayedLevel now = LevelOver(patch, mine, game);
        const bool sameSource = mine == e.own && now.fromGame == e.played.fromGame;
        e.own = mine;
        if (sameSource && now.data == e.played.data)
            continue;
        const bool samePicture = now.data == e.played.data;
        e.played = std::move(now);
        // A resource renumbered or taken over by an equal one changes the
        // panel's marks but not the picture.
        if (samePicture)
            continue;
        Draw(e, game);
        redrawn.push_back(level);
    }
    return redrawn;
}

LevelImage LevelThumbnails::Expected(const Patch& patch, int level) const
{
    const LevelData& game = game_[static_cast<std::size_t>(level)];
    return Expected(LevelOver(patch, FindLevelResources(patch, level), game), game);
}

LevelImage LevelThumbnails::Expected(const PlayedLevel& played, const LevelData& game) const
{
    Entry e;
    e.played = played;
    Draw(e, game);
    return e.image;
}

} // namespace korvane
