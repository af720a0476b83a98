// Keys and focus across the program's windows: the document commands from the
// editors, Enter on buttons, access keys followed at once by Enter, and where
// the focus goes.
#include "harness.h"

#include "document/patchfile.h"
#include "ui/editors/resourceeditor.h"
#include "ui/main/addresourcedialog.h"
#include "ui/main/descriptiondialog.h"
#include "ui/main/mainwindow.h"
#include "ui/common/keyboard.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

void Activate(QWidget* window)
{
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

class Keyboard : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        main->Start("");
        Activate(main.get());
    }

    // Adds a resource of the kind through Resource > Add and returns its editor, active.
    ResourceEditor* AddAndEdit(int kind)
    {
        AddThroughDialog(kind);
        ResourceEditor* editor = ActiveEditor();
        if (editor)
            Activate(editor);
        return editor;
    }
    QLineEdit* IndexBox() { return ActiveEditor()->findChild<QLineEdit*>("txtIndex"); }
    void TypeIndex(const QString& text)
    {
        QLineEdit* box = IndexBox();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
};

// Every command marked for the editors answers its keys there, after the
// editor's commit step; Delete stays a text edit.
TEST_F(Keyboard, DocumentCommandsAnswerTheirKeysInTheEditorsAfterTheCommit)
{
    struct Case {
        const char* name;
        QKeySequence keys;
        std::function<void()> script; // the user's answers
        std::function<void()> check;
    };
    const Case cases[] = {
        {"Save (untitled)", QKeySequence(Qt::CTRL | Qt::Key_S), [&] { ui.files.push_back(Path("a.orl")); },
         [&] {
             ASSERT_EQ(ui.fileRequests.size(), 1u);
             EXPECT_EQ(ui.fileRequests[0].title, "Save patch as…");
             QFile f(Path("a.orl"));
             ASSERT_TRUE(f.open(QIODevice::ReadOnly));
             const std::vector<std::uint8_t> expected = SerializePatch(TheDoc().Patch());
             EXPECT_EQ(f.readAll(), QByteArray(reinterpret_cast<const char*>(expected.data()),
                                               static_cast<qsizetype>(expected.size())));
             EXPECT_EQ(TheDoc().Patch().Res(1).Index, 7);
         }},
        {"Save As", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [&] { ui.files.push_back(std::nullopt); },
         [&] {
             ASSERT_EQ(ui.fileRequests.size(), 1u);
             EXPECT_EQ(ui.fileRequests[0].title, "Save patch as…");
         }},
        {"Open", QKeySequence(Qt::CTRL | Qt::Key_O),
         [&] {
             ui.answers.push_back(Answer::No);
             ui.files.push_back(std::nullopt);
         },
         [&] { EXPECT_EQ(ui.Titles(), QStringList({"Save changes?"})); }},
        {"New", QKeySequence(Qt::CTRL | Qt::Key_N), [&] { ui.answers.push_back(Answer::No); },
         [&] {
             EXPECT_EQ(TheDoc().Patch().ResourceCount(), 0);
             EXPECT_EQ(ActiveEditor(), nullptr);
         }},
        {"Readme", QKeySequence(Qt::Key_F1), [] {}, [&] { EXPECT_NE(main->Readme(), nullptr); }},
        {"Exit", QKeySequence(Qt::CTRL | Qt::Key_Q), [&] { ui.answers.push_back(Answer::No); },
         [&] { EXPECT_FALSE(main->isVisible()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main = std::make_unique<MainWindow>();
        main->show();
        main->Start("");
        ui.messages.clear();
        ui.fileRequests.clear();
        ResourceEditor* editor = AddAndEdit(LevelPassword);
        ASSERT_NE(editor, nullptr);
        TypeIndex("7");
        c.script();
        QTest::keySequence(editor, c.keys);
        // The index reached the resource and its row before the command ran.
        if (TheDoc().Patch().ResourceCount() > 0) {
            EXPECT_EQ(main->lstResources->item(0)->text(), "level password #7");
        }
        c.check();
        EXPECT_TRUE(ui.answers.empty());
        EXPECT_TRUE(ui.files.empty());
        FlushDeletes();
    }

    // Delete in an editor's box deletes text and removes no resource.
    main = std::make_unique<MainWindow>();
    main->show();
    main->Start("");
    ui.messages.clear();
    ResourceEditor* editor = AddAndEdit(LevelPassword);
    ASSERT_NE(editor, nullptr);
    TypeIndex("12");
    IndexBox()->setCursorPosition(0);
    QTest::keyClick(IndexBox(), Qt::Key_Delete);
    EXPECT_EQ(IndexBox()->text(), "2");
    EXPECT_EQ(TheDoc().Patch().ResourceCount(), 1);
    EXPECT_TRUE(ui.messages.empty());
}

// A command another part of the program adds to the main window later, and
// marks, answers in the editors too, after the commit.
TEST_F(Keyboard, ACommandMarkedLaterIsPickedUpByTheNextEditor)
{
    int ran = 0;
    int indexSeen = -1;
    QAction* later = main->menuBar()->findChild<QMenu*>("mnuFile")->addAction("Later");
    later->setShortcut(QKeySequence(Qt::Key_F11)); // a key no command of the program uses
    later->setProperty(EverywhereProperty, true);
    QObject::connect(later, &QAction::triggered, [&] {
        ++ran;
        indexSeen = TheDoc().Patch().Res(1).Index;
    });
    QAction* unmarked = main->menuBar()->findChild<QMenu*>("mnuFile")->addAction("Unmarked");
    unmarked->setShortcut(QKeySequence(Qt::Key_F12));
    QObject::connect(unmarked, &QAction::triggered, [&] { ran += 100; });

    ResourceEditor* editor = AddAndEdit(LevelTimes);
    ASSERT_NE(editor, nullptr);
    TypeIndex("9");
    QTest::keyClick(editor, Qt::Key_F12);
    EXPECT_EQ(ran, 0);
    QTest::keyClick(editor, Qt::Key_F11);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(indexSeen, 9);
    // While a dialog is up the editor is disabled and the key does nothing.
    main->ShowAbout();
    QTest::keyClick(editor, Qt::Key_F11);
    EXPECT_EQ(ran, 1);
}

TEST_F(Keyboard, EnterPressesTheFocusedButtonElseTheDefault)
{
    // Add: Tab, Tab to Cancel, then Enter adds nothing.
    main->AddResource();
    auto* add = qobject_cast<AddResourceDialog*>(main->OpenDialog());
    ASSERT_NE(add, nullptr);
    Activate(add);
    add->optKind[0]->setFocus();
    QTest::keyClick(add, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), add->cmdCancel);
    QTest::keyClick(add->cmdCancel, Qt::Key_Return);
    FlushDeletes();
    EXPECT_EQ(main->OpenDialog(), nullptr);
    EXPECT_EQ(TheDoc().Patch().ResourceCount(), 0);

    // With the focus on an option, Enter is OK.
    main->AddResource();
    add = qobject_cast<AddResourceDialog*>(main->OpenDialog());
    ASSERT_NE(add, nullptr);
    add->optKind[4]->click();
    QTest::keyClick(add->optKind[4], Qt::Key_Enter, Qt::KeypadModifier);
    FlushDeletes();
    ASSERT_EQ(TheDoc().Patch().ResourceCount(), 1);
    EXPECT_EQ(TheDoc().Patch().Res(1).Kind, LevelTimes);

    // Description: Enter on OK stores, on Cancel drops, in the box types a break.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        TheDoc().PatchForUnconvertedCallers().Description = "old";
        main->EditDescription();
        auto* dlg = qobject_cast<DescriptionDialog*>(main->OpenDialog());
        ASSERT_NE(dlg, nullptr);
        Activate(dlg);
        dlg->txtDescription->setFocus();
        dlg->txtDescription->moveCursor(QTextCursor::End);
        QTest::keyClick(dlg->txtDescription, Qt::Key_Return);
        QTest::keyClicks(dlg->txtDescription, "new");
        QPushButton* button = ok ? dlg->cmdOK : dlg->cmdCancel;
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        FlushDeletes();
        EXPECT_EQ(main->OpenDialog(), nullptr);
        EXPECT_EQ(TheDoc().Patch().Description, ok ? "old\r\nnew" : "old");
    }
}

// Qt selects an option about 100 ms after its access key; an Enter typed
// before that confirmed the option selected before.
TEST_F(Keyboard, AnAccessKeyFollowedAtOnceByEnterConfirmsThatOption)
{
    main->AddResource();
    auto* add = qobject_cast<AddResourceDialog*>(main->OpenDialog());
    ASSERT_NE(add, nullptr);
    Activate(add);
    QTest::keyClick(add, Qt::Key_M, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    FlushDeletes();
    ASSERT_EQ(TheDoc().Patch().ResourceCount(), 1);
    EXPECT_EQ(TheDoc().Patch().Res(1).Kind, LevelMonsters);

    // The monsters editor writes the kind at once, so the next command sees it.
    ResourceEditor* monsters = ActiveEditor();
    ASSERT_NE(monsters, nullptr);
    Activate(monsters);
    QTest::keyClick(monsters, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(TheDoc().Patch().Res(1).at(0), 3) << "Faceless";

    // The layout editor paints with the tool chosen a moment ago.
    main->SelectRow(-1);
    ResourceEditor* layout = AddAndEdit(LevelLayout);
    ASSERT_NE(layout, nullptr);
    QTest::keyClick(layout, Qt::Key_D, Qt::AltModifier);
    QWidget* pic = layout->findChild<QWidget*>("picLayout");
    QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(TheDoc().Patch().Res(2).at(0), 3) << "Door";

    // Music: the option is selected before anything else can read it.
    ResourceEditor* music = AddAndEdit(MusicSelection);
    ASSERT_NE(music, nullptr);
    QTest::keyClick(music, Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(music->findChild<QRadioButton*>("optMusicsel(8)")->isChecked());
    music->CommitIfPending();
    EXPECT_EQ(TheDoc().Patch().GetWordLE(3, 0), 0x8FE);
}

// Leaving for another program commits nothing and warns about nothing; the
// next window of this program to become active brings the commit.
TEST_F(Keyboard, CommitWaitsWhileTheProgramHasNoActiveWindow)
{
    ResourceEditor* editor = AddAndEdit(LevelPassword);
    ASSERT_NE(editor, nullptr);
    ui.messages.clear();
    TypeIndex("46");
    QApplication::setActiveWindow(nullptr);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(TheDoc().Patch().Res(1).Index, 0);

    // Back to the editor: still nothing; then to the main window.
    Activate(editor);
    EXPECT_TRUE(ui.messages.empty());
    QApplication::setActiveWindow(nullptr);
    Activate(main.get());
    EXPECT_EQ(ui.Titles(), QStringList({"Invalid index"}));
    EXPECT_EQ(TheDoc().Patch().Res(1).Index, 46);

    // Any other window of the program counts, the Readme as well.
    main->ShowReadme();
    ASSERT_NE(main->Readme(), nullptr);
    Activate(editor);
    TypeIndex("6");
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(TheDoc().Patch().Res(1).Index, 46);
    Activate(main->Readme());
    EXPECT_EQ(TheDoc().Patch().Res(1).Index, 6);
}

// A disabled window the user activates while a dialog is up hands the
// activation back to the dialog, which then takes Esc.
TEST_F(Keyboard, TheDialogUpKeepsTheKeyboard)
{
    ResourceEditor* editor = AddAndEdit(LevelTimes);
    ASSERT_NE(editor, nullptr);
    for (const char* which : {"editor", "main"}) {
        SCOPED_TRACE(which);
        main->ShowAbout();
        QPointer<QWidget> about = main->OpenDialog();
        ASSERT_FALSE(about.isNull());
        Activate(about);
        // The window manager is told not to give them the focus meanwhile.
        EXPECT_TRUE(editor->windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus);
        EXPECT_TRUE(main->windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus);
        QWidget* clicked = std::string(which) == "editor" ? static_cast<QWidget*>(editor) : main.get();
        // A window manager that activates it all the same, as on a click.
        clicked->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        clicked->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == clicked; }, 1000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == about; }));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : about.data(), Qt::Key_Escape);
        FlushDeletes();
        EXPECT_TRUE(about.isNull());
        EXPECT_TRUE(main->isEnabled());
        EXPECT_FALSE(editor->windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus);
        EXPECT_FALSE(main->windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus);
    }
}

TEST_F(Keyboard, RemovingAMonsterLeavesTheFocusOnTheList)
{
    ResourceEditor* editor = AddAndEdit(LevelMonsters);
    ASSERT_NE(editor, nullptr);
    auto* add = editor->findChild<QPushButton*>("cmdAdd");
    auto* list = editor->findChild<QListWidget*>("lstMonsters");
    for (int i = 0; i < 3; ++i)
        add->click();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_EQ(list->currentRow(), 1);
    QTest::mouseClick(editor->findChild<QPushButton*>("cmdRemove"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(QApplication::focusWidget(), list);
    // The next key goes to the list, not into the index box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
    EXPECT_EQ(IndexBox()->text(), "0");
}

TEST_F(Keyboard, MainListKeepsItsSelectionAndTheFirstDownSelectsTheFirstRow)
{
    Patch p;
    for (int kind : {LevelPassword, LevelTimes, IpsPatch})
        p.AddResource(static_cast<std::uint8_t>(kind));
    {
        QFile f(Path("three.orl"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::vector<std::uint8_t> bytes = SerializePatch(p);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    ui.files.push_back(Path("three.orl"));
    main->OpenPatch();
    ASSERT_EQ(main->lstResources->count(), 3);
    Activate(main.get());
    main->lstResources->setFocus(Qt::TabFocusReason);
    QTest::keyClick(main->lstResources, Qt::Key_Down);
    EXPECT_EQ(main->SelectedRow(), 0);
    QTest::keyClick(main->lstResources, Qt::Key_Down);
    EXPECT_EQ(main->SelectedRow(), 1);

    // A click below the rows keeps the selection, so Edit still opens it.
    QWidget* viewport = main->lstResources->viewport();
    const QPoint below(10, viewport->height() - 3);
    ASSERT_FALSE(main->lstResources->indexAt(below).isValid());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, below);
    EXPECT_EQ(main->SelectedRow(), 1);
    main->EditResource();
    EXPECT_EQ(TheDoc().CurrentResource, 2);
}

} // namespace
