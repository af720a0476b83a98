// The level drawn as `korvane-cli render` draws it, at 50 to 400 %, and
// edited with the mouse or the keyboard through small tool classes.
//
// The picture is kept between paints: after a change only the cells whose
// value or marks differ are drawn again, so that a stroke costs the cells
// it touches whatever the zoom. Nothing is drawn over the picture except the
// cell cursor (after an arrow key, until the pointer moves) and a tool's
// preview, so at a whole zoom the canvas is the command-line picture pixel
// for pixel.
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
    static constexpr int Zooms[] = {50, 100, 200, 300, 400};

    explicit LevelCanvas(LevelSite& site, QWidget* parent = nullptr);
    ~LevelCanvas() override;

    int Zoom() const { return zoom_; }
    void SetZoom(int percent);           // one of Zooms; others are ignored
    void StepZoom(int steps);            // +1: the next larger zoom
    int CellPixels() const { return PictureCellPixels * zoom_ / 100; }

    bool ShowGrid() const { return options_.grid; }
    bool ShowLamps() const { return options_.lamps; }
    void SetGridAndLamps(bool grid, bool lamps);

    // The level's data changed (or may have): the cells and marks that differ
    // from the picture are drawn again.
    void Refresh();
    // The document told a change: a change of the level's layout that names
    // its cells redraws and repaints those alone, anything else is Refresh.
    void Follow(const DocumentChange& change);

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
    void ZoomChanged(int percent);
    void MonsterSelected(std::optional<int> monster);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Focus shows as nothing; the default would repaint the whole canvas.
    void focusInEvent(QFocusEvent*) override {}
    void focusOutEvent(QFocusEvent*) override {}

private:
    struct LevelState {
        CellGrid cells{};
        LevelMarks marks;
    };
    LevelState ReadState() const;
    int PictureScale() const { return zoom_ < 100 ? 1 : zoom_ / 100; }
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

    LevelSite& site_;
    ToolContext context_;
    std::vector<std::unique_ptr<LevelTool>> tools_;
    LevelTool* tool_ = nullptr;
    int zoom_ = 100;
    PictureOptions options_;
    LevelState state_;
    LevelImage picture_;
    std::optional<CellPos> cursor_;
    bool cursorShown_ = false;
    bool pointerOn_ = false; // the pointer is over the canvas: the status names its cell
    Qt::MouseButton pressed_ = Qt::NoButton;
    QString status_;
    std::vector<CellPos> problems_;
};

} // namespace korvane
