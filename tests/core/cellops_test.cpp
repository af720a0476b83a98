/*
 * Tests the maze cell operations on the 24-by-24 grid: Bresenham lines, rectangles filled or as
 * borders, four-connected fill, copying, flipping and pasting blocks, reading and storing layouts
 * shorter or longer than 576 bytes, and the clipboard text format. Except for fill and flips,
 * painting operations drop any cells off the maze. Every painting and pasting call reports whether
 * any cell changed, and the tests repeat a call to see that the repeat reports nothing. The
 * helpers draw the top-left corner of a grid as a character picture and read it back, so expected
 * states can be written as strings.
 */
#include "document/cellops.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// Pictures of the top-left corner of a grid, one character a cell:
// '#' wall, '.' floor, 'D' door, 'E' exit.
std::uint8_t ValueOf(char c)
{
    // Any character besides the four maps to its own byte value.
    switch (c) {
    case '#': return WallCell;
    case '.': return FloorCell;
    case 'D': return 3;
    case 'E': return 4;
    default: return static_cast<std::uint8_t>(c);
    }
}

char CharOf(std::uint8_t v)
{
    switch (v) {
    case WallCell: return '#';
    case FloorCell: return '.';
    case 3: return 'D';
    case 4: return 'E';
    // '?' stands for any value without a picture character, so an unexpected value shows up in a
    // failed comparison.
    default: return '?';
    }
}

// The picture in the top-left corner; every other cell holds `rest`.
CellGrid Grid(const std::vector<std::string>& rows, char rest = '#')
{
    // Fill first, then overwrite the picture row by row; cells are stored row-major, x +
    // LayoutSide * y.
    CellGrid g;
    g.fill(ValueOf(rest));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            g[x + LayoutSide * y] = ValueOf(rows[y][x]);
    return g;
}

std::vector<std::string> Picture(const CellGrid& g, int w, int h)
{
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x)
            row += CharOf(g[static_cast<std::size_t>(x + LayoutSide * y)]);
        rows.push_back(row);
    }
    return rows;
}

std::uint8_t Cell(const CellGrid& g, int x, int y) { return g[static_cast<std::size_t>(x + LayoutSide * y)]; }

int CountOf(const CellGrid& g, std::uint8_t v) { return static_cast<int>(std::count(g.begin(), g.end(), v)); }

// A layout resource of the given length with every byte set to fill, for the short and long layout
// tests.
Resource Layout(int length, std::uint8_t fill)
{
    Resource r;
    r.SetLength(length);
    std::fill(r.Data.begin(), r.Data.end(), fill);
    return r;
}

// Row-major values first, first + 1, and so on, so every cell of a block can be told apart after a
// flip or paste.
CellBlock Numbered(int w, int h, int first = 0x10)
{
    CellBlock b{w, h, {}};
    for (int i = 0; i < w * h; ++i)
        b.Values.push_back(static_cast<std::uint8_t>(first + i));
    return b;
}

} // namespace

// --- lines -----------------------------------------------------------------------

TEST(CellOps, LinesInEveryOctantRunWithoutGapsAndStayWithinHalfACellOfTheTrueLine)
{
    // Lines run from (10, 10) to one end point in each octant, and along each axis and diagonal.
    const CellPos from{10, 10};
    const std::vector<CellPos> ends = {
        {17, 13}, {13, 17}, {7, 17}, {3, 13}, {3, 7}, {7, 3}, {13, 3}, {17, 7}, // the eight octants
        {16, 10}, {10, 4},  {4, 4},  {15, 15},                                 // along the axes and diagonals
    };
    for (const CellPos& to : ends) {
        SCOPED_TRACE(testing::Message() << "to " << to.X << "," << to.Y);
        const int dx = to.X - from.X;
        const int dy = to.Y - from.Y;
        const std::vector<CellPos> cells = LineCells(from, to);
        // A line has one cell per step along the longer axis plus one. From (10, 10) to (17, 13),
        // dx is 7 and dy is 3, so 8 cells.
        ASSERT_EQ(static_cast<int>(cells.size()), std::max(std::abs(dx), std::abs(dy)) + 1);
        EXPECT_EQ(cells.front(), from);
        EXPECT_EQ(cells.back(), to);
        for (std::size_t i = 1; i < cells.size(); ++i) {
            // One step along the longer axis each time, at most one along the other.
            const int sx = cells[i].X - cells[i - 1].X;
            const int sy = cells[i].Y - cells[i - 1].Y;
            EXPECT_LE(std::abs(sx), 1);
            EXPECT_LE(std::abs(sy), 1);
            EXPECT_EQ(std::abs(dx) >= std::abs(dy) ? std::abs(sx) : std::abs(sy), 1);
        }
        for (const CellPos& c : cells) {
            // Distance from the true line, measured along the shorter axis, at most half a cell.
            const int cross = (c.X - from.X) * dy - (c.Y - from.Y) * dx;
            EXPECT_LE(2 * std::abs(cross), std::max(std::abs(dx), std::abs(dy)))
                << "cell " << c.X << "," << c.Y;
        }
    }
}

TEST(CellOps, LineCellsAreTheBresenhamOnes)
{
    // On ties the line keeps to the first axis value: (1, 0), not (1, 1).
    EXPECT_EQ(LineCells({0, 0}, {5, 2}), (std::vector<CellPos>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));
    EXPECT_EQ(LineCells({0, 0}, {1, 3}), (std::vector<CellPos>{{0, 0}, {0, 1}, {1, 2}, {1, 3}}));
    // A press and release on one cell paint that cell.
    EXPECT_EQ(LineCells({4, 9}, {4, 9}), (std::vector<CellPos>{{4, 9}}));
}

TEST(CellOps, PaintLineDropsCellsOffTheMazeAndReportsWhetherAnyChanged)
{
    CellGrid g = Grid({}, '.');
    // Of x = -3 to 2, the three cells left of the maze are dropped and x = 0 to 2 are painted,
    // giving "###.".
    EXPECT_TRUE(PaintLine(g, {-3, 0}, {2, 0}, WallCell));
    EXPECT_EQ(Picture(g, 4, 1), (std::vector<std::string>{"###."}));
    EXPECT_EQ(CountOf(g, WallCell), 3);
    // Again: every cell already holds the value.
    EXPECT_FALSE(PaintLine(g, {-3, 0}, {2, 0}, WallCell));
    // Wholly off the maze.
    EXPECT_FALSE(PaintLine(g, {-5, -5}, {30, -1}, WallCell));
}

// --- rectangles ----------------------------------------------------------------

TEST(CellOps, RectanglesFilledOrBorderFromAnyCornersCutToTheMaze)
{
    // Spanned accepts its two corners in any order. A border paints only the rectangle's edge,
    // chosen before the rectangle is cut to the maze, so the maze edge gets no border of its own.
    struct Case {
        CellPos a, b;
        bool border;
        std::vector<std::string> picture; // the 6×5 corner afterwards
    };
    const std::vector<Case> cases = {
        {{1, 1}, {4, 3}, false, {"......", ".####.", ".####.", ".####.", "......"}},
        {{4, 3}, {1, 1}, false, {"......", ".####.", ".####.", ".####.", "......"}},
        {{1, 3}, {4, 1}, true, {"......", ".####.", ".#..#.", ".####.", "......"}},
        {{4, 1}, {1, 3}, true, {"......", ".####.", ".#..#.", ".####.", "......"}},
        {{2, 2}, {2, 2}, true, {"......", "......", "..#...", "......", "......"}},
        {{1, 1}, {2, 4}, true, {"......", ".##...", ".##...", ".##...", ".##..."}},
        // Partly off the maze: only the border's cells that are in it.
        {{-2, -2}, {2, 2}, true, {"..#...", "..#...", "###...", "......", "......"}},
        {{-2, -2}, {2, 2}, false, {"###...", "###...", "###...", "......", "......"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.X << "," << c.a.Y << " " << c.b.X << "," << c.b.Y << " border " << c.border);
        CellGrid g = Grid({}, '.');
        // Two columns wide, the {1, 1} to {2, 4} border is all edge, so it looks filled.
        EXPECT_TRUE(PaintRect(g, CellRect::Spanned(c.a, c.b), WallCell, c.border));
        EXPECT_EQ(Picture(g, 6, 5), c.picture);
        // Nothing outside the corner shown.
        int walls = 0;
        for (const std::string& row : c.picture)
            walls += static_cast<int>(std::count(row.begin(), row.end(), '#'));
        EXPECT_EQ(CountOf(g, WallCell), walls);
        // Painting the same rectangle again finds every cell already set and reports no change.
        EXPECT_FALSE(PaintRect(g, CellRect::Spanned(c.a, c.b), WallCell, c.border));
    }
}

TEST(CellOps, ABorderAroundTheWholeMazeIsItsEdge)
{
    CellGrid g = Grid({}, '.');
    EXPECT_TRUE(PaintRect(g, WholeLayout, WallCell, true));
    // The outer ring of a 24-cell side has 4 × 24 − 4 = 92 cells, and the cell just inside it
    // stays floor.
    EXPECT_EQ(CountOf(g, WallCell), 4 * 23);
    EXPECT_EQ(Cell(g, 23, 23), WallCell);
    EXPECT_EQ(Cell(g, 1, 1), FloorCell);
}

// --- fill --------------------------------------------------------------------------

TEST(CellOps, FillTakesTheFourConnectedRegionOfTheClickedValue)
{
    // The floor at (3, 2) touches the clicked region only at a corner.
    const std::vector<std::string> maze = {
        "#####",
        "#..##",
        "#.#.#",
        "#####",
    };
    CellGrid g = Grid(maze);
    // The floor region four-connected to (2, 1) is (1, 1), (2, 1) and (1, 2); (3, 2) meets it only
    // diagonally and stays floor.
    EXPECT_TRUE(Fill(g, {2, 1}, 3));
    EXPECT_EQ(Picture(g, 5, 4), (std::vector<std::string>{"#####", "#DD##", "#D#.#", "#####"}));
    EXPECT_EQ(CountOf(g, 3), 3);

    // The walls reach round the whole maze, the wall at (2, 2) among them
    // through its sides; the floor cells are left alone.
    g = Grid(maze);
    EXPECT_TRUE(Fill(g, {0, 0}, 4));
    EXPECT_EQ(Picture(g, 5, 4), (std::vector<std::string>{"EEEEE", "E..EE", "E.E.E", "EEEEE"}));
    // Every cell outside the picture is a wall, and all walls join through the maze, so all but
    // the four floor cells change.
    EXPECT_EQ(CountOf(g, 4), LayoutCells - 4);
}

TEST(CellOps, FillChangesNothingOnItsOwnValueOrOffTheMaze)
{
    CellGrid g = Grid({"#.#"});
    const CellGrid before = g;
    // Filling with the value already there, or from a cell off the maze such as (-1, 0) or (0,
    // 24), returns false and leaves the grid as it was.
    EXPECT_FALSE(Fill(g, {1, 0}, FloorCell));
    EXPECT_FALSE(Fill(g, {-1, 0}, 3));
    EXPECT_FALSE(Fill(g, {0, 24}, 3));
    EXPECT_EQ(g, before);
}

TEST(CellOps, FillOfAnEvenLayoutTakesEveryCell)
{
    CellGrid g = Grid({}, '.');
    // A grid holding one value is a single region, so filling from any cell reaches all 576.
    EXPECT_TRUE(Fill(g, {23, 23}, 0));
    EXPECT_EQ(CountOf(g, 0), LayoutCells);
}

// --- blocks --------------------------------------------------------------------

TEST(CellOps, CopyTakesTheRectangleCutToTheMaze)
{
    // Each cell holds its own index truncated to a byte, so a copied block shows where its values
    // came from.
    CellGrid g;
    for (int i = 0; i < LayoutCells; ++i)
        g[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(CopyBlock(g, CellRect::Spanned({2, 1}, {0, 0})),
              (CellBlock{3, 2, {0, 1, 2, 24, 25, 26}}));
    // Only cells 574 and 575, the last two of the bottom row, lie inside the maze; & 255 gives the
    // byte each holds.
    EXPECT_EQ(CopyBlock(g, {22, 23, 30, 30}), (CellBlock{2, 1, {574 & 255, 575 & 255}}));
    // A rectangle starting at x = 24 lies wholly outside the maze, so the copy is an empty block.
    EXPECT_EQ(CopyBlock(g, {24, 0, 30, 5}), CellBlock{});
    const CellBlock all = CopyBlock(g, WholeLayout);
    EXPECT_EQ(all.W, 24);
    EXPECT_EQ(all.H, 24);
    EXPECT_TRUE(std::equal(g.begin(), g.end(), all.Values.begin(), all.Values.end()));
}

TEST(CellOps, FlipsTurnABlockOver)
{
    CellBlock b = Numbered(3, 2, 1); // 1 2 3 / 4 5 6
    FlipBlock(b, Flip::Horizontal);
    EXPECT_EQ(b.Values, (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4}));
    FlipBlock(b, Flip::Vertical);
    EXPECT_EQ(b.Values, (std::vector<std::uint8_t>{6, 5, 4, 3, 2, 1}));
    CellBlock odd = Numbered(1, 3, 1);
    // A vertical flip of a single column reverses its rows.
    FlipBlock(odd, Flip::Vertical);
    EXPECT_EQ(odd.Values, (std::vector<std::uint8_t>{3, 2, 1}));
}

TEST(CellOps, FlippingASelectionMovesOnlyItsCells)
{
    CellGrid g = Grid({
        "......",
        ".#DE..",
        ".#....",
    });
    // Only the selected cells are flipped; the rest of the grid keeps its values.
    EXPECT_TRUE(FlipCells(g, {1, 1, 3, 2}, Flip::Horizontal));
    EXPECT_EQ(Picture(g, 6, 3), (std::vector<std::string>{"......", ".ED#..", "...#..", }));
    EXPECT_TRUE(FlipCells(g, {1, 1, 3, 2}, Flip::Vertical));
    EXPECT_EQ(Picture(g, 6, 3), (std::vector<std::string>{"......", "...#..", ".ED#..", }));
    // A selection that reads the same turned over changes nothing.
    EXPECT_FALSE(FlipCells(g, {0, 0, 5, 0}, Flip::Horizontal));
    // A one-column selection flipped horizontally is its own mirror image.
    EXPECT_FALSE(FlipCells(g, {1, 1, 1, 2}, Flip::Horizontal));
}

TEST(CellOps, PasteDropsWhatFallsOffEachEdge)
{
    // A 3-by-3 block is pasted with its top-left corner at each position. landed counts the block
    // cells inside the maze: at (5, -2) only row 0 lands, 3 cells; at (-2, 22) one column of two
    // rows, 2 cells.
    const CellBlock b = Numbered(3, 3);
    struct Case {
        int x, y;
        int landed; // cells of the block inside the maze
    };
    const std::vector<Case> cases = {
        {0, 0, 9},  {5, 7, 9},   {21, 21, 9},                              // wholly inside
        {-1, 5, 6}, {22, 5, 6},  {5, -2, 3}, {5, 22, 6},                    // each edge
        {-1, -1, 4}, {22, -1, 4}, {-2, 22, 2}, {22, 22, 4},                 // each corner
        {-3, 5, 0}, {24, 5, 0},  {5, -3, 0}, {5, 24, 0}, {-1000, 1000, 0}, // wholly outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        CellGrid g = Grid({}, '.');
        EXPECT_EQ(PasteBlock(g, b, c.x, c.y), c.landed > 0);
        int landed = 0;
        for (int y = 0; y < LayoutSide; ++y)
            for (int x = 0; x < LayoutSide; ++x) {
                // The cell's position within the block; cells the block covers must hold the
                // block's value, and all others stay floor.
                const int bx = x - c.x;
                const int by = y - c.y;
                const bool covered = bx >= 0 && bx < b.W && by >= 0 && by < b.H;
                EXPECT_EQ(Cell(g, x, y), covered ? b.at(bx, by) : FloorCell) << x << "," << y;
                landed += covered;
            }
        EXPECT_EQ(landed, c.landed);
        // The same paste again changes nothing.
        EXPECT_FALSE(PasteBlock(g, b, c.x, c.y));
    }
}

// --- short layouts ---------------------------------------------------------------

TEST(CellOps, AShortLayoutReadsAsWallsAndGrowsOnlyWhenAMissingCellChanges)
{
    // Painting within its cells keeps its length.
    Resource r = Layout(100, FloorCell);
    CellGrid g = ReadLayout(r);
    // Cell 99 is (3, 4) and cell 100 is (4, 4).
    EXPECT_EQ(Cell(g, 99 % 24, 99 / 24), FloorCell);
    EXPECT_EQ(Cell(g, 100 % 24, 100 / 24), WallCell);
    EXPECT_EQ(CountOf(g, WallCell), LayoutCells - 100);
    EXPECT_TRUE(PaintLine(g, {0, 0}, {3, 0}, 3));
    // Only cells within the 100 stored bytes changed, so the resource keeps length 100.
    EXPECT_TRUE(StoreLayout(r, g));
    EXPECT_EQ(r.Length, 100);
    EXPECT_EQ(r.at(3), 3);

    // Walls over missing cells look the same: nothing written.
    EXPECT_FALSE(PaintRect(g, {0, 10, 23, 23}, WallCell));
    EXPECT_FALSE(StoreLayout(r, g));
    EXPECT_EQ(r.Length, 100);

    // Anything else there completes the layout with the walls that were shown.
    EXPECT_TRUE(Fill(g, {23, 23}, FloorCell));
    EXPECT_TRUE(StoreLayout(r, g));
    EXPECT_EQ(r.Length, LayoutCells);
    EXPECT_EQ(ReadLayout(r), g);
    EXPECT_EQ(r.at(575), FloorCell);
    EXPECT_EQ(r.at(3), 3);
}

TEST(CellOps, EmptyAndLongLayouts)
{
    Resource empty = Layout(0, 0);
    CellGrid g = ReadLayout(empty);
    EXPECT_EQ(CountOf(g, WallCell), LayoutCells);
    // Changing one cell of an empty layout stores all 576 cells, with the untouched ones written
    // as the walls they read as.
    EXPECT_TRUE(PaintRect(g, {5, 5, 5, 5}, FloorCell));
    EXPECT_TRUE(StoreLayout(empty, g));
    EXPECT_EQ(empty.Length, LayoutCells);
    EXPECT_EQ(empty.at(5 + 24 * 5), FloorCell);
    EXPECT_EQ(empty.at(0), WallCell);

    // Bytes past the 576 cells belong to no cell and stay as they were.
    Resource longer = Layout(600, 9);
    // A 600-byte resource reads back unchanged, so storing it without a change writes nothing.
    g = ReadLayout(longer);
    EXPECT_FALSE(StoreLayout(longer, g));
    EXPECT_TRUE(Fill(g, {0, 0}, FloorCell));
    // The fill changes every cell, but the length stays 600 and bytes 576 to 599 keep their 9.
    EXPECT_TRUE(StoreLayout(longer, g));
    EXPECT_EQ(longer.Length, 600);
    EXPECT_EQ(longer.at(575), FloorCell);
    EXPECT_EQ(longer.at(576), 9);
    EXPECT_EQ(longer.at(599), 9);
}

// --- the clipboard's text --------------------------------------------------------

TEST(CellText, FormatsUpperCaseWithAFinalLineBreakAndReadsItBack)
{
    // The header gives width then height in decimal. Each row follows as space-separated two-digit
    // upper-case hex values, and every line ends with a line break, the last included.
    EXPECT_EQ(FormatCells(CellBlock{2, 1, {0x01, 0xFF}}), "korvane-cells 2 1\n01 FF\n");
    EXPECT_EQ(FormatCells(CellBlock{1, 2, {0xA0, 0x0b}}), "korvane-cells 1 2\nA0\n0B\n");
    CellBlock all{24, 24, {}};
    for (int i = 0; i < LayoutCells; ++i)
        all.Values.push_back(static_cast<std::uint8_t>(i * 7));
    // A full 24-by-24 block survives formatting and parsing unchanged.
    const auto parsed = ParseCells(FormatCells(all));
    ASSERT_TRUE(std::holds_alternative<CellBlock>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<CellBlock>(parsed), all);
}

TEST(CellText, AcceptsWhatATextEditorGives)
{
    const CellBlock expected{2, 2, {0x01, 0xFF, 0xab, 0x0c}};
    // Lower- or mixed-case hex, a missing final line break, CRLF or mixed line endings, and a
    // leading zero in a dimension are all accepted.
    for (const char* text : {
             "korvane-cells 2 2\n01 FF\nAB 0C\n",
             "korvane-cells 2 2\n01 ff\nab 0c",
             "korvane-cells 2 2\r\n01 Ff\r\naB 0C\r\n",
             "korvane-cells 2 2\r\n01 FF\nAB 0C",
             "korvane-cells 02 2\n01 FF\nAB 0C\n",
         }) {
        SCOPED_TRACE(text);
        const auto parsed = ParseCells(text);
        ASSERT_TRUE(std::holds_alternative<CellBlock>(parsed)) << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<CellBlock>(parsed), expected);
    }
}

TEST(CellText, RefusesAnythingElseSayingWhy)
{
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {"", "The text does not begin with \"korvane-cells\"."},
        {"01 02\n", "The text does not begin with \"korvane-cells\"."},
        {" korvane-cells 2 1\n01 02\n", "The text does not begin with \"korvane-cells\"."},
        {"KORVANE-CELLS 2 1\n01 02\n", "The text does not begin with \"korvane-cells\"."},
        {"korvane-cells 2\n01 02\n", "The first line must read \"korvane-cells W H\" with the width and height in decimal."},
        {"korvane-cells  2 1\n01 02\n", "The first line must read \"korvane-cells W H\" with the width and height in decimal."},
        {"korvane-cells 2 1 \n01 02\n", "The first line must read \"korvane-cells W H\" with the width and height in decimal."},
        {"korvane-cells -2 1\n01 02\n", "The first line must read \"korvane-cells W H\" with the width and height in decimal."},
        {"korvane-cells 0x2 1\n01 02\n", "The first line must read \"korvane-cells W H\" with the width and height in decimal."},
        {"korvane-cells 0 1\n", "The width and height must be from 1 to 24."},
        {"korvane-cells 1 25\n", "The width and height must be from 1 to 24."},
        {"korvane-cells 99999999999999999999 1\n", "The width and height must be from 1 to 24."},
        {"korvane-cells 2 2\n01 02\n", "The text ends before row 2 of 2."},
        {"korvane-cells 2 1", "The text ends before row 1 of 1."},
        {"korvane-cells 2 1\n\n", "Row 1 is empty."},
        {"korvane-cells 2 1\n01 02 03\n", "Row 1 holds 3 values; the first line gives the width as 2."},
        {"korvane-cells 2 1\n01\n", "Row 1 holds 1 value; the first line gives the width as 2."},
        {"korvane-cells 2 1\n01  02\n", "Row 1 has a space too many: values are separated by single spaces."},
        {"korvane-cells 2 1\n01 02 \n", "Row 1 has a space too many: values are separated by single spaces."},
        {"korvane-cells 2 1\n 01 02\n", "Row 1 has a space too many: values are separated by single spaces."},
        {"korvane-cells 2 1\n01\t02\n", "Value 1 of row 1 is not two hexadecimal digits."},
        {"korvane-cells 2 1\n01 2\n", "Value 2 of row 1 is not two hexadecimal digits."},
        {"korvane-cells 2 1\n01 0g\n", "Value 2 of row 1 is not two hexadecimal digits."},
        {"korvane-cells 2 1\n01 002\n", "Value 2 of row 1 is not two hexadecimal digits."},
        {"korvane-cells 2 1\n01 02\r", "Value 2 of row 1 is not two hexadecimal digits."},
        {"korvane-cells 2 1\n01 02\n\n", "The text goes on after the last row, row 1."},
        {"korvane-cells 2 1\n01 02\n03 04\n", "The text goes on after the last row, row 1."},
    };
    // On refusal, ParseCells holds the reason text instead of a block. Each case checks the exact
    // wording, and a size too large to fit a number is refused as out of range.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = ParseCells(c.text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), c.reason);
    }
}
