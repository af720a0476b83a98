// A tool of the level canvas: it turns presses, drags and releases on cells
// into changes of the level, each through the LevelSite as one named step.
// The canvas hands every tool the cell under the pointer (or the cursor,
// for Space), so tools never deal with pixels or zoom.
#pragma once

#include "document/cellops.h"
#include "ui/level/levelsite.h"

#include <QString>
#include <Qt>
#include <cstdint>
#include <optional>
#include <utility>

class QPainter;

namespace korvane {

// What the tools share: the chosen cell value and monster, and where they
// report what they refused.
struct ToolContext {
    LevelSite* site = nullptr;
    std::uint8_t cellValue = WallCell;
    std::uint8_t sizeShade = 0; // tall, dark
    std::optional<int> selectedMonster;
    QString refusal; // set by a tool that refused an action; the canvas shows and clears it
    Qt::KeyboardModifiers modifiers; // held at the press, move or release being handled
};

class LevelTool {
public:
    // What the tool's button says and shows: "Pen", Qt::Key_P, and what the
    // tool does.
    LevelTool(ToolContext& context, QString name, Qt::Key key, QString toolTip)
        : context_(context), name_(std::move(name)), key_(key), toolTip_(std::move(toolTip))
    {
    }
    virtual ~LevelTool() = default;

    const QString& Name() const { return name_; }
    Qt::Key Key() const { return key_; }
    const QString& ToolTip() const { return toolTip_; }

    // `cell` lies inside the maze. Press and release come in pairs; moves
    // with a button held come between them.
    virtual void Press(CellPos cell, Qt::MouseButton button) = 0;
    virtual void Drag(CellPos cell) = 0;
    virtual void Release(CellPos cell) = 0;
    // The tool is left (another chosen, the window closing) in the middle of
    // a press: whatever it holds open is closed.
    virtual void Cancel() {}
    // Drawn over the picture: a preview. Nothing by default, so that the
    // canvas stays exactly the level's picture.
    virtual void PaintOverlay(QPainter&, int /*cellPixels*/) const {}
    // Whether PaintOverlay may draw anything: the canvas then repaints after
    // every action, for the preview to follow the pointer.
    virtual bool Previews() const { return false; }
    // The pointer (no button held) or the cell cursor came to `cell`. Says
    // whether the overlay changed and the canvas should repaint.
    virtual bool Hover(CellPos) { return false; }
    // Another tool is chosen: whatever this one was about to do is dropped.
    virtual void Leave() {}
    // Whether Space draws by the keyboard as a drag does: it anchors at the
    // cursor, the arrows extend (the preview following), Space again
    // finishes and Esc cancels. Otherwise Space is one click.
    virtual bool KeyboardDrags() const { return false; }
    // A key pressed on the canvas, before the canvas's own keys; `at` is the
    // cell under the pointer or cursor, if any. Says whether the tool took it.
    virtual bool KeyPress(int /*key*/, Qt::KeyboardModifiers, std::optional<CellPos> /*at*/) { return false; }

protected:
    ToolContext& context_;
    LevelSite& Site() const { return *context_.site; }

private:
    QString name_;
    Qt::Key key_;
    QString toolTip_;
};

} // namespace korvane
