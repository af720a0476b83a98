// The toolbar's pictures: a small drawing for each level tool, and a swatch
// filled with each cell value's colour (the colour the canvas paints it in).
#pragma once

#include <QIcon>
#include <Qt>
#include <cstdint>

namespace korvane {

// The tool whose key is `key` (LevelTool::Key); a plain frame for another.
QIcon ToolIcon(Qt::Key key);
// A square of `side` pixels in the colour of cell value `value`, framed.
QIcon CellSwatch(std::uint8_t value, int side);

} // namespace korvane
