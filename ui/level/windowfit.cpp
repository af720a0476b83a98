#include "ui/level/windowfit.h"

#include "ui/level/levelcanvas.h"

#include <algorithm>
#include <iterator>

namespace korvane {

namespace {

bool Fits(const QRect& area, const QSize& size)
{
    return size.width() <= area.width() && size.height() <= area.height();
}

// The position nearest `at` at which `length` stays between `low` and `high`.
int Within(int at, int length, int low, int high) { return std::clamp(at, low, std::max(low, high - length + 1)); }

} // namespace

LevelWindowFit FitLevelWindow(const QRect& area, const std::optional<QRect>& mainFrame,
                              const std::function<QSize(int zoom)>& frameAt)
{
    const auto largestFirst = [](auto&& tryZoom) -> std::optional<LevelWindowFit> {
        for (auto z = std::rbegin(LevelCanvas::Zooms); z != std::rend(LevelCanvas::Zooms); ++z)
            if (std::optional<LevelWindowFit> fit = tryZoom(*z))
                return fit;
        return std::nullopt;
    };

    if (mainFrame) {
        const QRect main = *mainFrame;
        const std::optional<LevelWindowFit> beside = largestFirst([&](int zoom) -> std::optional<LevelWindowFit> {
            const QSize size = frameAt(zoom);
            if (size.height() > area.height())
                return std::nullopt;
            const int top = Within(main.top(), size.height(), area.top(), area.bottom());
            // The right first: the eye reads on from the main window's list.
            if (main.right() + size.width() <= area.right())
                return LevelWindowFit{zoom, QRect(QPoint(main.right() + 1, top), size), true};
            if (main.left() - size.width() >= area.left())
                return LevelWindowFit{zoom, QRect(QPoint(main.left() - size.width(), top), size), true};
            return std::nullopt;
        });
        if (beside)
            return *beside;
    }
    const QPoint from = mainFrame ? mainFrame->topLeft() : area.topLeft();
    const std::optional<LevelWindowFit> over = largestFirst([&](int zoom) -> std::optional<LevelWindowFit> {
        const QSize size = frameAt(zoom);
        if (!Fits(area, size))
            return std::nullopt;
        const QPoint at(Within(from.x(), size.width(), area.left(), area.right()),
                        Within(from.y(), size.height(), area.top(), area.bottom()));
        return LevelWindowFit{zoom, QRect(at, size), false};
    });
    if (over)
        return *over;
    // Nothing fits: the panel alone is taller than the screen (a large font
    // on a small screen). The window is as tall as the panel at any zoom
    // whose maze is no taller, so the largest such zoom that fits the width
    // costs nothing more; the maze would otherwise open at 50 % beside empty
    // room.
    const int tallest = std::max(area.height(), frameAt(LevelCanvas::Zooms[0]).height());
    const std::optional<LevelWindowFit> clipped = largestFirst([&](int zoom) -> std::optional<LevelWindowFit> {
        const QSize size = frameAt(zoom);
        if (size.width() > area.width() || size.height() > tallest)
            return std::nullopt;
        const QPoint at(Within(from.x(), size.width(), area.left(), area.right()), area.top());
        return LevelWindowFit{zoom, QRect(at, size), false};
    });
    if (clipped)
        return *clipped;
    const int smallest = LevelCanvas::Zooms[0];
    return LevelWindowFit{smallest, QRect(area.topLeft(), frameAt(smallest)), false};
}

} // namespace korvane
