// The levels panel: its thumbnails follow the document level by level,
// Go to Level asks through the scriptable dialogs, and with the game's image
// the status bar and the values read the level as it will be played.
#include "harness.h"

#include "render/packsheet.h"
#include "rom/playedlevel.h"
#include "support/leveltest.h"
#include "ui/common/romofrun.h"
#include "ui/level/levelcanvas.h"
#include "ui/level/levelspanel.h"
#include "ui/level/levelwindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

class LevelsPanelFixture : public LevelFixture {
public:
    LevelWindow* Open(int level) { return OpenLevelWindow(Doc(), level, main.get()); }
    void TearDown() override
    {
        RomOfRun::Instance().Forget();
        LevelFixture::TearDown();
    }
};

// Every kept thumbnail, its data and marks, as thumbnails drawn afresh
// would have them.
void ExpectAsDrawnAfresh(const LevelThumbnails& kept, const Patch& patch, std::span<const std::uint8_t> game)
{
    LevelThumbnails fresh;
    fresh.SetGame(game, patch);
    for (int level = 0; level < LevelCount; ++level) {
        SCOPED_TRACE(level);
        EXPECT_TRUE(kept.At(level).own == fresh.At(level).own);
        EXPECT_EQ(kept.At(level).played.data, fresh.At(level).played.data);
        EXPECT_EQ(kept.At(level).image, fresh.At(level).image);
    }
}

} // namespace

// The update reads only the levels a change can have touched: an edit of a
// level's layout redraws that level alone, and a resource removed or
// inserted before others renumbers them without redrawing anything whose
// data stayed.
TEST(LevelThumbnails, AChangeRedrawsOnlyTheLevelsItTouched)
{
    const std::vector<std::uint8_t> game = romtest::GameRom();
    Patch patch;
    patch.AppendRaw(NewResource(LevelPassword, 2));           // 1
    const int layout = patch.AppendRaw(NewResourceFromGame(LevelLayout, 12, game)); // 2
    patch.AppendRaw(NewResource(StartingPosition, 12));       // 3
    patch.AppendRaw(NewResource(LevelTimes, 30));             // 4
    LevelThumbnails t;
    t.SetGame(game, patch);

    struct Case {
        const char* what;
        std::function<DocumentChange(Patch&)> change;
        std::vector<int> redrawn;
    };
    const std::vector<Case> cases = {
        {"a cell of level 12",
         [&](Patch& p) {
             p.Res(layout).Data[30] = static_cast<std::uint8_t>(p.Res(layout).Data[30] == 1 ? 2 : 1);
             DocumentChange c;
             c.changed = {layout};
             c.cellsOnly = true;
             c.cells = {30};
             return c;
         },
         {12}},
        {"level 2's password removed: the later ones renumbered",
         [](Patch& p) {
             p.RemoveResource(1);
             DocumentChange c;
             c.removedFirst = 1;
             c.removedCount = 1;
             return c;
         },
         {2}},
        {"a start for level 5 inserted first",
         [](Patch& p) {
             p.InsertRaw(1, NewResource(StartingPosition, 5));
             DocumentChange c;
             c.insertedFirst = 1;
             c.insertedCount = 1;
             return c;
         },
         {5}},
        {"level 30's times moved to level 31",
         [](Patch& p) {
             const int n = FindLevelResources(p, 30)[LevelTimes];
             p.Res(n).Index = 31;
             DocumentChange c;
             c.changed = {n};
             return c;
         },
         {30, 31}},
        {"a new patch",
         [](Patch& p) {
             p.Clear();
             DocumentChange c;
             c.replaced = true;
             return c;
         },
         {5, 12, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DocumentChange change = c.change(patch);
        EXPECT_EQ(t.Update(patch, change), c.redrawn);
        ExpectAsDrawnAfresh(t, patch, game);
    }
}

TEST_F(LevelsPanelFixture, GoToLevelAsksForTheLevelThroughTheDialogs)
{
    LevelWindow* w = Open(3);
    QAction* go = w->findChild<QAction*>("actGoToLevel");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    ui.numbers = {17, std::nullopt};
    go->trigger();
    EXPECT_EQ(w->Level(), 17);
    ASSERT_EQ(ui.numberRequests.size(), 1u);
    const NumberRequest& asked = ui.numberRequests[0];
    EXPECT_EQ(asked.title, QStringLiteral("Go to Level"));
    EXPECT_EQ(asked.label, QStringLiteral("&Level (0 to 45):"));
    EXPECT_EQ(asked.value, 3);
    EXPECT_EQ(asked.minimum, 0);
    EXPECT_EQ(asked.maximum, LevelCount - 1);
    go->trigger(); // cancelled
    EXPECT_EQ(w->Level(), 17);
    EXPECT_EQ(ui.numberRequests.back().value, 17);

    // The level operations ask the same way: Swap Levels… with level 20.
    AddLevelResource(LevelPassword, 17);
    ui.numbers = {20};
    w->findChild<QAction*>("actSwapLevels")->trigger();
    EXPECT_EQ(ui.numberRequests.back().title, QStringLiteral("Swap Levels"));
    EXPECT_EQ(FindLevelResources(Doc().Patch(), 17)[LevelPassword], 0);
    EXPECT_NE(FindLevelResources(Doc().Patch(), 20)[LevelPassword], 0);
    EXPECT_TRUE(ui.numbers.empty());
}

// Level 12 wholly the game's: the status bar names the game's cells and
// start, and the values show the game's password; typing a password adds
// the game's password resource with the new text, one step.
TEST_F(LevelsPanelFixture, StatusBarAndValuesReadTheLevelAsItWillBePlayed)
{
    const std::vector<std::uint8_t> game = romtest::GameRom();
    RomOfRun::Instance().Remember(Path("game.vb"), game);
    LevelWindow* w = Open(12);
    LevelCanvas* canvas = w->Canvas();
    const PlayedLevel played = LevelAsPlayed(Doc().Patch(), 12, game);
    const LevelMarks marks = MarksForData(played.data);
    ASSERT_FALSE(marks.monsters.empty());
    Patch gamePatch;
    LevelResources gameLevel{};
    for (std::uint8_t kind : LevelKinds)
        gameLevel[kind] = gamePatch.AppendRaw(NewResourceFromGame(kind, 12, game));
    const CellPos monster{marks.monsters[0].x, marks.monsters[0].y};
    for (CellPos c : {monster, CellPos{0, 0}, CellPos{7, 9}}) {
        canvas->SetCursor(c);
        EXPECT_EQ(canvas->StatusText().toStdString(), DescribeCell(gamePatch, gameLevel, c.X, c.Y));
    }
    canvas->SetCursor(monster);
    EXPECT_TRUE(canvas->StatusText().contains(QStringLiteral("Monster 1"))) << canvas->StatusText().toStdString();

    auto* password = w->findChild<QLineEdit*>("levelPassword");
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(password->isVisibleTo(w));
    EXPECT_EQ(password->text(), QString::fromStdString(PasswordText(played.data[LevelPassword])).trimmed());
    password->setFocus();
    password->selectAll();
    QTest::keyClicks(password, "ABCD");
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_EQ(Doc().Patch().ResourceCount(), 1);
    EXPECT_EQ(Doc().History().StepCount(), 1u);
    const Resource& added = Doc().Patch().Res(1);
    EXPECT_EQ(added.Kind, LevelPassword);
    EXPECT_EQ(added.Index, 12);
    EXPECT_EQ(PasswordText(Content(added)), "ABCD");
    EXPECT_EQ(added.Length, gamePatch.Res(gameLevel[LevelPassword]).Length);
}

// A thumbnail dragged onto another with Ctrl swaps the two levels, one
// step, and leaves only the dragged level selected where it went; without
// Ctrl the level moves there.
TEST_F(LevelsPanelFixture, DraggingAThumbnailSwapsOrMovesAndSelectsWhereItWent)
{
    AddLevelResource(LevelPassword, 3);
    LevelWindow* w = Open(3);
    auto* panel = w->findChild<LevelsPanel*>();
    ASSERT_NE(panel, nullptr);
    QListWidget* list = panel->List();
    const auto at = [list](int level) { return list->visualItemRect(list->item(level)).center(); };
    const auto drag = [&](int from, int to, Qt::KeyboardModifiers mods) {
        QTest::mousePress(list->viewport(), Qt::LeftButton, mods, at(from));
        QTest::mouseMove(list->viewport(), (at(from) + at(to)) / 2);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, mods, at(to));
    };
    drag(3, 5, Qt::ControlModifier);
    EXPECT_EQ(FindLevelResources(Doc().Patch(), 3)[LevelPassword], 0);
    EXPECT_NE(FindLevelResources(Doc().Patch(), 5)[LevelPassword], 0);
    EXPECT_EQ(Doc().History().StepCount(), 2u);
    EXPECT_EQ(panel->SelectedLevels(), std::vector<int>{5});

    drag(5, 1, Qt::NoModifier);
    EXPECT_NE(FindLevelResources(Doc().Patch(), 1)[LevelPassword], 0);
    EXPECT_EQ(panel->SelectedLevels(), std::vector<int>{1});
    EXPECT_EQ(panel->Mismatch(ReadGameLevels({}), std::vector<int>{1, 3, 5}), QString());
}
