#pragma once

#include "ui/level/tools/leveltool.h"

namespace korvane {

// O: a click on a free cell adds a monster of the chosen size and shade
// (at most six); a drag from a monster moves it; the right button on a
// monster removes it. The monster pressed on becomes the selected one.
class MonsterTool : public LevelTool {
public:
    explicit MonsterTool(ToolContext& context)
        : LevelTool(context, QStringLiteral("Monsters"), Qt::Key_O,
                    QStringLiteral("Monsters (O): a click adds a monster, a drag moves one, the right button "
                                   "removes one"))
    {
    }
    void Press(CellPos cell, Qt::MouseButton button) override;
    void Drag(CellPos cell) override;
    void Release(CellPos cell) override;
    void Cancel() override;

private:
    std::optional<int> MonsterOn(CellPos cell) const;

    std::optional<int> dragged_;
};

} // namespace korvane
