// Small pictures of levels and the pack on one sheet: a level's thumbnail
// is its small picture (RenderSmall, render/levelpicture.h); the sheet
// puts every level's thumbnail in the game's order under a label with its
// number and password. Like the level picture, a plain pixel buffer, so the
// command-line tool draws it without Qt Gui.
#pragma once

#include "document/level.h"
#include "render/levelpicture.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// The marks of a level's data: ReadStart's start and every monster.
LevelMarks MarksForData(const LevelData& data);

// The mark of a cell that differs from the game: a small triangle in its
// top right corner, in a colour no cell or mark has, leaving the centre
// pixel to the cell. `cellPixels` is the picture's cell size.
inline constexpr std::uint32_t DifferenceColour = 0xFFFF40FF;
void MarkDifferences(LevelImage& image, int cellPixels, const std::vector<int>& cells, int offsetX = 0,
                     int offsetY = 0);

// UTF-8 text in a 5 × 7 pixel font at `scale`, its top left at (x, y);
// letters, digits and a few signs, any other character a box. Returns the
// width drawn.
int DrawLabel(LevelImage& image, int x, int y, const std::string& text, std::uint32_t colour, int scale = 1);

struct PackLevel {
    int level = 0;
    std::string password; // as shown: the four characters
    std::vector<std::uint8_t> cells;
    LevelMarks marks;
    bool changed = false;            // the patch replaces one of its kinds
    std::vector<int> differences;    // cells that differ from the game (with --compare)
    bool differs = false;            // anything differs from the game (with --compare)
};

inline constexpr int SheetColumns = 8;
inline constexpr int SheetCellPixels = 8;

// A sheet in palette numbers, one byte a pixel, row by row, with its
// palette (a few dozen colours). It is fifteen times a level picture's size,
// and a PNG file takes the numbers as they are, where looking each pixel's
// colour up among the picture's cost more than drawing the sheet.
struct PackSheet {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint32_t> palette;

    // The number of a colour, added when new; past 256 colours (never seen:
    // marks shrunk give a few means each) the nearest one's.
    std::uint8_t Ink(std::uint32_t argb);
    // The pixels as colours, for a window or a comparison.
    LevelImage Argb() const;
};

// The sheet: the levels in the order given, SheetColumns a row, each under
// its label ("12  LV04"); a level the patch changes framed, one that differs
// from the game with its differences marked and a second frame.
PackSheet RenderPackSheet(const std::vector<PackLevel>& levels);

// The sheet as PNG bytes, or nothing when libpng refused.
std::optional<std::vector<std::uint8_t>> EncodePng(const PackSheet& sheet);

// The pack's levels as the game will have them over `image` (empty: the
// patch alone): all 46, or only those the patch has data for; with
// `compare`, each level's differences from the image.
std::vector<PackLevel> PackLevels(const Patch& patch, std::span<const std::uint8_t> image, bool patchLevelsOnly,
                                  bool compare);

// The four characters a password shows as, in UTF-8; bytes past its end as
// spaces.
std::string PasswordText(const std::optional<std::vector<std::uint8_t>>& password);

} // namespace korvane
