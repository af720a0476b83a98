// File ▸ Export Release…, driven through the main window's menu entry.
#include "harness.h"
#include "support/romtest.h"
#include "ui/main/mainwindow.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test starts with a synthetic ROM on disk and a level-3 layout that the level check flags,
// so every export asks about findings before it writes anything.
class ReleaseTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        rom = Path("Ombrelane.vb");
        WriteFile(rom, SyntheticRom());
        // An all-wall level 3: the level check finds no exit.
        const int n = TheDoc().PatchForUnconvertedCallers().AddResource(LevelLayout);
        TheDoc().PatchForUnconvertedCallers().Res(n).Index = 3;
        ShowRow(*main, n);
    }
    // The menu entry is looked up by object name, the same one the first test checks. The tests
    // read the messages right after this call, so the command has finished by the time it returns,
    // with each dialog answered from the ui queues.
    void Export() { main->findChild<QAction*>("mnuFileExportRelease")->trigger(); }

    QString rom;
};

} // namespace

// Four exports in a row. No to the findings writes nothing. Yes writes five files. Exporting into
// the now existing folder asks again, and it overwrites only on a second Yes.
TEST_F(ReleaseTest, AsksAboutFindingsAndExistingFilesThenWritesTheFolder)
{
    QAction* entry = main->findChild<QAction*>("mnuFileExportRelease");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "Export &Release…");

    const QString folder = Path("release");
    // The files are handed out in the order the command asks for them: the ROM first, then the
    // release folder.
    ui.files = {rom, folder};
    ui.answers = {Answer::No}; // "Export anyway?"
    Export();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Level check");
    EXPECT_TRUE(ui.messages[0].text.endsWith("Export anyway?")) << ui.messages[0].text.toStdString();
    // Declining happens before anything is created, so not even the folder exists.
    EXPECT_FALSE(QFileInfo::exists(folder));

    ui.messages.clear();
    ui.files = {rom, folder};
    ui.answers = {Answer::Yes};
    Export();
    ASSERT_EQ(ui.Titles(), QStringList({"Level check", "Success!"}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              QStringList({"level-03.png", "overview.png", "patch.bps", "patch.ips", "readme.txt"}));
    // The folder offered: beside the ROM for a patch never saved, named after the patch.
    ASSERT_FALSE(ui.fileRequests.empty());
    EXPECT_TRUE(ui.fileRequests.back().chooseFolder);
    // The patch was never saved, so the name offered is the default "patch-release" in the ROM's
    // folder.
    EXPECT_EQ(ui.fileRequests.back().fileName, Path("patch-release"));

    // Into the same folder again: the files are replaced only when the user agrees.
    WriteFile(folder + "/readme.txt", Bytes{'x'});
    ui.messages.clear();
    ui.files = {rom, folder};
    // The second answer is to the overwrite question, whose text names the existing readme.txt.
    ui.answers = {Answer::Yes, Answer::No};
    Export();
    ASSERT_EQ(ui.Titles(), QStringList({"Level check", "Export Release"}));
    EXPECT_NE(ui.messages[1].text.indexOf("readme.txt"), -1);
    // After No, the single byte written above is still there.
    EXPECT_EQ(ReadFile(folder + "/readme.txt"), Bytes{'x'});
    ui.messages.clear();
    ui.files = {rom, folder};
    ui.answers = {Answer::Yes, Answer::Yes};
    Export();
    EXPECT_EQ(ui.Titles(), QStringList({"Level check", "Export Release", "Success!"}));
    EXPECT_NE(ReadFile(folder + "/readme.txt"), Bytes{'x'});
}

// The cases are a new folder inside the temp dir (taken), a folder under a parent that does not
// exist (refused) and the temp dir itself (taken). Each is checked both by the Open button's state
// and by accepting the dialog.
TEST_F(ReleaseTest, TheFolderDialogTakesANewFolderInAnExistingOneButNoDeeper)
{
    FileRequest request;
    request.chooseFolder = true;
    for (const auto& [chosen, taken] : {std::pair{Path("new-release"), true}, std::pair{Path("none/deeper"), false},
                                        std::pair{dir.path(), true}}) {
        SCOPED_TRACE(chosen.toStdString());
        request.fileName = chosen;
        const std::unique_ptr<QFileDialog> dlg = CreateFileDialog(nullptr, request);
        dlg->show();
        QApplication::processEvents();
        auto* buttons = dlg->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->isEnabled(), taken) << "the button a mouse user clicks";
        // A refusal of Qt's own would stop on its message box.
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget(); box && qobject_cast<QMessageBox*>(box))
                box->close();
        });
        static_cast<QDialog*>(dlg.get())->accept(); // virtual: the dialog's own accept
        EXPECT_EQ(dlg->result() == QDialog::Accepted, taken);
        if (taken) {
            EXPECT_EQ(QFileInfo(dlg->selectedFiles().value(0)).absoluteFilePath(), QFileInfo(chosen).absoluteFilePath());
        }
        // Neither showing nor accepting the dialog may create the chosen folder on disk.
        EXPECT_FALSE(QFileInfo::exists(Path("new-release")));
    }
}

// The image is the 1 MiB game written twice, so it is 2 × 1048576 = 2097152 bytes. The refusal
// must name it as a mirrored dump.
TEST_F(ReleaseTest, ARefusedRomSaysWhatItIs)
{
    const Bytes game = SyntheticRom();
    Bytes twice = game;
    twice.insert(twice.end(), game.begin(), game.end());
    const QString mirror = Path("mirror.vb");
    WriteFile(mirror, twice);
    ui.files = {mirror};
    Export();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Can't export release");
    // The message starts with the file name, the size in bytes and the CRC32.
    EXPECT_TRUE(ui.messages[0].text.startsWith("mirror.vb (2097152 bytes, CRC32 ")) << ui.messages[0].text.toStdString();
    EXPECT_NE(ui.messages[0].text.indexOf("the same 1 MiB twice, a mirrored dump; its first 1 MiB is the game."), -1);
}
