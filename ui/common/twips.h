// The windows are laid out in twips, 15 to a pixel at 96 dots per inch, for
// a 13-pixel interface font. Today's desktop fonts are larger, so each
// window is scaled as a whole until every caption fits its control (see
// FitToFont).
#pragma once

#include <QRect>
#include <QWidget>

class QMainWindow;

namespace korvane {

constexpr int Px(int twips) { return twips / 15; }

// A caption as drawn: access-key marks gone, "&&" shown as "&".
QString ShownCaption(QString caption);

// Pixels of a length in twips at a window's scale.
int ScaledPx(int twips, double scale);

// Places a control at its twip position. The twips are kept with it, so that
// FitToFont can lay the window out again.
void Place(QWidget* w, int left, int top, int width, int height);
// A control whose own size is in pixels whatever the scale (the layout
// surface: its cells are 16 pixels): its twip box only places it.
void KeepPixelSize(QWidget* w, QSize pixels);
// For controls whose text changes: the widest text they must show whole.
void SetWidestText(QWidget* w, const QString& text);

// The fixed client size of a window, in twips.
void SetFixedTwipSize(QWidget* window, int width, int height);

// Lays the window out for the font its controls show: one scale for every
// twip position and size, the smallest at or above 1 at which every caption
// fits its control (a label, option or check box may reach into the free
// room on its right, up to the next control or the window's margin). The
// scale is returned and kept in the window's "layoutScale" property.
double FitToFont(QWidget* window);
double LayoutScale(const QWidget* window);

// How much larger the desktop font is than the font the twips were drawn
// for (never below 1): for windows whose size no caption decides.
double FontScale(const QFont& font);

// Moves a top-level window into the available area of the screen of `near`
// (or its own screen); a window already inside is not moved. A window larger
// than the area is shrunk to it if `mayShrink` (a window that scrolls its
// contents), otherwise shows its top left corner. A frame not yet known from
// the window manager is taken to be as wide as `near`'s.
void KeepOnScreen(QWidget* window, QWidget* near = nullptr, bool mayShrink = false);

// The largest client size a window beside `near` (or on the primary screen)
// can have and still fit the available area of the screen, its frame taken
// to be as wide as `near`'s; invalid when there is no screen.
QSize RoomOnScreen(QWidget* near);

} // namespace korvane
