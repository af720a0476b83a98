// The level layout editor: a 24 × 24 grid of cells painted with the mouse,
// four shift buttons, grid and lamp overlays, and the level index.
#pragma once

#include "document/cellops.h"
#include "render/levelpicture.h"
#include "ui/editors/indexbox.h"

#include <QWidget>
#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace korvane {

class LayoutEditor;

// The drawing surface picLayout. Every paint request is answered from the
// resource's Data by the window that owns it.
class LayoutSurface : public QWidget {
    Q_OBJECT
public:
    explicit LayoutSurface(LayoutEditor* owner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Nothing on the surface shows focus; the default handlers would queue a
    // repaint of the whole surface with the first click.
    void focusInEvent(QFocusEvent*) override {}
    void focusOutEvent(QFocusEvent*) override {}

private:
    LayoutEditor* owner_;
};

class LayoutEditor : public IndexBoxEditor {
    Q_OBJECT
public:
    static constexpr int CellPixels = 16;
    static constexpr int SurfacePixels = LayoutSide * CellPixels; // 384

    explicit LayoutEditor(Document& doc, QWidget* parent = nullptr);
    void Fill() override;

    // The colour a cell value is shown in.
    static QColor CellColor(std::uint8_t value);

    // The value the left button paints: 0 until the first activation, then
    // 1, 3, 4 or 5.
    std::uint8_t Tool() const { return tool_; }

    // Draws the part of the surface inside `area` from Data.
    void picLayout_Paint(QPainter& painter, const QRect& area) const;
    // Button: for a press the one button that went down, for a move all held.
    void picLayout_MouseMove(Qt::MouseButtons button, int x, int y);
    void picLayout_MouseDown(Qt::MouseButtons button, int x, int y) { picLayout_MouseMove(button, x, y); }
    // Held: the buttons still down. A stroke ends when no painting button is.
    void picLayout_MouseUp(Qt::MouseButtons held);

protected:
    void Activated() override;
    void RefillControls() override;
    // CommitEdits: the index box's own rule, absolute value and no warning.
    void CommitStep() override;

private:
    void ShowViewSettings();
    void ChooseTool(int index);
    void ToggleGrid();
    void ToggleLamps();
    void ShiftCells(int index);

    // Redraws the one cell whose top-left pixel is (x, y) from Data.
    void DrawCell(int x, int y);
    void FullRepaint();

    // False when the current resource number no longer names a resource, so
    // that a stray paint request cannot touch a table that changed under it.
    bool HasResource() const;
    void FitToArea(QSize room) override;

    std::uint8_t tool_ = 0;
    // The cell of the stroke's last pointer event.
    CellPos strokeLast_;
    // What the surface shows, brought up to date cell by cell as it is painted.
    mutable LevelImage picture_;

    QLabel* lblPos_;
    QLabel* lblTool_;
    QButtonGroup* optTool_;
    QLabel* lblShift_;
    QPushButton* cmdShift_[4];
    QCheckBox* chkGrid_;
    QCheckBox* chkLights_;
    LayoutSurface* picLayout_;
    QScrollArea* scrLayout_;
};

} // namespace korvane
