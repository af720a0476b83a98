// Undo and redo driven through the windows: every kind of step, the list and
// the open editor after each, the saved state, and the keys.
#include "harness.h"

#include "document/history.h"
#include "document/patchfile.h"
#include "support/romtest.h"
#include "ui/editors/resourceeditor.h"
#include "ui/main/addresourcedialog.h"
#include "ui/main/descriptiondialog.h"
#include "ui/main/mainwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCryptographicHash>
#include <QFocusEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace korvane;
using namespace korvane::test;
using romtest::SameContent;

namespace {

// Public: the table of steps below drives the fixture from its lambdas.
class UndoTest : public MainWindowFixture {
public:
    // Opens a patch of one resource of each kind from a file; the monsters
    // resource (7) has two monsters and resource 8 is a layout the file
    // brought short.
    void OpenSample()
    {
        // Resource 1, which Edit(1) opens, gets index 3 and therefore the caption "level layout
        // #3".
        Patch p = romtest::OneOfEveryKind();
        p.Description = "sample";
        p.Res(1).Index = 3;
        p.Res(1).set(24, 4);
        p.Res(7).Index = 3;
        // Resource 7 gets nine bytes holding two monsters; the first one lists as "(4, 5) tall,
        // bright".
        p.SetResourceLength(7, 9);
        p.Res(7).Data = {2, 1, 0, 4, 5, 0, 0, 6, 7};
        // Added as it stands, with only 100 bytes of 3, so that the Paint case on resource 8 works
        // on the short data.
        Resource shortLayout;
        shortLayout.Length = 100;
        shortLayout.Data.assign(100, 3);
        p.AppendRaw(shortLayout);
        // The patch goes through a file and LoadPatch, so the document starts unmodified and equal
        // to that file. The IsModified checks after undo depend on this.
        const QString path = dir.filePath("sample.orl");
        ASSERT_TRUE(SavePatchFile(p, path).ok());
        main->LoadPatch(path);
        ASSERT_EQ(TheDoc().Patch().ResourceCount(), 8);
        ASSERT_FALSE(TheDoc().IsModified());
    }

    void Edit(int n)
    {
        // Rows count from 0 and resources from 1, so Edit(7) selects row 6.
        main->SelectRow(n - 1);
        main->EditResource();
        ASSERT_NE(ActiveEditor(), nullptr);
    }

    template <class T = QWidget> T* Get(const char* name)
    {
        // Looks only inside the active editor. When the control is missing it records a failure
        // and returns null, and the test carries on.
        T* w = ActiveEditor() ? ActiveEditor()->findChild<T*>(name) : nullptr;
        if (!w)
            ADD_FAILURE() << "no control " << name;
        return w;
    }
    void Click(const char* name) { Get<QAbstractButton>(name)->click(); }
    // Selects everything, deletes it with Backspace and types the new text, so the editor sees key
    // presses the way it would from a user.
    void Type(const char* name, const QString& text)
    {
        QLineEdit* box = Get<QLineEdit>(name);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }
    void SelectMonster(int row) { Get<QListWidget>("lstMonsters")->setCurrentRow(row); }
    void Stroke(std::initializer_list<QPoint> cells)
    {
        QWidget* pic = Get("picLayout");
        // Cell (x, y) maps to the centre of a 16-pixel square: (3, 2) becomes (56, 40).
        auto at = [](QPoint c) { return QPoint(16 * c.x() + 8, 16 * c.y() + 8); };
        // Presses on the first cell, moves through every cell (the first one included) and
        // releases on the last, so the whole path is one stroke.
        QTest::mousePress(pic, Qt::LeftButton, {}, at(*cells.begin()));
        for (QPoint c : cells)
            QTest::mouseMove(pic, at(c));
        QTest::mouseRelease(pic, Qt::LeftButton, {}, at(*(cells.end() - 1)));
    }

    // What the open editor shows of its resource: box texts, list rows,
    // selected options, the size label and the drawn layout.
    std::string Shown()
    {
        ResourceEditor* e = ActiveEditor();
        if (!e)
            return "no editor";
        QStringList parts;
        // A disabled box shows no monster (it keeps a removed one's values).
        for (QLineEdit* box : e->findChildren<QLineEdit*>())
            if (box->isEnabled())
                parts << box->objectName() + "=" + box->text();
        for (QListWidget* list : e->findChildren<QListWidget*>())
            parts << Rows(list).join('|');
        for (QAbstractButton* b : e->findChildren<QAbstractButton*>())
            if (b->isCheckable() && b->isChecked() && b->isEnabled())
                parts << b->objectName();
        if (QLabel* size = e->findChild<QLabel*>("lblSize"))
            parts << size->text();
        // The layout picture's pixels are hashed with MD5, so a drawn change shows up as a
        // different string.
        if (QWidget* pic = e->findChild<QWidget*>("picLayout"))
            parts << QCryptographicHash::hash(
                         QByteArray::fromRawData(reinterpret_cast<const char*>(pic->grab().toImage().constBits()),
                                                 pic->grab().toImage().sizeInBytes()),
                         QCryptographicHash::Md5)
                         .toHex();
        return parts.join(", ").toStdString();
    }

    QString MonsterRows()
    {
        auto* list = ActiveEditor() ? ActiveEditor()->findChild<QListWidget*>("lstMonsters") : nullptr;
        // The result is empty when no editor is open or the editor has no monster list.
        return list ? Rows(list).join('|') : QString();
    }
    // Undoing and redoing these shows the monsters' rows with none selected,
    // so only the rows are compared.
    static bool ChangesTheList(const char* step)
    {
        return QString(step) == "Add Monster" || QString(step) == "Remove Monster";
    }

    // Looked up by object name, these are the Edit menu's own items, which the keys and the menu
    // use.
    QAction* Undo() { return main->findChild<QAction*>("mnuEditUndo"); }
    QAction* Redo() { return main->findChild<QAction*>("mnuEditRedo"); }
};

} // namespace

TEST_F(UndoTest, EveryKindOfStepIsUndoneToTheExactBytesAndRedoneShowingTheResultAtOnce)
{
    struct Case {
        const char* step;                          // as the Redo caption names it
        std::function<void(UndoTest&)> prepare;    // opening, selecting: no step
        std::function<void(UndoTest&)> act;        // the one step
    };
    // Steps started from the main window need nothing opened beforehand.
    const auto none = [](UndoTest&) {};
    // The caption carries the index after the step: typing 5 into layout #3 gives "Edit level
    // layout #5", and the removal of resource 7 names its index 3.
    const std::vector<Case> cases = {
        {"Paint", [](UndoTest& t) { t.Edit(1); t.Click("optTool(3)"); },
         [](UndoTest& t) { t.Stroke({{1, 1}, {2, 1}, {3, 1}, {3, 2}, {20, 20}}); }},
        {"Shift Up", [](UndoTest& t) { t.Edit(1); }, [](UndoTest& t) { t.Click("cmdShift(2)"); }},
        {"Edit level layout #5", [](UndoTest& t) { t.Edit(1); },
         [](UndoTest& t) {
             t.Type("txtIndex", "5");
             // Typed values reach the patch only at this commit, which turns them into one step.
             CommitResourceEditor();
         }},
        {"Paint", [](UndoTest& t) { t.Edit(8); }, [](UndoTest& t) { t.Stroke({{3, 3}}); }},
        {"Add Monster", [](UndoTest& t) { t.Edit(7); }, [](UndoTest& t) { t.Click("cmdAdd"); }},
        {"Remove Monster", [](UndoTest& t) { t.Edit(7); t.SelectMonster(0); },
         [](UndoTest& t) { t.Click("cmdRemove"); }},
        {"Monster Kind", [](UndoTest& t) { t.Edit(7); }, [](UndoTest& t) { t.Click("optKind(0)"); }},
        {"Size and Shade", [](UndoTest& t) { t.Edit(7); t.SelectMonster(1); },
         [](UndoTest& t) { t.Click("optSizeShade(3)"); }},
        {"Paste", [](UndoTest& t) { TheDoc().PasteX = 9; TheDoc().PasteY = 11; t.Edit(7); t.SelectMonster(1); },
         [](UndoTest& t) { t.Click("cmdPaste"); }},
        {"Monster X", [](UndoTest& t) { t.Edit(7); t.SelectMonster(0); },
         [](UndoTest& t) { t.Type("txtX", "17"); }},
        {"Edit level times #4", [](UndoTest& t) { t.Edit(5); },
         [](UndoTest& t) {
             t.Type("txtIndex", "4");
             t.Type("txtStartTime", "999");
             CommitResourceEditor();
         }},
        {"Edit level password #0", [](UndoTest& t) { t.Edit(2); },
         [](UndoTest& t) {
             t.Type("txtPassword", "ab");
             CommitResourceEditor();
         }},
        {"Import IPS", [](UndoTest& t) { t.Edit(4); },
         [](UndoTest& t) {
             const QString path = t.dir.filePath("in.ips");
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // The length of 14 is given because the zero bytes inside would stop a count taken
             // from the string.
             f.write("PATCH\x00\x00\x10\x00\x01\x7F" "EOF", 14);
             f.close();
             // The path is queued in ui.files before the click, so it is there when cmdImport asks
             // for a file.
             t.ui.files.push_back(path);
             t.Click("cmdImport");
         }},
        {"Add level monsters #0", none,
         [](UndoTest& t) { t.AddThroughDialog(LevelMonsters); }},
        {"Remove level monsters #3", [](UndoTest& t) { t.main->SelectRow(6); },
         [](UndoTest& t) {
             // Yes is queued for the question the removal asks.
             t.ui.answers.push_back(Answer::Yes);
             t.main->RemoveResource();
         }},
        {"Description", none,
         [](UndoTest& t) {
             t.main->EditDescription();
             auto* dlg = qobject_cast<DescriptionDialog*>(t.main->OpenDialog());
             ASSERT_NE(dlg, nullptr);
             dlg->txtDescription->setPlainText("changed");
             dlg->cmdOK->click();
             // Deletions still pending are carried out before the snapshot is taken.
             FlushDeletes();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Every case starts again from the same freshly opened file, so "before" is always the
        // saved state.
        ResetDocument();
        OpenSample();
        c.prepare(*this);
        const Patch before = TheDoc().Patch();
        const QStringList rowsBefore = Rows(main->lstResources);
        const std::string shownBefore = Shown();
        const QString rowsShownBefore = MonsterRows();
        c.act(*this);
        const Patch after = TheDoc().Patch();
        const QStringList rowsAfter = Rows(main->lstResources);
        const std::string shownAfter = Shown();
        const QString rowsShownAfter = MonsterRows();
        // A step that changed nothing would make the undo checks meaningless, so the case stops
        // here.
        ASSERT_FALSE(SameContent(before, after));
        EXPECT_TRUE(TheDoc().IsModified());

        Undo()->trigger();
        EXPECT_TRUE(SameContent(TheDoc().Patch(), before));
        EXPECT_EQ(Rows(main->lstResources), rowsBefore);
        // Add opens an editor on the new resource, and undoing the Add takes that resource away
        // together with its editor.
        if (QString(c.step).startsWith("Add level")) {
            EXPECT_EQ(Shown(), "no editor") << "the editor of a resource that went away closes";
        } else if (ChangesTheList(c.step)) {
            EXPECT_EQ(MonsterRows(), rowsShownBefore);
        } else if (shownBefore != "no editor") {
            EXPECT_EQ(Shown(), shownBefore);
        }
        // Undoing the only step returns the patch to the opened file, so Modified clears.
        EXPECT_FALSE(TheDoc().IsModified()) << "back at the opened file";
        EXPECT_EQ(Redo()->text(), QString("&Redo ") + c.step);
        EXPECT_TRUE(Redo()->isEnabled());

        Redo()->trigger();
        EXPECT_TRUE(SameContent(TheDoc().Patch(), after));
        EXPECT_EQ(Rows(main->lstResources), rowsAfter);
        // The password box showed the letters as typed; refilled, it shows them as stored.
        if (ChangesTheList(c.step)) {
            EXPECT_EQ(MonsterRows(), rowsShownAfter);
        } else if (shownBefore != "no editor" && !QString(c.step).startsWith("Remove level") &&
                   !QString(c.step).startsWith("Edit level password")) {
            EXPECT_EQ(Shown(), shownAfter);
        }
        EXPECT_TRUE(TheDoc().IsModified());
        EXPECT_EQ(Undo()->text(), QString("&Undo ") + c.step);
        // After the only step is redone, nothing is left to redo, and the caption loses its step
        // name.
        EXPECT_FALSE(Redo()->isEnabled());
        EXPECT_EQ(Redo()->text(), "&Redo");
        // Only the removal steps expect a message, the question answered Yes.
        EXPECT_TRUE(ui.messages.empty() || QString(c.step).startsWith("Remove level"));
        ui.messages.clear();
        // Each case ends with the editor closed, so the next case's Edit opens a fresh one.
        CloseResourceEditor();
    }
}

TEST_F(UndoTest, EditMenuSitsBetweenFileAndResourceAndNamesTheStepsItWouldTakeBack)
{
    QStringList menus;
    for (QAction* a : main->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&Resource", "&Help"}));
    EXPECT_EQ(Undo()->text(), "&Undo");
    EXPECT_FALSE(Undo()->isEnabled());
    EXPECT_FALSE(Redo()->isEnabled());
    EXPECT_EQ(Undo()->shortcuts(), QList<QKeySequence>({QKeySequence("Ctrl+Z")}));
    // Redo has two keys and Undo has one.
    EXPECT_EQ(Redo()->shortcuts(), QList<QKeySequence>({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}));

    OpenSample();
    main->SelectRow(6);
    ui.answers.push_back(Answer::Yes);
    main->RemoveResource();
    EXPECT_EQ(Undo()->text(), "&Undo Remove level monsters #3");
    EXPECT_TRUE(Undo()->isEnabled());

    // New and Open forget every step.
    ui.answers.push_back(Answer::No);
    main->NewPatch();
    EXPECT_FALSE(Undo()->isEnabled());
    EXPECT_EQ(Undo()->text(), "&Undo");
}

TEST_F(UndoTest, CtrlZInAnEditorsBoxTakesBackTheTypedValueAsItsOwnStep)
{
    OpenSample();
    Edit(5); // level times, 60 and 30
    Type("txtStartTime", "99");
    QLineEdit* box = Get<QLineEdit>("txtStartTime");
    // In the box, Ctrl+Z undoes the typed value as a document step, not only the box's own text.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(TheDoc().Patch().GetWordLE(5, 0), 60);
    EXPECT_EQ(box->text(), "60") << "the box shows the value taken back";
    // A new resource's index is 0, hence "#0".
    EXPECT_EQ(Redo()->text(), "&Redo Edit level times #0");
    EXPECT_FALSE(TheDoc().IsModified());

    QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(TheDoc().Patch().GetWordLE(5, 0), 99);
    EXPECT_EQ(box->text(), "99");
    // Ctrl+Shift+Z is Redo as well; the word stays 99 because the one step is already redone.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(TheDoc().Patch().GetWordLE(5, 0), 99) << "nothing left to redo";

    // The same keys work where the focus is on no text box.
    Edit(1);
    Click("optTool(3)");
    Stroke({{0, 0}, {1, 0}});
    // The keys are sent to a button of the editor this time, where no text box has the focus.
    QTest::keyClick(Get("cmdShift(0)"), Qt::Key_Z, Qt::ControlModifier);
    // The painted cell at offset 0 holds 1 before the stroke and 3 after it.
    EXPECT_EQ(TheDoc().Patch().Res(1).at(0), 1);
    EXPECT_EQ(Redo()->text(), "&Redo Paint");
    QTest::keyClick(Get("cmdShift(0)"), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(TheDoc().Patch().Res(1).at(0), 3);
}

TEST_F(UndoTest, ModifiedFollowsTheSavedStateSoAPatchEqualToItsFileIsNotOfferedForSaving)
{
    OpenSample();
    Edit(1);
    // The save happens after one shift, so the saved state includes that shift.
    Click("cmdShift(1)");
    EXPECT_TRUE(main->Save());
    EXPECT_FALSE(TheDoc().IsModified());

    Click("cmdShift(1)");
    EXPECT_TRUE(TheDoc().IsModified());
    // Modified follows a comparison with the saved state, not a count of steps.
    main->Undo();
    EXPECT_FALSE(TheDoc().IsModified()) << "equal to the file just saved";
    main->Undo();
    EXPECT_TRUE(TheDoc().IsModified()) << "the state before the save differs from the file";
    main->Redo();
    EXPECT_FALSE(TheDoc().IsModified());

    // Nothing to save: New asks nothing (an unexpected question fails the test).
    main->NewPatch();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(TheDoc().Patch().ResourceCount(), 0);
}

TEST_F(UndoTest, AfterUndoAStartDirectionWithoutAButtonShowsNoneAndIsNotWrittenBack)
{
    Patch p;
    p.AddResource(StartingPosition);
    // The third byte is the direction, and 0x66 has no button.
    p.Res(1).Data = {5, 6, 0x66};
    const QString path = dir.filePath("odd.orl");
    ASSERT_TRUE(SavePatchFile(p, path).ok());
    main->LoadPatch(path);
    Edit(1);
    auto* group = Get<QAbstractButton>("optDirection(1)")->group();
    EXPECT_EQ(group->checkedButton(), nullptr);

    Click("optDirection(1)");
    // The main window is made active, as happens when the user moves to its menu.
    QApplication::setActiveWindow(main.get());
    EXPECT_EQ(TheDoc().Patch().Res(1).at(2), 1);
    Undo()->trigger();
    EXPECT_EQ(TheDoc().Patch().Res(1).at(2), 0x66);
    EXPECT_EQ(group->checkedButton(), nullptr) << "the data holds no direction a button stands for";
    Redo()->trigger();
    EXPECT_EQ(group->checkedButton(), Get<QAbstractButton>("optDirection(1)"));
    Undo()->trigger();

    // Looking again and leaving: no step, the redo branch stays.
    QApplication::setActiveWindow(ActiveEditor());
    Get<QLineEdit>("txtX")->setFocus();
    QApplication::setActiveWindow(main.get());
    CommitResourceEditor();
    EXPECT_EQ(TheDoc().Patch().Res(1).at(2), 0x66);
    EXPECT_TRUE(Redo()->isEnabled());
    EXPECT_FALSE(TheDoc().IsModified());
}

TEST_F(UndoTest, ATypedValueIsItsOwnStepBeforeTheNextActionOfItsWindow)
{
    OpenSample();
    Edit(1); // level layout #3
    // The typed index is committed as its own step before the stroke, so Paint lies on top of the
    // history.
    Type("txtIndex", "7");
    Click("optTool(3)");
    Stroke({{2, 2}});
    EXPECT_EQ(TheDoc().Patch().Res(1).Index, 7);
    EXPECT_EQ(Undo()->text(), "&Undo Paint");
    Undo()->trigger();
    // Cell (2, 2) is byte 2 + 24 * 2 = 50, because rows are 24 bytes wide.
    EXPECT_EQ(TheDoc().Patch().Res(1).at(2 + 24 * 2), 1) << "the stroke goes first";
    EXPECT_EQ(TheDoc().Patch().Res(1).Index, 7);
    Undo()->trigger();
    EXPECT_EQ(TheDoc().Patch().Res(1).Index, 3);

    // A shift as well; and in a window of boxes, moving to another box.
    Type("txtIndex", "8");
    // A shift also commits the typed index first.
    Click("cmdShift(0)");
    EXPECT_EQ(Undo()->text(), "&Undo Shift Left");
    Undo()->trigger();
    EXPECT_EQ(TheDoc().Patch().Res(1).Index, 8);

    Edit(5); // level times
    QApplication::setActiveWindow(ActiveEditor());
    Get<QLineEdit>("txtStartTime")->setFocus();
    Type("txtStartTime", "99");
    // Moving the focus to another box ends the typing and commits it.
    Get<QLineEdit>("txtTenseTime")->setFocus();
    EXPECT_EQ(TheDoc().Patch().GetWordLE(5, 0), 99);
    EXPECT_EQ(Undo()->text(), "&Undo Edit level times #0");
}

TEST_F(UndoTest, UndoingARemovalPutsTheRowBackAndTheOpenEditorKeepsItsResource)
{
    OpenSample();
    const QStringList rows = Rows(main->lstResources);
    // Row 1 is resource 2, the level password.
    main->SelectRow(1);
    ui.answers.push_back(Answer::Yes);
    main->RemoveResource();
    // After the removal, what was resource 5 (level times) is now resource 4.
    Edit(4); // level times, formerly resource 5
    main->Undo();
    EXPECT_EQ(Rows(main->lstResources), rows);
    ASSERT_NE(ActiveEditor(), nullptr);
    // Undo puts resource 2 back, so the editor's resource number goes from 4 to 5.
    EXPECT_EQ(TheDoc().CurrentResource, 5) << "the editor's resource moved up with the table";
    Type("txtStartTime", "7");
    CommitResourceEditor();
    // The commit writes to the level times and not to the password, which is back at resource 2.
    EXPECT_EQ(TheDoc().Patch().GetWordLE(5, 0), 7);
    EXPECT_EQ(TheDoc().Patch().Res(2).Kind, LevelPassword);

    // Undoing the Add of the resource the editor shows closes the editor.
    main->AddResource();
    auto* dlg = qobject_cast<AddResourceDialog*>(main->OpenDialog());
    ASSERT_NE(dlg, nullptr);
    // The dialog's defaults add a resource, and the editor now shows it.
    dlg->cmdOK->click();
    FlushDeletes();
    ASSERT_NE(ActiveEditor(), nullptr);
    main->Undo();
    EXPECT_EQ(ActiveEditor(), nullptr);
    // Taking back the Add leaves the eight resources of the sample.
    EXPECT_EQ(main->lstResources->count(), 8);
}

TEST_F(UndoTest, TypingIntoOneMonsterBoxIsOneStepUntilTheFocusLeavesIt)
{
    OpenSample();
    Edit(7);
    SelectMonster(0); // (4, 5)
    Type("txtX", "17");
    // The FocusOut event ends the first typing, so the second typing is a separate step.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Get<QLineEdit>("txtX"), &leave);
    Type("txtX", "9");
    // Field 2 of monster 0 is the X that the box shows.
    EXPECT_EQ(TheDoc().Patch().GetMonsterField(7, 0, 2), 9);

    main->Undo();
    EXPECT_EQ(TheDoc().Patch().GetMonsterField(7, 0, 2), 17);
    EXPECT_EQ(Get<QLineEdit>("txtX")->text(), "17");
    main->Undo();
    EXPECT_EQ(TheDoc().Patch().GetMonsterField(7, 0, 2), 4);
    EXPECT_EQ(Get<QLineEdit>("txtX")->text(), "4");
    // The list row shows the restored position as well.
    EXPECT_EQ(Get<QListWidget>("lstMonsters")->item(0)->text(), "(4, 5) tall, bright");
    EXPECT_FALSE(TheDoc().IsModified());
}

TEST_F(UndoTest, CtrlZInTheMainWindowUndoes)
{
    QApplication::setActiveWindow(main.get());
    // Key shortcuts reach the main window only while it is the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    OpenSample();
    main->lstResources->setFocus();
    main->SelectRow(0);
    ui.answers.push_back(Answer::Yes);
    // Delete removes the selected resource after the queued Yes.
    QTest::keyClick(main->lstResources, Qt::Key_Delete);
    ASSERT_EQ(main->lstResources->count(), 7);
    QTest::keyClick(main->lstResources, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(main->lstResources->count(), 8);
    EXPECT_EQ(main->lstResources->item(0)->text(), "level layout #3");
    QTest::keyClick(main->lstResources, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(main->lstResources->count(), 7);
}
