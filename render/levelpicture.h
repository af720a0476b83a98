// Pictures of a level's layout, drawn from the data alone: the cells in the
// layout editor's colours, its grid and lamps when asked for, and marks for
// the starting position and the monsters. The picture is a plain buffer of
// pixels, so that the command-line tool draws and writes PNG files without
// Qt Gui (which would cost every one of its commands the time to load it);
// the windows show the same buffer through render/levelpicture_qt.h.
#pragma once

#include "document/level.h"
#include "document/message.h"
#include "document/patch.h"
#include "document/result.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane {

inline constexpr int PictureCellPixels = 16;
inline constexpr int PicturePixels = LayoutSide * PictureCellPixels; // 384 at scale 1
inline constexpr int MaxPictureScale = 8;

struct StartMark {
    int x = 0, y = 0;
    int direction = 0; // 1 up, 2 down, 3 right, 4 left; anything else: none known
};

struct MonsterMark {
    int x = 0, y = 0;
    int sizeShade = 0; // 0 tall dark, 1 tall bright, 2 short dark, 3 short bright
};

struct LevelMarks {
    std::optional<StartMark> start;
    std::vector<MonsterMark> monsters;
};

struct PictureOptions {
    int scale = 1; // 1 to MaxPictureScale
    bool grid = false;
    bool lamps = false;
    // A cell's side in pixels, when not 16 × scale (a canvas fitted to its
    // window): each pixel of a cell is the scale-1 pixel under it. 0 uses
    // the scale.
    int cellPixels = 0;
    // For a picture only written to a file: the palette numbers alone, argb
    // left empty (the pixels a window would show cost more than the file).
    bool fileOnly = false;
};

// The side of a cell in the pictures drawn with `options`.
int CellSideOf(const PictureOptions& options);
inline constexpr int MinCellPixels = 4;
inline constexpr int MaxCellPixels = PictureCellPixels * MaxPictureScale;

// Pixels row by row, each 0xAARRGGBB with the alpha always 0xFF: the layout
// of Qt's RGB32 images, so a window can show the buffer without a copy.
// A picture RenderLayout drew also holds its pixels as numbers into
// PicturePalette, two to a byte (the high half first), row by row: the rows
// of a 4-bit PNG file as they are written, so saving one converts nothing.
// A picture put together elsewhere leaves them empty.
struct LevelImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
    std::vector<std::uint8_t> indexed;

    std::uint32_t pixel(int x, int y) const
    {
        return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    bool operator==(const LevelImage&) const = default;
};

// A rectangle of cells, both corners included.
struct CellArea {
    int x0 = 0, y0 = 0, x1 = LayoutSide - 1, y1 = LayoutSide - 1;
};

// The colours as 0xBBGGRR, the order the layout editor's colour table has
// always used (the cells' own are CellColour, document/level.h); Argb()
// turns one into a pixel.
constexpr std::uint32_t Argb(std::uint32_t bgr)
{
    return 0xFF000000u | (bgr & 0xFFu) << 16 | (bgr & 0xFF00u) | (bgr >> 16 & 0xFFu);
}

inline constexpr std::uint32_t LayoutGridColour = 0x800080;
inline constexpr std::uint32_t LayoutLampColour = 0xFFFFFF;

// Every colour a level picture can hold, as pixels; at most 16 of them.
std::span<const std::uint32_t> PicturePalette();

// The starting position and monsters the patch gives level `level`: the
// resources FindLevelResources names, read as ReadStart and ReadMonster read
// them (document/level.h), so a start of fewer than two bytes has no mark
// even when an earlier one for the level has a place.
LevelMarks MarksForLevel(const Patch& patch, int level);

// The 24 × 24 cells of `cells` (missing cells read as walls) at 384 × 384 pixels
// times the scale (or 24 × cellPixels). Every scale is the scale-1 picture
// with each pixel made a K × K square. Marks never touch a cell's centre pixel, which keeps the
// cell's colour (or a lamp, where lamps are drawn).
LevelImage RenderLayout(std::span<const std::uint8_t> cells, const LevelMarks& marks, const PictureOptions& options);

// Redraws the cells of `area` in a picture RenderLayout made with the same
// scale: everything drawn on a cell stays inside it, so a changed cell costs
// its own pixels only.
void RedrawCells(LevelImage& image, std::span<const std::uint8_t> cells, const LevelMarks& marks,
                 const PictureOptions& options, CellArea area);

// The picture as PNG bytes (libpng), or nothing when libpng refused.
std::optional<std::vector<std::uint8_t>> EncodePng(const LevelImage& image);

// The picture as a PNG file, written safely. The message on failure has
// `title` and the error icon.
Status SavePng(const LevelImage& image, const QString& path, const std::string& title);

} // namespace korvane

namespace korvane {

// The picture at a few pixels a cell (1, 2, 4, 8 or 16; others are taken as
// 4), as the levels panel and the pack sheet show it: each pixel the mean of
// the square of the scale-1 picture it stands for, so marks and cells show as
// they do large. Only the cells with a mark are drawn at full size to be
// shrunk; every other cell is one colour at every size. No palette numbers.
LevelImage RenderSmall(std::span<const std::uint8_t> cells, const LevelMarks& marks, int cellPixels);

} // namespace korvane

namespace korvane {

// Pixels of at most 256 colours as PNG bytes of 8-bit palette rows: `rows`
// holds one number into `palette` a pixel, row by row. For a picture larger
// than a level's that knows its palette numbers as it is drawn (the pack
// sheet), where looking each pixel's colour up would cost more than the
// drawing. Nothing when the rows or palette do not fit or libpng refused.
std::optional<std::vector<std::uint8_t>> EncodePalettePng(int width, int height, std::span<const std::uint8_t> rows,
                                                          std::span<const std::uint32_t> palette);

} // namespace korvane
