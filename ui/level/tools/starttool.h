#pragma once

#include "ui/level/tools/leveltool.h"

namespace korvane {

// A: a click on a cell puts the start there, keeping its direction; a click
// on the start turns it clockwise; a drag from the start moves it.
class StartTool : public LevelTool {
public:
    explicit StartTool(ToolContext& context)
        : LevelTool(context, QStringLiteral("Start"), Qt::Key_A,
                    QStringLiteral("Start (A): a click puts the starting position on a cell or turns it; drag it "
                                   "to move it"))
    {
    }
    void Press(CellPos cell, Qt::MouseButton button) override;
    void Drag(CellPos cell) override;
    void Release(CellPos cell) override;
    void Cancel() override;

private:
    bool StartIsAt(CellPos cell) const;
    void MoveTo(CellPos cell);

    bool down_ = false;
    bool onStart_ = false; // the press was on the start: a click turns it
    bool moved_ = false;
    CellPos pressed_;
};

} // namespace korvane
