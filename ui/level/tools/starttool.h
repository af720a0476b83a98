#pragma once

#include "ui/level/tools/leveltool.h"

namespace korvane {

// A: a click on a cell puts the start there, keeping its direction; a click
// on the start turns it clockwise; a drag from the start moves it.
class StartTool : public LevelTool {
public:
    using LevelTool::LevelTool;
    QString Name() const override { return QStringLiteral("Start"); }
    Qt::Key Key() const override { return Qt::Key_A; }
    QString ToolTip() const override;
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
