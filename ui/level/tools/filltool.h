#pragma once

#include "ui/level/tools/leveltool.h"

namespace korvane {

// F: a click fills the 4-connected region of the clicked cell's value with
// the chosen value (Floor with the right button); one step "Fill", none when
// the region already holds it.
class FillTool : public LevelTool {
public:
    explicit FillTool(ToolContext& context)
        : LevelTool(context, QStringLiteral("Fill"), Qt::Key_F,
                    QStringLiteral("Fill (F): a click fills the region of like cells it lands on; "
                                   "the right button fills with Floor"))
    {
    }
    void Press(CellPos cell, Qt::MouseButton button) override;
    void Drag(CellPos) override {}
    void Release(CellPos) override {}
};

} // namespace korvane
