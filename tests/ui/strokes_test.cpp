// A stroke painted in the layout editor and in the whole-level window: the
// same drags give the same bytes in both, each pointer move is announced
// once, and each window repaints only the cells the move changed.
#include "harness.h"

#include "document/cellops.h"
#include "ui/editors/layouteditor.h"
#include "ui/level/levelwindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>

#include <functional>
#include <vector>

using namespace korvane;
using namespace korvane::test;

namespace {

// The region of every paint a widget got.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* w) { w->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// A press on the first cell, one pointer move to each further cell, the
// release on the last; all with the right button, which paints Floor in
// both windows.
struct Drag {
    const char* name;
    std::vector<CellPos> cells;
};

const Drag Drags[] = {
    {"one fast move along a row", {{0, 5}, {10, 5}}},
    {"one fast move on a slant", {{2, 2}, {9, 6}}},
    {"a steep move upwards", {{20, 23}, {18, 3}}},
    {"several moves, turning", {{0, 0}, {5, 0}, {5, 7}, {0, 12}}},
    {"a click", {{3, 3}}},
    {"there and back over the same cells", {{4, 4}, {12, 4}, {4, 4}}},
};

class StrokesFixture : public LevelFixture {
public:
    // A fresh patch with one all-wall layout for level 0; its number.
    int FreshLayout()
    {
        CloseResourceEditor();
        Doc().New();
        return AddLevelResource(LevelLayout, 0);
    }

    static void Send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held)
    {
        QMouseEvent e(type, p, w->mapToGlobal(p), b, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static void Press(QWidget* w, QPoint p) { Send(w, QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton); }
    static void Move(QWidget* w, QPoint p) { Send(w, QEvent::MouseMove, p, Qt::NoButton, Qt::RightButton); }
    static void Release(QWidget* w, QPoint p)
    {
        Send(w, QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
    }

    QWidget* OpenLayoutEditor(int n)
    {
        OpenResourceEditor(n);
        auto* editor = qobject_cast<LayoutEditor*>(ActiveEditor());
        EXPECT_NE(editor, nullptr);
        return editor ? editor->findChild<QWidget*>(QStringLiteral("picLayout")) : nullptr;
    }
    static QPoint EditorPoint(CellPos c)
    {
        return {c.X * LayoutEditor::CellPixels + LayoutEditor::CellPixels / 2,
                c.Y * LayoutEditor::CellPixels + LayoutEditor::CellPixels / 2};
    }

    // The layout's bytes after the drag in the layout editor.
    std::vector<std::uint8_t> ThroughLayoutEditor(const Drag& drag)
    {
        const int n = FreshLayout();
        QWidget* pic = OpenLayoutEditor(n);
        if (!pic)
            return {};
        Press(pic, EditorPoint(drag.cells.front()));
        for (std::size_t i = 1; i < drag.cells.size(); ++i)
            Move(pic, EditorPoint(drag.cells[i]));
        Release(pic, EditorPoint(drag.cells.back()));
        CloseResourceEditor();
        const Resource& r = Doc().Patch().Res(n);
        return {r.Data.begin(), r.Data.end()};
    }

    // The layout's bytes after the drag with the Level window's pen.
    std::vector<std::uint8_t> ThroughLevelWindow(const Drag& drag)
    {
        const int n = FreshLayout();
        LevelWindow* w = OpenLevelWindow(Doc(), 0, main.get());
        LevelCanvas* canvas = w->Canvas();
        const auto at = [canvas](CellPos c) { return canvas->CellBounds(c).center(); };
        Press(canvas, at(drag.cells.front()));
        for (std::size_t i = 1; i < drag.cells.size(); ++i)
            Move(canvas, at(drag.cells[i]));
        Release(canvas, at(drag.cells.back()));
        w->close();
        FlushDeletes();
        const Resource& r = Doc().Patch().Res(n);
        return {r.Data.begin(), r.Data.end()};
    }
};

TEST_F(StrokesFixture, TheSameDragsPaintTheSameBytesInBothWindows)
{
    for (const Drag& drag : Drags) {
        SCOPED_TRACE(drag.name);
        const std::vector<std::uint8_t> editor = ThroughLayoutEditor(drag);
        const std::vector<std::uint8_t> level = ThroughLevelWindow(drag);
        EXPECT_EQ(editor, level);
        // Every cell the pointer passed over, and no other, is Floor.
        std::vector<std::uint8_t> expected(LayoutCells, WallCell);
        expected[static_cast<std::size_t>(drag.cells.front().X + LayoutSide * drag.cells.front().Y)] = FloorCell;
        for (std::size_t i = 1; i < drag.cells.size(); ++i)
            for (const CellPos& c : LineCells(drag.cells[i - 1], drag.cells[i]))
                expected[static_cast<std::size_t>(c.X + LayoutSide * c.Y)] = FloorCell;
        EXPECT_EQ(editor, expected);
    }
    // The fast row: 11 of 11 cells in each window.
    const std::vector<std::uint8_t> row = ThroughLayoutEditor(Drags[0]);
    int floor = 0;
    for (int x = 0; x <= 10; ++x)
        floor += row[static_cast<std::size_t>(x + LayoutSide * 5)] == FloorCell;
    EXPECT_EQ(floor, 11);
}

// What one pointer move of the fast row does: one announcement naming the
// 11 cells, and a repaint of those 11 cells alone.
void ExpectOneAnnouncementAndItsCells(Document& doc, QWidget* surface, const std::function<QRect(CellPos)>& bounds,
                                      const std::function<void()>& move)
{
    // The window system asks for queued repaints when it is ready for the
    // next frame, not at once: what the press and the first showing asked
    // for is painted before counting starts.
    QTest::qWait(50);
    std::vector<DocumentChange> told;
    const auto listening =
        QObject::connect(&doc, &Document::Changed, [&told](const DocumentChange& c) { told.push_back(c); });
    PaintRecorder recorder(surface);
    move();
    QTest::qWait(50);
    QObject::disconnect(listening);
    ASSERT_EQ(told.size(), 1u);
    const DocumentChange& change = told.front();
    EXPECT_TRUE(change.cellsOnly);
    std::vector<int> row;
    QRegion cells;
    for (int x = 1; x <= 10; ++x) {
        row.push_back(x + LayoutSide * 5);
        cells += bounds({x, 5});
    }
    EXPECT_EQ(change.cells, row) << "the pressed cell was painted at the press";
    // What the scroll area hides is not painted at all.
    const QRegion visible = surface->visibleRegion();
    EXPECT_FALSE(visible.intersected(cells).isEmpty());
    EXPECT_EQ(recorder.painted, cells.intersected(visible));
}

TEST_F(StrokesFixture, AMoveIsAnnouncedOnceAndRepaintsOnlyItsCellsInTheLayoutEditor)
{
    // Lamps shown or not, a painted cell costs its own square only.
    for (const bool lamps : {false, true}) {
        SCOPED_TRACE(lamps ? "lamps shown" : "no lamps");
        const int n = FreshLayout();
        Doc().ShowLamps = lamps;
        QWidget* pic = OpenLayoutEditor(n);
        ASSERT_NE(pic, nullptr);
        Press(pic, EditorPoint({0, 5}));
        ExpectOneAnnouncementAndItsCells(
            Doc(), pic,
            [](CellPos c) {
                return QRect(c.X * LayoutEditor::CellPixels, c.Y * LayoutEditor::CellPixels,
                             LayoutEditor::CellPixels, LayoutEditor::CellPixels);
            },
            [&] { Move(pic, EditorPoint({10, 5})); });
        Release(pic, EditorPoint({10, 5}));
        EXPECT_EQ(Doc().History().StepCount(), 2u) << "the Add, then the stroke as one step";
    }
    Doc().ShowLamps = false;
}

TEST_F(StrokesFixture, AMoveIsAnnouncedOnceAndRepaintsOnlyItsCellsInTheLevelWindow)
{
    FreshLayout();
    LevelWindow* w = OpenLevelWindow(Doc(), 0, main.get());
    LevelCanvas* canvas = w->Canvas();
    // At 50 % the picture is scaled as a whole; from 100 % a cell is a
    // block of pixels of its own.
    canvas->SetZoom(100);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const auto at = [canvas](CellPos c) { return canvas->CellBounds(c).center(); };
    Press(canvas, at({0, 5}));
    ExpectOneAnnouncementAndItsCells(
        Doc(), canvas, [canvas](CellPos c) { return canvas->CellBounds(c); }, [&] { Move(canvas, at({10, 5})); });
    Release(canvas, at({10, 5}));
    EXPECT_EQ(Doc().History().StepCount(), 2u) << "the Add, then the stroke as one step";
    w->close();
    FlushDeletes();
}

} // namespace
