#pragma once

#include "ui/level/tools/shapetool.h"

namespace korvane {

// R: the rectangle the press and release cells span, filled, or only its
// border with Shift held at the release; one step "Rectangle".
class RectTool : public ShapeTool {
public:
    explicit RectTool(ToolContext& context)
        : ShapeTool(context, QStringLiteral("Rectangle"), Qt::Key_R,
                    QStringLiteral("Rectangle (R): drag across it; Shift at the release draws the border only, "
                                   "the right button Floor"))
    {
    }

protected:
    bool Paint(CellGrid& g, CellPos from, CellPos to, std::uint8_t value, bool shift) const override
    {
        return PaintRect(g, CellRect::Spanned(from, to), value, shift);
    }
};

} // namespace korvane
