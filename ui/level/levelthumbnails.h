// The levels panel's pictures: one thumbnail for each of the game's levels,
// drawn as the game will have the level (rom/playedlevel.h), and kept. After
// a change only the levels whose data is no longer what their thumbnail was
// drawn from are drawn again, whatever the change was (an edit, an undo, a
// level operation, another image), so a stroke on one level redraws one; and
// only the levels the change can have touched are read again, so a stroke
// costs one level's reading too.
// No widgets here: the benchmarks and the soak's check use it alone.
#pragma once

#include "document/document.h"
#include "document/patch.h"
#include "render/levelpicture.h"
#include "rom/playedlevel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace korvane {

class LevelThumbnails {
public:
    static constexpr int CellPixels = 4;

    struct Entry {
        PlayedLevel played;
        LevelResources own{};
        LevelImage image;
        LevelDifferences differences; // empty unless comparing
    };

    // The game's levels of `image` (empty: none) are read, and every
    // thumbnail is drawn.
    void SetGame(std::span<const std::uint8_t> image, const Patch& patch);
    bool HasGame() const { return hasGame_; }
    // Marks the cells that differ from the game; every thumbnail is drawn.
    void SetCompare(bool compare, const Patch& patch);
    bool Comparing() const { return compare_; }

    // Draws again the thumbnails of the levels whose data changed; returns
    // those levels, ascending. With the change the patch went through since
    // the last update, only the levels it can have touched are read.
    std::vector<int> Update(const Patch& patch);
    std::vector<int> Update(const Patch& patch, const DocumentChange& change);
    // Draws every thumbnail again.
    void RedrawAll(const Patch& patch);

    const Entry& At(int level) const { return entries_[static_cast<std::size_t>(level)]; }
    // The picture a thumbnail of the level should show now: what the soak
    // compares with what is shown.
    LevelImage Expected(const Patch& patch, int level) const;
    // The same from the level's data as `game` gives what the patch lacks.
    LevelImage Expected(const PlayedLevel& played, const LevelData& game) const;

private:
    std::array<LevelResources, LevelCount> Own(const Patch& patch) const;
    void Draw(Entry& entry, const LevelData& game) const;
    std::vector<int> Update(const Patch& patch, const std::function<bool(int)>& touched);

    GameLevels game_ = GameLevels(LevelCount);
    bool hasGame_ = false;
    bool compare_ = false;
    std::array<Entry, LevelCount> entries_;
};

} // namespace korvane
