#include "ui/level/levelthumbnails.h"

#include "render/packsheet.h"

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

void LevelThumbnails::Draw(Entry& entry, int level) const
{
    const LevelData& data = entry.played.data;
    const auto& game = game_[static_cast<std::size_t>(level)];
    entry.differences = compare_ ? CompareLevels(data, game) : LevelDifferences{};
    entry.image = RenderThumbnail(PlayedCells(data), MarksForData(data), CellPixels);
    MarkDifferences(entry.image, CellPixels, entry.differences.cells);
}

void LevelThumbnails::RedrawAll(const Patch& patch)
{
    const auto own = Own(patch);
    for (int level = 0; level < LevelCount; ++level) {
        Entry& e = entries_[static_cast<std::size_t>(level)];
        e.own = own[static_cast<std::size_t>(level)];
        e.played = LevelOver(patch, e.own, game_[static_cast<std::size_t>(level)]);
        Draw(e, level);
    }
}

std::vector<int> LevelThumbnails::Update(const Patch& patch)
{
    std::vector<int> redrawn;
    const auto own = Own(patch);
    for (int level = 0; level < LevelCount; ++level) {
        Entry& e = entries_[static_cast<std::size_t>(level)];
        PlayedLevel now = LevelOver(patch, own[static_cast<std::size_t>(level)], game_[static_cast<std::size_t>(level)]);
        const bool sameSource = own[static_cast<std::size_t>(level)] == e.own && now.fromGame == e.played.fromGame;
        e.own = own[static_cast<std::size_t>(level)];
        if (sameSource && now.data == e.played.data)
            continue;
        const bool samePicture = now.data == e.played.data;
        e.played = std::move(now);
        // A resource renumbered or taken over by an equal one changes the
        // panel's marks but not the picture.
        if (!samePicture)
            Draw(e, level);
        redrawn.push_back(level);
    }
    return redrawn;
}

LevelImage LevelThumbnails::Expected(const Patch& patch, int level) const
{
    Entry e;
    e.own = FindLevelResources(patch, level);
    e.played = LevelOver(patch, e.own, game_[static_cast<std::size_t>(level)]);
    Draw(e, level);
    return e.image;
}

} // namespace korvane
