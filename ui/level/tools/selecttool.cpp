/*
 * Implements the rectangle selection and the clipboard paste of the level canvas. Press, Drag and
 * Release only set an anchor and the optional rectangle selection_. The keys then act on it, and
 * each layout change is one Site().Edit on LevelLayout that reads the grid, changes it and stores
 * it; the && skips the store when nothing changed. A paste keeps the clipboard's CellBlock in
 * paste_ until a left press places it. While paste_ is set, Hover moves the block and PaintOverlay
 * draws it from a cached image.
 */
#include "ui/level/tools/selecttool.h"

#include "render/levelpicture.h"
#include "ui/level/cellclipboard.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

namespace korvane {

namespace {

// Cut to the maze; nothing when no cell of it is inside.
std::optional<CellRect> InMaze(CellRect r)
{
    // Each side is clamped on its own, so a rectangle lying wholly past an edge comes out
    // inverted; for example, Right clamped to the last column ends up below a Left beyond it, and
    // the test below rejects that rectangle.
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, LayoutSide - 1);
    r.Bottom = std::min(r.Bottom, LayoutSide - 1);
    if (r.Left > r.Right || r.Top > r.Bottom)
        return std::nullopt;
    return r;
}

QRect Pixels(CellRect r, int cellPixels)
{
    // Left and Top scaled by the cell size give the pixel origin; Width and Height give the
    // extent.
    return QRect(r.Left * cellPixels, r.Top * cellPixels, r.Width() * cellPixels, r.Height() * cellPixels);
}

// A frame of black and white dashes shows on every cell colour; it is drawn
// inside the cells it frames, as thick as the cell cursor.
void DashedFrame(QPainter& painter, QRect pixels, int cellPixels)
{
    // The pen is one eighth of a cell wide and at least 1 pixel: 2 pixels at 16 pixels a cell.
    const int width = std::max(1, cellPixels / 8);
    const qreal half = width / 2.0;
    // Moving each side in by half the pen width keeps the whole stroke inside the framed cells
    // instead of straddling their border.
    const QRectF inside = QRectF(pixels).adjusted(half, half, -half, -half);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(inside);
    // Dashes half a cell long at any zoom (the pattern counts pen widths).
    QPen dashes(Qt::black, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt counts dash lengths in pen widths, so half a cell divided by the width gives half-cell
    // dashes: 16-pixel cells with a 2-pixel pen give 4 widths, which is 8 pixels; the length is
    // never below 2 widths.
    const qreal dash = std::max<qreal>(2.0, cellPixels / 2.0 / width);
    dashes.setDashPattern({dash, dash});
    painter.setPen(dashes);
    painter.drawRect(inside);
}

} // namespace

SelectTool::SelectTool(ToolContext& context)
    : LevelTool(context, QStringLiteral("Select"), Qt::Key_S,
                QStringLiteral("Select (S): drag over cells; Ctrl+C copies, Ctrl+X cuts, Delete clears to Floor, "
                               "H and V flip, Ctrl+V pastes, Ctrl+A selects all"))
{
}

CellGrid SelectTool::Cells() const
{
    // The layout resource is read when the level has one; a zero resource number means there is
    // none.
    if (const int n = Site().Resources()[LevelLayout])
        return ReadLayout(Site().LevelPatch().Res(n));
    CellGrid walls;
    walls.fill(WallCell); // as the canvas shows a level without a layout
    return walls;
}

void SelectTool::Press(CellPos cell, Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    // While a block is being pasted, a left press places it instead of starting a selection.
    if (paste_) {
        Place(cell);
        return;
    }
    down_ = true;
    anchor_ = cell;
    // A press on its own selects the single cell it landed on.
    selection_ = CellRect::Spanned(cell, cell);
}

void SelectTool::Drag(CellPos cell)
{
    if (down_)
        selection_ = CellRect::Spanned(anchor_, cell);
}

void SelectTool::Release(CellPos cell)
{
    Drag(cell);
    down_ = false;
}

bool SelectTool::Hover(CellPos cell)
{
    // Only a paste follows the pointer, and a change is reported only when the cell differs, which
    // spares a repaint for every move within one cell.
    if (!paste_ || cell == pasteAt_)
        return false;
    pasteAt_ = cell;
    return true;
}

void SelectTool::Leave()
{
    down_ = false;
    paste_.reset();
}

void SelectTool::SelectAll()
{
    paste_.reset();
    down_ = false;
    selection_ = WholeLayout;
}

void SelectTool::StartPaste(std::optional<CellPos> at)
{
    // CellsFromClipboard gives either a block or the reason none could be read; the reason becomes
    // the refusal, and no paste starts.
    auto read = CellsFromClipboard();
    if (auto* reason = std::get_if<QString>(&read)) {
        context_.refusal = *reason;
        return;
    }
    paste_ = std::get<CellBlock>(std::move(read));
    // Clearing the cached picture makes PaintOverlay draw the new block afresh.
    pastePicture_ = QImage();
    // With no cell under the pointer or the cursor, the paste starts at the maze's top-left
    // corner.
    pasteAt_ = at.value_or(CellPos{0, 0});
    down_ = false;
}

std::optional<CellRect> SelectTool::PasteArea() const
{
    if (!paste_)
        return std::nullopt;
    // Right and Bottom are inclusive: a block 3 cells wide at x 5 covers columns 5 to 7.
    return InMaze(CellRect{pasteAt_.X, pasteAt_.Y, pasteAt_.X + paste_->W - 1, pasteAt_.Y + paste_->H - 1});
}

bool SelectTool::KeyPress(int key, Qt::KeyboardModifiers mods, std::optional<CellPos> at)
{
    // Only Ctrl on its own counts; Ctrl with Shift or any other mix reaches the check below and is
    // declined.
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_A: SelectAll(); return true;
        case Qt::Key_V: StartPaste(at); return true;
        case Qt::Key_C: Copy(); return true;
        case Qt::Key_X: Cut(); return true;
        default: return false;
        }
    }
    if (mods != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Escape:
        // Esc drops a pending paste first, and clears the selection only when no paste is pending.
        if (paste_)
            paste_.reset();
        else
            selection_.reset();
        return true;
    case Qt::Key_Delete: DeleteCells(); return true;
    case Qt::Key_H:
    case Qt::Key_V: {
        const Flip how = key == Qt::Key_H ? Flip::Horizontal : Flip::Vertical;
        if (paste_)
            FlipPaste(how);
        else
            FlipSelection(how);
        return true;
    }
    default: return false;
    }
}

void SelectTool::Copy()
{
    if (!selection_) {
        context_.refusal = QStringLiteral("Nothing copied: select cells first (drag over them).");
        return;
    }
    PutCellsOnClipboard(CopyBlock(Cells(), *selection_));
}

void SelectTool::Cut()
{
    if (!selection_) {
        context_.refusal = QStringLiteral("Nothing cut: select cells first (drag over them).");
        return;
    }
    PutCellsOnClipboard(CopyBlock(Cells(), *selection_));
    const CellRect area = *selection_;
    Site().Edit(LevelLayout, "Cut", [&](Resource& r) {
        CellGrid g = ReadLayout(r);
        // A false from PaintRect stops the && before StoreLayout, so cutting cells that are all
        // Floor already stores nothing; the clipboard copy above happens either way.
        return PaintRect(g, area, FloorCell) && StoreLayout(r, g);
    });
}

void SelectTool::DeleteCells()
{
    if (!selection_)
        return;
    const CellRect area = *selection_;
    Site().Edit(LevelLayout, "Delete cells", [&](Resource& r) {
        CellGrid g = ReadLayout(r);
        return PaintRect(g, area, FloorCell) && StoreLayout(r, g);
    });
}

void SelectTool::FlipSelection(Flip how)
{
    if (!selection_)
        return;
    const CellRect area = *selection_;
    Site().Edit(LevelLayout, "Flip", [&](Resource& r) {
        CellGrid g = ReadLayout(r);
        return FlipCells(g, area, how) && StoreLayout(r, g);
    });
}

void SelectTool::FlipPaste(Flip how)
{
    // Flips the held block in place; the cached picture is cleared because it shows the old
    // orientation.
    FlipBlock(*paste_, how);
    pastePicture_ = QImage();
}

void SelectTool::Place(CellPos at)
{
    pasteAt_ = at;
    // The area is worked out before paste_ is moved out and reset, because PasteArea reads paste_.
    const std::optional<CellRect> area = PasteArea();
    const CellBlock block = std::move(*paste_);
    paste_.reset();
    Site().Edit(LevelLayout, "Paste", [&](Resource& r) {
        CellGrid g = ReadLayout(r);
        return PasteBlock(g, block, at.X, at.Y) && StoreLayout(r, g);
    });
    // What was placed stays selected, ready to be flipped or moved on.
    selection_ = area;
}

void SelectTool::PaintOverlay(QPainter& painter, int cellPixels) const
{
    if (paste_) {
        // The picture is built at a whole multiple of PictureCellPixels, at least 1, and drawImage
        // below stretches it to the exact cell size.
        const int scale = std::max(1, cellPixels / PictureCellPixels);
        // The picture is rebuilt only after a new or flipped block clears it, or when the zoom
        // gives another scale; the cache members are mutable so that this const method can refill
        // them.
        if (pastePicture_.isNull() || pictureScale_ != scale) {
            pastePicture_ = CellBlockPicture(*paste_, scale);
            pictureScale_ = scale;
        }
        const QRect target(pasteAt_.X * cellPixels, pasteAt_.Y * cellPixels, paste_->W * cellPixels,
                           paste_->H * cellPixels);
        // Slightly see-through: the block floats over the level until placed.
        painter.setOpacity(0.8);
        painter.drawImage(target, pastePicture_);
        painter.setOpacity(1.0);
        // The frame marks only the part inside the maze, while the picture itself may run past the
        // maze's edge.
        if (const auto area = PasteArea())
            DashedFrame(painter, Pixels(*area, cellPixels), cellPixels);
        return;
    }
    if (selection_)
        DashedFrame(painter, Pixels(*selection_, cellPixels), cellPixels);
}

} // namespace korvane
