/*
 * Lays windows out from twip boxes stored as widget properties. Place, KeepPixelSize,
 * SetWidestText and SetFixedTwipSize record the boxes and hints. FitToFont later reads them back,
 * finds the smallest scale at which every text fits, and sets each geometry and the window's fixed
 * size. Controls gathers the placed widgets and each caption's free room, Needed measures a text,
 * and LayOut applies one scale and reports whether all fits. KeepOnScreen and RoomOnScreen then
 * fit the window to the screen's available area.
 */
#include "ui/common/twips.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvane {
namespace {

// Property names under which the twip boxes and layout hints travel with each widget.
constexpr const char* kTwips = "twips";
constexpr const char* kPixelSize = "pixelSize";
constexpr const char* kWidest = "widestText";
constexpr const char* kWindowTwips = "windowTwips";
constexpr const char* kScale = "layoutScale";
// Gap kept between a widened caption and the next control.
constexpr int GapTwips = 30;
// The font the twip layouts fit: 8 points at 96 dots per inch, 13 pixels high.
constexpr double LayoutFontHeight = 13.0;

// One placed widget: its own twip box, the same box in window coordinates, whether it counts as a
// caption, and roomTwips, the widest it may grow.
struct Control {
    QWidget* w;
    QRect twips;  // in its parent
    QRect inWindow; // twips, in the window
    bool caption; // may reach into free room on its right
    int roomTwips = 0;
};

// The width and height a control needs to show its text whole, 0 where it
// does not depend on a text.
QSize Needed(const QWidget* w)
{
    const QFontMetrics fm(w->font());
    const QString widest = w->property(kWidest).toString();
    // A text set by SetWidestText raises the width to that text plus four pixels, so the control
    // also holds a later, longer text.
    const auto wider = [&](int width) {
        return widest.isEmpty() ? width : std::max(width, fm.horizontalAdvance(widest) + 4);
    };
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        // A picture label has no text to fit.
        if (!label->pixmap().isNull())
            return {};
        if (label->wordWrap()) {
            // Wrapped text is measured at the label's current width in a very tall box, so only
            // its height counts and its needed width stays 0.
            const QRect r = fm.boundingRect(QRect(0, 0, label->width(), 100000),
                                            int(label->alignment()) | Qt::TextWordWrap, label->text());
            return {0, r.height() + 2};
        }
        // The caption is measured as drawn, without access-key marks, plus two pixels.
        return {wider(fm.horizontalAdvance(ShownCaption(label->text())) + 2), fm.height()};
    }
    if (qobject_cast<const QRadioButton*>(w) || qobject_cast<const QCheckBox*>(w))
        return w->sizeHint();
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        // A chosen tool's caption is drawn bold.
        QFont f = button->font();
        f.setBold(button->isCheckable());
        const QFontMetrics bm(f);
        return {bm.horizontalAdvance(ShownCaption(button->text())) + 10, bm.height() + 6};
    }
    if (const auto* box = qobject_cast<const QLineEdit*>(w)) {
        // A maxLength of 1000 or more counts as no limit, so QLineEdit's default of 32767 adds no
        // character room.
        const int chars = box->maxLength() < 1000 ? box->maxLength() : 0;
        // Room for as many characters as the box takes (most boxes take
        // digits), and for the text it shows.
        const int typed = std::max(chars * fm.averageCharWidth(), fm.horizontalAdvance(box->text()));
        return {wider(typed + 8), box->minimumSizeHint().height()};
    }
    if (const auto* list = qobject_cast<const QListWidget*>(w)) {
        const int frame = 2 * list->frameWidth();
        const int scrollBar = list->verticalScrollBar()->sizeHint().width();
        // A list asks for width only when it has a widest text: that text, its frame, its scroll
        // bar and four pixels.
        return {widest.isEmpty() ? 0 : wider(0) + frame + scrollBar + 4, 0};
    }
    return {};
}

bool IsCaption(const QWidget* w)
{
    const auto* label = qobject_cast<const QLabel*>(w);
    return (label && !label->wordWrap()) || qobject_cast<const QRadioButton*>(w) || qobject_cast<const QCheckBox*>(w);
}

QRect TwipsInWindow(QWidget* w, QWidget* window)
{
    // Each ancestor's twip origin is added up to the window. An ancestor without the property adds
    // nothing, since an invalid QVariant gives a rect at 0,0.
    QRect r = w->property(kTwips).toRect();
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        r.translate(p->property(kTwips).toRect().topLeft());
    return r;
}

QRect Scaled(const QRect& twips, double s)
{
    // Both edges are scaled and the size is taken as their difference, so controls that touch in
    // twips still touch after rounding. At scale 1.3, left 120 and width 855 give left 10 and
    // right 85, a width of 75, where scaling the width alone would give 74.
    const int left = ScaledPx(twips.left(), s), top = ScaledPx(twips.top(), s);
    return {left, top, ScaledPx(twips.left() + twips.width(), s) - left,
            ScaledPx(twips.top() + twips.height(), s) - top};
}

std::vector<Control> Controls(QWidget* window)
{
    std::vector<Control> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->property(kTwips).isValid())
            continue;
        out.push_back({w, w->property(kTwips).toRect(), TwipsInWindow(w, window), IsCaption(w)});
    }
    const int windowWidth = window->property(kWindowTwips).toSize().width();
    for (Control& c : out) {
        c.roomTwips = c.twips.width();
        if (!c.caption)
            continue;
        // A caption's room ends 120 twips before the window's right edge. A control further right
        // on an overlapping row ends it sooner, 30 twips before that control.
        int right = windowWidth - 120;
        for (const Control& o : out) {
            // A container and its contents always overlap, so neither may cut the other's room.
            const bool container = o.w->isAncestorOf(c.w) || c.w->isAncestorOf(o.w);
            if (&o == &c || container || o.inWindow.left() <= c.inWindow.left())
                continue;
            if (o.inWindow.top() < c.inWindow.bottom() && c.inWindow.top() < o.inWindow.bottom())
                right = std::min(right, o.inWindow.left() - GapTwips);
        }
        // The room never falls below the caption's own width.
        c.roomTwips = std::max(c.twips.width(), right - c.inWindow.left());
    }
    return out;
}

// Places every control at scale s; true when every text fits.
bool LayOut(QWidget* window, std::vector<Control>& controls, double s)
{
    bool fits = true;
    for (Control& c : controls) {
        QRect r = Scaled(c.twips, s);
        const QVariant pixels = c.w->property(kPixelSize);
        if (pixels.isValid()) {
            // A pixel-sized control keeps its size, top-aligned and centred across its scaled box.
            // In a narrower box it starts at the box's left edge.
            const QSize size = pixels.toSize();
            r = QRect(r.left() + std::max(0, (r.width() - size.width()) / 2), r.top(), size.width(), size.height());
        }
        c.w->setGeometry(r);
        const QSize need = Needed(c.w);
        // A caption too wide for its box widens into its room and no further. If it still
        // overflows, fits becomes false.
        if (c.caption && need.width() > r.width())
            c.w->resize(std::min(need.width(), ScaledPx(c.roomTwips, s)), r.height());
        fits = fits && need.width() <= c.w->width() && need.height() <= c.w->height();
    }
    // A container holds what it contains.
    for (Control& c : controls) {
        QRect bounds = c.w->geometry();
        // The union only grows a container: its own size is kept even when its placed direct
        // children lie inside it.
        for (QWidget* child : c.w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->property(kTwips).isValid())
                bounds = bounds.united(child->geometry().translated(bounds.topLeft()));
        c.w->resize(bounds.size());
    }
    const QSize twips = window->property(kWindowTwips).toSize();
    // Without SetFixedTwipSize the window's own size is left alone.
    if (twips.isValid()) {
        QSize size(ScaledPx(twips.width(), s), ScaledPx(twips.height(), s));
        // Room a pixel-sized control at the bottom did not take is given back.
        int lowest = 0;
        for (const Control& c : controls)
            lowest = std::max(lowest, c.inWindow.bottom());
        // Take a bottom box 3000 twips high at scale 1, which is 200 pixels. If it holds a
        // 160-pixel control, the window loses 40 pixels of height.
        int slack = 0;
        for (const Control& c : controls)
            if (c.w->property(kPixelSize).isValid() && c.inWindow.bottom() == lowest)
                slack = std::max(slack, Scaled(c.inWindow, s).height() - c.w->height());
        size.setHeight(size.height() - slack);
        window->setFixedSize(size);
    }
    return fits;
}

} // namespace

QString ShownCaption(QString caption)
{
    // The \x01 holds each doubled ampersand while single ones are removed, then turns back into
    // one "&". So "Save && &Quit" shows as "Save & Quit".
    return caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// Unlike Px, which truncates, this rounds to the nearest pixel, halves away from zero. For
// example, 480 twips at scale 1.25 is 40 pixels.
int ScaledPx(int twips, double scale) { return static_cast<int>(std::lround(twips * scale / 15.0)); }

void Place(QWidget* w, int left, int top, int width, int height)
{
    w->setProperty(kTwips, QRect(left, top, width, height));
    // Until FitToFont runs, the control sits at scale 1.
    w->setGeometry(Px(left), Px(top), Px(width), Px(height));
}

void KeepPixelSize(QWidget* w, QSize pixels)
{
    w->setProperty(kPixelSize, pixels);
    w->resize(pixels);
}

void SetWidestText(QWidget* w, const QString& text) { w->setProperty(kWidest, text); }

void SetFixedTwipSize(QWidget* window, int width, int height)
{
    window->setProperty(kWindowTwips, QSize(width, height));
    window->setFixedSize(Px(width), Px(height));
}

double FitToFont(QWidget* window)
{
    // Polishing first applies styles and fonts, so each measurement uses the font the control will
    // show.
    window->ensurePolished();
    std::vector<Control> controls = Controls(window);
    for (const Control& c : controls)
        c.w->ensurePolished();
    // The scale at which each text fits its room; wrapped text, whose height
    // depends on the width, is settled by trying larger scales in turn.
    double s = 1.0;
    // This first guess is each needed size over its twip room, in pixels. A caption needing 26
    // pixels in 300 twips, or 20 pixels, asks for 1.3.
    for (const Control& c : controls) {
        const QSize need = Needed(c.w);
        if (need.width() > 0 && c.roomTwips > 0)
            s = std::max(s, need.width() * 15.0 / c.roomTwips);
        if (need.height() > 0 && c.twips.height() > 0)
            s = std::max(s, need.height() * 15.0 / c.twips.height());
    }
    // The scale is rounded up to hundredths, so 1.301 becomes 1.31.
    s = std::ceil(s * 100.0) / 100.0;
    // Each failed layout raises the scale by 4 percent, at most 40 times. After that the window
    // keeps the last layout even if it still does not fit.
    for (int tries = 0; !LayOut(window, controls, s) && tries < 40; ++tries)
        s *= 1.04;
    window->setProperty(kScale, s);
    return s;
}

double LayoutScale(const QWidget* window)
{
    const QVariant s = window->property(kScale);
    return s.isValid() ? s.toDouble() : 1.0;
}

// A 16-pixel font gives 16/13, about 1.23; smaller fonts give 1.
double FontScale(const QFont& font) { return std::max(1.0, QFontMetrics(font).height() / LayoutFontHeight); }

QSize RoomOnScreen(QWidget* near)
{
    QWidget* window = near ? near->window() : nullptr;
    // Without a window, or before it has a screen, the primary screen is used.
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // The frame is the outer size less the client size. Negative parts, as seen before framing,
    // count as 0.
    const QSize frame = window ? (window->frameGeometry().size() - window->size()).expandedTo(QSize(0, 0)) : QSize();
    return (screen->availableGeometry().size() - frame).expandedTo(QSize(1, 1));
}

void KeepOnScreen(QWidget* window, QWidget* near, bool mayShrink)
{
    QWidget* anchor = near ? near : window;
    QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Before the window manager has framed the window its frame is unknown;
    // it is taken to be as wide as the anchor's.
    QSize frame = window->frameGeometry().size() - window->size();
    if (frame.isEmpty() && near && near != window)
        frame = near->frameGeometry().size() - near->size();
    frame = frame.expandedTo(QSize(0, 0));
    QSize outer = window->size() + frame;
    // A fixed-size window gets a new fixed size and any other is resized. boundedTo keeps each
    // side that already fits, so nothing grows.
    if (mayShrink && (outer.width() > area.width() || outer.height() > area.height())) {
        const QSize inner = (area.size() - frame).boundedTo(window->size());
        if (window->minimumSize() == window->maximumSize())
            window->setFixedSize(inner);
        else
            window->resize(inner);
        outer = window->size() + frame;
    }
    // A window larger than the area shows its top left corner, where the
    // index box and the first controls are.
    const QPoint at = window->pos();
    // The edge is clamped first to keep the right or bottom side in the area, then the left or top
    // side. For an area 1000 wide at 0 and an outer width of 1200, min gives -200 and max gives 0.
    const int left = std::max(area.left(), std::min(at.x(), area.left() + area.width() - outer.width()));
    const int top = std::max(area.top(), std::min(at.y(), area.top() + area.height() - outer.height()));
    if (QPoint(left, top) != at)
        window->move(left, top);
}

} // namespace korvane
