// What the canvas and its tools see of the level they edit: the patch, the
// level's number and one way to change it. The whole-level window answers
// it over the document, so a tool never knows about undo steps, windows or
// the main list.
#pragma once

#include "document/cellops.h"
#include "document/patch.h"
#include "document/level.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace korvane {

class LevelSite {
public:
    virtual ~LevelSite() = default;

    virtual const Patch& LevelPatch() const = 0;
    virtual int Level() const = 0;
    LevelResources Resources() const { return FindLevelResources(LevelPatch(), Level()); }

    // Changes the level's resource of `kind` as one undo step named `name`.
    // Where the level has none, the change is made to a new one with the Add
    // command's defaults and the level's Index, which joins the patch in the
    // same step, and only when the change changed something. `change` says
    // whether it changed anything; so does the result.
    //
    // With `keepOpen` the step stays open: further changes with the same name
    // join it until CloseStep (a stroke of the pen, a drag).
    virtual bool Edit(std::uint8_t kind, const std::string& name, const std::function<bool(Resource&)>& change,
                      bool keepOpen = false) = 0;
    // The layout's cells take `value`, as Edit does (the level without a
    // layout gets one). Says whether a cell changed.
    virtual bool PaintCells(const std::vector<CellPos>& cells, std::uint8_t value, const std::string& name,
                            bool keepOpen = false)
    {
        return Edit(LevelLayout, name, [&](Resource& r) {
            CellGrid grid = ReadLayout(r);
            return PaintEach(grid, cells, value) && StoreLayout(r, grid);
        }, keepOpen);
    }
    virtual void CloseStep() = 0;

    // The game's ROM image of this run, empty when none was chosen: the
    // kinds the patch lacks show from it, and a resource the level gains
    // starts from the game's data in it.
    virtual std::span<const std::uint8_t> GameImage() const { return {}; }
};

} // namespace korvane
