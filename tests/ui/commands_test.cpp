// The program's commands from the one table, wherever they are asked for,
// and the windows a dialog or a message box holds still while it is up.
#include "harness.h"

#include "ui/common/commands.h"
#include "ui/editors/resourceeditor.h"
#include "ui/level/levelwindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>

using namespace korvane;
using namespace korvane::test;

namespace {

class Commands : public LevelFixture {
protected:
    LevelWindow* Open(int level) { return OpenLevelWindow(Doc(), level, main.get()); }
};

// Each command the table names is the main window's action of that name, in
// its menu, and the one every other window reaches by its id.
TEST_F(Commands, EachIdIsTheMainWindowsActionInItsMenu)
{
    const std::map<CommandId, std::pair<const char*, const char*>> some = {
        {CommandId::New, {"mnuFile", "mnuFileNew"}},
        {CommandId::TestPlay, {"mnuFile", "mnuFileTestPlay"}},
        {CommandId::Redo, {"mnuEdit", "mnuEditRedo"}},
        {CommandId::Remove, {"mnuResource", "mnuResourceRemove"}},
        {CommandId::About, {"mnuHelp", "mnuHelpAbout"}},
    };
    for (const auto& [id, where] : some) {
        SCOPED_TRACE(where.second);
        QAction* action = CommandAction(id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action, main->findChild<QAction*>(where.second));
        EXPECT_TRUE(main->menuBar()->findChild<QMenu*>(where.first)->actions().contains(action));
    }
    for (std::size_t i = 0; i < CommandCount; ++i)
        EXPECT_NE(CommandAction(static_cast<CommandId>(i)), nullptr) << i;
}

// A key of a command that works from every window stores what was typed in
// the Level window first: Ctrl+Z there takes back the typed password as a
// step of its own. Delete, the main window's only, stays a text edit there.
TEST_F(Commands, KeysInALevelWindowStoreTheTypedValueFirst)
{
    const int password = AddLevelResource(LevelPassword, 1);
    LevelWindow* w = Open(1);
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto* box = w->findChild<QLineEdit*>("levelPassword");
    ASSERT_NE(box, nullptr);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "ab");
    ASSERT_EQ(Doc().Patch().Res(password).Data, (std::vector<std::uint8_t>{'Q', 'A', 'M', 'B'}));

    QTest::keySequence(box, QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(Doc().Patch().Res(password).Data, (std::vector<std::uint8_t>{'Q', 'A', 'M', 'B'}));
    EXPECT_EQ(box->text(), "QAMB");
    ASSERT_TRUE(Doc().History().CanRedo());
    EXPECT_EQ(Doc().History().RedoName(), "Edit password");

    main->SelectRow(0);
    box->setCursorPosition(0);
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->text(), "AMB");
    EXPECT_EQ(Doc().Patch().ResourceCount(), 1);
    EXPECT_TRUE(ui.messages.empty());
}

// While one of the program's dialogs is up, every other window is disabled,
// the Level windows with the main window and the editor; when it ends they
// are enabled again, the Level window's box with the focus it had.
TEST_F(Commands, ADialogDisablesEveryOtherWindowUntilItEnds)
{
    AddLevelResource(LevelPassword, 1);
    main->SelectRow(0);
    RunCommand(CommandId::Edit);
    QPointer<ResourceEditor> editor = ActiveEditor();
    ASSERT_FALSE(editor.isNull());
    LevelWindow* w = Open(1);
    auto* box = w->findChild<QLineEdit*>("levelPassword");
    box->setFocus();
    ASSERT_EQ(w->focusWidget(), box);

    RunCommand(CommandId::About);
    QPointer<QWidget> about = main->OpenDialog();
    ASSERT_FALSE(about.isNull());
    EXPECT_TRUE(about->isEnabled());
    for (QWidget* other : std::initializer_list<QWidget*>{main.get(), editor.data(), w})
        EXPECT_FALSE(other->isEnabled()) << other->objectName().toStdString();
    // The Level window's keys run nothing behind the dialog.
    const std::size_t requests = ui.fileRequests.size();
    QTest::keySequence(box, QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(ui.fileRequests.size(), requests);

    QTest::keyClick(about, Qt::Key_Escape);
    FlushDeletes();
    EXPECT_TRUE(about.isNull());
    for (QWidget* other : std::initializer_list<QWidget*>{main.get(), editor.data(), w})
        EXPECT_TRUE(other->isEnabled()) << other->objectName().toStdString();
    EXPECT_EQ(w->focusWidget(), box);
}

// The same for the real message box and the "Whole level" dialog, which run
// modally: the windows that do not hold them are disabled while they are up.
TEST_F(Commands, AModalWindowDisablesTheOtherWindowsWhileItIsUp)
{
    AddLevelResource(LevelPassword, 1);
    LevelWindow* w = Open(1);
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"message box", [&] { ShowMessage(main.get(), Message{"Text", "Title", Icon::Information}); }},
        {"Whole level", [] { RunCommand(CommandId::WholeLevel); }},
    };
    SetPlatform(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            QWidget* up = QApplication::activeModalWidget();
            ASSERT_NE(up, nullptr);
            seen = true;
            EXPECT_TRUE(up->isEnabled());
            EXPECT_FALSE(w->isEnabled());
            if (auto* dialog = qobject_cast<QDialog*>(up))
                dialog->reject();
        });
        c.open();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(w->isEnabled());
        EXPECT_TRUE(main->isEnabled());
    }
    SetPlatform(&ui);
}

} // namespace
