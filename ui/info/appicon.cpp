/*
 * Renders the SVG resource into pixmaps: one at the screen's pixel ratio for use inside windows,
 * and a set of fixed sizes at ratio 1 for the window icon.
 */
#include "ui/info/appicon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace korvane {

namespace {
QPixmap Render(QSvgRenderer& svg, int size, qreal ratio)
{
    // For example, size 32 at ratio 1.5 draws 48 device pixels, and the pixmap tagged 1.5 is still
    // laid out as 32.
    const int device = qRound(size * ratio);
    QPixmap pm(device, device);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    svg.render(&p);
    p.end();
    pm.setDevicePixelRatio(ratio);
    return pm;
}

QString IconResource() { return QStringLiteral(":/korvane/korvane.svg"); }
} // namespace

QPixmap KorvaneIconPixmap(int size)
{
    QSvgRenderer svg(IconResource());
    // Without an application object, the ratio falls back to 1.0.
    return Render(svg, size, qApp ? qApp->devicePixelRatio() : 1.0);
}

QIcon KorvaneIcon()
{
    QSvgRenderer svg(IconResource());
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(Render(svg, size, 1.0));
    return icon;
}

} // namespace korvane
