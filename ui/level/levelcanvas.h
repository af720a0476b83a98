// The level drawn as `korvane-cli render` draws it, at any whole number of
// pixels a cell (fitted to the window by default), and edited with the
// mouse or the keyboard through small tool classes.
//
// The picture is kept between paints: after a change only the cells whose
// value or marks differ are drawn again, so that a stroke costs the cells
// it touches whatever the zoom. Nothing is drawn over the picture except the
// cell cursor (after an arrow key, until the pointer moves) and a tool's
// preview, so at 16 × K pixels a cell the canvas is the command-line
// picture at --scale K pixel for pixel.
#pragma once

#include "document/cellops.h"
#include "document/document.h"
#include "render/levelpicture.h"
#include "ui/level/levelsite.h"
#include "ui/level/tools/leveltool.h"

#include <QWidget>
#include <bitset>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace korvane {

class LevelCanvas : public QWidget {
    Q_OBJECT
public:
    explicit LevelCanvas(LevelSite& site, QWidget* parent = nullptr);
    ~LevelCanvas() override;

    // The zoom as a percentage of 16 pixels a cell.
    int Zoom() const { return cellPixels_ * 100 / PictureCellPixels; }
    // The nearest whole number of pixels a cell to `percent`; fitting ends.
    void SetZoom(int percent);
    // `steps` pixels a cell more (or fewer); fitting ends.
    void StepZoom(int steps);
    int CellPixels() const { return cellPixels_; }
    void SetCellPixels(int pixels); // within MinCellPixels..MaxCellPixels
    // While fitting, the maze takes the largest whole number of pixels a
    // cell at which all of it shows in `room` (FitTo, called on every
    // resize of the view).
    bool Fitting() const { return fitting_; }
    void SetFitting(bool on);
    void FitTo(QSize room);
    static int FittingCellPixels(QSize room);

    bool ShowGrid() const { return options_.grid; }
    bool ShowLamps() const { return options_.lamps; }
    void SetGridAndLamps(bool grid, bool lamps);

    // The level's data changed (or may have): the cells and marks that differ
    // from the picture are drawn again.
    void Refresh();
    // The document told a change: a change of the level's layout that names
    // its cells redraws and repaints those alone, anything else is Refresh.
    void Follow(const DocumentChange& change);

    // Another level is shown (the site's level changed): whatever a tool
    // held is dropped and the whole picture drawn again.
    void ShowOtherLevel();
    bool KeyDrawing() const { return keyDrag_; }

    // --- tools ------------------------------------------------------------
    ToolContext& Context() { return context_; }
    const std::vector<std::unique_ptr<LevelTool>>& Tools() const { return tools_; }
    LevelTool* CurrentTool() const { return tool_; }
    void ChooseTool(LevelTool* tool);
    // The chosen cell value, 1 to 5 from the keys.
    void ChooseCellValue(std::uint8_t value);

    // --- cells ------------------------------------------------------------
    // The cell under a point of the widget; nothing off the maze.
    std::optional<CellPos> CellAt(QPoint point) const;
    QRect CellBounds(CellPos cell) const;
    std::optional<CellPos> Cursor() const { return cursor_; }
    void SetCursor(CellPos cell); // shows the cursor there
    // What the status bar says of the cell under the pointer or cursor.
    QString StatusText() const { return status_; }

    // Cells outlined as problems the level check found; none draws nothing
    // over the picture.
    void SetProblemCells(std::vector<CellPos> cells);
    const std::vector<CellPos>& ProblemCells() const { return problems_; }

    // One click of the current tool at the cursor's cell (the cell menu).
    void ClickAtCursor(Qt::MouseButton button);
    // A key of the current tool from a menu command, as if pressed on the
    // canvas at the cursor.
    // A keyboard drag under way is finished first.
    void ToolKeyFromMenu(int key, Qt::KeyboardModifiers mods)
    {
        EndKeyDrag(true);
        ToolKey(key, mods);
    }
    // The level as `korvane-cli render --scale` draws it, with the view's
    // grid and lamps.
    LevelImage LevelPicture(int scale) const;

    // The picture as shown, at the widget's size (for the tests: whether it
    // is the level's picture).
    QImage Shown();

    QSize sizeHint() const override;

signals:
    void StatusChanged(const QString& text);
    // A tool refused something; the window shows it in the status bar.
    void Refused(const QString& text);
    void ToolChosen(LevelTool* tool);
    void CellValueChosen(std::uint8_t value);
    void ViewOptionsChanged();
    void ZoomChanged(int percent);
    void MonsterSelected(std::optional<int> monster);
    // Ctrl+wheel zoomed: the point at `fraction` of the maze's width and
    // height was at `inParent` of the widget's parent (the view), where the
    // window keeps it.
    void ZoomedAround(QPointF fraction, QPoint inParent);
    // The canvas took or lost the keyboard focus (the window frames it).
    void FocusChanged(bool focused);
    // Ctrl and the right button on a cell, or the menu key at the cursor:
    // the cell's menu at `global`. (The right button alone is the tools'.)
    void CellMenuRequested(CellPos cell, QPoint global);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Focus shows round the canvas (the window's frame), never over the
    // picture; the default would repaint the whole canvas.
    void focusInEvent(QFocusEvent*) override { emit FocusChanged(true); }
    void focusOutEvent(QFocusEvent*) override { emit FocusChanged(false); }

private:
    // Ends a press or keyboard gesture half-way and leaves the tool, as a
    // change of tool or of level must.
    void DropGesture();
    struct LevelState {
        CellGrid cells{};
        LevelMarks marks;
    };
    LevelState ReadState() const;
    void Redraw(); // the whole picture again
    // The cells, whose values and marks state_ holds already, drawn again.
    void RedrawChanged(const std::bitset<LayoutCells>& changed);
    void Describe(CellPos cell);
    void AfterTool();
    void HideCursor();
    void PressAt(CellPos cell, Qt::MouseButton button);
    // A key the current tool takes (the Select tool's copy, paste, flips).
    bool ToolKey(int key, Qt::KeyboardModifiers mods);
    void PaintProblems(QPainter& painter) const;
    // Keyboard drawing (LevelTool::KeyboardDrags): Space, Enter, Esc and the
    // arrows; says whether the key was taken.
    bool DrawKey(int key, Qt::KeyboardModifiers mods);
    void EndKeyDrag(bool finish);
    void RequestCellMenuAtCursor();

    LevelSite& site_;
    ToolContext context_;
    std::vector<std::unique_ptr<LevelTool>> tools_;
    LevelTool* tool_ = nullptr;
    int cellPixels_ = PictureCellPixels;
    bool fitting_ = true;
    PictureOptions options_;
    LevelState state_;
    LevelImage picture_;
    std::optional<CellPos> cursor_;
    bool cursorShown_ = false;
    bool pointerOn_ = false; // the pointer is over the canvas: the status names its cell
    Qt::MouseButton pressed_ = Qt::NoButton;
    bool keyDrag_ = false; // the press in pressed_ came from Space, not the mouse
    std::optional<CellPos> shiftAnchor_; // Shift+arrows select from here
    QString status_;
    std::vector<CellPos> problems_;
};

} // namespace korvane
