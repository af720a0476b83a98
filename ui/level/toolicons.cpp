/*
 * Paints the level toolbar's icons with QPainter at run time. ToolIcon draws a fixed picture on a
 * 32-pixel canvas, chosen by the tool's key, and CellSwatch fills a framed square with the colour
 * CellColour gives a cell value; the wall strokes in the tool pictures take their colour from the
 * same lookup.
 */
#include "ui/level/toolicons.h"

#include "document/level.h"
#include "render/levelpicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace korvane {

namespace {

QColor FromArgb(std::uint32_t argb) { return QColor::fromRgb(argb); }

// Drawn on a 32-pixel square at run time: no image files to ship, and the
// pictures stay sharp at any scale factor.
QPixmap Canvas32()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QIcon ToolIcon(Qt::Key key)
{
    QPixmap pixmap = Canvas32();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x30, 0x30, 0x30);
    // The wall value's colour, so the drawing tools' strokes look like the cells they paint.
    const QColor wall = FromArgb(Argb(CellColour(WallCell)));
    // The outline pen for most pictures; a case that strokes in another colour sets its own pen,
    // and the pen case restores this one before outlining its nib.
    p.setPen(QPen(ink, 2));
    switch (key) {
    case Qt::Key_P: { // a pen's nib over a stroke
        p.setPen(QPen(wall, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(5, 27, 14, 27);
        p.setPen(QPen(ink, 2));
        p.setBrush(QColor(0xF0, 0xC0, 0x40));
        p.drawPolygon(QPolygonF({QPointF(12, 22), QPointF(26, 6), QPointF(30, 10), QPointF(16, 26), QPointF(10, 28)}));
        break;
    }
    case Qt::Key_A: { // the start's arrowhead
        p.setBrush(QColor(0x00, 0xFF, 0x00));
        p.drawPolygon(QPolygonF({QPointF(16, 3), QPointF(28, 22), QPointF(4, 22)}));
        p.drawRect(12, 22, 8, 7);
        break;
    }
    case Qt::Key_O: // a tall monster's frame
        // The same rectangle is drawn twice, a 5-pixel black pen under a 3-pixel yellow one, which
        // leaves a black edge one pixel wide on each side of the yellow frame.
        p.setPen(QPen(Qt::black, 5));
        p.drawRect(8, 4, 16, 24);
        p.setPen(QPen(QColor(0xFF, 0xFF, 0x00), 3));
        p.drawRect(8, 4, 16, 24);
        break;
    case Qt::Key_L:
        p.setPen(QPen(wall, 5, Qt::SolidLine, Qt::SquareCap));
        p.drawLine(5, 27, 27, 5);
        break;
    case Qt::Key_R:
        p.setPen(QPen(wall, 4));
        p.drawRect(5, 8, 22, 16);
        break;
    case Qt::Key_F: { // a bucket pouring
        p.setBrush(wall);
        p.drawRect(3, 20, 26, 9);
        p.setBrush(QColor(0xD0, 0xD0, 0xD0));
        p.drawPolygon(QPolygonF({QPointF(8, 4), QPointF(22, 4), QPointF(20, 17), QPointF(10, 17)}));
        break;
    }
    case Qt::Key_S:
        p.setPen(QPen(ink, 2, Qt::DashLine));
        p.drawRect(4, 6, 24, 20);
        break;
    // A key with no picture of its own gets a plain square frame.
    default:
        p.drawRect(4, 4, 24, 24);
        break;
    }
    return QIcon(pixmap);
}

QIcon CellSwatch(std::uint8_t value, int side)
{
    // Raised to at least 8 pixels, so a zero or negative side still gives a visible swatch.
    side = std::max(side, 8);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.setBrush(FromArgb(Argb(CellColour(value))));
    // With an aliased 1-pixel pen, the outline of a rectangle side − 1 wide covers pixels 0 to
    // side − 1, so the grey frame lies on the pixmap's outermost pixels.
    p.drawRect(0, 0, side - 1, side - 1);
    return QIcon(pixmap);
}

} // namespace korvane
