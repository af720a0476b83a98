// The level check's findings in the Level window: the list under the panel,
// the outlines on the canvas while "Show problems" is ticked, and a
// double-click taking the cell cursor to a finding's cell.
#include "harness.h"

#include "document/resourceops.h"
#include "render/levelpicture_qt.h"
#include "rom/levelcheck.h"
#include "ui/check/levelcheckwindow.h"
#include "ui/level/findingspanel.h"
#include "ui/level/levelwindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStatusBar>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

class FindingsFixture : public LevelFixture {
public:
    // Level 6: a layout of floor with walls at (3, 3) and (5, 5), the start
    // in the wall at (3, 3), two monsters on the wall at (5, 5); no exit.
    void BuildFaultyLevel()
    {
        layout = AddLevelResource(LevelLayout, 6);
        Resource& cells = Doc().PatchForUnconvertedCallers().Res(layout);
        for (int i = 0; i < LayoutCells; ++i)
            cells.set(i, FloorCell);
        cells.set(3 + 3 * LayoutSide, WallCell);
        cells.set(5 + 5 * LayoutSide, WallCell);
        start = AddLevelResource(StartingPosition, 6);
        Doc().PatchForUnconvertedCallers().StoreStartingPosition(start, 3, 3, DirectionUp);
        const int monsters = AddLevelResource(LevelMonsters, 6);
        Resource& m = Doc().PatchForUnconvertedCallers().Res(monsters);
        m.SetLength(1);
        AddMonster(m, 0, 5, 5, 0);
        AddMonster(m, 1, 5, 5, 1);
        Doc().ResourceEdited(layout);
    }

    static QStringList Lines(const FindingsPanel* panel) { return Rows(panel->List()); }

    // The command-line tool's picture of level 6 at the canvas's zoom.
    QImage Expected(LevelCanvas* canvas)
    {
        const LevelResources found = FindLevelResources(Doc().Patch(), 6);
        CellGrid cells;
        cells.fill(WallCell);
        if (found[LevelLayout])
            cells = ReadLayout(Doc().Patch().Res(found[LevelLayout]));
        return AsQImage(RenderLayout(cells, MarksForLevel(Doc().Patch(), 6),
                                     {canvas->Zoom() / 100, canvas->ShowGrid(), canvas->ShowLamps()}))
            .copy();
    }

    int layout = 0;
    int start = 0;
};

TEST_F(FindingsFixture, ListsTheLevelsLinesAsTheCheckDoesAndFollowsEachChange)
{
    LevelWindow* w = OpenLevelWindow(Doc(), 6, main.get());
    FindingsPanel* panel = w->Findings();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Lines(panel), QStringList{"No problems found."});

    BuildFaultyLevel();
    const QStringList faulty{
        "level 6, 3, 3: the starting position is in a wall",
        "level 6: the layout has no exit",
        "level 6, 5, 5: a monster is in a wall",
        "level 6, 5, 5: a monster is in a wall",
        "level 6, 5, 5: two or more monsters share this cell",
    };
    EXPECT_EQ(Lines(panel), faulty);
    // The same lines as the Level check window has for this level.
    QStringList checked;
    for (const LevelFinding& f : CheckOpenPatch(Doc().Patch()))
        if (f.level == 6)
            checked << QString::fromStdString(FindingLine(f));
    EXPECT_EQ(Lines(panel), checked);

    // An edit on the canvas: an exit, and the start moved onto floor.
    QTest::keyClick(w->Canvas(), Qt::Key_4);
    QTest::keyClick(w->Canvas(), Qt::Key_P);
    w->Canvas()->SetCursor({10, 10});
    QTest::keyClick(w->Canvas(), Qt::Key_Space);
    QTest::keyClick(w->Canvas(), Qt::Key_A);
    w->Canvas()->SetCursor({0, 0});
    QTest::keyClick(w->Canvas(), Qt::Key_Space);
    EXPECT_EQ(Lines(panel), (QStringList{"level 6, 5, 5: a monster is in a wall", "level 6, 5, 5: a monster is in a wall",
                                         "level 6, 5, 5: two or more monsters share this cell"}));
    // Undo in the main window: the list goes back with it.
    main->Undo();
    main->Undo();
    EXPECT_EQ(Lines(panel), faulty);
    // The level's resources removed: nothing left to check.
    while (Doc().Patch().ResourceCount() > 0)
        Doc().RemoveResource(1);
    EXPECT_EQ(Lines(panel), QStringList{"No problems found."});
}

TEST_F(FindingsFixture, OutlinesOnlyTheFindingsCellsWhileTicked)
{
    BuildFaultyLevel();
    LevelWindow* w = OpenLevelWindow(Doc(), 6, main.get());
    LevelCanvas* canvas = w->Canvas();
    auto* tick = w->findChild<QCheckBox*>("showProblems");
    ASSERT_NE(tick, nullptr);
    EXPECT_TRUE(tick->isChecked());
    EXPECT_EQ(canvas->ProblemCells(), (std::vector<CellPos>{{3, 3}, {5, 5}}));

    for (int zoom : {100, 300}) {
        canvas->SetZoom(zoom);
        const QImage expected = Expected(canvas);
        QImage shown = canvas->Shown();
        // Something is drawn over each outlined cell, and nothing elsewhere.
        for (const CellPos& c : canvas->ProblemCells()) {
            const QRect cell = canvas->CellBounds(c);
            EXPECT_NE(shown.copy(cell), expected.copy(cell)) << zoom;
            QPainter(&shown).drawImage(cell, expected, cell);
        }
        EXPECT_EQ(shown, expected) << zoom;
    }

    tick->setChecked(false);
    EXPECT_TRUE(canvas->ProblemCells().empty());
    EXPECT_EQ(canvas->Shown(), Expected(canvas));
    tick->setChecked(true);
    EXPECT_NE(canvas->Shown(), Expected(canvas));

    // Mended in another window: the outlines go without a full redraw.
    Doc().PatchForUnconvertedCallers().StoreStartingPosition(start, 0, 0, DirectionUp);
    Doc().PatchForUnconvertedCallers().Res(layout).set(5 + 5 * LayoutSide, FloorCell);
    Doc().PatchForUnconvertedCallers().Res(layout).set(0, std::uint8_t{4});
    Doc().ResourceEdited(layout);
    EXPECT_EQ(canvas->ProblemCells(), (std::vector<CellPos>{{5, 5}})); // still two monsters there
    Doc().RemoveResource(FindLevelResources(Doc().Patch(), 6)[LevelMonsters]);
    EXPECT_TRUE(canvas->ProblemCells().empty());
    EXPECT_EQ(canvas->Shown(), Expected(canvas));
}

TEST_F(FindingsFixture, ChoosingAFindingPutsTheCursorOnItsCell)
{
    BuildFaultyLevel();
    LevelWindow* w = OpenLevelWindow(Doc(), 6, main.get());
    QListWidget* list = w->Findings()->List();
    ASSERT_EQ(list->count(), 5);
    EXPECT_FALSE(w->Canvas()->Cursor());

    // A double-click as the user makes it (QTest's comes without the press).
    const QPoint row = list->visualItemRect(list->item(2)).center(); // a monster in the wall at 5, 5
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
    ASSERT_TRUE(w->Canvas()->Cursor());
    EXPECT_EQ(*w->Canvas()->Cursor(), (CellPos{5, 5}));
    EXPECT_EQ(w->statusBar()->currentMessage(), w->Canvas()->StatusText());
    EXPECT_TRUE(w->Canvas()->StatusText().startsWith("5, 5: Monster")) << w->Canvas()->StatusText().toStdString();

    // A finding without a cell leaves the cursor where it was.
    emit list->itemActivated(list->item(1));
    EXPECT_EQ(*w->Canvas()->Cursor(), (CellPos{5, 5}));
    emit list->itemActivated(list->item(0));
    EXPECT_EQ(*w->Canvas()->Cursor(), (CellPos{3, 3}));
}

TEST_F(FindingsFixture, NoAccessKeyIsUsedTwiceInTheWindow)
{
    LevelWindow* w = OpenLevelWindow(Doc(), 0, main.get());
    QMap<QString, QStringList> byKey;
    const auto note = [&](const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            byKey[key.toString()] << text;
    };
    for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
        note(b->text());
    for (const QLabel* l : w->findChildren<QLabel*>())
        if (l->buddy())
            note(l->text());
    ASSERT_TRUE(byKey.contains(QKeySequence::mnemonic("Show &problems").toString()));
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << ": " << it.value().join(", ").toStdString();
}

} // namespace
