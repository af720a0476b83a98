// Pictures of a level's layout, drawn from the data alone: the cells in the
// layout editor's colours, its grid and lamps when asked for, and marks for
// the starting position and the monsters. Qt Gui only (QImage, QPainter), no
// widgets and no text, so the command-line tool can draw without a display.
#pragma once

#include "document/message.h"
#include "document/patch.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QPainter;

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
};

// The layout editor's colours, kept here once so that a picture always
// shows a level as the editor does. Written the way the game's tools give
// them: 0xBBGGRR.
inline QColor Bgr(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

inline constexpr std::uint32_t LayoutGridColour = 0x800080;
inline constexpr std::uint32_t LayoutLampColour = 0xFFFFFF;

// The colours cells are shown in, and which of them a value takes.
inline constexpr std::uint32_t LayoutShownColours[] = {0x000000, 0x0000FF, 0x008080, 0xFFFFFF, 0x000080};
constexpr int LayoutShadeOf(std::uint8_t value)
{
    switch (value) {
    case 1: return 1;  // wall, red
    case 3: return 2;  // door, olive
    case 4: return 3;  // exit, white
    case 5: return 4;  // moving wall, maroon
    default: return 0; // 2 (painted by the right button), 0 and 6..255: black
    }
}

// The colour a cell value is shown in by the layout editor.
inline QColor LayoutCellColour(std::uint8_t value) { return Bgr(LayoutShownColours[LayoutShadeOf(value)]); }

// The starting position and monsters the patch gives level `level`: of
// several resources for one level the last in the table counts, as it does
// in the ROM.
LevelMarks MarksForLevel(const Patch& patch, int level);

// The 24 × 24 cells of `cells` (missing cells read as 0) at 384 × 384 pixels
// times the scale. Marks never touch a cell's centre pixel, which keeps the
// cell's colour (or a lamp, where lamps are drawn).
QImage RenderLayout(std::span<const std::uint8_t> cells, const LevelMarks& marks, const PictureOptions& options);

// The picture as a PNG file, written safely. The message on failure has
// `title` and the error icon.
std::optional<Message> SavePng(const QImage& image, const QString& path, const std::string& title);

} // namespace korvane
