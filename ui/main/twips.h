// The windows are laid out in twips, 15 to a pixel at the resolution they
// were designed for.
#pragma once

#include <QWidget>

namespace korvane {

constexpr int Px(int twips) { return twips / 15; }

inline void Place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(Px(left), Px(top), Px(width), Px(height));
}

} // namespace korvane
