// Cell operations of the painting tools: line, rectangle, fill, copy, flip
// and paste over one 24×24 layout, and the text form of a block of cells on
// the clipboard. They work on a whole grid held apart from the patch, so that
// a tool can try an operation, learn whether any cell changed, and only then
// record one undo step that stores the grid back.
//
// A layout from a file may be shorter than 576 cells. The missing cells are
// read as walls, as the level window shows them, and stay missing until an
// operation changes one of them: then the layout is completed to 576 cells,
// with walls in every missing cell the operation left alone, so that what
// the user saw is what the patch holds. Painting walls over missing cells
// changes nothing and writes nothing.
#pragma once

#include "document/level.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane {

// A whole layout: cell (x, y) at x + 24·y.
using CellGrid = std::array<std::uint8_t, LayoutCells>;

struct CellPos {
    int X = 0;
    int Y = 0;
    friend bool operator==(const CellPos&, const CellPos&) = default;
};

// The cells from (Left, Top) to (Right, Bottom), both included.
struct CellRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    // The rectangle two cells span, whichever corners they are.
    static CellRect Spanned(CellPos a, CellPos b);
    int Width() const { return Right - Left + 1; }
    int Height() const { return Bottom - Top + 1; }
    friend bool operator==(const CellRect&, const CellRect&) = default;
};

inline constexpr CellRect WholeLayout{0, 0, LayoutSide - 1, LayoutSide - 1};

// A block of copied cells, row by row.
struct CellBlock {
    int W = 0;
    int H = 0;
    std::vector<std::uint8_t> Values; // W·H of them

    std::uint8_t at(int x, int y) const { return Values[static_cast<std::size_t>(x + W * y)]; }
    friend bool operator==(const CellBlock&, const CellBlock&) = default;
};

// --- between the patch and a grid ------------------------------------------

// The layout's cells, walls where it is too short.
CellGrid ReadLayout(const Resource& r);
// Completes a short layout to 576 cells, walls in every missing one; a
// whole layout is left alone. Every editor that paints or shifts a layout
// completes it this way first.
void CompleteLayout(Resource& r);
// Writes the grid's cells that differ from the layout (see above for a short
// one). Returns whether any cell changed.
bool StoreLayout(Resource& r, const CellGrid& grid);

// --- painting: each returns whether any cell changed -----------------------
// Cells outside the maze are left out, so a shape may start or end off it.

// Every cell of a Bresenham line from `from` to `to`, both ends included, in
// order from `from`; each cell touches the one before it at a side or a corner.
std::vector<CellPos> LineCells(CellPos from, CellPos to);
bool PaintLine(CellGrid& g, CellPos from, CellPos to, std::uint8_t value);
// Each of the cells (a stroke's LineCells) takes the value.
bool PaintEach(CellGrid& g, const std::vector<CellPos>& cells, std::uint8_t value);

// The whole rectangle, or only its outermost cells.
bool PaintRect(CellGrid& g, CellRect rect, std::uint8_t value, bool borderOnly = false);

// The 4-connected region of cells holding the value at `at` takes `value`.
bool Fill(CellGrid& g, CellPos at, std::uint8_t value);

// --- blocks ------------------------------------------------------------------

// The rectangle's cells, cut to the maze (empty, 0×0, when none are in it).
CellBlock CopyBlock(const CellGrid& g, CellRect rect);

enum class Flip { Horizontal, Vertical };
// Horizontal swaps left and right, vertical top and bottom.
void FlipBlock(CellBlock& b, Flip how);
// The rectangle's cells (cut to the maze) flipped where they are.
bool FlipCells(CellGrid& g, CellRect rect, Flip how);

// The block with its top-left cell on (x, y); the parts outside the maze are
// dropped.
bool PasteBlock(CellGrid& g, const CellBlock& b, int x, int y);

// --- the clipboard's text form ------------------------------------------------
// "korvane-cells W H", then H lines of W values, each two hexadecimal digits,
// separated by single spaces.

// Upper-case digits, lines ended by "\n", the last one too.
std::string FormatCells(const CellBlock& b);

// Upper- or lower-case digits; lines ended by "\n" or "\r\n", the last one's
// ending optional; W and H 1 to 24 in decimal. Anything else is refused with
// the reason, one sentence for the status bar.
std::variant<CellBlock, std::string> ParseCells(std::string_view text);

} // namespace korvane
