// The level picture in the windows' terms: colours as QColor, and the pixel
// buffer as a QImage that shares it. Kept apart from levelpicture.h so that
// the command-line tool never needs Qt Gui.
#pragma once

#include "render/levelpicture.h"

#include <QColor>
#include <QImage>

namespace korvane {

inline QColor Bgr(std::uint32_t bgr) { return QColor::fromRgb(Argb(bgr)); }

// The colour a cell value is shown in by the layout editor.
inline QColor LayoutCellColour(std::uint8_t value) { return Bgr(CellColour(value)); }

// The picture's own pixels, not a copy: valid while `image` lives unchanged
// in size.
inline QImage AsQImage(const LevelImage& image)
{
    return QImage(reinterpret_cast<const uchar*>(image.argb.data()), image.width, image.height,
                  static_cast<qsizetype>(image.width) * 4, QImage::Format_RGB32);
}

} // namespace korvane
