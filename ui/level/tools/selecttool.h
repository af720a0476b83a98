#pragma once

#include "ui/level/tools/leveltool.h"

#include <QImage>
#include <optional>

namespace korvane {

// S: press, drag and release select a rectangle of cells, shown with a
// dashed frame. On a selection Ctrl+C copies, Ctrl+X cuts (step "Cut"),
// Delete paints Floor (step "Delete cells") and H / V flip the cells where
// they are (step "Flip"). Ctrl+V takes the block from the clipboard and it
// follows the pointer or the cell cursor with its top-left cell; a left
// click or Space places it (step "Paste", then it is the selection), H / V
// flip it first, Esc drops it. Only cells are touched: the start and the
// monsters stay where they are. Nothing that changes no cell is a step.
class SelectTool : public LevelTool {
public:
    explicit SelectTool(ToolContext& context);

    void Press(CellPos cell, Qt::MouseButton button) override;
    void Drag(CellPos cell) override;
    void Release(CellPos cell) override;
    void Cancel() override { down_ = false; }
    bool Hover(CellPos cell) override;
    void Leave() override;
    bool KeyPress(int key, Qt::KeyboardModifiers mods, std::optional<CellPos> at) override;
    // While pasting, Space places the cells (one click).
    bool KeyboardDrags() const override { return !paste_; }
    bool Previews() const override { return true; }
    void PaintOverlay(QPainter& painter, int cellPixels) const override;

    // Ctrl+A; Ctrl+V at `at` (the top-left corner, (0, 0) when nowhere).
    void SelectAll();
    void StartPaste(std::optional<CellPos> at);

    std::optional<CellRect> Selection() const { return selection_; }
    // The cells the block being pasted would cover, cut to the maze; nothing
    // when no paste is going on.
    std::optional<CellRect> PasteArea() const;

private:
    CellGrid Cells() const;
    void Copy();
    void Cut();
    void DeleteCells();
    void FlipSelection(Flip how);
    void FlipPaste(Flip how);
    void Place(CellPos at);

    std::optional<CellRect> selection_;
    bool down_ = false;
    CellPos anchor_;
    std::optional<CellBlock> paste_;
    CellPos pasteAt_;
    // The block being pasted as drawn, kept while its cells and the zoom stay.
    mutable QImage pastePicture_;
    mutable int pictureScale_ = 0;
};

} // namespace korvane
