// The level canvas and its tools over a document, without the window: what
// the mouse and the keys do to the level, the steps they record, and that the
// canvas keeps showing exactly the level's picture.
#include "document/document.h"
#include "render/levelpicture_qt.h"
#include "ui/level/historysite.h"
#include "ui/level/levelcanvas.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Each test gets a fresh document with the canvas on level 7. The 7 given to the site must match
// the Index stamped by AddLevelResource and the level passed to MarksForLevel, or the canvas and
// Expected would look at different resources.
struct CanvasFixture : ::testing::Test {
    Document doc;
    // The fixtures arrange the level by hand.
    Patch& patch = doc.PatchForUnconvertedCallers();
    History& history = doc.History();
    HistorySite site{doc, 7};
    // Stays empty until Open(), so a test can arrange the patch before the canvas first reads it.
    std::unique_ptr<LevelCanvas> canvas;
    // Holds the text of the last Refused signal. An empty string means nothing has been refused
    // since Open().
    QString refused;

    void Open()
    {
        canvas = std::make_unique<LevelCanvas>(site);
        // As the whole-level window does.
        QObject::connect(&doc, &Document::Changed, canvas.get(), &LevelCanvas::Follow);
        QObject::connect(canvas.get(), &LevelCanvas::Refused, [this](const QString& text) { refused = text; });
        // The canvas is shown so that it has a size and a screen position for mapToGlobal and the
        // key clicks.
        canvas->show();
    }

    int AddLevelResource(std::uint8_t kind)
    {
        // The resource number is what Res() takes. Stamping Index 7 files the resource under the
        // site's level, so site.Resources() finds it.
        const int n = patch.AddResource(kind);
        patch.Res(n).Index = 7;
        return n;
    }

    // Cell bounds depend on the zoom, so events built from this centre land in the intended cell
    // at any zoom.
    QPoint Centre(int x, int y) const { return canvas->CellBounds({x, y}).center(); }

    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held)
    {
        const QPoint p = Centre(x, y);
        QMouseEvent e(type, p, canvas->mapToGlobal(p), button, held, Qt::NoModifier);
        // sendEvent delivers the event synchronously, so its effect on the patch and history is
        // visible when Mouse returns.
        QApplication::sendEvent(canvas.get(), &e);
    }
    // Press on the first cell, move through the others, release on the last.
    void Stroke(std::vector<CellPos> cells, Qt::MouseButton button = Qt::LeftButton)
    {
        // This follows Qt's convention: a press names the button and holds it, moves name no
        // button but hold it, and the release names it with nothing held.
        Mouse(QEvent::MouseButtonPress, cells.front().X, cells.front().Y, button, button);
        for (std::size_t i = 1; i < cells.size(); ++i)
            Mouse(QEvent::MouseMove, cells[i].X, cells[i].Y, Qt::NoButton, button);
        Mouse(QEvent::MouseButtonRelease, cells.back().X, cells.back().Y, button, Qt::NoButton);
    }
    // A one-cell stroke is a press and a release on the same cell, with no moves.
    void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton) { Stroke({{x, y}}, button); }
    void Key(Qt::Key key) { QTest::keyClick(canvas.get(), key); }

    // Cells are stored row by row, 24 to a row; for example, (2, 1) is byte 2 + 24 = 26. Callers
    // use this only after the level has a layout.
    std::uint8_t Cell(int x, int y) const { return patch.Res(site.Resources()[LevelLayout]).at(x + 24 * y); }

    // The picture the command-line tool draws of this level at `scale`.
    QImage Expected(int scale) const
    {
        // A level without a layout is drawn as all walls. The tests on an empty level rely on
        // this: a wall painted there changes nothing.
        std::vector<std::uint8_t> cells(LayoutCells, WallCell);
        if (const int n = site.Resources()[LevelLayout])
            cells.assign(patch.Res(n).Data.begin(), patch.Res(n).Data.begin() + LayoutCells);
        // The grid and lamp options come from the canvas itself, so the comparison tests the
        // drawing and not the options.
        const LevelImage image = RenderLayout(cells, MarksForLevel(patch, 7),
                                              {scale, canvas->ShowGrid(), canvas->ShowLamps()});
        // QImage::copy returns a deep copy, so the result keeps its own pixels after image is
        // destroyed.
        return AsQImage(image).copy();
    }
};

TEST_F(CanvasFixture, ShowsTheLevelsPictureAtEveryWholeZoomAndAfterChanges)
{
    const int layout = AddLevelResource(LevelLayout);
    for (int i = 0; i < LayoutCells; ++i)
        patch.Res(layout).set(i, static_cast<std::uint8_t>(i * 7 % 6));
    patch.StoreStartingPosition(AddLevelResource(StartingPosition), 3, 4, DirectionLeft);
    const int monsters = AddLevelResource(LevelMonsters);
    AddMonsterAt(patch.Res(monsters), 10, 10, 1);
    AddMonsterAt(patch.Res(monsters), 23, 0, 2);
    Open();
    canvas->SetGridAndLamps(true, true);

    for (int zoom : {100, 200, 300, 400}) {
        canvas->SetZoom(zoom);
        // The zoom is in percent, and the expected picture uses zoom / 100 pixels per unit; 300
        // gives scale 3.
        EXPECT_EQ(canvas->Shown(), Expected(zoom / 100)) << zoom;
    }
    canvas->SetZoom(50);
    // 192 pixels over 24 columns is 8 pixels a cell at 50%.
    EXPECT_EQ(canvas->size(), QSize(192, 192));

    // Cell by cell redraws leave the same picture as drawing it anew.
    canvas->SetZoom(300);
    // These strokes exercise each tool: floor with the right button, then the start dragged from
    // its stored (3, 4), then monster 1 dragged off (10, 10). Each one redraws only the cells it
    // touches.
    Stroke({{0, 0}, {5, 0}}, Qt::RightButton);
    Key(Qt::Key_A);
    Stroke({{3, 4}, {12, 13}});
    Key(Qt::Key_O);
    Stroke({{10, 10}, {11, 10}});
    EXPECT_EQ(canvas->Shown(), Expected(3));
}

TEST_F(CanvasFixture, APenStrokeIsOneStepAndANoOpStrokeNone)
{
    AddLevelResource(LevelLayout);
    Open();
    Key(Qt::Key_3); // door
    // The moves jump from (2, 1) to (5, 1), and the pen fills the line between them.
    Stroke({{1, 1}, {2, 1}, {5, 1}}); // the gap 3, 4 is filled in
    for (int x = 1; x <= 5; ++x)
        EXPECT_EQ(Cell(x, 1), 3) << x;
    // The press, both moves and the release make up a single step.
    EXPECT_EQ(history.StepCount(), 1u);
    EXPECT_EQ(history.UndoName(), "Paint");

    Stroke({{1, 2}, {2, 2}}, Qt::RightButton);
    EXPECT_EQ(Cell(1, 2), FloorCell);
    EXPECT_EQ(history.StepCount(), 2u);

    Key(Qt::Key_1);
    // The new layout's cells are walls, so this stroke changes no byte and records no step.
    Stroke({{7, 7}, {8, 8}}); // walls on walls
    EXPECT_EQ(history.StepCount(), 2u);

    // Undo takes back only the right-button floor stroke. The door stroke stays.
    history.Undo();
    EXPECT_EQ(Cell(1, 2), WallCell);
    EXPECT_EQ(Cell(1, 1), 3);
}

TEST_F(CanvasFixture, PaintingALevelWithoutLayoutAddsItInTheSameStep)
{
    Open();
    Key(Qt::Key_1);
    Click(4, 4); // a wall on what shows as walls: nothing to add
    EXPECT_EQ(patch.ResourceCount(), 0);
    EXPECT_EQ(history.StepCount(), 0u);

    Key(Qt::Key_4);
    // Kind 4 is painted from (4, 4) to (6, 4), with (5, 4) filled in between. (7, 4) is outside
    // the stroke and stays a wall.
    Stroke({{4, 4}, {6, 4}});
    ASSERT_EQ(patch.ResourceCount(), 1);
    // The empty patch gives the added layout resource number 1. Its Index is the site's level.
    EXPECT_EQ(patch.Res(1).Kind, LevelLayout);
    EXPECT_EQ(patch.Res(1).Index, 7);
    EXPECT_EQ(Cell(5, 4), 4);
    EXPECT_EQ(Cell(7, 4), WallCell);
    EXPECT_EQ(history.StepCount(), 1u);
    EXPECT_EQ(history.UndoName(), "Paint");
    // The layout was added in the same step as the paint, so one undo removes both.
    history.Undo();
    EXPECT_EQ(patch.ResourceCount(), 0);
}

TEST_F(CanvasFixture, StartIsPlacedTurnedAndDragged)
{
    const int start = AddLevelResource(StartingPosition);
    patch.StoreStartingPosition(start, 1, 1, DirectionLeft);
    Open();
    Key(Qt::Key_A);

    // Clicking away from the start moves it there and keeps its facing.
    Click(5, 6);
    EXPECT_EQ(patch.Res(start).Data, (std::vector<std::uint8_t>{5, 6, DirectionLeft}));
    EXPECT_EQ(history.UndoName(), "Move start");

    // A click on the start's own cell turns it: left, then up, then right.
    Click(5, 6);
    EXPECT_EQ(patch.Res(start).at(2), DirectionUp);
    Click(5, 6);
    EXPECT_EQ(patch.Res(start).at(2), DirectionRight);
    EXPECT_EQ(history.UndoName(), "Turn start");
    EXPECT_EQ(canvas->StatusText(), "5, 6: Start, facing right");

    Stroke({{5, 6}, {6, 6}, {9, 9}});
    EXPECT_EQ(patch.Res(start).Data, (std::vector<std::uint8_t>{9, 9, DirectionRight}));
    // The four steps are the move, the two turns and this drag. The drag is a single step even
    // though it passes (6, 6).
    EXPECT_EQ(history.StepCount(), 4u);
    EXPECT_EQ(history.UndoName(), "Move start");
    history.Undo();
    // Undoing the drag restores the cell it started from and keeps the last facing.
    EXPECT_EQ(patch.Res(start).Data, (std::vector<std::uint8_t>{5, 6, DirectionRight}));
}

TEST_F(CanvasFixture, StartOnALevelWithoutOneIsAddedWithItsDefaults)
{
    Open();
    Key(Qt::Key_A);
    Click(8, 2);
    ASSERT_EQ(patch.ResourceCount(), 1);
    EXPECT_EQ(patch.Res(1).Kind, StartingPosition);
    // A start added this way faces up.
    EXPECT_EQ(patch.Res(1).Data, (std::vector<std::uint8_t>{8, 2, DirectionUp}));
    EXPECT_EQ(history.StepCount(), 1u);
}

TEST_F(CanvasFixture, MonstersAddedUpToSixMovedAndRemoved)
{
    Open();
    Key(Qt::Key_O);
    // Six clicks on (0, 3) through (5, 3) make six separate steps.
    for (int m = 0; m < 6; ++m)
        Click(m, 3);
    const int monsters = site.Resources()[LevelMonsters];
    ASSERT_NE(monsters, 0);
    EXPECT_EQ(patch.Res(monsters).monsterCount(), 6);
    EXPECT_EQ(patch.Res(monsters).at(0), 2); // the Add command's monster kind
    EXPECT_EQ(patch.Res(monsters).at(MonsterFieldOffset(0, MonsterSizeShade)), 0); // tall, dark
    EXPECT_EQ(history.StepCount(), 6u);
    EXPECT_EQ(history.UndoName(), "Add monster");
    EXPECT_TRUE(refused.isEmpty());

    const Resource six = patch.Res(monsters);
    // A seventh monster is refused: the resource is unchanged, no step is recorded, and Refused
    // carries a message.
    Click(10, 10);
    EXPECT_EQ(patch.Res(monsters), six);
    EXPECT_EQ(history.StepCount(), 6u);
    EXPECT_FALSE(refused.isEmpty());

    // A stroke that begins on a monster drags it. The monster from (2, 3) ends on (2, 9) in one
    // step named "Move monster".
    Stroke({{2, 3}, {2, 4}, {2, 9}});
    EXPECT_EQ(MonsterAt(patch.Res(monsters), 2, 9), 2);
    EXPECT_EQ(history.UndoName(), "Move monster");
    EXPECT_EQ(history.StepCount(), 7u);

    Click(2, 9, Qt::RightButton);
    EXPECT_EQ(patch.Res(monsters).monsterCount(), 5);
    EXPECT_EQ(history.UndoName(), "Remove monster");
    Click(12, 12, Qt::RightButton); // nobody there
    // Eight steps: six adds, the move and the removal. The right click on the empty cell adds
    // none.
    EXPECT_EQ(history.StepCount(), 8u);

    // Changing the context's sizeShade changes the monster being added. The status line reports it
    // as the sixth, since one of the six was removed.
    canvas->Context().sizeShade = 3;
    Click(12, 12);
    EXPECT_EQ(canvas->StatusText(), "12, 12: Monster 6, short, bright");
}

TEST_F(CanvasFixture, ArrowsMoveTheCursorAndSpaceClicksThere)
{
    AddLevelResource(LevelLayout);
    Open();
    // This picture is taken before any cursor exists, as a baseline.
    const QImage plain = canvas->Shown();
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    ASSERT_TRUE(canvas->Cursor());
    // Two Rights and a Down leave the cursor on (2, 1).
    EXPECT_EQ(*canvas->Cursor(), (CellPos{2, 1}));
    EXPECT_EQ(canvas->StatusText(), "2, 1: Wall");
    EXPECT_NE(canvas->Shown(), plain); // the cursor is drawn

    Key(Qt::Key_5);
    // Space acts like a click of the chosen tool on the cursor cell; here it paints kind 5.
    Key(Qt::Key_Space);
    EXPECT_EQ(Cell(2, 1), 5);
    EXPECT_EQ(canvas->StatusText(), "2, 1: Moving wall");

    // The pointer moving on the canvas takes the cursor away.
    QMouseEvent move(QEvent::MouseMove, Centre(9, 9), canvas->mapToGlobal(Centre(9, 9)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &move);
    EXPECT_EQ(canvas->StatusText(), "9, 9: Wall");
    // With the cursor gone, the canvas matches a fresh rendering again.
    EXPECT_EQ(canvas->Shown(), Expected(1));

    // Keys at the edge stay in the maze.
    for (int i = 0; i < 30; ++i)
        Key(Qt::Key_Left);
    // Thirty Lefts from x = 2 stop at column 0.
    EXPECT_EQ(canvas->Cursor()->X, 0);
}

} // namespace
