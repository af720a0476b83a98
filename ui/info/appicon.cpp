#include "ui/info/appicon.h"

#include <QPainter>
#include <QPainterPath>

namespace korvane {

QPixmap KorvaneIconPixmap(int size)
{
    // A red umbrella on black, in the two colours of the console's screen.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 32.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x00, 0x00));
    p.drawRoundedRect(QRectF(0, 0, size, size), 5 * s, 5 * s);
    const QColor red(0xE0, 0x10, 0x10);
    QPainterPath canopy;
    canopy.moveTo(4 * s, 16 * s);
    canopy.arcTo(QRectF(4 * s, 5 * s, 24 * s, 22 * s), 180, -180);
    for (int i = 3; i >= 0; --i)
        canopy.quadTo((4 + 6 * i + 3) * s, 13 * s, (4 + 6 * i) * s, 16 * s);
    p.setBrush(red);
    p.drawPath(canopy);
    p.setPen(QPen(red, 2 * s, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(16 * s, 16 * s), QPointF(16 * s, 25 * s));
    p.drawArc(QRectF(12 * s, 22 * s, 4 * s, 6 * s), 0, -180 * 16);
    return pm;
}

QIcon KorvaneIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(KorvaneIconPixmap(size));
    return icon;
}

} // namespace korvane
