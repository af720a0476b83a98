// The main window driven as the user drives it, with scripted answers.
#include "harness.h"
#include "korvane_version.h"

#include "document/patchfile.h"
#include "rom/patchjournal.h"
#include "ui/editors/resourceeditor.h"
#include "ui/info/aboutdialog.h"
#include "ui/main/addresourcedialog.h"
#include "ui/main/descriptiondialog.h"
#include "ui/main/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Copies the bytes of `v` into a QByteArray so they can be compared with file contents.
QByteArray Bytes(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

class MainWindowTest : public MainWindowFixture {
protected:
    // A patch file of a password and a layout resource with the given description.
    QString SamplePatch(const QString& name, const std::string& description = "two levels")
    {
        // Resource 1 is a password with index 0 and resource 2 is a layout with index 7. The list
        // therefore reads "level password #0", "level layout #7".
        Patch p;
        p.Description = description;
        p.AddResource(LevelPassword);
        p.AddResource(LevelLayout);
        p.Res(2).Index = 7;
        const QString path = Path(name);
        WriteFile(path, Bytes(SerializePatch(p)));
        return path;
    }
};

} // namespace

TEST_F(MainWindowTest, StartsEmptyAndOpensTheCommandLinePathWithOrWithoutQuotes)
{
    // These settings are changed first to show that Start resets them: ShowGrid back to true and
    // PasteX to 255.
    TheDoc().ShowGrid = false;
    TheDoc().PasteX = 3;
    main->Start("");
    EXPECT_TRUE(TheDoc().ShowGrid);
    EXPECT_EQ(TheDoc().PasteX, 255);
    EXPECT_EQ(main->windowTitle(), "untitled");
    EXPECT_EQ(main->lstResources->count(), 0);
    EXPECT_FALSE(TheDoc().IsModified());

    const QString path = SamplePatch("my level pack.orl");
    // The shell hands over the words of an unquoted path one by one.
    EXPECT_EQ(MainWindow::CommandLineFrom(path.split(' ')), path);
    // The four spellings are fully quoted, bare, leading quote only and trailing quote only.
    // MarkChanged before each shows that Start loads without asking to save and clears the
    // modified flag. The empty message list after the loop confirms no question was asked.
    for (const QString& line : {'"' + path + '"', path, '"' + path, path + '"'}) {
        SCOPED_TRACE(line.toStdString());
        TheDoc().MarkChanged();
        main->Start(line);
        EXPECT_EQ(main->windowTitle(), path);
        EXPECT_EQ(TheDoc().FileName, path);
        EXPECT_EQ(Rows(main->lstResources), QStringList({"level password #0", "level layout #7"}));
        EXPECT_EQ(TheDoc().Patch().Description, "two levels");
        EXPECT_FALSE(TheDoc().IsModified());
        EXPECT_EQ(main->SelectedRow(), -1);
    }
    EXPECT_TRUE(ui.messages.empty());

    // Surrounding spaces belong to the path: that file does not exist.
    main->Start(' ' + path);
    EXPECT_EQ(ui.Titles(), QStringList({"Can't open file"}));
    EXPECT_EQ(main->windowTitle(), "untitled");
    EXPECT_EQ(TheDoc().Patch().ResourceCount(), 0);
}

TEST_F(MainWindowTest, LoadShowsEveryMessageInOrderAndAFailureEndsEmptyAndUntitled)
{
    // Two resources of unknown kinds, then one whose length has its top bit set.
    const QByteArray tooLarge = QByteArray("ORL\0\0\0\3", 7) + QByteArray("\x09\x03\x01\x00\xAA", 5)
                                + QByteArray("\x0C\x00\x00\x00", 4) + QByteArray("\x00\x00\x00\x80", 4);
    WriteFile(Path("large.orl"), tooLarge);
    const QString good = SamplePatch("good.orl");
    // A good patch is loaded first, so the failure below is seen to clear it rather than leave the
    // earlier patch in place.
    main->Start(good);

    // Each resource is listed as it is read: the notice comes before the row
    // of its resource, the too-large message after the rows read so far.
    std::vector<int> rowsWhileShown;
    // Records the list's row count each time a message shows: 0 at the unknown-kind notice and 2
    // at the too-large error.
    ui.whileShown = [&](const Shown&) { rowsWhileShown.push_back(main->lstResources->count()); };
    main->Start(Path("large.orl"));
    ui.whileShown = nullptr;
    EXPECT_EQ(rowsWhileShown, std::vector<int>({0, 2}));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].title, "Unknown resource kind found");
    EXPECT_EQ(ui.messages[0].icon, Icon::Information);
    EXPECT_EQ(ui.messages[1].text, "This patch contains a resource larger than 32K.\r\nKorvane cannot open such patches.");
    EXPECT_EQ(ui.messages[1].icon, Icon::Error);
    // After the failure the document is empty, untitled and unmodified, even though two rows were
    // listed while reading.
    EXPECT_EQ(main->lstResources->count(), 0);
    EXPECT_EQ(TheDoc().Patch().ResourceCount(), 0);
    EXPECT_TRUE(TheDoc().Patch().Description.empty());
    EXPECT_EQ(main->windowTitle(), "untitled");
    EXPECT_TRUE(TheDoc().FileName.isEmpty());
    EXPECT_FALSE(TheDoc().IsModified());

    // An unknown kind alone does not stop the load: one notice, the row listed.
    ui.messages.clear();
    WriteFile(Path("unknown.orl"), QByteArray("ORL\0\0\0\2", 7) + QByteArray("\x09\x03\x00\x00", 4)
                                      + QByteArray("\x0A\x01\x00\x00", 4));
    main->Start(Path("unknown.orl"));
    EXPECT_EQ(ui.Titles(), QStringList({"Unknown resource kind found"}));
    EXPECT_EQ(Rows(main->lstResources), QStringList({"unknown resource (kind 9) #3", "unknown resource (kind 10) #1"}));
    EXPECT_EQ(TheDoc().FileName, Path("unknown.orl"));

    // Not a patch at all, through File > Open.
    ui.messages.clear();
    // A header in lower case is refused like any other non-patch.
    WriteFile(Path("lower.orl"), QByteArray("orl\0\0\0\0", 7));
    // Queued file answers are handed out in order, one per file dialog the program asks for.
    ui.files.push_back(Path("lower.orl"));
    main->OpenPatch();
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].title, "Open patch…");
    EXPECT_EQ(ui.fileRequests[0].filter, "Ombrelane patch (*.orl)|*.orl");
    EXPECT_EQ(ui.fileRequests[0].defaultExt, ".orl");
    EXPECT_FALSE(ui.fileRequests[0].save);
    EXPECT_EQ(ui.Titles(), QStringList({"Can't open file"}));
    EXPECT_EQ(main->lstResources->count(), 0);
    EXPECT_EQ(main->windowTitle(), "untitled");
}

// New, Open… and Exit with a changed, untitled patch and each answer to
// "Save changes?". A Yes whose save does not happen stops the command.
TEST_F(MainWindowTest, DocumentCommandsOfferToSaveAndStopWhenTheSaveDidNotHappen)
{
    enum class Command { New, Open, Exit };
    enum class Then { Cancel, No, YesSaved, YesDialogCancelled, YesSaveFailed };
    for (Command command : {Command::New, Command::Open, Command::Exit}) {
        for (Then then : {Then::Cancel, Then::No, Then::YesSaved, Then::YesDialogCancelled, Then::YesSaveFailed}) {
            SCOPED_TRACE(::testing::Message() << "command " << int(command) << " then " << int(then));
            // A fresh main window for every combination, so no state from one case carries into
            // the next.
            main = std::make_unique<MainWindow>();
            main->show();
            main->Start("");
            ui.messages.clear();
            ui.fileRequests.clear();
            // One resource and the changed mark make every command ask "Save changes?" first.
            TheDoc().PatchForUnconvertedCallers().AddResource(LevelTimes);
            ShowRow(*main, 1);
            TheDoc().MarkChanged();
            const QString target = Path(QString("saved-%1-%2.orl").arg(int(command)).arg(int(then)));

            switch (then) {
            case Then::Cancel: ui.answers.push_back(Answer::Cancel); break;
            case Then::No: ui.answers.push_back(Answer::No); break;
            case Then::YesSaved: ui.answers.push_back(Answer::Yes); ui.files.push_back(target); break;
            case Then::YesDialogCancelled: ui.answers.push_back(Answer::Yes); ui.files.push_back(std::nullopt); break;
            case Then::YesSaveFailed:
                ui.answers.push_back(Answer::Yes);
                // The folder does not exist, so the save after Yes fails.
                ui.files.push_back(Path("no such folder/x.orl"));
                break;
            }
            // The command goes on only after No, or after a Yes whose save worked.
            const bool goesOn = then == Then::No || then == Then::YesSaved;
            if (command == Command::Open && goesOn)
                ui.files.push_back(std::nullopt); // then cancels the Open dialog

            bool closed = false;
            switch (command) {
            case Command::New: main->NewPatch(); break;
            case Command::Open: main->OpenPatch(); break;
            case Command::Exit: closed = main->close(); break;
            }

            ASSERT_GE(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, "Do you want to save changes first?");
            EXPECT_EQ(ui.messages[0].title, "Save changes?");
            EXPECT_EQ(ui.messages[0].icon, Icon::Question);
            EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNoCancel);
            // Every queued answer and file was taken, so the program asked exactly as often as
            // expected.
            EXPECT_TRUE(ui.answers.empty());
            EXPECT_TRUE(ui.files.empty());
            if (then == Then::YesSaveFailed) {
                ASSERT_EQ(ui.messages.size(), 2u);
                EXPECT_EQ(ui.messages[1].title, "Can't save file");
                EXPECT_EQ(main->windowTitle(), "untitled");
            }
            if (then == Then::YesSaved) {
                EXPECT_EQ(ReadAll(target).size(), 7 + 4 + 4);
                EXPECT_EQ(ui.fileRequests[0].title, "Save patch as…");
            }

            // New replaces the patch only when it goes on. Open keeps the patch because its own
            // file dialog is cancelled. Exit closes the window with the patch still in memory.
            const bool patchKept = command == Command::Open || command == Command::Exit || !goesOn;
            EXPECT_EQ(TheDoc().Patch().ResourceCount(), patchKept ? 1 : 0);
            EXPECT_EQ(main->lstResources->count(), patchKept ? 1 : 0);
            if (!goesOn) {
                EXPECT_TRUE(TheDoc().IsModified());
            }
            const bool saveAsShown = then != Then::Cancel && then != Then::No;
            if (command == Command::Open) {
                // Open can ask for up to two files: the Save As dialog after Yes, then the Open
                // dialog when it goes on.
                EXPECT_EQ(ui.fileRequests.size(), (saveAsShown ? 1u : 0u) + (goesOn ? 1u : 0u));
            }
            if (command == Command::Exit) {
                // close() returns true only when the command goes on, so Cancel and a failed or
                // cancelled save keep the window open.
                EXPECT_EQ(closed, goesOn);
            }
        }
    }
}

TEST_F(MainWindowTest, CleanPatchIsNeverOfferedForSaving)
{
    // The patch is unchanged, so Open, New and Exit ask nothing. The one file request is Open's
    // own dialog, cancelled.
    ui.files.push_back(std::nullopt);
    main->OpenPatch();
    main->NewPatch();
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.fileRequests.size(), 1u);
}

TEST_F(MainWindowTest, SaveWritesBackWithoutDialogAndAFailedSaveKeepsTheDocumentAsItWas)
{
    const QString path = SamplePatch("pack.orl");
    main->Start(path);
    // The index is changed directly, so the list row must be refreshed before saving.
    TheDoc().PatchForUnconvertedCallers().Res(1).Index = 4;
    main->RefreshResourceListEntry(1);
    TheDoc().MarkChanged();
    // The patch has a file name, so Save writes straight back to it with no file dialog.
    EXPECT_TRUE(main->Save());
    EXPECT_TRUE(ui.fileRequests.empty());
    EXPECT_FALSE(TheDoc().IsModified());
    const QByteArray saved = ReadAll(path);
    EXPECT_EQ(saved, Bytes(SerializePatch(TheDoc().Patch())));
    // The changed index, 4, is found in the written bytes at a position computed from the
    // description's length.
    EXPECT_EQ(saved[static_cast<int>(7 + std::string("two levels").size()) + 1], 4);

    // Save As into a folder that does not exist: reported, path and caption kept.
    TheDoc().MarkChanged();
    ui.files.push_back(Path("missing/elsewhere.orl"));
    EXPECT_FALSE(main->SaveAs());
    EXPECT_EQ(ui.Titles(), QStringList({"Can't save file"}));
    EXPECT_EQ(ui.messages[0].icon, Icon::Error);
    EXPECT_EQ(TheDoc().FileName, path);
    EXPECT_EQ(main->windowTitle(), path);
    EXPECT_TRUE(TheDoc().IsModified());
    EXPECT_EQ(ReadAll(path), saved);

    // Save As cancelled changes nothing; a good Save As moves the document.
    ui.files.push_back(std::nullopt);
    EXPECT_FALSE(main->SaveAs());
    EXPECT_EQ(TheDoc().FileName, path);
    ui.files.push_back(Path("copy.orl"));
    EXPECT_TRUE(main->SaveAs());
    EXPECT_EQ(main->windowTitle(), Path("copy.orl"));
    EXPECT_EQ(ReadAll(Path("copy.orl")), saved);
    EXPECT_FALSE(TheDoc().IsModified());

    // New closes the open editor with the patch it edited; Save then writes
    // the empty patch.
    main->SelectRow(1);
    main->EditResource();
    ASSERT_NE(ActiveEditor(), nullptr);
    ui.answers.push_back(Answer::No); // opening the layout editor marked the patch
    main->NewPatch();
    EXPECT_EQ(ActiveEditor(), nullptr);
    EXPECT_EQ(main->lstResources->count(), 0);
    ui.files.push_back(Path("empty.orl"));
    EXPECT_TRUE(main->Save());
    // New leaves the document untitled, so this Save asks for a name. The empty patch writes only
    // the header bytes.
    EXPECT_EQ(ReadAll(Path("empty.orl")), QByteArray("ORL\0\0\0\0", 7));
}

TEST_F(MainWindowTest, RemoveAsksForTheSelectedRowAndClosesAnyEditor)
{
    main->Start(SamplePatch("pack.orl"));
    main->RemoveResource(); // nothing selected
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(TheDoc().Patch().ResourceCount(), 2);

    // Adds a third resource, an IPS patch, whose editor is opened from row 2.
    TheDoc().PatchForUnconvertedCallers().AddResource(IpsPatch);
    ShowRow(*main, 3);
    main->SelectRow(2);
    main->EditResource();
    ASSERT_NE(ActiveEditor(), nullptr);

    main->SelectRow(0);
    ui.answers.push_back(Answer::No);
    // Answering No removes nothing, leaves the editor open and leaves the document unmodified.
    main->RemoveResource();
    EXPECT_EQ(TheDoc().Patch().ResourceCount(), 3);
    EXPECT_NE(ActiveEditor(), nullptr);
    EXPECT_FALSE(TheDoc().IsModified());

    // Yes removes row 0, the password. The editor showing the IPS patch is closed all the same.
    ui.answers.push_back(Answer::Yes);
    main->RemoveResource();
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text, "Are you sure you want to remove this resource?");
    EXPECT_EQ(ui.messages[1].title, "Remove resource?");
    EXPECT_EQ(ui.messages[1].buttons, Buttons::YesNo);
    EXPECT_EQ(Rows(main->lstResources), QStringList({"level layout #7", "IPS patch #0"}));
    EXPECT_EQ(TheDoc().Patch().Res(1).Kind, LevelLayout);
    EXPECT_EQ(ActiveEditor(), nullptr); // it showed another resource
    EXPECT_TRUE(TheDoc().IsModified());
    // After a removal, the selection moves to the row that took the removed one's place. Removing
    // the last row selects the new last row instead.
    EXPECT_EQ(main->SelectedRow(), 0) << "the next row";
    main->SelectRow(1);
    ui.answers.push_back(Answer::Yes);
    main->RemoveResource();
    EXPECT_EQ(main->SelectedRow(), 0) << "the last row";
    main->SelectRow(-1);
    // With nothing selected, Undo selects the row it put back, which is row 1.
    main->Undo();
    EXPECT_EQ(main->SelectedRow(), 1) << "the row put back";

    for (int left = 2; left > 0; --left) {
        main->SelectRow(0);
        ui.answers.push_back(Answer::Yes);
        main->RemoveResource();
    }
    EXPECT_EQ(main->lstResources->count(), 0);
    EXPECT_EQ(TheDoc().Patch().ResourceCount(), 0);
    EXPECT_TRUE(TheDoc().IsModified());
}

TEST_F(MainWindowTest, AddRefusesAt255Resources)
{
    // Fills the patch to MaxResources resources directly, listing each one as a row.
    for (int i = 0; i < MaxResources; ++i)
        ShowRow(*main, TheDoc().PatchForUnconvertedCallers().AddResource(LevelTimes));
    main->AddResource();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "You cannot add any more resources to this patch. Remove some or create a new patch.");
    EXPECT_EQ(ui.messages[0].title, "Resource limit reached");
    EXPECT_EQ(ui.messages[0].icon, Icon::Warning);
    // At the limit no Add dialog opens and the main window stays enabled.
    EXPECT_EQ(main->OpenDialog(), nullptr);
    EXPECT_TRUE(main->isEnabled());

    ui.answers.push_back(Answer::Yes);
    main->SelectRow(0);
    // Removing one resource makes room again, so Add then opens its dialog.
    main->RemoveResource();
    main->AddResource();
    EXPECT_NE(main->OpenDialog(), nullptr);
}

TEST_F(MainWindowTest, AddAppendsSelectsAndOpensEachKindBesideTheMainWindow)
{
    const char* const windows[] = {"LayoutEditor", "PasswordEditor", "StartPositionEditor", "IpsEditor",
                                   "TimesEditor",  "MusicEditor",    "MonstersEditor"};
    const char* const labels[] = {"level layout #0", "level password #0",  "starting position #0", "IPS patch #0",
                                  "level times #0",  "music selection #0", "level monsters #0"};
    main->move(20, 30);
    // Kinds 0 to 6 line up with the windows and labels arrays. The resource added for `kind` is
    // number kind + 1 and appears on row `kind`.
    for (int kind = 0; kind < 7; ++kind) {
        SCOPED_TRACE(kind);
        // The document is marked saved each time, so IsModified checks only this one add.
        TheDoc().MarkSaved();
        AddThroughDialog(kind);
        const int n = kind + 1;
        ASSERT_EQ(TheDoc().Patch().ResourceCount(), n);
        EXPECT_EQ(TheDoc().Patch().Res(n).Kind, kind);
        EXPECT_EQ(TheDoc().Patch().Res(n).Index, 0);
        EXPECT_EQ(main->lstResources->item(kind)->text(), labels[kind]);
        EXPECT_EQ(main->SelectedRow(), kind);
        EXPECT_EQ(TheDoc().CurrentResource, n);
        EXPECT_TRUE(TheDoc().IsModified());
        ResourceEditor* editor = ActiveEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(QString(editor->metaObject()->className()), QString("korvane::") + windows[kind]);
        EXPECT_EQ(editor->windowTitle(), labels[kind]);
        const QRect frame = main->frameGeometry();
        // The editor sits against the main window's right frame edge, with the tops aligned.
        EXPECT_EQ(editor->frameGeometry().topLeft(), QPoint(frame.right() + 1, frame.top()));
        EXPECT_TRUE(main->isEnabled());
        EXPECT_TRUE(editor->isEnabled());
    }

    // Against the right edge of the screen the editor opens on its left.
    const int screenWidth = main->screen()->geometry().width();
    // The main window is pushed against the screen's right edge so the editor has no room on that
    // side.
    main->move(screenWidth - main->frameGeometry().width(), 50);
    main->SelectRow(3);
    // Return on the list opens the editor of the selected row, row 3.
    QTest::keyClick(main->lstResources, Qt::Key_Return);
    ResourceEditor* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->frameGeometry().right() + 1, main->frameGeometry().left());
    EXPECT_EQ(editor->frameGeometry().top(), main->frameGeometry().top());

    // Only the program closes editors, whatever the window manager offers.
    EXPECT_FALSE(editor->close());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(ActiveEditor(), editor);
}

TEST_F(MainWindowTest, DialogsDisableTheMainWindowAndEditorUntilTheyClose)
{
    main->Start(SamplePatch("pack.orl"));
    main->SelectRow(1);
    main->EditResource();
    QPointer<ResourceEditor> editor = ActiveEditor();
    ASSERT_FALSE(editor.isNull());

    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<void(QWidget*)> close;
        bool modifies;
    };
    // Gives a closer that clicks the dialog's push button with this object name.
    auto button = [](const char* name) {
        return [name](QWidget* dlg) { dlg->findChild<QPushButton*>(name)->click(); };
    };
    auto escape = [](QWidget* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); };
    const Case cases[] = {
        {"Add Cancel", [&] { main->AddResource(); }, button("cmdCancel"), false},
        {"Add Esc", [&] { main->AddResource(); }, escape, false},
        {"Description Cancel", [&] { main->EditDescription(); }, button("cmdCancel"), false},
        {"Description Esc", [&] { main->EditDescription(); }, escape, false},
        {"Description OK", [&] { main->EditDescription(); }, button("cmdOK"), true},
        {"About OK", [&] { main->ShowAbout(); }, button("cmdOK"), false},
        {"About Esc", [&] { main->ShowAbout(); }, escape, false},
        {"About Enter", [&] { main->ShowAbout(); }, [](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheDoc().MarkSaved();
        c.open();
        QPointer<QWidget> dlg = main->OpenDialog();
        ASSERT_FALSE(dlg.isNull());
        EXPECT_TRUE(dlg->isVisible());
        // The dialog has no parent window, yet it still disables both the main window and the
        // editor while open.
        EXPECT_EQ(dlg->parentWidget(), nullptr);
        EXPECT_TRUE(dlg->windowFlags() & Qt::Tool);
        EXPECT_FALSE(dlg->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(main->isEnabled());
        EXPECT_FALSE(editor->isEnabled());
        // A window manager may still offer the main window's close box.
        EXPECT_FALSE(main->close());
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(ActiveEditor(), editor.data());
        EXPECT_TRUE(ui.messages.empty());
        // With no task-bar entry to come back from, it cannot be minimised.
        dlg->setWindowState(Qt::WindowMinimized);
        EXPECT_FALSE(dlg->windowState() & Qt::WindowMinimized);
        EXPECT_TRUE(dlg->isVisible());
        c.close(dlg);
        // Processing pending deletions lets the QPointer show that closing destroyed the dialog.
        FlushDeletes();
        EXPECT_TRUE(dlg.isNull());
        EXPECT_TRUE(main->isEnabled());
        EXPECT_TRUE(editor->isEnabled());
        // Only Description OK marks the patch changed, even though the text is left as it was, as
        // the final check shows.
        EXPECT_EQ(TheDoc().IsModified(), c.modifies);
        EXPECT_EQ(TheDoc().Patch().ResourceCount(), 2);
    }
    EXPECT_EQ(ActiveEditor(), editor.data());
    EXPECT_EQ(TheDoc().Patch().Description, "two levels"); // OK without a change
}

TEST_F(MainWindowTest, DescriptionDialogShowsAndStoresTheTextWithCrLfBreaks)
{
    // The stored text is Latin-1 with CR LF breaks. The box shows it decoded, with plain line
    // breaks.
    TheDoc().PatchForUnconvertedCallers().Description = "Caf\xE9\r\nline two";
    main->EditDescription();
    auto* dlg = qobject_cast<DescriptionDialog*>(main->OpenDialog());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Patch description");
    EXPECT_EQ(dlg->size(), QSize(6630 / 15, 5070 / 15));
    EXPECT_EQ(dlg->txtDescription->toPlainText(), QString::fromUtf8("Café\nline two"));
    // OK is not the default button, so Enter in the text box is not taken as OK.
    EXPECT_FALSE(dlg->cmdOK->isDefault());

    // Enter types a line break rather than pressing OK.
    dlg->txtDescription->moveCursor(QTextCursor::End);
    QTest::keyClick(dlg->txtDescription, Qt::Key_Return);
    QTest::keyClicks(dlg->txtDescription, "3");
    EXPECT_EQ(main->OpenDialog(), dlg);
    dlg->cmdOK->click();
    // The line break typed in the box is stored back as CR LF.
    EXPECT_EQ(TheDoc().Patch().Description, "Caf\xE9\r\nline two\r\n3");

    // Typing stops at 32767 characters as the file counts them.
    main->EditDescription();
    dlg = qobject_cast<DescriptionDialog*>(main->OpenDialog());
    ASSERT_NE(dlg, nullptr);
    // One character short of the limit. Return would add two characters, CR and LF, and is
    // refused. 'b' fits and 'c' does not, leaving exactly MaxDescriptionLength.
    dlg->txtDescription->setPlainText(QString(MaxDescriptionLength - 1, 'a'));
    dlg->txtDescription->moveCursor(QTextCursor::End);
    QTest::keyClick(dlg->txtDescription, Qt::Key_Return); // would need two
    QTest::keyClicks(dlg->txtDescription, "bc");
    EXPECT_EQ(dlg->txtDescription->toPlainText(), QString(MaxDescriptionLength - 1, 'a') + 'b');
    dlg->cmdOK->click();
    EXPECT_EQ(TheDoc().Patch().Description.size(), static_cast<std::size_t>(MaxDescriptionLength));
}

TEST_F(MainWindowTest, AboutNamesTheProgramAndVersion)
{
    main->ShowAbout();
    auto* about = qobject_cast<AboutDialog*>(main->OpenDialog());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About Korvane");
    const QStringList lines = about->lblAbout->text().split('\n');
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], "Korvane, the Ombrelane editor");
    EXPECT_EQ(lines[1], "Version " KORVANE_VERSION);
    for (int i : {2, 4, 6})
        EXPECT_TRUE(lines[i].isEmpty());
    for (int i : {3, 5, 7})
        EXPECT_FALSE(lines[i].isEmpty());
    // Every line is visible: nothing runs below the label.
    const QRect needed = QFontMetrics(about->lblAbout->font())
                             .boundingRect(QRect(0, 0, about->lblAbout->width(), 10000),
                                           Qt::AlignHCenter | Qt::TextWordWrap, about->lblAbout->text());
    EXPECT_LE(needed.height(), about->lblAbout->height());
    EXPECT_TRUE(about->cmdOK->isDefault());
    EXPECT_FALSE(about->imgIcon->pixmap().isNull());
    about->cmdOK->click();
}

TEST_F(MainWindowTest, ExitEndsWithoutCommittingTheEditorAndClosesTheOtherWindows)
{
    TheDoc().PatchForUnconvertedCallers().AddResource(IpsPatch);
    ShowRow(*main, 1);
    main->SelectRow(0);
    main->EditResource();
    main->ShowReadme();
    ASSERT_FALSE(ui.messages.empty()); // no readme beside the test program
    ui.messages.clear();
    QPointer<QWidget> readme = main->Readme();
    ASSERT_FALSE(readme.isNull());
    // Exit asks nothing. It closes the resource editor and hides the readme window along with the
    // main window.
    EXPECT_TRUE(main->close());
    EXPECT_EQ(ActiveEditor(), nullptr);
    EXPECT_FALSE(readme && readme->isVisible());
    EXPECT_TRUE(ui.messages.empty());
}

// Shortcuts and keys reach the same handlers as the menus.
TEST_F(MainWindowTest, KeyboardReachesTheCommands)
{
    // Shortcuts reach only the active window, so the test waits until the main window is really
    // active.
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    main->Start(SamplePatch("pack.orl"));
    main->lstResources->setFocus();

    main->SelectRow(1);
    // Return opens the editor of row 1, resource 2, which then takes activation.
    QTest::keyClick(main->lstResources, Qt::Key_Return);
    ASSERT_NE(ActiveEditor(), nullptr);
    EXPECT_EQ(TheDoc().CurrentResource, 2);
    // The main window is made active again and the list refocused, so the following keys reach the
    // main window's commands.
    QApplication::setActiveWindow(main.get());
    main->lstResources->setFocus();

    ui.answers.push_back(Answer::Yes);
    QTest::keyClick(main->lstResources, Qt::Key_Delete);
    EXPECT_EQ(ui.Titles(), QStringList({"Remove resource?"}));
    EXPECT_EQ(Rows(main->lstResources), QStringList({"level password #0"}));

    ui.answers.push_back(Answer::No);
    // Ctrl+N asks to save because the removal changed the patch. No lets New clear it.
    QTest::keyClick(main->lstResources, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(TheDoc().Patch().ResourceCount(), 0);

    ui.files.push_back(std::nullopt);
    QTest::keyClick(main->lstResources, Qt::Key_O, Qt::ControlModifier);
    ui.files.push_back(std::nullopt);
    QTest::keyClick(main->lstResources, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ui.files.push_back(std::nullopt);
    // The patch is untitled, so Ctrl+S asks with the Save As dialog. That is why the last two
    // requests share a title.
    QTest::keyClick(main->lstResources, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(ui.fileRequests.size(), 3u);
    EXPECT_EQ(ui.fileRequests[0].title, "Open patch…");
    EXPECT_EQ(ui.fileRequests[1].title, "Save patch as…");
    EXPECT_EQ(ui.fileRequests[2].title, "Save patch as…");

    // Ctrl+Q closes the main window. Nothing is changed, so no question is asked.
    QTest::keyClick(main->lstResources, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(main->isVisible());

    // The menus keep their captions.
    EXPECT_EQ(main->findChild<QAction*>("mnuFileSaveas")->text(), "Save &As…");
    EXPECT_EQ(main->findChild<QAction*>("mnuFileExit")->text(), "E&xit");
}

// The one file dialog keeps its last name: Open… and Save As… offer it again,
// Patch ROM… starts from an empty name.
TEST_F(MainWindowTest, FileDialogKeepsTheLastNameUnlessTheCommandClearsIt)
{
    // Sets the name remembered by the one shared file dialog before any command runs.
    extDialog().FileName = Path("earlier.orl");
    ui.files.push_back(std::nullopt);
    main->OpenPatch();
    ui.files.push_back(std::nullopt);
    main->SaveAs();
    ui.files.push_back(std::nullopt);
    main->PatchRom();
    ASSERT_EQ(ui.fileRequests.size(), 3u);
    EXPECT_EQ(ui.fileRequests[0].fileName, Path("earlier.orl"));
    EXPECT_EQ(ui.fileRequests[1].fileName, Path("earlier.orl"));
    EXPECT_EQ(ui.fileRequests[2].title, "Patch ROM…");
    EXPECT_EQ(ui.fileRequests[2].filter, "Virtual Boy ROM (*.vb)|*.vb");
    EXPECT_EQ(ui.fileRequests[2].defaultExt, ".vb");
    EXPECT_TRUE(ui.fileRequests[2].fileName.isEmpty());
    EXPECT_TRUE(ui.messages.empty());
}

// The in-memory patch goes into the chosen image, unsaved and unchanged.
TEST_F(MainWindowTest, PatchRomWritesTheOpenPatchAndReports)
{
    AddThroughDialog(LevelPassword);
    // The password editor is closed before Patch ROM runs.
    CloseResourceEditor();
    const QString rom = Path("game.vb");
    {
        QByteArray image(0x100000, '\0');
        image.replace(0xFFDF9, 6, "2KWQTE");
        QFile f(rom);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(image);
    }
    // This image is one byte shorter than the good one and is refused with the second message.
    const QString shortRom = Path("short.vb");
    {
        QFile f(shortRom);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(0xFFFFF, '\0'));
    }
    // The two queued files are taken in order by the two Patch ROM calls.
    ui.files.push_back(rom);
    ui.files.push_back(shortRom);
    main->PatchRom();
    main->PatchRom();
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].title, "Success!");
    EXPECT_EQ(ui.messages[0].text, "ROM patched successfully.");
    // Patch ROM's words exactly, with nothing added.
    EXPECT_EQ(ui.messages[1].text, "Only unpadded ROMs can be patched.");
    EXPECT_EQ(ui.messages[1].title, "Can't patch ROM");

    QFile f(rom);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().mid(0x415C0, 4), QByteArray("QAMB")); // level 0's password entry
    // Patch ROM neither saves the patch nor clears its changed state.
    EXPECT_TRUE(TheDoc().IsModified());
    EXPECT_EQ(main->windowTitle(), "untitled");
}

// An image a killed Patch ROM left half written: Patch ROM offers to put the
// earlier bytes back instead of patching over them; No leaves it as it is.
TEST_F(MainWindowTest, PatchRomOnAPartlyPatchedImageOffersTheEarlierBytesBack)
{
    AddThroughDialog(LevelPassword);
    CloseResourceEditor();
    const QString rom = Path("game.vb");
    QByteArray image(0x100000, '\0');
    image.replace(0xFFDF9, 6, "2KWQTE");
    // A copy of the image as it was before any patch byte, for checking the restore.
    const QByteArray earlier = image;
    image[0x415C0] = 'Q'; // the first of two stretches written, the second not
    {
        QFile f(rom);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(image);
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(rom).constData(), &st), 0);
    // The journal is tied to this file through the device and inode numbers that stat reports for
    // it.
    PatchJournal journal{rom, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), 0x100000, 0x100000,
                         {{0x415C0, {0}, {'Q'}}, {0x50000, {0}, {7}}}};
    // The test requires WriteJournal to return nullopt here.
    ASSERT_EQ(WriteJournal(journal), std::nullopt);

    // The first run gets No: the question is asked, nothing is restored, and the next run asks
    // again. The second run gets Yes and the earlier bytes are put back. The third run then
    // patches normally.
    ui.files.push_back(rom);
    ui.answers.push_back(Answer::No);
    main->PatchRom();
    ui.files.push_back(rom);
    ui.answers.push_back(Answer::Yes);
    main->PatchRom();
    ui.files.push_back(rom);
    main->PatchRom();
    ASSERT_EQ(ui.messages.size(), 4u);
    EXPECT_EQ(ui.messages[0].title, "Can't patch ROM");
    EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
    EXPECT_TRUE(ui.messages[0].text.startsWith("This ROM file was left partly patched")) << ui.messages[0].text.toStdString();
    EXPECT_EQ(ui.messages[1].text, ui.messages[0].text);
    EXPECT_EQ(ui.messages[2].text, "The ROM file is as it was before the unfinished Patch ROM.");
    EXPECT_EQ(ui.messages[3].text, "ROM patched successfully.");
    QFile f(rom);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray now = f.readAll();
    EXPECT_EQ(now.mid(0x415C0, 4), QByteArray("QAMB"));
    // The second stretch's byte, which never got written, is as it was in the earlier image.
    EXPECT_EQ(now.mid(0x50000, 1), earlier.mid(0x50000, 1));
}

// The index typed into an editor reaches the resource before a command runs,
// and an invalid one is reported once.
TEST_F(MainWindowTest, TypedIndexIsCommittedBeforeTheNextCommand)
{
    AddThroughDialog(LevelPassword);
    ResourceEditor* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    auto* index = editor->findChild<QLineEdit*>("txtIndex");
    ASSERT_NE(index, nullptr);
    ui.messages.clear();

    // Opening a menu is enough.
    index->setText("7");
    // Only the menu's aboutToShow signal is needed for the typed index to reach the resource and
    // its row.
    emit main->findChild<QMenu*>("mnuHelp")->aboutToShow();
    EXPECT_EQ(main->lstResources->item(0)->text(), "level password #7");

    index->setText("5");
    // The patch is untitled, so this Save asks for a name, and five.orl is queued as the answer.
    ui.files.push_back(Path("five.orl"));
    main->findChild<QAction*>("mnuFileSave")->trigger();
    EXPECT_EQ(main->lstResources->item(0)->text(), "level password #5");
    EXPECT_EQ(TheDoc().Patch().Res(1).Index, 5);
    EXPECT_TRUE(ui.messages.empty());

    // Deactivation and the command both ask for the commit: one warning.
    QApplication::setActiveWindow(editor);
    index->setText("46");
    QApplication::setActiveWindow(main.get());
    main->findChild<QAction*>("mnuFileSave")->trigger();
    EXPECT_EQ(ui.Titles(), QStringList({"Invalid index"}));
    EXPECT_EQ(main->lstResources->item(0)->text(), "level password #46");
    // The save still went ahead after the single warning, writing the patch as it stands in
    // memory.
    EXPECT_EQ(ReadAll(Path("five.orl")), Bytes(SerializePatch(TheDoc().Patch())));
}
