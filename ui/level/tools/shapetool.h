#pragma once

#include "ui/level/tools/leveltool.h"

namespace korvane {

// A shape drawn by press, drag and release: the preview follows the pointer
// and the release paints it as one step, none when no cell changed. The left
// button paints the chosen value, the right button Floor. The step is named
// as the tool.
class ShapeTool : public LevelTool {
public:
    using LevelTool::LevelTool;
    void Press(CellPos cell, Qt::MouseButton button) override;
    void Drag(CellPos cell) override;
    void Release(CellPos cell) override;
    void Cancel() override { down_ = false; }
    bool Previews() const override { return true; }
    bool KeyboardDrags() const override { return true; }
    void PaintOverlay(QPainter& painter, int cellPixels) const override;

protected:
    // Paints the shape spanned by the two cells; says whether a cell changed.
    virtual bool Paint(CellGrid& g, CellPos from, CellPos to, std::uint8_t value, bool shift) const = 0;

private:
    bool down_ = false;
    std::uint8_t value_ = WallCell;
    CellPos from_;
    CellPos to_;
};

} // namespace korvane
