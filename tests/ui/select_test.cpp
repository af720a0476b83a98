// The Select tool in the whole-level window: selections, the steps they make
// of cut, delete and flip, and copy and paste through the desktop clipboard,
// between two Level windows as between two programs.
#include "harness.h"

#include "document/cellops.h"
#include "document/resourceops.h"
#include "render/levelpicture_qt.h"
#include "support/undotest.h"
#include "ui/level/cellclipboard.h"
#include "ui/level/levelwindow.h"
#include "ui/level/tools/selecttool.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

class SelectFixture : public LevelFixture {
public:
    // A layout for `level` whose every cell differs from its neighbours in a
    // way a flip or a misplaced paste shows; saved, without steps.
    int PatternedLayout(int level)
    {
        const int n = AddLevelResource(LevelLayout, level);
        Resource& r = Doc().PatchForUnconvertedCallers().Res(n);
        for (int i = 0; i < LayoutCells; ++i)
            r.set(i, static_cast<std::uint8_t>((i * 7 + i / 24) % 5 + 1));
        Doc().ResourceEdited(n);
        Settle();
        return n;
    }

    void Settle()
    {
        Doc().History().Clear();
        Doc().MarkSaved();
    }

    LevelWindow* Open(int level) { return OpenLevelWindow(Doc(), level, main.get()); }

    static SelectTool* Select(LevelWindow* w)
    {
        for (const auto& t : w->Canvas()->Tools())
            if (auto* s = dynamic_cast<SelectTool*>(t.get()))
                return s;
        return nullptr;
    }

    static void Send(LevelCanvas* canvas, QEvent::Type type, CellPos c, Qt::MouseButton b, Qt::MouseButtons held)
    {
        const QPoint p = canvas->CellBounds(c).center();
        QMouseEvent e(type, p, canvas->mapToGlobal(p), b, held, Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
    }
    static void Drag(LevelCanvas* canvas, CellPos from, CellPos to)
    {
        Send(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Send(canvas, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Send(canvas, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    static void Hover(LevelCanvas* canvas, CellPos at) { Send(canvas, QEvent::MouseMove, at, Qt::NoButton, {}); }
    static void Ctrl(LevelCanvas* canvas, Qt::Key key) { QTest::keyClick(canvas, key, Qt::ControlModifier); }

    CellGrid Layout(int n) { return ReadLayout(Doc().Patch().Res(n)); }

    // The command-line tool's picture of the level at the canvas's zoom.
    QImage Expected(LevelCanvas* canvas, int level)
    {
        const LevelResources found = FindLevelResources(Doc().Patch(), level);
        CellGrid cells;
        cells.fill(WallCell);
        if (found[LevelLayout])
            cells = ReadLayout(Doc().Patch().Res(found[LevelLayout]));
        return AsQImage(RenderLayout(cells, MarksForLevel(Doc().Patch(), level),
                                     {canvas->Zoom() / 100, canvas->ShowGrid(), canvas->ShowLamps()}))
            .copy();
    }
};

TEST_F(SelectFixture, CopyInOneWindowPasteInAnotherThroughTheClipboard)
{
    const int from = PatternedLayout(1);
    // Level 2 has a start and a monster but no layout: the paste adds one.
    const int start = AddLevelResource(StartingPosition, 2);
    Doc().PatchForUnconvertedCallers().StoreStartingPosition(start, 21, 22, DirectionLeft);
    const int monsters = AddLevelResource(LevelMonsters, 2);
    AddMonsterAt(Doc().PatchForUnconvertedCallers().Res(monsters), 22, 21, 1);
    const Resource startBefore = Doc().Patch().Res(start), monstersBefore = Doc().Patch().Res(monsters);
    Settle();

    LevelWindow* one = Open(1);
    LevelCanvas* a = one->Canvas();
    a->SetZoom(100);
    QTest::keyClick(a, Qt::Key_S);
    Drag(a, {4, 5}, {2, 3}); // dragged up and left: the same rectangle
    ASSERT_EQ(Select(one)->Selection(), (CellRect{2, 3, 4, 5}));
    Ctrl(a, Qt::Key_C);
    const CellBlock copied = CopyBlock(Layout(from), CellRect{2, 3, 4, 5});
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text().toStdString(), FormatCells(copied));
    QImage png;
    ASSERT_TRUE(png.loadFromData(data->data("image/png"), "PNG"));
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), CellBlockPicture(copied));
    EXPECT_EQ(png.size(), QSize(3 * PictureCellPixels, 3 * PictureCellPixels));
    EXPECT_EQ(Doc().History().StepCount(), 0u);

    LevelWindow* two = Open(2);
    LevelCanvas* b = two->Canvas();
    b->SetZoom(100);
    Hover(b, {10, 10});
    Ctrl(b, Qt::Key_V); // from the Pen: Ctrl+V chooses Select
    EXPECT_EQ(b->CurrentTool(), Select(two));
    EXPECT_EQ(Select(two)->PasteArea(), (CellRect{10, 10, 12, 12}));
    // The block follows the pointer; over the corner it is cut to the maze.
    Hover(b, {22, 21});
    EXPECT_EQ(Select(two)->PasteArea(), (CellRect{22, 21, 23, 23}));
    QTest::keyClick(b, Qt::Key_H);
    Send(b, QEvent::MouseButtonPress, {22, 21}, Qt::LeftButton, Qt::LeftButton);
    Send(b, QEvent::MouseButtonRelease, {22, 21}, Qt::LeftButton, Qt::NoButton);

    const int added = FindLevelResources(Doc().Patch(), 2)[LevelLayout];
    ASSERT_NE(added, 0);
    CellBlock flipped = copied;
    FlipBlock(flipped, Flip::Horizontal);
    CellGrid expected;
    expected.fill(WallCell);
    PasteBlock(expected, flipped, 22, 21);
    EXPECT_EQ(Layout(added), expected);
    EXPECT_EQ(Doc().Patch().Res(start), startBefore);
    EXPECT_EQ(Doc().Patch().Res(monsters), monstersBefore);
    EXPECT_EQ(Doc().History().StepCount(), 1u);
    EXPECT_EQ(Doc().History().UndoName(), "Paste");
    EXPECT_FALSE(Select(two)->PasteArea());
    EXPECT_EQ(Select(two)->Selection(), (CellRect{22, 21, 23, 23}));

    // Pasting again with the keys only: the arrows move the block, Space places it.
    Ctrl(b, Qt::Key_V);
    QTest::keyClick(b, Qt::Key_Up);
    QTest::keyClick(b, Qt::Key_Left);
    QTest::keyClick(b, Qt::Key_Space);
    PasteBlock(expected, copied, b->Cursor()->X, b->Cursor()->Y);
    EXPECT_EQ(Layout(added), expected);
    EXPECT_EQ(Doc().History().StepCount(), 2u);

    // The layout was added in the step of the first paste.
    main->Undo();
    main->Undo();
    EXPECT_EQ(FindLevelResources(Doc().Patch(), 2)[LevelLayout], 0);
    // Once another tool is chosen, the canvas is the level's picture again.
    QTest::keyClick(b, Qt::Key_P);
    Hover(b, {0, 0}); // and the cursor goes
    EXPECT_EQ(b->Shown(), Expected(b, 2));
}

TEST_F(SelectFixture, CutDeleteAndFlipAreOneStepEachAndNoneWhenNothingChanges)
{
    const int layout = PatternedLayout(4);
    LevelWindow* w = Open(4);
    LevelCanvas* canvas = w->Canvas();
    canvas->SetZoom(100);
    QTest::keyClick(canvas, Qt::Key_S);

    // A floor row and a wall column of three, where Delete and flips change nothing.
    const auto plain = [&](CellGrid& g) {
        PaintRect(g, CellRect{0, 20, 5, 20}, FloorCell);
        PaintRect(g, CellRect{10, 0, 10, 2}, WallCell);
    };
    struct Case {
        CellPos from, to;
        std::function<void()> act;
        const char* step; // nullptr: no step, not modified
        std::function<void(CellGrid&)> expected;
    };
    const std::vector<Case> cases = {
        {{1, 1}, {3, 2}, [&] { Ctrl(canvas, Qt::Key_X); }, "Cut",
         [](CellGrid& g) { PaintRect(g, CellRect{1, 1, 3, 2}, FloorCell); }},
        {{6, 6}, {9, 7}, [&] { QTest::keyClick(canvas, Qt::Key_Delete); }, "Delete cells",
         [](CellGrid& g) { PaintRect(g, CellRect{6, 6, 9, 7}, FloorCell); }},
        {{2, 8}, {7, 11}, [&] { QTest::keyClick(canvas, Qt::Key_H); }, "Flip",
         [](CellGrid& g) { FlipCells(g, CellRect{2, 8, 7, 11}, Flip::Horizontal); }},
        {{2, 8}, {7, 11}, [&] { QTest::keyClick(canvas, Qt::Key_V); }, "Flip",
         [](CellGrid& g) { FlipCells(g, CellRect{2, 8, 7, 11}, Flip::Vertical); }},
        {{0, 0}, {0, 0}, [&] { Ctrl(canvas, Qt::Key_A); QTest::keyClick(canvas, Qt::Key_V); }, "Flip",
         [](CellGrid& g) { FlipCells(g, WholeLayout, Flip::Vertical); }},
        {{0, 20}, {5, 20}, [&] { QTest::keyClick(canvas, Qt::Key_Delete); }, nullptr, nullptr},
        {{0, 20}, {5, 20}, [&] { Ctrl(canvas, Qt::Key_X); }, nullptr, nullptr},
        {{10, 0}, {10, 2}, [&] { QTest::keyClick(canvas, Qt::Key_H); }, nullptr, nullptr},
        {{10, 0}, {10, 2}, [&] { QTest::keyClick(canvas, Qt::Key_V); }, nullptr, nullptr},
        // Pasting a copy of the cells onto themselves.
        {{3, 3}, {5, 6},
         [&] {
             Ctrl(canvas, Qt::Key_C);
             Ctrl(canvas, Qt::Key_V);
             Send(canvas, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
             Send(canvas, QEvent::MouseButtonRelease, {3, 3}, Qt::LeftButton, Qt::NoButton);
         },
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases.data());
        Resource& r = Doc().PatchForUnconvertedCallers().Res(layout);
        CellGrid start = Layout(layout);
        plain(start);
        StoreLayout(r, start);
        Doc().ResourceEdited(layout);
        Settle();

        Drag(canvas, c.from, c.to);
        c.act();
        CellGrid expected = start;
        if (c.expected)
            c.expected(expected);
        EXPECT_EQ(Layout(layout), expected);
        romtest::ExpectOneStepOrNone(Doc(), c.step, [&] { main->Undo(); }, [&] { return Layout(layout); }, start);
    }
    // A cut copies even when it changes nothing.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              FormatCells(CopyBlock(Layout(layout), CellRect{3, 3, 5, 6})));
}

TEST_F(SelectFixture, TextNotInTheCellsFormIsRefusedInTheStatusBar)
{
    const int layout = PatternedLayout(3);
    LevelWindow* w = Open(3);
    LevelCanvas* canvas = w->Canvas();
    const CellGrid before = Layout(layout);
    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        {"", "Nothing to paste: the clipboard holds no cells. Copy some with Ctrl+C first."},
        {"hello", "Nothing pasted: the clipboard holds no cells. The text does not begin with \"korvane-cells\"."},
        {"korvane-cells 2 1\n01\n", "Nothing pasted: the clipboard holds no cells. Row 1 holds 1 value; the first line gives the width as 2."},
        {"korvane-cells 25 1\n", "Nothing pasted: the clipboard holds no cells. The width and height must be from 1 to 24."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.text));
        Ctrl(canvas, Qt::Key_V);
        EXPECT_EQ(w->statusBar()->currentMessage(), c.message);
        EXPECT_FALSE(Select(w)->PasteArea());
        QTest::keyClick(canvas, Qt::Key_Space);
        EXPECT_EQ(Layout(layout), before);
        EXPECT_EQ(Doc().History().StepCount(), 0u);
    }
    // Typed by hand, lower case, with CRLF: taken. Esc drops it unplaced.
    QGuiApplication::clipboard()->setText("korvane-cells 2 1\r\n04 ff\r\n");
    Ctrl(canvas, Qt::Key_V);
    EXPECT_TRUE(Select(w)->PasteArea());
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_FALSE(Select(w)->PasteArea());
    EXPECT_EQ(Doc().History().StepCount(), 0u);

    // The tool is in the panel with its key in the tooltip.
    bool found = false;
    for (auto* b : w->findChildren<QToolButton*>())
        found = found || b->toolTip().startsWith("Select (S)");
    EXPECT_TRUE(found);
}

} // namespace
