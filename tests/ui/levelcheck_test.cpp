// Resource ▸ Check Levels… and the check Test-play runs first, driven through
// the main window.
#include "harness.h"

#include "rom/rompatcher.h"
#include "support/leveltest.h"
#include "ui/check/levelcheckwindow.h"
#include "ui/main/editorhost.h"
#include "ui/main/playcommands.h"
#include "ui/common/romofrun.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// SetUp writes the game ROM image, with level 4 patched to all walls, as Ombrelane.vb in the
// test's folder. Tests hand that path to the file dialogs through ui.files.
class LevelCheckTest : public MainWindowFixture {
protected:
    QString rom;
    // The image is kept so that tests can patch it themselves and compare the result with what the
    // editor wrote.
    Bytes image;

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Level 4 of the image: every cell a wall, with GameRom's four
        // monsters in it.
        image = GameRom();
        ASSERT_TRUE(PatchImage(MakePatch({MakeRes(LevelLayout, 4, Bytes(LayoutCells, 1))}), image).ok());
        rom = Path("Ombrelane.vb");
        WriteFile(rom, image);
    }

    void Trigger(const char* name)
    {
        // Actions are found by object name.
        QAction* action = main->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }

    LevelCheckWindow* OpenCheck()
    {
        Trigger("mnuResourceCheck");
        auto* window = main->findChild<LevelCheckWindow*>();
        // This uses EXPECT rather than ASSERT because the helper returns a value. Callers check
        // the result for null.
        EXPECT_TRUE(window && window->isVisible());
        return window;
    }

    // Level 2 without an exit and level 9 with its start in a wall, added as
    // one step; over the image, their monsters (GameRom's) stand clear.
    void AddFaultyLevels()
    {
        Bytes walled(LayoutCells, 0);
        // Cell 0 is a wall under level 9's start at (0, 0), and the last cell is an exit. Level
        // 2's layout is all floor, with no exit.
        walled[0] = 1;
        walled[LayoutCells - 1] = 4;
        // A single AddResources call is one undo step. The order fixes the resource numbers: 1 is
        // level 9's start, 2 and 3 are the layouts of levels 2 and 9, and 4 is level 2's start.
        TheDoc().AddResources({MakeRes(StartingPosition, 9, {0, 0, 2}), MakeRes(LevelLayout, 2, Bytes(LayoutCells, 0)),
                               MakeRes(LevelLayout, 9, walled), MakeRes(StartingPosition, 2, {1, 1, 1})},
                              "Add levels");
    }
};

// The stand-in emulator for one test, the variable put back afterwards.
class EmulatorVariable {
public:
    // qgetenv returns a null QByteArray when the variable is unset. The destructor uses this to
    // tell unset from set-but-empty.
    explicit EmulatorVariable(const QByteArray& command) : previous_(qgetenv("KORVANE_EMULATOR"))
    {
        qputenv("KORVANE_EMULATOR", command);
    }
    ~EmulatorVariable()
    {
        if (previous_.isNull())
            qunsetenv("KORVANE_EMULATOR");
        else
            qputenv("KORVANE_EMULATOR", previous_);
    }

private:
    QByteArray previous_;
};

// Each line reads "level N", then ", x, y" if the finding has a cell, then the text. Level 2 comes
// before level 9.
const QStringList kFaultyLines = {"level 2: the layout has no exit",
                                  "level 9, 0, 0: the starting position is in a wall"};

} // namespace

TEST_F(LevelCheckTest, EntryAndKeyAnswerFromTheMainWindowAndTheEditors)
{
    QStringList resource;
    // Separators are recorded as "-", so the last two entries must be real actions.
    for (QAction* a : main->findChild<QMenu*>("mnuResource")->actions())
        resource << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(resource.mid(resource.size() - 2), QStringList({"Edit &Whole Level…", "Chec&k Levels…"}));
    QAction* check = main->findChild<QAction*>("mnuResourceCheck");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->shortcut(), QKeySequence(Qt::Key_F7));

    // F7 in an editor: the typed index is stored first, and the window shows
    // the level it names.
    main->Start("");
    AddThroughDialog(LevelLayout);
    ResourceEditor* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    // The F7 key click is sent to the editor, so the editor has to be the active window first.
    QApplication::setActiveWindow(editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    auto* index = editor->findChild<QLineEdit*>("txtIndex");
    ASSERT_NE(index, nullptr);
    index->setFocus();
    // The text is selected so that typing 12 replaces the index instead of adding to it.
    index->selectAll();
    QTest::keyClicks(index, "12");
    QTest::keyClick(editor, Qt::Key_F7);
    auto* window = main->findChild<LevelCheckWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Level check");
    EXPECT_EQ(Rows(window->lstFindings), QStringList({"level 12: the layout has no exit"}));
}

TEST_F(LevelCheckTest, WindowListsEveryLevelsFindingsAndFollowsTheDocument)
{
    LevelCheckWindow* window = OpenCheck();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Rows(window->lstFindings), QStringList({"No problems found."}));
    // No ROM has been chosen in this run, so the check uses only the patch.
    EXPECT_TRUE(window->lblSource->text().startsWith("Checked on the patch alone."));

    AddFaultyLevels();
    EXPECT_EQ(Rows(window->lstFindings), kFaultyLines);
    // The window follows undo and redo through the document.
    main->Undo();
    EXPECT_EQ(Rows(window->lstFindings), QStringList({"No problems found."}));
    main->Redo();
    EXPECT_EQ(Rows(window->lstFindings), kFaultyLines);

    // An edit of one cell: level 2 gets an exit, level 9's start is freed.
    const int layout2 = 2, layout9 = 3;
    ASSERT_EQ(TheDoc().Patch().Res(layout2).Index, 2);
    // Cell 7 becomes an exit. The direct write is announced through ResourceEdited, on which the
    // window checks again.
    TheDoc().PatchForUnconvertedCallers().Res(layout2).set(7, 4);
    TheDoc().ResourceEdited(layout2);
    EXPECT_EQ(Rows(window->lstFindings), kFaultyLines.mid(1));
    // Cell 0 becomes floor, which frees level 9's start at (0, 0).
    TheDoc().PatchForUnconvertedCallers().Res(layout9).set(0, 0);
    TheDoc().ResourceEdited(layout9);
    EXPECT_EQ(Rows(window->lstFindings), QStringList({"No problems found."}));

    // Closed, the window is opened again on what the patch is now.
    window->close();
    // Removing resource 2 moves level 9's layout from number 3 down to 2. Setting its cell 0 to
    // wall brings back the level 9 finding.
    TheDoc().RemoveResource(layout2);
    TheDoc().PatchForUnconvertedCallers().Res(2).set(0, 1);
    TheDoc().ResourceEdited(2);
    // Reopening returns the same window object, now showing the current patch.
    EXPECT_EQ(OpenCheck(), window);
    EXPECT_EQ(Rows(window->lstFindings), kFaultyLines.mid(1));
}

TEST_F(LevelCheckTest, ADoubleClickAsksForTheLevelAndItsCell)
{
    AddFaultyLevels();
    LevelCheckWindow* window = OpenCheck();
    ASSERT_NE(window, nullptr);
    QSignalSpy asked(window, &LevelCheckWindow::OpenLevelRequested);
    QListWidget* list = window->lstFindings;
    // A double-click as the user makes it: QTest's double-click event comes
    // without the press before it.
    auto doubleClick = [list](int row) {
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(1);
    ASSERT_EQ(asked.size(), 1);
    // The signal carries the level, x and y; here that is level 9 at (0, 0).
    EXPECT_EQ(asked[0], QVariantList({9, 0, 0}));
    doubleClick(0);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], QVariantList({2, -1, -1})) << "a finding without a cell";

    main->Undo();
    ASSERT_EQ(Rows(list), QStringList({"No problems found."}));
    doubleClick(0);
    // The "No problems found." row asks for nothing.
    EXPECT_EQ(asked.size(), 2);
}

TEST_F(LevelCheckTest, TheRomOfThisRunFillsWhatThePatchLacks)
{
    TheDoc().AddResources({MakeRes(StartingPosition, 4, {4, 3, 2})}, "Add");
    LevelCheckWindow* window = OpenCheck();
    ASSERT_NE(window, nullptr);
    // The patch has no layout for level 4, so its start alone produces no finding.
    EXPECT_EQ(Rows(window->lstFindings), QStringList({"No problems found."})) << "a start alone says nothing";

    // Patch a Copy chooses the ROM; the open window checks over it at once.
    ui.files = {rom, Path("copy.vb")};
    Trigger("mnuFilePatchCopy");
    ASSERT_EQ(ui.messages.size(), 1u);
    ASSERT_EQ(ui.messages[0].text, "ROM patched successfully.");
    EXPECT_EQ(window->lblSource->text(), "Checked over the ROM image Ombrelane.vb for what the patch lacks.");
    const QStringList rows = Rows(window->lstFindings);
    // The ROM's all-wall level 4 joins the patch's start at (4, 3). The result is seven findings,
    // for the start, the missing exit and the monsters.
    ASSERT_EQ(rows.size(), 7) << rows.join('\n').toStdString();
    EXPECT_EQ(rows.mid(0, 3), QStringList({"level 4, 4, 3: the starting position is in a wall",
                                           "level 4: the layout has no exit", "level 4, 4, 0: a monster is in a wall"}));
    EXPECT_EQ(rows.last(), "level 4, 4, 3: a monster stands on the starting position");

    // A file that is not the game's ROM does not replace it.
    Bytes other = image;
    // With one byte changed, the file is no longer accepted as the game's ROM.
    other[0xFFDF9] = 'X';
    WriteFile(Path("other.vb"), other);
    ui.files = {Path("other.vb"), Path("copy2.vb")};
    Trigger("mnuFilePatchCopy");
    EXPECT_EQ(RomOfRun::Instance().Path(), rom);
    // The ROM of the run and the findings are both unchanged.
    EXPECT_EQ(Rows(window->lstFindings), rows);
}

TEST_F(LevelCheckTest, TestPlayAsksBeforePlayingLevelsWithFindings)
{
    WriteStandInEmulator(Path("emu"));
    // The variable is restored when the test ends.
    const EmulatorVariable emulator(QDir(Path("emu")).filePath("emu.sh").toUtf8());
    const QString args = QDir(Path("emu")).filePath("args.txt");
    auto played = [&] {
        // This waits up to 10 seconds, in 20 ms steps, for the emulator to write args.txt.
        // Removing the file returns true only if it was there, and clears it for the next play.
        for (int waited = 0; waited < 10000 && !QFileInfo::exists(args); waited += 20)
            QTest::qWait(20);
        return QFile::remove(args);
    };

    // A level that is clean over the image (whose monsters stand on open
    // floor here): no question.
    Bytes open(LayoutCells, 0);
    // Cell 5 is an exit and the start at (1, 1) is on floor, so this level has no finding.
    open[5] = 4;
    TheDoc().AddResources({MakeRes(LevelLayout, 4, open), MakeRes(StartingPosition, 4, {1, 1, 1})}, "Add");
    // No ROM has been chosen yet, so Test-play asks for one.
    ui.files.push_back(rom);
    Trigger("mnuFileTestPlay");
    EXPECT_TRUE(played());
    // An empty message list means no question was asked.
    ASSERT_TRUE(ui.messages.empty()) << ui.messages[0].text.toStdString();
    EXPECT_EQ(RomOfRun::Instance().Path(), rom) << "Test-play's ROM is the ROM of this run";

    // Levels with findings: No starts nothing, Yes plays them.
    AddFaultyLevels();
    ui.answers.push_back(Answer::No);
    Trigger("mnuFileTestPlay");
    ASSERT_EQ(ui.messages.size(), 1u);
    const Shown asked = ui.messages[0];
    EXPECT_EQ(asked.title, "Level check");
    EXPECT_EQ(asked.buttons, Buttons::YesNo);
    EXPECT_EQ(asked.icon, Icon::Warning);
    // The findings are joined with CRLF after a count of 2.
    EXPECT_EQ(asked.text, "The level check found 2 problems:\r\n" + kFaultyLines.join("\r\n") + "\r\n\r\nPlay anyway?");
    const QString folder = PlayCommands::Of(main.get())->TestPlayFolder();
    // Each play gets a numbered folder. The first play used 1; the No answer made no folder 2.
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("2"))) << "No made no copy";

    ui.answers.push_back(Answer::Yes);
    Trigger("mnuFileTestPlay");
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(played());
    Bytes expected = image;
    // The copy that was played is the ROM image patched with the whole current patch.
    ASSERT_TRUE(PatchImage(TheDoc().Patch(), expected).ok());
    EXPECT_EQ(ReadFile(QDir(folder).filePath("2/Ombrelane.vb")), expected);

    // A long list is cut short; the window lists it whole.
    std::vector<Resource> many;
    // Levels 10 to 29 add 20 levels, each with a floor layout and no exit: 20 new findings plus
    // the earlier 2 makes 22.
    for (std::uint8_t level = 10; level < 30; ++level) {
        many.push_back(MakeRes(LevelLayout, level, Bytes(LayoutCells, 0)));
        many.push_back(MakeRes(StartingPosition, level, {0, 23, 1}));
    }
    TheDoc().AddResources(std::move(many), "Add");
    ui.answers.push_back(Answer::No);
    Trigger("mnuFileTestPlay");
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_TRUE(ui.messages[2].text.startsWith("The level check found 22 problems:\r\n"));
    // The message lists 15 findings, and 15 + 7 more accounts for all 22.
    EXPECT_EQ(ui.messages[2].text.count("\r\nlevel "), 15);
    EXPECT_TRUE(ui.messages[2].text.endsWith("… and 7 more (Resource ▸ Check Levels… lists them all).\r\n\r\nPlay anyway?"));
}
