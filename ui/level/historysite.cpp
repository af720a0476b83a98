#include "ui/level/historysite.h"

#include "rom/playedlevel.h"
#include "ui/common/romofrun.h"

namespace korvane {

bool HistorySite::Edit(std::uint8_t kind, const std::string& name, const std::function<bool(Resource&)>& change,
                       bool keepOpen)
{
    const LevelResources level = Resources();
    const int* found = level.Find(kind);
    if (found && *found)
        return keepOpen ? doc_.StrokeEdit(*found, name, change) : doc_.Edit(*found, name, change);
    if (doc_.Patch().ResourceCount() >= MaxResources)
        return false;
    // The game's own data for the level where an image of it was chosen,
    // so that painting one cell changes one cell of what was shown; what
    // the Add command would bring otherwise.
    Resource fresh = NewResourceFromGame(kind, level_, GameImage());
    return doc_.AddEdited(std::move(fresh), name, change, keepOpen) != 0;
}

std::span<const std::uint8_t> HistorySite::GameImage() const
{
    const RomOfRun& rom = RomOfRun::Instance();
    return rom.Has() ? std::span<const std::uint8_t>(rom.Image()) : std::span<const std::uint8_t>();
}

bool HistorySite::PaintCells(const std::vector<CellPos>& cells, std::uint8_t value, const std::string& name,
                             bool keepOpen)
{
    if (const int layout = Resources()[LevelLayout])
        return !doc_.PaintCells(layout, cells, value, name, keepOpen).empty();
    return LevelSite::PaintCells(cells, value, name, keepOpen);
}

} // namespace korvane
