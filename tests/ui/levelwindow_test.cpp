// The whole-level window beside the real main window: opening it, its steps
// in the one history, and following changes made elsewhere.
#include "harness.h"

#include "document/cellops.h"
#include "document/resourceops.h"
#include "render/levelpicture_qt.h"
#include "support/undotest.h"
#include "ui/level/levelwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

class LevelWindowFixture : public LevelFixture {
public:
    // Opens the window for `level` with the main window as its owner. The first test shows that
    // opening a level that already has a window returns that same window and adds no history step.
    LevelWindow* Open(int level) { return OpenLevelWindow(Doc(), level, main.get()); }

    // Answers the "Whole level" dialog with each text in turn, pressing OK.
    void AnswerDialog(QStringList texts)
    {
        // The dialog is modal, so the trigger that opens it does not return until the dialog
        // closes. A zero-delay timer runs inside the dialog's own event loop once it is up. That
        // is why AnswerDialog must be called before the action is triggered. `texts` is captured
        // by value because the lambda runs after AnswerDialog has returned.
        QTimer::singleShot(0, [this, texts]() mutable {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A failed ASSERT here returns only from this lambda, not from the test, so the test
            // goes on and fails at its own checks.
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Whole level");
            auto* box = dialog->findChild<QLineEdit*>("txtLevel");
            auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            // Each text is typed and OK is clicked in turn. A refused text leaves the dialog open
            // for the next one. In the first test, "46" and "x" are refused and "3" closes the
            // dialog.
            for (const QString& text : texts) {
                box->setText(text);
                ok->click();
            }
            // If every text was refused, the dialog is still showing. Rejecting it ends the modal
            // loop so the blocked trigger returns instead of hanging the test.
            if (dialog->isVisible())
                dialog->reject();
        });
    }

    // `atRelease`: the keys held when the button goes up.
    void Stroke(LevelCanvas* canvas, std::vector<CellPos> cells, Qt::MouseButton button = Qt::LeftButton,
                Qt::KeyboardModifiers atRelease = Qt::NoModifier)
    {
        // Builds one mouse event at the centre of a cell's rectangle and delivers it with
        // sendEvent. The canvas has handled each event before the next is built, so no event
        // processing is needed between steps.
        const auto send = [&](QEvent::Type type, CellPos c, Qt::MouseButton b, Qt::MouseButtons held,
                              Qt::KeyboardModifiers mods = Qt::NoModifier) {
            const QPoint p = canvas->CellBounds(c).center();
            QMouseEvent e(type, p, canvas->mapToGlobal(p), b, held, mods);
            QApplication::sendEvent(canvas, &e);
        };
        // The press names the button both as the cause and as held. Each move has no causing
        // button but lists the button as held, which is how Qt reports a drag. Cells between the
        // first and the last are only moved over.
        send(QEvent::MouseButtonPress, cells.front(), button, button);
        for (std::size_t i = 1; i < cells.size(); ++i)
            send(QEvent::MouseMove, cells[i], Qt::NoButton, button);
        // The release holds no buttons and is the only event given `atRelease`. The Shift
        // rectangle case in the shape test relies on this. A one-cell stroke presses and releases
        // on the same cell with no moves.
        send(QEvent::MouseButtonRelease, cells.back(), button, Qt::NoButton, atRelease);
    }

    // The command-line tool's picture of level `level` at the canvas's zoom.
    QImage Expected(LevelCanvas* canvas, int level)
    {
        // With no layout resource, the expected grid is all walls, LayoutCells of WallCell. With
        // one, its first LayoutCells bytes are taken as the cells.
        const LevelResources found = FindLevelResources(Doc().Patch(), level);
        std::vector<std::uint8_t> cells(LayoutCells, WallCell);
        if (found[LevelLayout]) {
            const Resource& r = Doc().Patch().Res(found[LevelLayout]);
            cells.assign(r.Data.begin(), r.Data.begin() + LayoutCells);
        }
        // Zoom is a percentage and the integer division gives the render scale: 200 gives 2, but
        // 150 would give 1. This is why the tests set a whole zoom before comparing pictures.
        // copy() gives the returned image its own pixel data.
        return AsQImage(RenderLayout(cells, MarksForLevel(Doc().Patch(), level),
                                     {canvas->Zoom() / 100, canvas->ShowGrid(), canvas->ShowLamps()}))
            .copy();
    }

    // The window shows an "add<kind>" button while the level lacks that resource, so "Layout"
    // looks for "addLayout". The result is true only if the button exists and would be visible
    // inside the window.
    static bool Missing(LevelWindow* w, const char* kind)
    {
        auto* add = w->findChild<QPushButton*>(QStringLiteral("add%1").arg(kind));
        return add && add->isVisibleTo(w);
    }
};

// "46" is one past the top of the 0–45 range and "x" is not a number. Two messages are recorded,
// the first being the range message, and only "3" opens a window.
TEST_F(LevelWindowFixture, OpensThroughTheDialogWithTheRangeMessage)
{
    AnswerDialog({"46", "x", "3"});
    main->findChild<QAction*>("mnuResourceWholeLevel")->trigger();
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].title, "Whole level");
    EXPECT_EQ(ui.messages[0].text, "Type a level number from 0 to 45.");
    LevelWindow* w = FindLevelWindow(3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Level 3 — untitled[*]"));
    EXPECT_TRUE(w->isVisible());

    // The same level again brings the open window forward.
    EXPECT_EQ(Open(3), w);
    // Opening a window and bringing it forward again add no step to the shared history.
    EXPECT_EQ(main->Doc().History().StepCount(), 0u);
    w->close();
    // Once pending deletions are processed after close, FindLevelWindow no longer finds the closed
    // window.
    FlushDeletes();
    EXPECT_EQ(FindLevelWindow(3), nullptr);
}

// The set-up is data the editor would not make itself: a short layout, and seven monsters placed
// outside the maze. Zooming, a key press and closing must leave the patch equal to its copy,
// unmodified and with no step.
TEST_F(LevelWindowFixture, OpeningLookingAndClosingChangeNothing)
{
    const int layout = AddLevelResource(LevelLayout, 5);
    Doc().PatchForUnconvertedCallers().Res(layout).SetLength(100); // short, shown completed with walls
    AddLevelResource(StartingPosition, 5);
    const int monsters = AddLevelResource(LevelMonsters, 5);
    for (int m = 0; m < 7; ++m) // more than the editor allows
        AddMonster(Doc().PatchForUnconvertedCallers().Res(monsters), m, 30, 40, 0); // outside the maze
    // Clearing the history and marking the document saved make the set-up the baseline. Any step
    // or modified flag after this comes from the window.
    Doc().History().Clear();
    Doc().MarkSaved();
    const Patch before = Doc().Patch();

    LevelWindow* w = Open(5);
    w->Canvas()->SetZoom(200);
    QTest::keyClick(w->Canvas(), Qt::Key_Right);
    w->close();
    FlushDeletes();
    EXPECT_EQ(Doc().Patch(), before);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_EQ(Doc().History().StepCount(), 0u);
}

TEST_F(LevelWindowFixture, PaintingAMissingLayoutIsOneStepAndUndoFromTheMainWindowShowsAtOnce)
{
    LevelWindow* w = Open(2);
    w->Canvas()->SetZoom(100); // a whole zoom, whatever the test screen allows
    EXPECT_TRUE(Missing(w, "Layout"));
    // The digit key picks the value to paint, as in the shape tool cases. The drag then runs along
    // row 1 from x 1 to x 4.
    QTest::keyClick(w->Canvas(), Qt::Key_2);
    Stroke(w->Canvas(), {{1, 1}, {4, 1}});
    // Level 2 had no layout resource. The one Paint step both adds the resource, raising the count
    // from 0 to 1, and paints it, and the list shows it at once.
    ASSERT_EQ(Doc().Patch().ResourceCount(), 1);
    EXPECT_EQ(Doc().History().StepCount(), 1u);
    EXPECT_EQ(Doc().History().UndoName(), "Paint");
    EXPECT_FALSE(Missing(w, "Layout"));
    EXPECT_EQ(Rows(main->findChild<QListWidget*>()), QStringList{"level layout #2"});
    EXPECT_EQ(w->Canvas()->Shown(), Expected(w->Canvas(), 2));

    // Undo runs from the main window. The window's Add button and picture follow at once, with no
    // event processing in between.
    main->Undo();
    EXPECT_EQ(Doc().Patch().ResourceCount(), 0);
    EXPECT_TRUE(Missing(w, "Layout"));
    EXPECT_EQ(w->Canvas()->Shown(), Expected(w->Canvas(), 2));
    main->Redo();
    // A cell is at x + 24 * y. For (3, 1) that is 3 + 24 = 27, a cell the drag crossed, which is
    // floor again after Redo.
    EXPECT_EQ(Doc().Patch().Res(1).at(3 + 24), FloorCell);
    EXPECT_EQ(w->Canvas()->Shown(), Expected(w->Canvas(), 2));
}

TEST_F(LevelWindowFixture, StartAndMonstersAsStepsAndChangesElsewhereShowHere)
{
    AddLevelResource(LevelLayout, 4);
    const int start = AddLevelResource(StartingPosition, 4);
    LevelWindow* w = Open(4);
    LevelCanvas* canvas = w->Canvas();
    canvas->SetZoom(100); // a whole zoom, whatever the test screen allows
    // The start lands in walls here; its outline would stand over the picture.
    w->findChild<QCheckBox*>("showProblems")->setChecked(false);
    const std::size_t steps = Doc().History().StepCount();

    // Two clicks on (6, 7): the first places the start and the second, on the same cell, turns it
    // to face right. That makes two steps, the last named "Turn start".
    QTest::keyClick(canvas, Qt::Key_A);
    Stroke(canvas, {{6, 7}});
    Stroke(canvas, {{6, 7}});
    EXPECT_EQ(Doc().Patch().Res(start).Data, (std::vector<std::uint8_t>{6, 7, DirectionRight}));
    EXPECT_EQ(Doc().History().UndoName(), "Turn start");
    EXPECT_EQ(w->findChild<QLabel*>("levelStart")->text(), "6, 7, facing right");

    QTest::keyClick(canvas, Qt::Key_O);
    // Seven clicks along row 10 keep only six monsters. The seventh is refused with a status-bar
    // message and records no step.
    for (int m = 0; m < 7; ++m)
        Stroke(canvas, {{m, 10}});
    const int monsters = FindLevelResources(Doc().Patch(), 4)[LevelMonsters];
    ASSERT_NE(monsters, 0);
    EXPECT_EQ(Doc().Patch().Res(monsters).monsterCount(), 6);
    EXPECT_EQ(w->statusBar()->currentMessage(), "A level holds at most six monsters; this one is not added.");
    // A right click on a monster's cell removes it as one step.
    Stroke(canvas, {{0, 10}}, Qt::RightButton);
    EXPECT_EQ(Doc().Patch().Res(monsters).monsterCount(), 5);
    EXPECT_EQ(Doc().History().UndoName(), "Remove monster");
    // The count is 2 start steps, plus 6 monsters added, plus 1 removal. The refused seventh
    // monster counts for nothing.
    EXPECT_EQ(Doc().History().StepCount(), steps + 2 + 6 + 1);

    // Another window's edit: the document tells, the canvas follows.
    Doc().History().Edit(start, "Edit", [&] {
        Doc().PatchForUnconvertedCallers().StoreStartingPosition(start, 20, 20, DirectionLeft);
    });
    Doc().ResourceEdited(start);
    EXPECT_EQ(canvas->Shown(), Expected(canvas, 4));
    EXPECT_EQ(w->findChild<QLabel*>("levelStart")->text(), "20, 20, facing left");

    // Removing the start in the main window: "not in this patch" with Add.
    Doc().RemoveResource(start);
    EXPECT_TRUE(Missing(w, "Start"));
    EXPECT_EQ(canvas->Shown(), Expected(canvas, 4));
    // Add creates the start resource again from the window, and the picture is compared once more.
    w->findChild<QPushButton*>("addStart")->click();
    EXPECT_FALSE(Missing(w, "Start"));
    EXPECT_EQ(canvas->Shown(), Expected(canvas, 4));
}

TEST_F(LevelWindowFixture, AValueIsOneStepOnlyWhenItChanged)
{
    const int password = AddLevelResource(LevelPassword, 1);
    LevelWindow* w = Open(1);
    auto* box = w->findChild<QLineEdit*>("levelPassword");
    ASSERT_NE(box, nullptr);
    // The new password resource's stored value, shown as text.
    EXPECT_EQ(box->text(), "QAMB");
    const std::size_t steps = Doc().History().StepCount();

    box->setFocus();
    // Finishing an edit with the text unchanged must not record a step.
    emit box->editingFinished();
    EXPECT_EQ(Doc().History().StepCount(), steps);

    // "ab" is stored in upper case and padded with 'X' to four bytes, as the expected data shows.
    box->setText("ab");
    emit box->editingFinished();
    EXPECT_EQ(Doc().Patch().Res(password).Data, (std::vector<std::uint8_t>{'A', 'B', 'X', 'X'}));
    EXPECT_EQ(Doc().History().UndoName(), "Edit password");
    // Editing a value changes a resource and adds none, so the main list still has one row.
    EXPECT_EQ(Rows(main->findChild<QListWidget*>()).size(), 1);
    main->Undo();
    // Undo from the main window puts the old text back into the open window's box.
    EXPECT_EQ(box->text(), "QAMB");
}

TEST_F(LevelWindowFixture, TheProgramsKeysWorkFromTheWindow)
{
    AddLevelResource(LevelLayout, 0);
    LevelWindow* w = Open(0);
    // A right-button click puts floor on (3, 3), as the right-button shape cases do.
    Stroke(w->Canvas(), {{3, 3}}, Qt::RightButton);
    const std::size_t steps = Doc().History().StepCount();
    w->activateWindow();
    // Ctrl+Z pressed in the level window reaches the shared history. Cell (3, 3) is 3 + 24 * 3 =
    // 75 and is wall again; Ctrl+Y makes it floor once more.
    QTest::keyClick(w->Canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Doc().Patch().Res(1).at(3 + 24 * 3), WallCell);
    QTest::keyClick(w->Canvas(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Doc().Patch().Res(1).at(3 + 24 * 3), FloorCell);
    // Undo followed by Redo leaves the step count as it was after the stroke.
    EXPECT_EQ(Doc().History().StepCount(), steps);
}

TEST_F(LevelWindowFixture, ShapeToolsPaintAsTheCellOperationsSayEachOneStep)
{
    // Walls, with a floor corridor along row 5 and a value-4 block to fill
    // around: enough for a fill to stop somewhere.
    CellGrid start;
    // Row 5, x 0 to 11, is floor, and (6, 5) holds 4. A fill from (1, 5) therefore stops at the 4.
    // A fill from (6, 5) changes only that block cell.
    start.fill(WallCell);
    for (int x = 0; x < 12; ++x)
        start[static_cast<std::size_t>(x + 24 * 5)] = FloorCell;
    start[static_cast<std::size_t>(6 + 24 * 5)] = 4;
    const int layout = AddLevelResource(LevelLayout, 6);
    LevelWindow* w = Open(6);
    LevelCanvas* canvas = w->Canvas();
    canvas->SetZoom(100); // the picture compared below is drawn at whole scales

    // One case is: tool key, value key, stroke cells, button, keys at release, expected step name,
    // and a lambda that applies the expected change to a grid. The lambda returns whether any cell
    // changed.
    struct Case {
        Qt::Key tool;
        Qt::Key value; // the chosen cell value's key
        std::vector<CellPos> stroke;
        Qt::MouseButton button;
        Qt::KeyboardModifiers atRelease;
        const char* step; // nullptr: no cell changes, no step
        std::function<bool(CellGrid&)> expected;
    };
    // The first case drags through (9, 9) but ends on (6, 3): only the press and release cells
    // shape the line. Right-button cases paint FloorCell whatever value is chosen. The cases with
    // no step paint a value already there — walls over walls with Key_1, floor over floor with
    // Key_2 — so nothing changes.
    const std::vector<Case> cases = {
        {Qt::Key_L, Qt::Key_3, {{1, 1}, {9, 9}, {6, 3}}, Qt::LeftButton, Qt::NoModifier, "Line",
         [](CellGrid& g) { return PaintLine(g, {1, 1}, {6, 3}, 3); }},
        {Qt::Key_L, Qt::Key_3, {{20, 0}, {14, 10}}, Qt::RightButton, Qt::NoModifier, "Line",
         [](CellGrid& g) { return PaintLine(g, {20, 0}, {14, 10}, FloorCell); }},
        {Qt::Key_L, Qt::Key_1, {{0, 20}, {23, 22}}, Qt::LeftButton, Qt::NoModifier, nullptr,
         [](CellGrid& g) { return PaintLine(g, {0, 20}, {23, 22}, WallCell); }},
        {Qt::Key_R, Qt::Key_3, {{5, 2}, {2, 8}}, Qt::LeftButton, Qt::NoModifier, "Rectangle",
         [](CellGrid& g) { return PaintRect(g, CellRect::Spanned({5, 2}, {2, 8}), 3); }},
        {Qt::Key_R, Qt::Key_3, {{2, 2}, {9, 9}}, Qt::LeftButton, Qt::ShiftModifier, "Rectangle",
         [](CellGrid& g) { return PaintRect(g, CellRect{2, 2, 9, 9}, 3, true); }},
        {Qt::Key_R, Qt::Key_3, {{15, 15}, {18, 16}}, Qt::RightButton, Qt::NoModifier, "Rectangle",
         [](CellGrid& g) { return PaintRect(g, CellRect{15, 15, 18, 16}, FloorCell); }},
        {Qt::Key_R, Qt::Key_1, {{15, 15}, {18, 16}}, Qt::LeftButton, Qt::NoModifier, nullptr,
         [](CellGrid& g) { return PaintRect(g, CellRect{15, 15, 18, 16}, WallCell); }},
        {Qt::Key_F, Qt::Key_5, {{1, 5}}, Qt::LeftButton, Qt::NoModifier, "Fill",
         [](CellGrid& g) { return Fill(g, {1, 5}, 5); }},
        {Qt::Key_F, Qt::Key_5, {{6, 5}}, Qt::RightButton, Qt::NoModifier, "Fill",
         [](CellGrid& g) { return Fill(g, {6, 5}, FloorCell); }},
        {Qt::Key_F, Qt::Key_2, {{11, 5}}, Qt::LeftButton, Qt::NoModifier, nullptr,
         [](CellGrid& g) { return Fill(g, {11, 5}, FloorCell); }},
    };
    // Every case starts from the same grid and an empty, saved history, so each case's step count
    // and undo start fresh.
    for (const Case& c : cases) {
        // The trace names the tool key and the case's index in the table.
        SCOPED_TRACE(QKeySequence(c.tool).toString().toStdString() + " " + std::to_string(&c - cases.data()));
        Resource& r = Doc().PatchForUnconvertedCallers().Res(layout);
        // The layout is rewritten directly, so ResourceEdited is needed for the canvas to pick up
        // the reset grid.
        r.SetLength(LayoutCells);
        for (int i = 0; i < LayoutCells; ++i)
            r.set(i, start[static_cast<std::size_t>(i)]);
        Doc().ResourceEdited(layout);
        Doc().History().Clear();
        Doc().MarkSaved();
        CellGrid expected = start;
        // This keeps the table consistent: a case with a step name must change cells, and a case
        // with nullptr must change none.
        ASSERT_EQ(c.expected(expected), c.step != nullptr);

        QTest::keyClick(canvas, c.tool);
        QTest::keyClick(canvas, c.value);
        Stroke(canvas, c.stroke, c.button, c.atRelease);
        EXPECT_EQ(ReadLayout(Doc().Patch().Res(layout)), expected);
        EXPECT_EQ(canvas->Shown(), Expected(canvas, 6));
        // Checks for the named step, or for no step when c.step is nullptr. It is given an undo
        // through the main window, a reader of the layout, and the grid as it was before the
        // stroke.
        romtest::ExpectOneStepOrNone(
            Doc(), c.step, [&] { main->Undo(); }, [&] { return ReadLayout(Doc().Patch().Res(layout)); }, start);
    }

    // The tools are in the panel, each with its key in the tooltip.
    for (const char* name : {"Line (L)", "Rectangle (R)", "Fill (F)"}) {
        bool found = false;
        // The flag stays true once any tool button's tooltip starts with the name, so the order of
        // buttons does not matter.
        for (auto* b : w->findChildren<QToolButton*>())
            found = found || b->toolTip().startsWith(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
    }
}

} // namespace

// Two starts for one level, a whole one and then a 1-byte one: the last is
// the one Patch ROM leaves, and it has no cell. Canvas and panel agree.
TEST_F(LevelWindowFixture, TheStartShownIsTheOnePatchRomLeaves)
{
    // (5, 6) is made floor so that the whole start would stand on an open cell if it were the one
    // used.
    const int layout = AddLevelResource(LevelLayout, 4);
    Doc().PatchForUnconvertedCallers().Res(layout).set(5 + 24 * 6, FloorCell);
    const int whole = AddLevelResource(StartingPosition, 4);
    Doc().PatchForUnconvertedCallers().StoreStartingPosition(whole, 5, 6, DirectionRight);
    const int cut = AddLevelResource(StartingPosition, 4);
    Doc().PatchForUnconvertedCallers().Res(cut).SetLength(1);
    LevelWindow* w = Open(4);
    w->Canvas()->SetZoom(100);
    EXPECT_EQ(w->findChild<QLabel*>("levelStart")->text(), "no position");
    const CellGrid cells = ReadLayout(Doc().Patch().Res(layout));
    // The zoom is 100, so scale 1. Empty LevelMarks draws the layout with no start at all,
    // matching the "no position" the panel shows.
    const QImage unmarked =
        AsQImage(RenderLayout(cells, LevelMarks{}, {1, w->Canvas()->ShowGrid(), w->Canvas()->ShowLamps()})).copy();
    EXPECT_EQ(w->Canvas()->Shown(), unmarked) << "no start drawn on (5, 6)";
}
