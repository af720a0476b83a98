/*
 * Places, drags and turns the level's starting position. A press off the start moves it at once,
 * and Drag keeps moving it, each "Move start" edit passing true; Cancel closes that step. A press
 * and a release on the same start cell with no move in between turn the start instead.
 */
#include "ui/level/tools/starttool.h"

namespace korvane {

bool StartTool::StartIsAt(CellPos cell) const
{
    const int n = Site().Resources()[StartingPosition];
    if (!n)
        return false;
    const Resource& r = Site().LevelPatch().Res(n);
    // The first two bytes hold the start's column and row; a resource shorter than that matches no
    // cell.
    return r.Length >= 2 && r.at(0) == cell.X && r.at(1) == cell.Y;
}

void StartTool::MoveTo(CellPos cell)
{
    Site().Edit(StartingPosition, "Move start", [&](Resource& r) { return PlaceStart(r, cell.X, cell.Y); }, true);
    moved_ = true;
}

void StartTool::Press(CellPos cell, Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    down_ = true;
    moved_ = false;
    pressed_ = cell;
    onStart_ = StartIsAt(cell);
    if (!onStart_)
        MoveTo(cell);
}

void StartTool::Drag(CellPos cell)
{
    // A drag that begins on the start moves it only once the pointer leaves the pressed cell, so a
    // click stays a click.
    if (down_ && (moved_ || !(cell == pressed_)))
        MoveTo(cell);
}

void StartTool::Release(CellPos cell)
{
    if (!down_)
        return;
    if (onStart_ && !moved_ && cell == pressed_) {
        // The open step is closed first, so the turn is recorded as a step of its own.
        Site().CloseStep();
        Site().Edit(StartingPosition, "Turn start", [](Resource& r) { return TurnStart(r); });
    }
    Cancel();
}

void StartTool::Cancel()
{
    if (down_)
        Site().CloseStep();
    down_ = false;
}

} // namespace korvane
