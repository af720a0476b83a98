// Where a Level window opens and at what zoom, on screens and fonts of any
// size, and zooming it with Ctrl and the wheel.
#include "harness.h"

#include "ui/level/levelwindow.h"
#include "ui/level/windowfit.h"

#include <QApplication>
#include <QFont>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QWheelEvent>

using namespace korvane;
using namespace korvane::test;

namespace {

// A window whose panel is `panel` wide and `panelHeight` tall, with 20 pixels
// of margins and 60 of title and status bars.
std::function<QSize(int)> Window(int panel, int panelHeight = 500)
{
    return [=](int zoom) {
        const int side = 384 * zoom / 100;
        return QSize(side + panel + 20, std::max(side, panelHeight) + 60);
    };
}

TEST(LevelWindowFit, LargestZoomBesideTheMainWindowElseOverItAtTheLargestThatFits)
{
    const QRect laptop(0, 0, 1366, 768);
    const QRect mainLeft(0, 0, 500, 400);
    const struct {
        const char* what;
        QRect area;
        std::optional<QRect> main;
        std::function<QSize(int)> window;
        int zoom;
        bool beside;
        QPoint at;
    } cases[] = {
        {"room on the right at 100 %", laptop, mainLeft, Window(400), 100, true, {500, 0}},
        // The large font's panel: 100 % no longer fits beside, 50 % does.
        {"a wide panel goes down to 50 % beside", laptop, mainLeft, Window(600), 50, true, {500, 0}},
        {"a tall panel counts as well", laptop, mainLeft, Window(300, 700), 100, true, {500, 0}},
        {"no room beside at all: over it", laptop, mainLeft, Window(900), 100, false, {0, 0}},
        {"main window on the right: to its left", laptop, QRect(866, 100, 500, 400), Window(400), 100, true,
         {866 - 804, 100}},
        {"kept inside the area from below", laptop, QRect(0, 600, 500, 168), Window(400), 100, true, {500, 768 - 560}},
        {"a large screen: 400 %", QRect(0, 0, 3840, 2160), mainLeft, Window(400), 400, true, {500, 0}},
        {"an area not at the origin", QRect(1366, 30, 1920, 1050), QRect(1366, 30, 500, 400), Window(400), 200,
         true, {1866, 30}},
        {"no main window: the largest that fits", laptop, std::nullopt, Window(400), 100, false, {0, 0}},
        {"nothing fits: 50 % at the top left", QRect(0, 0, 640, 480), mainLeft, Window(600), 50, false, {0, 0}},
        // 1366 × 768 at QT_FONT_DPI=144: the panel is taller than the screen,
        // and the maze at 100 % makes the window no taller than at 50 %.
        {"a panel taller than the screen: the largest zoom no taller", QRect(0, 0, 911, 512), QRect(0, 0, 400, 300),
         Window(373, 467), 100, false, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LevelWindowFit fit = FitLevelWindow(c.area, c.main, c.window);
        EXPECT_EQ(fit.zoom, c.zoom);
        EXPECT_EQ(fit.beside, c.beside);
        EXPECT_EQ(fit.frame.topLeft(), c.at);
        EXPECT_EQ(fit.frame.size(), c.window(c.zoom));
        if (fit.beside) {
            EXPECT_FALSE(fit.frame.intersects(*c.main));
            EXPECT_TRUE(c.area.contains(fit.frame));
        }
    }
}

class FitFixture : public MainWindowFixture {
protected:
    void TearDown() override
    {
        QApplication::setFont(font_);
        MainWindowFixture::TearDown();
    }
    QFont font_ = QApplication::font();
};

// As at QT_FONT_DPI=144: the whole maze is in view, and the window inside the
// screen's area.
TEST_F(FitFixture, TheWholeMazeShowsAtLargeFonts)
{
    for (double grow : {1.0, 1.5, 2.0, 3.0}) {
        QFont f = font_;
        f.setPointSizeF(font_.pointSizeF() * grow);
        QApplication::setFont(f);
        LevelWindow* w = OpenLevelWindow(main->Doc(), 0, main.get());
        LevelCanvas* canvas = w->Canvas();
        QApplication::processEvents(); // the layout settles as it does on screen
        const QRect area = w->screen()->availableGeometry();
        EXPECT_EQ(canvas->visibleRegion().boundingRect(), canvas->rect()) << grow << " at " << canvas->Zoom();
        const QSize size = w->SizeAt(canvas->Zoom());
        if (size.width() <= area.width() && size.height() <= area.height()) {
            EXPECT_TRUE(area.contains(w->frameGeometry())) << grow;
        }
        // Never taller than the screen: a panel that does not fit scrolls,
        // and its last rows, the findings, can be brought into view.
        EXPECT_LE(w->frameGeometry().height(), area.height()) << grow;
        auto* panel = w->findChild<QScrollArea*>("levelPanelScroll");
        ASSERT_NE(panel, nullptr);
        QWidget* last = w->findChild<QWidget*>("lstLevelFindings");
        ASSERT_NE(last, nullptr);
        panel->ensureWidgetVisible(last);
        QApplication::processEvents();
        EXPECT_FALSE(last->visibleRegion().isEmpty()) << grow;
        // The level gaining every kind (the monsters' row is the tallest)
        // does not make the window taller than it opened.
        const int opened = w->height();
        for (const char* kind : {"Layout", "Password", "Start", "Times", "Music", "Monsters"})
            w->findChild<QPushButton*>(QStringLiteral("add%1").arg(kind))->click();
        QApplication::processEvents();
        EXPECT_LE(w->height(), opened) << grow;
        EXPECT_EQ(canvas->visibleRegion().boundingRect(), canvas->rect()) << grow;
        w->close();
        FlushDeletes();
        ResetDocument();
    }
}

TEST_F(FitFixture, CtrlAndTheWheelZoomAndTheWheelAloneDoesNot)
{
    LevelWindow* w = OpenLevelWindow(main->Doc(), 0, main.get());
    LevelCanvas* canvas = w->Canvas();
    canvas->SetZoom(100);
    const auto wheel = [canvas](int delta, Qt::KeyboardModifiers mods) {
        const QPointF at(10, 10);
        QWheelEvent e(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &e);
    };
    const struct {
        int delta;
        Qt::KeyboardModifiers mods;
        int zoom;
    } steps[] = {
        {120, Qt::ControlModifier, 200}, {120, Qt::ControlModifier, 300}, {120, Qt::NoModifier, 300},
        {120, Qt::ControlModifier, 400}, {120, Qt::ControlModifier, 400}, {-120, Qt::ControlModifier, 300},
        {-120, Qt::NoModifier, 300},     {-120, Qt::ControlModifier, 200}, {-120, Qt::ControlModifier, 100},
        {-120, Qt::ControlModifier, 50}, {-120, Qt::ControlModifier, 50},
    };
    for (const auto& s : steps) {
        wheel(s.delta, s.mods);
        EXPECT_EQ(canvas->Zoom(), s.zoom) << s.delta << " " << int(s.mods);
        EXPECT_EQ(canvas->size(), QSize(384 * s.zoom / 100, 384 * s.zoom / 100));
    }
}

} // namespace
