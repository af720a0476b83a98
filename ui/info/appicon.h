// The program's icon, drawn rather than shipped as a file.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace korvane {

QPixmap KorvaneIconPixmap(int size = 32);
QIcon KorvaneIcon();

} // namespace korvane
