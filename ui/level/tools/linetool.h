#pragma once

#include "ui/level/tools/shapetool.h"

namespace korvane {

// L: a straight line of cells from the press to the release, one step "Line".
class LineTool : public ShapeTool {
public:
    using ShapeTool::ShapeTool;
    QString Name() const override { return QStringLiteral("Line"); }
    Qt::Key Key() const override { return Qt::Key_L; }
    QString ToolTip() const override
    {
        return QStringLiteral("Line (L): drag from one cell to another; the right button draws Floor");
    }

protected:
    std::string StepName() const override { return "Line"; }
    bool Paint(CellGrid& g, CellPos from, CellPos to, std::uint8_t value, bool) const override
    {
        return PaintLine(g, from, to, value);
    }
};

} // namespace korvane
