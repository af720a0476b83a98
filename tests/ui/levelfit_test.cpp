// The Level window's zoom: it fits the maze to the view on opening and on
// every resize, in whole pixels a cell, and Ctrl with the wheel or the keys
// zooms pixel by pixel; the window opens on the screen's work area, at any
// font size, with every row of its panel in reach.
#include "harness.h"

#include "ui/level/levelwindow.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QWheelEvent>

using namespace korvane;
using namespace korvane::test;

namespace {

TEST(LevelCanvasFit, TheLargestWholeCellAtWhichTheMazeShows)
{
    // Each case pairs a room, the size of the space offered to the maze, with the cell size in
    // pixels expected for it.
    const struct {
        QSize room;
        int cell;
    } cases[] = {
        {{980, 710}, 29},  // 1366 × 768, maximised: 710 / 24 = 29.6
        {{1500, 980}, 40}, // 1920 × 1080
        {{384, 384}, 16},  // exactly 100 %
        {{383, 900}, 15},  // one pixel short: the next size down
        {{20, 20}, MinCellPixels},
        {{8000, 8000}, MaxCellPixels},
    };
    // The expected sizes follow the smaller side divided by 24 cells, rounded down and clamped:
    // 384 / 24 gives 16 exactly, 383 / 24 gives 15.96 and so 15, and 20 / 24 falls below the
    // floor, giving MinCellPixels.
    for (const auto& c : cases)
        EXPECT_EQ(LevelCanvas::FittingCellPixels(c.room), c.cell) << c.room.width() << "×" << c.room.height();
}

class FitFixture : public MainWindowFixture {
protected:
    // Puts back the application font saved in font_, so the font sizes set by the large-font test
    // do not carry into later tests.
    void TearDown() override
    {
        QApplication::setFont(font_);
        MainWindowFixture::TearDown();
    }
    // Captured when the fixture is built, before any test changes the application font.
    QFont font_ = QApplication::font();
};

TEST_F(FitFixture, TheMazeFollowsTheWindowUntilZoomedAndAgainAfterFit)
{
    LevelWindow* w = OpenLevelWindow(main->Doc(), 0, main.get());
    LevelCanvas* canvas = w->Canvas();
    // Lets the window finish its layout and first fit before anything is measured.
    QApplication::processEvents();
    // The maze fits when its cell size is what FittingCellPixels gives for the scroll view's
    // largest viewport and no part of the canvas is clipped.
    const auto fitsView = [&] {
        const QSize room = w->CanvasView()->maximumViewportSize();
        return canvas->CellPixels() == LevelCanvas::FittingCellPixels(room)
               && canvas->visibleRegion().boundingRect() == canvas->rect();
    };
    EXPECT_TRUE(canvas->Fitting());
    EXPECT_TRUE(fitsView());
    for (QSize size : {QSize(1300, 700), QSize(700, 900), QSize(1800, 1000)}) {
        w->resize(size);
        QApplication::processEvents();
        EXPECT_TRUE(fitsView()) << size.width() << "×" << size.height() << " at " << canvas->CellPixels();
    }
    const int fitted = canvas->CellPixels();
    // Zooming in by hand adds one pixel a cell and turns fitting off, so the resize below must
    // leave the size alone.
    w->ZoomIn();
    EXPECT_EQ(canvas->CellPixels(), fitted + 1);
    EXPECT_FALSE(canvas->Fitting());
    w->resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(canvas->CellPixels(), fitted + 1); // zoomed by hand: stays
    // Fit turns fitting back on and fits the maze to the current window.
    w->findChild<QAction*>("lvlViewFit")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(fitsView());
    w->findChild<QAction*>("lvlViewActual")->trigger();
    EXPECT_EQ(canvas->Zoom(), 100);
    // At 100 % a cell is 16 pixels, and 24 cells times 16 pixels gives 384 each way.
    EXPECT_EQ(canvas->size(), QSize(384, 384));
}

// As at QT_FONT_DPI=144: the whole maze is in view, the window inside the
// screen's area, and the panel's last rows can be brought into view.
TEST_F(FitFixture, TheWholeMazeShowsAtLargeFonts)
{
    // Each factor scales the saved font's point size, which stands in for a larger screen DPI.
    for (double grow : {1.0, 1.5, 2.0, 3.0}) {
        QFont f = font_;
        f.setPointSizeF(font_.pointSizeF() * grow);
        QApplication::setFont(f);
        LevelWindow* w = OpenLevelWindow(main->Doc(), 0, main.get());
        LevelCanvas* canvas = w->Canvas();
        QApplication::processEvents();
        const QRect area = w->screen()->availableGeometry();
        EXPECT_EQ(canvas->visibleRegion().boundingRect(), canvas->rect()) << grow << " at " << canvas->Zoom();
        EXPECT_LE(w->frameGeometry().height(), area.height()) << grow;
        EXPECT_LE(w->frameGeometry().width(), area.width()) << grow;
        // Adding every kind gives the panel all of its rows, so it is at its tallest.
        for (const char* kind : {"Layout", "Password", "Start", "Times", "Music", "Monsters"})
            w->findChild<QPushButton*>(QStringLiteral("add%1").arg(kind))->click();
        QApplication::processEvents();
        auto* panel = w->findChild<QScrollArea*>("levelPanelScroll");
        ASSERT_NE(panel, nullptr);
        for (const char* name : {"lstLevelFindings", "levelMusicHex", "levelTenseTime"}) {
            QWidget* last = w->findChild<QWidget*>(name);
            ASSERT_NE(last, nullptr) << name;
            // Scrolls the panel to the row with no margin; the row counts as reachable if any of
            // it is then visible.
            panel->ensureWidgetVisible(last, 0, 0);
            QApplication::processEvents();
            EXPECT_FALSE(last->visibleRegion().isEmpty()) << grow << " " << name;
        }
        // Filling the panel must not shrink the view so much that the maze is clipped.
        EXPECT_EQ(canvas->visibleRegion().boundingRect(), canvas->rect()) << grow;
        // Closes the window, flushes pending deletions and resets the document, so each font size
        // starts from a fresh window on an empty document.
        w->close();
        FlushDeletes();
        ResetDocument();
    }
}

TEST_F(FitFixture, CtrlAndTheWheelZoomAPixelACellAndTheWheelAloneDoesNot)
{
    LevelWindow* w = OpenLevelWindow(main->Doc(), 0, main.get());
    LevelCanvas* canvas = w->Canvas();
    // Starting at 100 %, 16 pixels a cell, gives the expected steps: 17, then 18, unchanged
    // without Ctrl, back to 17, then unchanged again.
    canvas->SetZoom(100);
    const auto wheel = [canvas](int delta, Qt::KeyboardModifiers mods) {
        const QPointF at(10, 10);
        // A delta of 120 is one notch of the wheel; the pixel delta is left empty.
        QWheelEvent e(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &e);
    };
    const struct {
        int delta;
        Qt::KeyboardModifiers mods;
        int cell;
    } steps[] = {
        {120, Qt::ControlModifier, 17}, {120, Qt::ControlModifier, 18}, {120, Qt::NoModifier, 18},
        {-120, Qt::ControlModifier, 17}, {-120, Qt::NoModifier, 17},
    };
    for (const auto& s : steps) {
        wheel(s.delta, s.mods);
        EXPECT_EQ(canvas->CellPixels(), s.cell) << s.delta << " " << int(s.mods);
        EXPECT_EQ(canvas->size(), QSize(24 * s.cell, 24 * s.cell));
    }
    // At the smallest size, Ctrl with the wheel turned back leaves the cell size at MinCellPixels.
    canvas->SetCellPixels(MinCellPixels);
    wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(canvas->CellPixels(), MinCellPixels);
}

} // namespace
