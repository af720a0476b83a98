#pragma once

#include "ui/level/tools/shapetool.h"

namespace korvane {

// L: a straight line of cells from the press to the release, one step "Line".
class LineTool : public ShapeTool {
public:
    explicit LineTool(ToolContext& context)
        : ShapeTool(context, QStringLiteral("Line"), Qt::Key_L,
                    QStringLiteral("Line (L): drag from one cell to another; the right button draws Floor"))
    {
    }

protected:
    bool Paint(CellGrid& g, CellPos from, CellPos to, std::uint8_t value, bool) const override
    {
        return PaintLine(g, from, to, value);
    }
};

} // namespace korvane
