#pragma once

#include "ui/level/tools/leveltool.h"

namespace korvane {

// P: the left button paints the chosen value, the right button Floor; one
// press-drag-release is one step "Paint", none when no cell changed.
class PenTool : public LevelTool {
public:
    explicit PenTool(ToolContext& context)
        : LevelTool(context, QStringLiteral("Pen"), Qt::Key_P,
                    QStringLiteral("Pen (P): the left button paints the chosen value, the right button Floor"))
    {
    }
    void Press(CellPos cell, Qt::MouseButton button) override;
    void Drag(CellPos cell) override;
    void Release(CellPos cell) override;
    void Cancel() override;

private:
    void PaintTo(CellPos cell);

    bool down_ = false;
    std::uint8_t value_ = WallCell;
    CellPos last_;
};

} // namespace korvane
