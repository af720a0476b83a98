// Patch a Copy, Export IPS/BPS, Test-play and Save Layout as PNG, driven
// through the main window's menu entries.
#include "document/patchfile.h"
#include "harness.h"

#include "render/levelpicture.h"
#include "rom/rompatcher.h"
#include "support/romtest.h"
#include "ui/editors/resourceeditor.h"
#include "ui/main/mainwindow.h"
#include "ui/main/playcommands.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace korvane;
using namespace korvane::test;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Sets an environment variable for one test and puts it back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QByteArray>& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

class PlayTest : public MainWindowFixture {
protected:
    QString rom;
    const Bytes clean = SyntheticRom();

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        rom = Path("Ombrelane.vb");
        WriteFile(rom, clean);
    }

    int Add(std::uint8_t kind, std::uint8_t index)
    {
        const int n = TheDoc().PatchForUnconvertedCallers().AddResource(kind);
        TheDoc().PatchForUnconvertedCallers().Res(n).Index = index;
        ShowRow(*main, n);
        return n;
    }

    void Trigger(const char* name)
    {
        QAction* action = main->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }

    Bytes Expected() const
    {
        Bytes image = clean;
        EXPECT_TRUE(PatchImage(TheDoc().Patch(), image).ok());
        return image;
    }
};

// A stand-in emulator: a script that writes down its arguments and keeps a
// copy of the image it was given, in its own folder.
class StandInEmulator {
public:
    explicit StandInEmulator(const QString& folder) : folder_(folder)
    {
        WriteStandInEmulator(folder);
        const QString script = QDir(folder).filePath("emu.sh");
        // Double quotes, as QProcess::splitCommand reads them.
        command = '"' + script.toUtf8() + "\" --vb.flag \"two words\"";
    }

    // The arguments of the next run, waiting for it to finish.
    QStringList WaitForRun()
    {
        const QString args = QDir(folder_).filePath("args.txt");
        for (int waited = 0; waited < 10000 && !QFileInfo::exists(args); waited += 20)
            QTest::qWait(20);
        QFile f(args);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        f.remove();
        return out;
    }
    Bytes Image() const { return ReadFile(QDir(folder_).filePath("image.vb")); }

    QByteArray command;

private:
    QString folder_;
};

} // namespace

// Patch a Copy, Export and Test-play sit with Patch ROM, which they build
// on; Save Layout as PNG with the other commands on the selected resource.
TEST_F(PlayTest, PlayEntriesSitBesideTheCommandsTheyBuildOn)
{
    QStringList file;
    for (QAction* a : main->findChild<QMenu*>("mnuFile")->actions())
        file << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(file, QStringList({"mnuFileNew", "mnuFileOpen", "mnuFileSave", "mnuFileSaveas", "-",
                                 "mnuFileDescription", "-", "mnuFilePatch", "mnuFilePatchCopy", "mnuFileExport",
                                 "mnuFileExportRelease", "mnuFileTestPlay", "-", "mnuFileExit"}));
    QStringList resource;
    for (QAction* a : main->findChild<QMenu*>("mnuResource")->actions())
        resource << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(resource, QStringList({"&Add…", "&Remove", "&Edit", "-", "Add &Levels from ROM…", "Save Layout as P&NG…",
                                     "Edit &Whole Level…", "Chec&k Levels…"}));

    QAction* play = main->findChild<QAction*>("mnuFileTestPlay");
    EXPECT_EQ(play->text(), "&Test-play");
    EXPECT_EQ(play->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_TRUE(play->property("korvaneEverywhere").toBool());
    EXPECT_EQ(main->findChild<QAction*>("mnuFilePatchCopy")->text(), "Patch a &Copy…");
    EXPECT_EQ(main->findChild<QAction*>("mnuFileExport")->text(), "Export IPS/&BPS…");
}

TEST_F(PlayTest, TestPlayStartsTheEmulatorOnAPatchedCopy)
{
    StandInEmulator emu(Path("emu folder"));
    ScopedEnv env("KORVANE_EMULATOR", emu.command);
    const int layout = Add(LevelLayout, 3);
    TheDoc().PatchForUnconvertedCallers().Res(layout).set(5, 4);

    ui.files.push_back(rom);
    ui.answers = {Answer::Yes, Answer::Yes}; // the level check's "Play anyway?", both runs
    Trigger("mnuFileTestPlay");
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].title, "Choose the clean ROM…");
    QStringList args = emu.WaitForRun();
    ASSERT_EQ(args.size(), 3) << args.join('|').toStdString();
    EXPECT_EQ(args.mid(0, 2), QStringList({"--vb.flag", "two words"}));
    const QString first = args[2];
    EXPECT_TRUE(first.startsWith(PlayCommands::Of(main.get())->TestPlayFolder()));
    EXPECT_EQ(QFileInfo(first).fileName(), "Ombrelane.vb");
    EXPECT_EQ(emu.Image(), Expected());
    EXPECT_EQ(ui.Titles(), QStringList({"Level check"}));

    // The ROM is not asked again, and the unsaved change goes into a new copy.
    TheDoc().PatchForUnconvertedCallers().Res(layout).set(6, 3);
    Trigger("mnuFileTestPlay");
    args = emu.WaitForRun();
    ASSERT_EQ(args.size(), 3);
    EXPECT_NE(args[2], first);
    EXPECT_EQ(emu.Image(), Expected());
    EXPECT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ReadFile(rom), clean);

    // The copies go when the program ends.
    EXPECT_TRUE(QFileInfo::exists(first));
    main.reset();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(args[2]));
}

TEST_F(PlayTest, TestPlayExplainsAMissingEmulatorBeforeAskingForTheRom)
{
    QDir().mkpath(Path("empty"));
    ScopedEnv path("PATH", Path("empty").toUtf8());
    struct Case {
        std::optional<QByteArray> variable;
        QString says;
    };
    for (const Case& c : {Case{std::nullopt, "The emulator mednafen was not found."},
                          Case{QByteArray("   "), "The emulator mednafen was not found."},
                          Case{Path("nothing/emu").toUtf8() + " -x", "named in KORVANE_EMULATOR was not found"},
                          Case{QByteArray("no-such-emulator"), "\"no-such-emulator\" named in KORVANE_EMULATOR"}}) {
        SCOPED_TRACE(c.says.toStdString());
        ScopedEnv env("KORVANE_EMULATOR", c.variable);
        ui.messages.clear();
        Trigger("mnuFileTestPlay");
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_TRUE(ui.messages[0].text.contains(c.says)) << ui.messages[0].text.toStdString();
        EXPECT_TRUE(ui.messages[0].text.contains("KORVANE_EMULATOR"));
        EXPECT_TRUE(ui.messages[0].text.contains("package mednafen"));
        EXPECT_EQ(ui.messages[0].title, "Can't test-play");
        EXPECT_TRUE(ui.fileRequests.empty());
    }
}

TEST_F(PlayTest, TestPlayRefusesAsPatchRomDoes)
{
    StandInEmulator emu(Path("emu"));
    ScopedEnv env("KORVANE_EMULATOR", emu.command);
    Bytes wrong = clean;
    wrong[0xFFDF9] = 'k';
    WriteFile(Path("wrong.vb"), wrong);

    // A wrong ROM is refused and not kept: the next run asks again.
    ui.files.push_back(Path("wrong.vb"));
    Trigger("mnuFileTestPlay");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.endsWith("This image is 1 MiB, but its header does not name Ombrelane."))
        << ui.messages[0].text.toStdString();
    EXPECT_EQ(ui.messages[0].title, "Can't read ROM") << "Test-play patches nothing the user chose";

    const int layout = Add(LevelLayout, 50);
    ui.files.push_back(rom);
    Trigger("mnuFileTestPlay");
    ASSERT_EQ(ui.messages.size(), 2u);
    const Status refusal = CheckPatchForRom(TheDoc().Patch());
    ASSERT_TRUE(refusal.failed());
    EXPECT_EQ(ui.messages[1].text.toStdString(), refusal.message().text);
    EXPECT_EQ(ui.messages[1].title.toStdString(), refusal.message().title);
    EXPECT_EQ(ui.fileRequests.size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(Path("emu/args.txt")));

    // Mended, it plays with the ROM already given (after the level check's
    // "Play anyway?").
    TheDoc().PatchForUnconvertedCallers().Res(layout).Index = 5;
    ui.answers.push_back(Answer::Yes);
    Trigger("mnuFileTestPlay");
    EXPECT_EQ(emu.WaitForRun().size(), 3);
    EXPECT_EQ(emu.Image(), Expected());
    EXPECT_EQ(ui.fileRequests.size(), 2u);
}

TEST_F(PlayTest, PatchACopyAndExportLeaveTheRomUntouched)
{
    const int layout = Add(LevelLayout, 1);
    TheDoc().PatchForUnconvertedCallers().Res(layout).set(0, 5);

    ui.files = {rom, Path("copy.vb")};
    Trigger("mnuFilePatchCopy");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "ROM patched successfully.");
    EXPECT_EQ(ui.fileRequests[1].title, "Save patched copy as…");
    EXPECT_TRUE(ui.fileRequests[1].save);
    EXPECT_EQ(ReadFile(Path("copy.vb")), Expected());
    EXPECT_EQ(ReadFile(rom), clean);

    // The copy is patched already: exporting from it has nothing to say.
    for (const char* name : {"level.ips", "level.bps"}) {
        ui.files = {Path("copy.vb"), Path(name)};
        Trigger("mnuFileExport");
        EXPECT_EQ(ui.messages.back().title, "Nothing to export");
        EXPECT_EQ(ui.messages.back().icon, Icon::Warning);
        EXPECT_FALSE(QFileInfo::exists(Path(name)));
    }
    // From the clean ROM, the name's type decides the format.
    for (const char* name : {"level.ips", "level.bps"}) {
        ui.files = {rom, Path(name)};
        Trigger("mnuFileExport");
        EXPECT_EQ(ui.messages.back().text, QString(name).endsWith("bps") ? "BPS file written." : "IPS file written.");
        EXPECT_EQ(ui.fileRequests.back().filter, "IPS patch (*.ips)|*.ips|BPS patch (*.bps)|*.bps");
    }
    EXPECT_EQ(ReadFile(Path("level.ips")).at(0), 'P');
    EXPECT_EQ(ApplyIpsFile(clean, ReadFile(Path("level.ips"))), Expected());
    const Bytes bps = ReadFile(Path("level.bps"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bps.data()), 4), "BPS1");
    EXPECT_EQ(ReadFile(rom), clean);

    // Neither command writes over the open patch's own file.
    const QString saved = Path("level.orl");
    ASSERT_TRUE(SavePatchFile(TheDoc().Patch(), saved).ok());
    const Bytes patchBytes = ReadFile(saved);
    TheDoc().FileName = saved;
    for (const char* command : {"mnuFilePatchCopy", "mnuFileExport"}) {
        SCOPED_TRACE(command);
        ui.files = {rom, saved};
        Trigger(command);
        EXPECT_TRUE(ui.messages.back().text.contains("Nothing was written.")) << ui.messages.back().text.toStdString();
        EXPECT_EQ(ReadFile(saved), patchBytes);
    }
}

TEST_F(PlayTest, TheRomChosenLastIsOfferedAndOutputsAreSuggestedBesideIt)
{
    Add(LevelLayout, 1);
    ui.files = {rom, std::nullopt};
    Trigger("mnuFilePatchCopy");
    ASSERT_EQ(ui.fileRequests.size(), 2u);
    EXPECT_EQ(ui.fileRequests[0].fileName, "") << "nothing chosen yet in this run";
    EXPECT_EQ(ui.fileRequests[1].fileName, Path("Ombrelane-patched.vb"));

    ui.files = {rom, std::nullopt};
    Trigger("mnuFileExport");
    ASSERT_EQ(ui.fileRequests.size(), 4u);
    EXPECT_EQ(ui.fileRequests[2].fileName, rom);
    EXPECT_EQ(ui.fileRequests[3].fileName, Path("Ombrelane.ips"));

    ui.files = {std::nullopt};
    Trigger("mnuResourceAddLevels");
    ui.files = {std::nullopt};
    Trigger("mnuFilePatch");
    ASSERT_EQ(ui.fileRequests.size(), 6u);
    EXPECT_EQ(ui.fileRequests[4].fileName, rom);
    EXPECT_EQ(ui.fileRequests[5].fileName, "") << "Patch ROM writes into its ROM: nothing is offered";
}

TEST_F(PlayTest, ExportDoesNotReplaceTheOpenPatchsFile)
{
    const int layout = Add(LevelLayout, 1);
    TheDoc().PatchForUnconvertedCallers().Res(layout).set(0, 5);
    // The name's type picks the format, so a patch saved under a .bps name
    // is refused as a BPS file would be.
    for (const char* name : {"level.orl", "level.bps"}) {
        SCOPED_TRACE(name);
        const QString patchFile = Path(name);
        ui.files = {patchFile};
        ASSERT_TRUE(main->SaveAs());
        const Bytes saved = ReadFile(patchFile);
        ui.files = {rom, patchFile};
        Trigger("mnuFileExport");
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, QString("The %1 file would replace the patch it is made from. Nothing was written.")
                                           .arg(QString(name).endsWith("bps") ? "BPS" : "IPS"));
        EXPECT_EQ(ui.messages[0].icon, Icon::Error);
        EXPECT_EQ(ReadFile(patchFile), saved);
        ui.messages.clear();
    }
}

TEST_F(PlayTest, SavedPictureIsWhatTheLayoutEditorShows)
{
    const int layout = Add(LevelLayout, 2);
    for (int i = 0; i < LayoutCells; ++i)
        TheDoc().PatchForUnconvertedCallers().Res(layout).set(i, static_cast<std::uint8_t>(i * 7 % 9));
    Add(LevelPassword, 2);

    struct Case {
        bool grid, lamps;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(std::to_string(c.grid) + std::to_string(c.lamps));
        TheDoc().ShowGrid = c.grid;
        TheDoc().ShowLamps = c.lamps;
        main->SelectRow(layout - 1);
        Trigger("mnuResourceEdit");
        ASSERT_NE(ActiveEditor(), nullptr);
        QWidget* pic = ActiveEditor()->findChild<QWidget*>("picLayout");
        const QImage shown = pic->grab().toImage().convertToFormat(QImage::Format_RGB32);

        const QString png = Path(QStringLiteral("level%1%2.png").arg(c.grid).arg(c.lamps));
        ui.files.push_back(png);
        Trigger("mnuResourceSavePng");
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(ui.fileRequests.back().title, "Save layout as PNG…");
        const QImage saved = QImage(png).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(saved.size(), QSize(384, 384));
        EXPECT_EQ(saved, shown);
    }

    // Only a layout row can be saved.
    main->SelectRow(1);
    Trigger("mnuResourceSavePng");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Select a level layout in the list to save it as a picture.");
}
