#include "ui/level/tools/pentool.h"

namespace korvane {

void PenTool::Press(CellPos cell, Qt::MouseButton button)
{
    down_ = true;
    value_ = button == Qt::RightButton ? FloorCell : context_.cellValue;
    last_ = cell;
    PaintTo(cell);
}

void PenTool::Drag(CellPos cell)
{
    if (down_)
        PaintTo(cell);
}

void PenTool::Release(CellPos cell)
{
    if (!down_)
        return;
    PaintTo(cell);
    Cancel();
}

void PenTool::Cancel()
{
    if (down_)
        Site().CloseStep();
    down_ = false;
}

void PenTool::PaintTo(CellPos cell)
{
    // A fast drag skips cells between two pointer events; the line between
    // them fills the gap, so a stroke is as unbroken as the hand drew it.
    const CellPos from = last_;
    last_ = cell;
    Site().PaintCells(LineCells(from, cell), value_, "Paint", true);
}

} // namespace korvane
