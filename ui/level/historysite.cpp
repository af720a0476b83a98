#include "ui/level/historysite.h"

namespace korvane {

bool HistorySite::Edit(std::uint8_t kind, const std::string& name, const std::function<bool(Resource&)>& change,
                       bool keepOpen)
{
    if (const int n = Resources().OfKind(kind, 0))
        return keepOpen ? doc_.StrokeEdit(n, name, change) : doc_.Edit(n, name, change);
    if (doc_.Patch().ResourceCount() >= MaxResources)
        return false;
    // What the Add command would bring, with the level's Index.
    Patch defaults;
    Resource fresh = defaults.Res(defaults.AddResource(kind));
    fresh.Index = static_cast<std::uint8_t>(level_);
    return doc_.AddEdited(std::move(fresh), name, change, keepOpen) != 0;
}

bool HistorySite::PaintCells(const std::vector<CellPos>& cells, std::uint8_t value, const std::string& name,
                             bool keepOpen)
{
    if (const int n = Resources().layout)
        return !doc_.PaintCells(n, cells, value, name, keepOpen).empty();
    return LevelSite::PaintCells(cells, value, name, keepOpen);
}

} // namespace korvane
