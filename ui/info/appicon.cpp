#include "ui/info/appicon.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace korvane {

namespace {
constexpr auto IconResource = ":/korvane/korvane.svg";

QPixmap Render(int size, qreal ratio)
{
    const int device = qRound(size * ratio);
    QPixmap pm(device, device);
    pm.fill(Qt::transparent);
    QSvgRenderer svg(QString::fromLatin1(IconResource));
    QPainter p(&pm);
    svg.render(&p);
    p.end();
    pm.setDevicePixelRatio(ratio);
    return pm;
}
} // namespace

QPixmap KorvaneIconPixmap(int size) { return Render(size, qApp ? qApp->devicePixelRatio() : 1.0); }

QIcon KorvaneIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(Render(size, 1.0));
    return icon;
}

} // namespace korvane
