// Files dropped on the main window and on the IPS editor, sent through each
// window's own drag-and-drop routing as the platform sends them: a drag that
// is refused is never dropped.
#include "harness.h"

#include "document/patchfile.h"
#include "ui/editors/ipseditor.h"
#include "ui/editors/resourceeditor.h"
#include "ui/info/aboutdialog.h"
#include "ui/main/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using namespace korvane;
using namespace korvane::test;

namespace {


// Builds drag data holding one local-file URL per path, in the order given, as a file manager
// offers the files it drags; the caller owns the result.
std::unique_ptr<QMimeData> Files(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
}

// One row of a refusal table. `data` receives the test's temporary folder so that each path is
// built inside it, and `says` is the text the refusal note must begin with.
struct Refused {
    const char* what;
    std::function<std::unique_ptr<QMimeData>(const QTemporaryDir&)> data;
    // Rows that offer only Qt::MoveAction check that a drag with no copy on offer is refused, even
    // for a file the window would otherwise take.
    Qt::DropActions actions = FileManagerActions;
    const char* says = ""; // the start of the note beside the pointer
};

// The note a refused drag leaves beside the pointer.
QString Note() { return QToolTip::isVisible() ? QToolTip::text() : QString(); }

// The real main window, with pack.orl written in the temporary folder: a patch whose one
// level-times resource has Index 12, so that it reads "level times #12" once it is opened.
class DropOnMainWindowTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The base SetUp stops at a failed assertion, for example an unusable temporary folder;
        // writing the patch after that would fail again for no new reason.
        if (HasFatalFailure())
            return;
        Patch p;
        p.AddResource(LevelTimes);
        p.Res(1).Index = 12;
        // The bytes come from SerializePatch, so the dropped file is whatever the program itself
        // writes for that patch.
        WriteFile(dir.filePath("pack.orl"), QByteArray(reinterpret_cast<const char*>(SerializePatch(p).data()),
                                                      static_cast<qsizetype>(SerializePatch(p).size())));
    }
    // An untitled patch with one password resource, changed.
    void ChangedPatch()
    {
        // The resource goes into the patch directly, so the list gets no row of its own: ShowRow
        // adds it by hand, and MarkChanged makes any load ask "Save changes?" first.
        TheDoc().PatchForUnconvertedCallers().AddResource(LevelPassword);
        ShowRow(*main, 1);
        TheDoc().MarkChanged();
    }
};

using DropOnIpsEditorTest = IpsEditorFixture;

} // namespace

TEST_F(DropOnMainWindowTest, OnePatchFileOpensAsFileOpenOpensIt)
{
    ChangedPatch();
    // The index is typed but not committed here; the row text checked after Cancel shows that the
    // drop commits the editor before the question is asked.
    OpenResourceEditor(1);
    ResourceEditor* editor = ActiveEditor();
    ASSERT_NE(editor, nullptr);
    editor->findChild<QLineEdit*>("txtIndex")->setText("7");
    const auto pack = Files({dir.filePath("pack.orl")});

    // The editor commits before the question; Cancel keeps everything.
    ui.answers = {Answer::Cancel};
    // The drag is taken even though Cancel is answered: DragAndDrop reports whether the window
    // accepted the drag, not whether the file was opened.
    EXPECT_TRUE(DragAndDrop(main->lstResources, *pack));
    EXPECT_EQ(ui.Titles(), QStringList({"Save changes?"}));
    EXPECT_EQ(main->lstResources->item(0)->text(), "level password #7");
    EXPECT_EQ(main->windowTitle(), "untitled");
    // Cancel leaves the same editor open on the same resource.
    EXPECT_EQ(ActiveEditor(), editor);

    ui.answers = {Answer::No};
    // No discards the edits and loads the file; the title becomes the full path and the single row
    // comes from pack.orl.
    EXPECT_TRUE(DragAndDrop(main->lstResources, *pack));
    EXPECT_EQ(ui.Titles(), QStringList({"Save changes?", "Save changes?"}));
    EXPECT_EQ(main->windowTitle(), dir.filePath("pack.orl"));
    EXPECT_EQ(main->lstResources->count(), 1);
    EXPECT_EQ(main->lstResources->item(0)->text(), "level times #12");
    EXPECT_FALSE(TheDoc().IsModified());
    EXPECT_EQ(ActiveEditor(), nullptr);
    // No dialog was needed to choose it.
    EXPECT_TRUE(ui.fileRequests.empty());

    // A clean patch is replaced without a question; the name's case does not
    // matter, and the reader's messages are the load's own.
    ui.messages.clear();
    // The upper-case name is accepted at drag time. The content then fails to load, which shows
    // "Can't open file", and no save question comes first because the patch was clean after the
    // previous load.
    WriteFile(dir.filePath("DAMAGED.ORL"), QByteArray("orl\0\0\0\0", 7));
    EXPECT_TRUE(DragAndDrop(main.get(), *Files({dir.filePath("DAMAGED.ORL")})));
    EXPECT_EQ(ui.Titles(), QStringList({"Can't open file"}));
    EXPECT_EQ(main->windowTitle(), "untitled");
    // The failed load leaves an untitled, empty patch rather than the previous one.
    EXPECT_EQ(main->lstResources->count(), 0);
}

TEST_F(DropOnMainWindowTest, AnythingElseIsRefusedWithoutAChange)
{
    ChangedPatch();
    // other.orl exists only so that the two-file case drags two real patches.
    WriteFile(dir.filePath("other.orl"), QByteArray("ORL\0\0\0\0", 7));
    WriteFile(dir.filePath("notes.txt"), "ORL");
    WriteFile(dir.filePath("body.ips"), "PATCHEOF");
    WriteFile(dir.filePath("game.vb"), "ROM");
    // A folder and a pipe named like patches show that the extension alone does not earn
    // acceptance.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.orl"));
    // A named pipe, readable and writable by the owner only; with no writer, reading it would
    // block, so refusing it also keeps the test from hanging.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("pipe.orl")).constData(), 0600), 0);
    // Rows that leave `says` at its default are held only to the check that some note is shown.
    const std::vector<Refused> cases = {
        {"two patch files", [](const QTemporaryDir& d) { return Files({d.filePath("pack.orl"), d.filePath("other.orl")}); },
         FileManagerActions, "Drop one file at a time."},
        {"a folder", [](const QTemporaryDir& d) { return Files({d.filePath("folder.orl")}); }, FileManagerActions,
         "folder.orl is a folder, a device or a pipe, not a file."},
        {"a FIFO", [](const QTemporaryDir& d) { return Files({d.filePath("pipe.orl")}); }},
        {"a text file", [](const QTemporaryDir& d) { return Files({d.filePath("notes.txt")}); }, FileManagerActions,
         "Only an Ombrelane patch (.orl) can be dropped here."},
        {"an IPS file", [](const QTemporaryDir& d) { return Files({d.filePath("body.ips")}); }},
        {"a ROM", [](const QTemporaryDir& d) { return Files({d.filePath("game.vb")}); }, FileManagerActions,
         "Only an Ombrelane patch (.orl) can be dropped here. A ROM is chosen in File ▸ Patch ROM…"},
        {"a file that is gone", [](const QTemporaryDir& d) { return Files({d.filePath("gone.orl")}); },
         FileManagerActions, "gone.orl cannot be found."},
        {"a web address",
         [](const QTemporaryDir&) {
             // A remote URL rather than a local file, so there is nothing on disk to open.
             auto data = std::make_unique<QMimeData>();
             data->setUrls({QUrl("https://example.org/pack.orl")});
             return data;
         }},
        {"the path as text",
         [](const QTemporaryDir& d) {
             // The path as plain text, not as a URL; it is refused even though it names the real
             // pack.orl.
             auto data = std::make_unique<QMimeData>();
             data->setText(d.filePath("pack.orl"));
             return data;
         }},
        {"a patch that may only be moved", [](const QTemporaryDir& d) { return Files({d.filePath("pack.orl")}); },
         Qt::MoveAction},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        // A taken drop would ask "Save changes?", which the script does not expect.
        QToolTip::hideText();
        // A refused drag gets a leave event and no drop, so no question or message can follow.
        EXPECT_FALSE(DragAndDrop(main->lstResources, *c.data(dir), c.actions));
        EXPECT_FALSE(Note().isEmpty()) << "the user is told why";
        EXPECT_TRUE(Note().startsWith(QString::fromUtf8(c.says))) << Note().toStdString();
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(main->windowTitle(), "untitled");
        // The one password resource added by ChangedPatch is still the whole patch, still marked
        // changed.
        EXPECT_EQ(TheDoc().Patch().ResourceCount(), 1);
        EXPECT_TRUE(TheDoc().IsModified());
    }
    // No refusal touched the file on disk, including the move-only case.
    EXPECT_TRUE(QFile::exists(dir.filePath("pack.orl")));

    // While a dialog is up the main window takes nothing, not even a patch.
    main->ShowAbout();
    // OpenDialog returns the dialog the window has up, here the About box.
    auto* about = qobject_cast<AboutDialog*>(main->OpenDialog());
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(DragAndDrop(main->lstResources, *Files({dir.filePath("pack.orl")})));
    EXPECT_TRUE(ui.messages.empty());
    // Once the dialog is closed the same drop is taken, and No answers the save question that the
    // still-changed patch raises.
    about->cmdOK->click();
    ui.answers = {Answer::No};
    EXPECT_TRUE(DragAndDrop(main->lstResources, *Files({dir.filePath("pack.orl")})));
    EXPECT_EQ(main->windowTitle(), dir.filePath("pack.orl"));
}

TEST_F(DropOnIpsEditorTest, OneIpsFileIsImportedAsImportDoes)
{
    // Seven body bytes between "PATCH" and "EOF"; after import, Body() must equal them exactly and
    // the size label reads 7.
    const QByteArray body("\x00\x00\x10\x00\x02\xAB\xCD", 7);
    WriteFile(dir.filePath("fix.ips"), "PATCH" + body + "EOF");
    // The drop lands on the Import button and later on the editor itself, so both places take it
    // without a file dialog.
    EXPECT_TRUE(DragAndDrop(editor->cmdImport, *Files({dir.filePath("fix.ips")})));
    EXPECT_EQ(Body(), body);
    EXPECT_EQ(editor->lblSize->text(), "Size: 7 bytes");
    EXPECT_TRUE(editor->cmdExport->isEnabled());
    EXPECT_TRUE(TheDoc().IsModified());
    EXPECT_TRUE(ui.fileRequests.empty());
    EXPECT_TRUE(ui.messages.empty());

    // Its checks come along: a file that is not an IPS patch is rejected.
    TheDoc().MarkSaved();
    // The file name ends in upper-case .IPS, so the drag is taken; the lower-case magic then fails
    // the import's own check, which shows "File rejected".
    WriteFile(dir.filePath("LOWER.IPS"), "patch" + body + "EOF");
    EXPECT_TRUE(DragAndDrop(editor, *Files({dir.filePath("LOWER.IPS")})));
    EXPECT_EQ(ui.Titles(), QStringList({"File rejected"}));
    EXPECT_EQ(Body(), body);
    // MarkSaved just before makes this show that the rejected import marked nothing changed.
    EXPECT_FALSE(TheDoc().IsModified());
}

TEST_F(DropOnIpsEditorTest, AnythingElseIsRefusedWithoutAChange)
{
    // Five bytes of "PATCH", six of body and three of "EOF" make 14; importing it later gives a
    // resource Length of 6.
    WriteFile(dir.filePath("a.ips"), QByteArray("PATCH\x00\x00\x01\x00\x01\x01" "EOF", 14));
    WriteFile(dir.filePath("b.ips"), "PATCHEOF");
    WriteFile(dir.filePath("pack.orl"), QByteArray("ORL\0\0\0\0", 7));
    const std::vector<Refused> cases = {
        {"two IPS files", [](const QTemporaryDir& d) { return Files({d.filePath("a.ips"), d.filePath("b.ips")}); }},
        {"a patch file", [](const QTemporaryDir& d) { return Files({d.filePath("pack.orl")}); }, FileManagerActions,
         "Only an IPS file (.ips) can be dropped here."},
        {"an IPS file that may only be moved", [](const QTemporaryDir& d) { return Files({d.filePath("a.ips")}); },
         Qt::MoveAction},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        QToolTip::hideText();
        EXPECT_FALSE(DragAndDrop(editor->cmdImport, *c.data(dir), c.actions));
        EXPECT_TRUE(Note().startsWith(QString::fromUtf8(c.says)) && !Note().isEmpty()) << Note().toStdString();
        EXPECT_TRUE(ui.messages.empty());
        // Length 0 is the empty IPS patch the fixture opened on.
        EXPECT_EQ(TheDoc().Patch().Res(1).Length, 0);
        EXPECT_EQ(editor->lblSize->text(), "Size: 0 bytes");
        EXPECT_FALSE(editor->cmdExport->isEnabled());
        EXPECT_FALSE(TheDoc().IsModified());
    }

    // While the editor is disabled by a dialog it takes nothing.
    ActiveEditor()->setEnabled(false);
    // A disabled editor refuses even a valid IPS file; once it is enabled again the same drop
    // imports the six body bytes.
    EXPECT_FALSE(DragAndDrop(editor, *Files({dir.filePath("a.ips")})));
    ActiveEditor()->setEnabled(true);
    EXPECT_TRUE(DragAndDrop(editor, *Files({dir.filePath("a.ips")})));
    EXPECT_EQ(TheDoc().Patch().Res(1).Length, 6);
}
