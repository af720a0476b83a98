// Resource ▸ Add Levels from ROM… driven through the main window.
#include "harness.h"

#include "rom/levelreader.h"
#include "support/leveltest.h"
#include "ui/main/addlevelsdialog.h"
#include "ui/main/addresourcedialog.h"
#include "ui/main/mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

// A main window whose scratch folder holds game.vb as GameRom() builds it, so every one of the 46
// level lists reads until a test writes another image over `rom`.
class AddLevelsTest : public MainWindowFixture {
protected:
    QString rom;

    void SetUp() override
    {
        // The base fixture is set up first, so its window and the folder `dir` exist before the
        // image is written into it.
        MainWindowFixture::SetUp();
        rom = dir.filePath("game.vb");
        romtest::WriteFile(rom, romtest::GameRom());
    }

    // The chooser after picking `path` in the file dialog, or null.
    AddLevelsDialog* Choose(const QString& path)
    {
        // The queued path is the file dialog's answer. OpenDialog() then gives the chooser, or
        // null when the image was refused and no chooser opened.
        ui.files.push_back(path);
        main->findChild<QAction*>("mnuResourceAddLevels")->trigger();
        return qobject_cast<AddLevelsDialog*>(main->OpenDialog());
    }
};

} // namespace

TEST_F(AddLevelsTest, AppendsTheChosenKindsOfTheChosenLevelsInLevelOrder)
{
    // One row is there before the addition and the document is marked saved, so a later
    // IsModified() speaks of the addition alone and Undo can take it back to unmodified.
    ShowRow(*main, TheDoc().PatchForUnconvertedCallers().AddResource(IpsPatch));
    TheDoc().MarkSaved();
    AddLevelsDialog* dlg = Choose(rom);
    ASSERT_NE(dlg, nullptr);
    // While the chooser is open the main window is disabled, and it comes back once the chooser
    // closes.
    EXPECT_FALSE(main->isEnabled());
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].filter, "Virtual Boy ROM (*.vb)|*.vb");
    EXPECT_EQ(ui.fileRequests[0].defaultExt, ".vb");
    for (QCheckBox* c : dlg->chkKind)
        EXPECT_TRUE(c->isChecked());
    EXPECT_FALSE(dlg->cmdOK->isEnabled()); // no level chosen yet

    // Chosen out of order; added in level order.
    dlg->lstLevels->item(44)->setSelected(true);
    dlg->lstLevels->item(4)->setSelected(true);
    dlg->chkKind[1]->setChecked(false); // password
    dlg->chkKind[4]->setChecked(false); // music
    // Four kinds stay checked (layout, starting position, times, monsters), so two levels give
    // eight new resources.
    dlg->cmdOK->click();
    FlushDeletes();

    EXPECT_EQ(main->OpenDialog(), nullptr);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(ui.messages.empty());
    // Level 4's four rows come before level 44's, although 44 was selected first, and each level
    // keeps the kind order.
    EXPECT_EQ(Rows(main->lstResources),
              (QStringList{"IPS patch #0", "level layout #4", "starting position #4", "level times #4",
                           "level monsters #4", "level layout #44", "starting position #44", "level times #44",
                           "level monsters #44"}));
    // Rows count from zero, so row 8 is the last of the eight added.
    EXPECT_EQ(main->SelectedRow(), 8);
    EXPECT_TRUE(TheDoc().IsModified());
    const std::vector<std::uint8_t> image = romtest::GameRom();
    // Res() counts from one: Res(9) is the ninth resource, row 8, level monsters #44. Res(2) is
    // row 1, level layout #4. Each must equal what the level reader gives for that image.
    EXPECT_EQ(TheDoc().Patch().Res(9), ReadLevelResource(image, 44, LevelMonsters).value());
    EXPECT_EQ(TheDoc().Patch().Res(2), ReadLevelResource(image, 4, LevelLayout).value());

    // The whole addition is one step: Undo takes all eight rows away at once.
    QAction* undo = main->findChild<QAction*>("mnuEditUndo");
    EXPECT_EQ(undo->text(), "&Undo Add 8 resources from ROM");
    undo->trigger();
    EXPECT_EQ(Rows(main->lstResources), QStringList{"IPS patch #0"});
    // Undo reaches the state saved before the addition, so the document is unmodified again.
    EXPECT_FALSE(TheDoc().IsModified());
    main->findChild<QAction*>("mnuEditRedo")->trigger();
    EXPECT_EQ(main->lstResources->count(), 9);
    EXPECT_EQ(TheDoc().Patch().Res(9), ReadLevelResource(image, 44, LevelMonsters).value());
}

TEST_F(AddLevelsTest, CancelAndRefusedImagesAddNothing)
{
    // A null answer stands for the file dialog being cancelled, and then no chooser opens.
    ui.files.push_back(std::nullopt);
    main->AddLevels();
    EXPECT_EQ(main->OpenDialog(), nullptr);

    std::vector<std::uint8_t> padded = romtest::GameRom();
    // One byte more than the 1 MiB image gives 1048577 bytes, a size the reader refuses before any
    // chooser opens.
    padded.push_back(0);
    const QString paddedRom = dir.filePath("padded.vb");
    romtest::WriteFile(paddedRom, padded);
    EXPECT_EQ(Choose(paddedRom), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    // Nothing is patched here: the refusal speaks of reading, and says what the file is.
    EXPECT_TRUE(ui.messages[0].text.startsWith("padded.vb (1048577 bytes, CRC32 ")) << ui.messages[0].text.toStdString();
    EXPECT_TRUE(ui.messages[0].text.endsWith(
        "This image is 1048577 bytes: the game with more after it, a padded or patched image; the game is 1 MiB."))
        << ui.messages[0].text.toStdString();
    EXPECT_EQ(ui.messages[0].title, "Can't read ROM");

    AddLevelsDialog* dlg = Choose(rom);
    ASSERT_NE(dlg, nullptr);
    dlg->lstLevels->item(3)->setSelected(true);
    // Cancel drops a selection already made, and nothing is added.
    dlg->cmdCancel->click();
    FlushDeletes();
    EXPECT_EQ(main->OpenDialog(), nullptr);
    EXPECT_EQ(main->lstResources->count(), 0);
    EXPECT_FALSE(TheDoc().IsModified());
    EXPECT_TRUE(main->isEnabled());
}

TEST_F(AddLevelsTest, TheResourceLimitAndUnreadableLevelsStopBeforeAnythingIsAdded)
{
    // 250 rows, then marked saved. The limit message below shows five more fit, so six kinds of
    // one level are refused before anything is read.
    for (int k = 0; k < 250; ++k)
        ShowRow(*main, TheDoc().PatchForUnconvertedCallers().AddResource(LevelTimes));
    TheDoc().MarkSaved();

    std::vector<std::uint8_t> broken = romtest::GameRom();
    // Level 9's pointer now leads to offset 0x200000, past the end of the 1 MiB image, so its
    // monster list cannot be read.
    romtest::PutLong(broken, 0x42450 + 4 * 9, 0x07200000);
    romtest::WriteFile(rom, broken);
    AddLevelsDialog* dlg = Choose(rom);
    ASSERT_NE(dlg, nullptr);
    dlg->lstLevels->item(9)->setSelected(true);
    dlg->cmdOK->click(); // six more would make 256
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Resource limit reached");
    EXPECT_EQ(ui.messages[0].text, "The selection needs 6 resources, but only 5 more fit in this patch.\r\n"
                                   "Choose fewer levels or kinds.");
    EXPECT_EQ(main->OpenDialog(), dlg) << "kept open with the selection";
    EXPECT_TRUE(dlg->lstLevels->item(9)->isSelected());

    // Unchecking the first kind leaves five, which fit. The limit passes, and the unreadable
    // monster list is what stops it now.
    dlg->chkKind[0]->setChecked(false); // five fit
    dlg->cmdOK->click();
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(ui.messages[1].text.startsWith("Level 9 cannot be read from the ROM")) << ui.messages[1].text.toStdString();
    // The failed read added none of the five, and the document is still unmodified.
    EXPECT_EQ(main->lstResources->count(), 250);
    EXPECT_FALSE(TheDoc().IsModified());

    // Four kinds of level 9 read, giving 254 rows with the last added, row 253, selected.
    dlg->chkKind[5]->setChecked(false); // without monsters level 9 reads
    dlg->cmdOK->click();
    FlushDeletes();
    EXPECT_EQ(main->lstResources->count(), 254);
    EXPECT_EQ(main->SelectedRow(), 253);

    // The 255th row fills the patch.
    ShowRow(*main, TheDoc().PatchForUnconvertedCallers().AddResource(LevelTimes));
    // With the patch full the refusal comes before any file is asked for: the request count stays
    // at the one made by Choose above.
    main->AddLevels(); // full: refused before the file dialog
    EXPECT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(ui.messages.back().title, "Resource limit reached");
    EXPECT_TRUE(ui.files.empty());
    EXPECT_EQ(ui.fileRequests.size(), 1u);
}

TEST_F(AddLevelsTest, TheEntryFollowsEditAfterASeparatorWithAnAccessKeyOfItsOwn)
{
    auto* menu = main->findChild<QMenu*>("mnuResource");
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (QAction* a : menu->actions())
        captions << (a->isSeparator() ? QString("-") : a->text());
    EXPECT_EQ(captions.mid(0, 5), (QStringList{"&Add…", "&Remove", "&Edit", "-", "Add &Levels from ROM…"}));
    // No two entries of the menu share an access key.
    QSet<QChar> keys;
    for (const QString& c : captions) {
        if (c == "-")
            continue;
        // The character after '&' is the access key. It is lowercased because a key is matched
        // without regard to case.
        const QChar key = c.at(c.indexOf('&') + 1).toLower();
        EXPECT_FALSE(keys.contains(key)) << c.toStdString();
        keys.insert(key);
    }
}

TEST_F(AddLevelsTest, AfterAMessageOverItTheDialogHasTheKeyboardAgain)
{
    AddLevelsDialog* dlg = Choose(rom);
    ASSERT_NE(dlg, nullptr);
    QApplication::setActiveWindow(dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
    // 46 levels with all six kinds checked need 276 resources, more than fit, so OK raises the
    // limit message.
    dlg->lstLevels->selectAll(); // 46 levels of six kinds: over the limit

    // The real message box, closed by the user's OK. Openbox then gave the
    // keyboard to no window at all, as the dialog is a tool window and the
    // disabled main window refuses it.
    SetPlatform(nullptr);
    bool shown = false;
    // The timer fires inside the message box's modal loop. It accepts the box and then clears the
    // active window, leaving the state in which no window had the keyboard.
    QTimer::singleShot(50, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = true;
            box->accept();
            QCoreApplication::processEvents();
            QApplication::setActiveWindow(nullptr);
        }
    });
    dlg->cmdOK->click();
    // The test platform is put back only after the click returns, that is, after the real box has
    // closed.
    SetPlatform(&ui);
    ASSERT_TRUE(shown);

    // A QPointer turns null when the dialog is deleted, which shows that Esc closed it.
    QPointer<AddLevelsDialog> alive(dlg);
    // Waited for rather than timed: on a busy machine the activation can
    // arrive some events later.
    ASSERT_TRUE(QTest::qWaitFor([dlg] { return QApplication::activeWindow() == dlg; }, 2000))
        << "the dialog did not get the keyboard back";
    // Esc reaches it and cancels.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The dialog is deleted later, so pending deletes must run before the pointer is checked.
    FlushDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(main->lstResources->count(), 0);
}

TEST_F(AddLevelsTest, TheFirstDownInTheLevelListSelectsLevelZero)
{
    AddLevelsDialog* dlg = Choose(rom);
    ASSERT_NE(dlg, nullptr);
    QApplication::setActiveWindow(dlg);
    // Focus arrives as the dialog's access key would bring it, with no current row set.
    dlg->lstLevels->setFocus(Qt::ShortcutFocusReason); // Alt+V
    QTest::keyClick(dlg->lstLevels, Qt::Key_Down);
    // With nothing current, the first Down selects level 0 rather than moving past it, and OK
    // becomes enabled.
    EXPECT_EQ(dlg->lstLevels->selectedItems(), QList<QListWidgetItem*>{dlg->lstLevels->item(0)});
    EXPECT_TRUE(dlg->cmdOK->isEnabled());
    QTest::keyClick(dlg->lstLevels, Qt::Key_Down);
    EXPECT_EQ(dlg->lstLevels->selectedItems(), QList<QListWidgetItem*>{dlg->lstLevels->item(1)});

    // With the frame left on level 5 and nothing selected, Down takes level 5.
    dlg->lstLevels->setCurrentRow(5, QItemSelectionModel::NoUpdate);
    // The current row stays 5 while nothing is selected.
    dlg->lstLevels->clearSelection();
    QTest::keyClick(dlg->lstLevels, Qt::Key_Down);
    EXPECT_EQ(dlg->lstLevels->selectedItems(), QList<QListWidgetItem*>{dlg->lstLevels->item(5)});
}

TEST_F(AddLevelsTest, CtrlASelectsEveryLevelAndALevelAlreadyThereIsAddedOnlyWhenTheUserSaysSo)
{
    AddLevelsDialog* dlg = Choose(rom);
    ASSERT_NE(dlg, nullptr);
    QApplication::setActiveWindow(dlg);
    dlg->lstLevels->setFocus(Qt::ShortcutFocusReason);
    // Ctrl+A in the list selects all LevelCount levels.
    QTest::keyClick(dlg->lstLevels, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dlg->lstLevels->selectedItems().size(), LevelCount);
    dlg->cmdCancel->click();
    FlushDeletes();

    // Adds the given levels with only chkKind[3], level times, checked, so each level gives one
    // row.
    const auto addLevels = [&](std::initializer_list<int> levels) {
        AddLevelsDialog* d = Choose(rom);
        ASSERT_NE(d, nullptr);
        for (QCheckBox* c : d->chkKind)
            c->setChecked(c == d->chkKind[3]); // level times alone
        for (int level : levels)
            d->lstLevels->item(level)->setSelected(true);
        d->cmdOK->click();
        FlushDeletes();
    };
    addLevels({3});
    ASSERT_EQ(Rows(main->lstResources), QStringList({"level times #3"}));
    EXPECT_TRUE(ui.messages.empty()) << "nothing to ask the first time";

    // No declines only the level already present: level 3 is skipped and level 4 is still added.
    ui.answers = {Answer::No};
    addLevels({3, 4});
    ASSERT_EQ(ui.messages.size(), 1u);
    // Only level 3 is asked about, since level 4 is not in the patch yet.
    EXPECT_EQ(ui.messages[0].text, "Level 3 is already in this patch. Add it again?");
    EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
    EXPECT_EQ(Rows(main->lstResources), QStringList({"level times #3", "level times #4"}));

    // Yes adds level 3 a second time, after the rows already there.
    ui.answers = {Answer::Yes};
    addLevels({3});
    EXPECT_EQ(Rows(main->lstResources), QStringList({"level times #3", "level times #4", "level times #3"}));
}

// Both dialogs take their captions from the table of kinds; the buttons'
// texts and access keys must stay exactly these.
TEST_F(AddLevelsTest, AddDialogsShowEachKindsCaptionAndAccessKey)
{
    main->AddResource();
    auto* add = qobject_cast<AddResourceDialog*>(main->OpenDialog());
    ASSERT_NE(add, nullptr);
    const QStringList addCaptions = {"Level &layout", "Level &password", "&Starting position", "&IPS patch",
                                     "Level &times",  "Music selectio&n", "Level &monsters"};
    // The Add dialog has seven kinds, IPS patch among them. The levels dialog below has six,
    // without IPS patch, in the same order.
    ASSERT_EQ(std::size(add->optKind), std::size_t(addCaptions.size()));
    for (int i = 0; i < addCaptions.size(); ++i)
        EXPECT_EQ(add->optKind[i]->text(), addCaptions[i]);
    add->cmdCancel->click();
    FlushDeletes();

    AddLevelsDialog* levels = Choose(rom);
    ASSERT_NE(levels, nullptr);
    const QStringList levelCaptions = {"Level &layout", "Level &password",  "&Starting position",
                                       "Level &times",  "Music selectio&n", "Level &monsters"};
    ASSERT_EQ(std::size(levels->chkKind), std::size_t(levelCaptions.size()));
    for (int i = 0; i < levelCaptions.size(); ++i)
        EXPECT_EQ(levels->chkKind[i]->text(), levelCaptions[i]);
}
