// The program's icon: the SVG picture that the desktop's icon theme gets too,
// read from the program's resources.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace korvane {

// Drawn for the screen's pixel ratio, so it stays sharp on a dense screen.
QPixmap KorvaneIconPixmap(int size = 32);
QIcon KorvaneIcon();

} // namespace korvane
