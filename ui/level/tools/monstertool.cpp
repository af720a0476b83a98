/*
 * Adds, moves, removes and selects the current level's monsters with the mouse. A left press on a
 * monster starts a drag, and each Drag turns into a "Move monster" edit with true as its last
 * argument; Cancel, which Release also runs, closes that step through CloseStep. A left press on a
 * free cell adds a monster unless MonsterLimit is reached, and a refusal is set for the canvas
 * otherwise.
 */
#include "ui/level/tools/monstertool.h"

namespace korvane {

std::optional<int> MonsterTool::MonsterOn(CellPos cell) const
{
    // The level's monster resource number; zero means the level has none, so no cell holds a
    // monster.
    const int n = Site().Resources()[LevelMonsters];
    if (!n)
        return std::nullopt;
    return MonsterAt(Site().LevelPatch().Res(n), cell.X, cell.Y);
}

void MonsterTool::Press(CellPos cell, Qt::MouseButton button)
{
    const std::optional<int> on = MonsterOn(cell);
    if (button == Qt::RightButton) {
        if (on) {
            Site().Edit(LevelMonsters, "Remove monster", [&](Resource& r) { return RemoveMonsterAt(r, *on); });
            // The selection is dropped whichever monster it named, since the removed one may have
            // been it.
            context_.selectedMonster.reset();
        }
        return;
    }
    if (button != Qt::LeftButton)
        return;
    if (on) {
        dragged_ = on;
        context_.selectedMonster = on;
        return;
    }
    const int n = Site().Resources()[LevelMonsters];
    const int count = n ? Site().LevelPatch().Res(n).monsterCount() : 0;
    if (count >= MonsterLimit) {
        context_.refusal = QStringLiteral("A level holds at most six monsters; this one is not added.");
        return;
    }
    if (Site().Edit(LevelMonsters, "Add monster",
                    [&](Resource& r) { return AddMonsterAt(r, cell.X, cell.Y, context_.sizeShade); }))
        context_.selectedMonster = count;
}

void MonsterTool::Drag(CellPos cell)
{
    if (dragged_)
        Site().Edit(LevelMonsters, "Move monster", [&](Resource& r) { return MoveMonster(r, *dragged_, cell.X, cell.Y); },
                    true);
}

void MonsterTool::Release(CellPos cell)
{
    // The release cell gets one last move before the step is closed.
    Drag(cell);
    Cancel();
}

void MonsterTool::Cancel()
{
    if (dragged_)
        Site().CloseStep();
    dragged_.reset();
}

} // namespace korvane
