#include "ui/level/tools/shapetool.h"

#include <QColor>
#include <QPainter>

namespace korvane {

void ShapeTool::Press(CellPos cell, Qt::MouseButton button)
{
    down_ = true;
    value_ = button == Qt::RightButton ? FloorCell : context_.cellValue;
    from_ = to_ = cell;
}

void ShapeTool::Drag(CellPos cell)
{
    if (down_)
        to_ = cell;
}

void ShapeTool::Release(CellPos cell)
{
    if (!down_)
        return;
    down_ = false;
    to_ = cell;
    const bool shift = context_.modifiers.testFlag(Qt::ShiftModifier);
    Site().Edit(LevelLayout, Name().toStdString(), [&](Resource& r) {
        CellGrid grid = ReadLayout(r);
        if (!Paint(grid, from_, to_, value_, shift))
            return false;
        return StoreLayout(r, grid);
    });
}

void ShapeTool::PaintOverlay(QPainter& painter, int cellPixels) const
{
    if (!down_)
        return;
    // The shape painted on an empty grid marks the cells it covers, so the
    // preview is exactly what the release paints (the filled form; Shift is
    // read only at the release).
    CellGrid marks{};
    Paint(marks, from_, to_, 1, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x00, 0xC0, 0xFF, 0x90));
    for (int i = 0; i < LayoutCells; ++i)
        if (marks[static_cast<std::size_t>(i)])
            painter.drawRect((i % LayoutSide) * cellPixels, (i / LayoutSide) * cellPixels, cellPixels, cellPixels);
}

} // namespace korvane
