/*
 * Fills the clicked cell's region with the chosen value, or with Floor for the right button, as
 * one "Fill" edit of the layout.
 */
#include "ui/level/tools/filltool.h"

namespace korvane {

void FillTool::Press(CellPos cell, Qt::MouseButton button)
{
    const std::uint8_t value = button == Qt::RightButton ? FloorCell : context_.cellValue;
    Site().Edit(LevelLayout, "Fill", [&](Resource& r) {
        CellGrid grid = ReadLayout(r);
        if (!Fill(grid, cell, value))
            return false;
        return StoreLayout(r, grid);
    });
}

} // namespace korvane
