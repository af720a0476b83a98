// Where a Level window opens and at what zoom: beside the main window at the
// largest zoom at which the whole window fits there, else over it at the
// largest zoom that fits the screen. Kept apart from the window so that the
// rule can be tried on any screen and font without one.
#pragma once

#include <QRect>
#include <QSize>
#include <functional>
#include <optional>

namespace korvane {

struct LevelWindowFit {
    int zoom = 100;
    QRect frame;         // the window with its frame, inside the area when it fits
    bool beside = false; // next to the main window, not over it
};

// `area`: the screen's available area; `mainFrame`: the main window with its
// frame, if there is one; `frameAt(zoom)`: the window's size with its frame
// at each of LevelCanvas::Zooms. When no zoom fits the area because the
// window is taller than the area at every zoom, the largest zoom that fits
// the width and makes the window no taller than at the smallest is taken, at
// the area's top; when none does, the smallest, at the area's top left.
LevelWindowFit FitLevelWindow(const QRect& area, const std::optional<QRect>& mainFrame,
                              const std::function<QSize(int zoom)>& frameAt);

} // namespace korvane
