#include "ui/level/historysite.h"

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
    // What the Add command would bring, with the level's Index.
    Resource fresh = NewResource(kind, level_);
    return doc_.AddEdited(std::move(fresh), name, change, keepOpen) != 0;
}

bool HistorySite::PaintCells(const std::vector<CellPos>& cells, std::uint8_t value, const std::string& name,
                             bool keepOpen)
{
    if (const int layout = Resources()[LevelLayout])
        return !doc_.PaintCells(layout, cells, value, name, keepOpen).empty();
    return LevelSite::PaintCells(cells, value, name, keepOpen);
}

} // namespace korvane
