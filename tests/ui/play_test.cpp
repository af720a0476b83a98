// Patch a Copy, Export IPS/BPS, Test-play and Save Layout as PNG, driven
// through the main window's menu entries.
#include "document/patchfile.h"
#include "harness.h"

#include "render/levelpicture.h"
#include "rom/levelreader.h"
#include "rom/playcopy.h"
#include "rom/rompatcher.h"
#include "support/romtest.h"
#include "ui/editors/resourceeditor.h"
#include "ui/common/commands.h"
#include "ui/level/levelcanvas.h"
#include "ui/level/levelwindow.h"
#include "ui/level/openlevelwindows.h"
#include "ui/main/emulatorrun.h"
#include "ui/main/mainwindow.h"
#include "ui/main/playcommands.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>

using namespace korvane;
using namespace korvane::test;
using namespace romtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Sets an environment variable for one test and puts it back afterwards.
class ScopedEnv {
public:
    // Records whether the variable was set, and its old value, before changing it. A nullopt value
    // unsets the variable instead of setting it empty.
    ScopedEnv(const char* name, const std::optional<QByteArray>& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // had_ tells an unset variable apart from one set to an empty value, so each comes back
    // exactly as it was.
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; every use here passes a string
    // literal.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Each test starts from a clean synthetic image written as Ombrelane.vb in the test's folder. The
// commands under test are reached only through the main window's actions.
class PlayTest : public MainWindowFixture {
protected:
    QString rom;
    // The unpatched image. It is kept to check that no command writes into the user's ROM and to
    // build Expected().
    const Bytes clean = SyntheticRom();

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        rom = Path("Ombrelane.vb");
        WriteFile(rom, clean);
    }

    // Adds a resource of the given kind and index straight to the patch, shows its row in the main
    // window and returns the resource number.
    int Add(std::uint8_t kind, std::uint8_t index)
    {
        const int n = TheDoc().PatchForUnconvertedCallers().AddResource(kind);
        TheDoc().PatchForUnconvertedCallers().Res(n).Index = index;
        ShowRow(*main, n);
        return n;
    }

    // Looks the action up by object name and triggers it as a menu click would; a missing name
    // fails the test and names the action.
    void Trigger(const char* name)
    {
        QAction* action = main->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }

    // Built from the document's patch at call time, so it follows edits made after SetUp. A
    // patching failure is reported, but the image is still returned.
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
    // WriteStandInEmulator puts emu.sh in the folder. The command quotes the script path, which
    // may hold spaces, and adds two arguments, one containing a space, so argument splitting gets
    // tested.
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
        // Polls for up to ten seconds in 20 ms steps, letting events run, and returns an empty
        // list if the file never appears. The file is removed after reading, so the next wait sees
        // only the next run.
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
    // The copy of the image that the last run was handed.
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
    // Separators are written as "-" so the expected list shows where each group begins.
    QStringList file;
    for (QAction* a : main->findChild<QMenu*>("mnuFile")->actions())
        file << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(file, QStringList({"mnuFileNew", "mnuFileOpen", "mnuFileSave", "mnuFileSaveas", "-",
                                 "mnuFileDescription", "-", "mnuFilePatch", "mnuFilePatchCopy", "mnuFileExport",
                                 "mnuFileExportRelease", "mnuFileTestPlay", "mnuFileTestPlayLevel", "-", "mnuFileExit"}));
    QStringList resource;
    // Resource entries are compared by their text, shortcut markers included.
    for (QAction* a : main->findChild<QMenu*>("mnuResource")->actions())
        resource << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(resource, QStringList({"&Add…", "&Remove", "&Edit", "-", "Add &Levels from ROM…",
                                     "&Import from Patch…", "Save Layout as P&NG…",
                                     "Edit &Whole Level…", "Chec&k Levels…"}));

    QAction* play = main->findChild<QAction*>("mnuFileTestPlay");
    EXPECT_EQ(play->text(), "&Test-play");
    EXPECT_EQ(play->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_TRUE(play->property("korvaneEverywhere").toBool());
    QAction* level = main->findChild<QAction*>("mnuFileTestPlayLevel");
    EXPECT_EQ(level->text(), "Test-play This &Level");
    EXPECT_EQ(level->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F5));
    EXPECT_TRUE(level->property("korvaneEverywhere").toBool());
    // From Here needs a cell: it is for the Level windows' menus, its keys
    // answering everywhere.
    QAction* here = CommandAction(CommandId::TestPlayFromHere);
    // Looked up by command id rather than under a menu; its action is also attached to the main
    // window.
    ASSERT_NE(here, nullptr);
    EXPECT_EQ(here->text(), "Test-play from &Here");
    EXPECT_EQ(here->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5));
    EXPECT_TRUE(here->property("korvaneEverywhere").toBool());
    EXPECT_TRUE(here->associatedObjects().contains(main.get()));
    EXPECT_EQ(main->findChild<QAction*>("mnuFilePatchCopy")->text(), "Patch a &Copy…");
    EXPECT_EQ(main->findChild<QAction*>("mnuFileExport")->text(), "Export IPS/&BPS…");
}

TEST_F(PlayTest, TestPlayStartsTheEmulatorOnAPatchedCopy)
{
    // A folder name with a space checks that the quoted command survives splitting.
    StandInEmulator emu(Path("emu folder"));
    ScopedEnv env("KORVANE_EMULATOR", emu.command);
    const int layout = Add(LevelLayout, 3);
    // Changing one layout cell makes the patch non-empty.
    TheDoc().PatchForUnconvertedCallers().Res(layout).set(5, 4);

    ui.files.push_back(rom);
    ui.answers = {Answer::Yes, Answer::Yes}; // the level check's "Play anyway?", both runs
    Trigger("mnuFileTestPlay");
    // Only one dialog: the clean ROM is asked for once.
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].title, "Choose the clean ROM…");
    QStringList args = emu.WaitForRun();
    // The two configured arguments come first, then the path of the patched copy.
    ASSERT_EQ(args.size(), 3) << args.join('|').toStdString();
    EXPECT_EQ(args.mid(0, 2), QStringList({"--vb.flag", "two words"}));
    const QString first = args[2];
    // The copy lies in the play folder and keeps the ROM's file name.
    EXPECT_TRUE(first.startsWith(PlayCommands::Of(main.get())->TestPlayFolder()));
    EXPECT_EQ(QFileInfo(first).fileName(), "Ombrelane.vb");
    EXPECT_EQ(emu.Image(), Expected());
    EXPECT_EQ(ui.Titles(), QStringList({"Level check"}));

    // The ROM is not asked again, and the unsaved change goes into a new copy.
    TheDoc().PatchForUnconvertedCallers().Res(layout).set(6, 3);
    // An edit made after the first run, still unsaved, must appear in the second copy.
    Trigger("mnuFileTestPlay");
    args = emu.WaitForRun();
    ASSERT_EQ(args.size(), 3);
    // Each run gets its own copy path.
    EXPECT_NE(args[2], first);
    EXPECT_EQ(emu.Image(), Expected());
    EXPECT_EQ(ui.fileRequests.size(), 1u);
    // The user's ROM is never written.
    EXPECT_EQ(ReadFile(rom), clean);

    // The first emulator's copy went when the second test began; the last
    // goes when the program ends.
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(args[2]));
    // Destroying the main window removes the last copy as well.
    main.reset();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(args[2]));
}

TEST_F(PlayTest, TestPlayExplainsAMissingEmulatorBeforeAskingForTheRom)
{
    // PATH points at an empty folder and the games folders at a missing one, so no emulator can be
    // found by name.
    QDir().mkpath(Path("empty"));
    ScopedEnv path("PATH", Path("empty").toUtf8());
    PlayCommands::Of(main.get())->SetGamesFolders({Path("no games")});
    struct Case {
        std::optional<QByteArray> variable;
        QString says;
    };
    // Unset and blank-only values fall back to the default name. A path with a slash plus an
    // argument, and a bare unknown name, are reported by the value given.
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
        // Only bare names are searched for, so only they report the folders that were looked in.
        if (!c.variable || !c.variable->contains('/')) {
            EXPECT_TRUE(ui.messages[0].text.contains("looked for in the folders of PATH and in " + Path("no games")))
                << ui.messages[0].text.toStdString();
        }
        EXPECT_EQ(ui.messages[0].title, "Can't test-play");
        // The emulator is checked before any ROM dialog opens.
        EXPECT_TRUE(ui.fileRequests.empty());
    }
}

TEST_F(PlayTest, TestPlayRefusesAsPatchRomDoes)
{
    StandInEmulator emu(Path("emu"));
    ScopedEnv env("KORVANE_EMULATOR", emu.command);
    Bytes wrong = clean;
    // One byte of the clean image is changed; the message expected below shows that the header
    // check then refuses it.
    wrong[0xFFDF9] = 'k';
    WriteFile(Path("wrong.vb"), wrong);

    // A wrong ROM is refused and not kept: the next run asks again.
    ui.files.push_back(Path("wrong.vb"));
    Trigger("mnuFileTestPlay");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.endsWith("This image is 1 MiB, but its header does not name Ombrelane."))
        << ui.messages[0].text.toStdString();
    // The title is a reading error, not a patching one.
    EXPECT_EQ(ui.messages[0].title, "Can't read ROM") << "Test-play patches nothing the user chose";

    // A layout for level 50 makes the patch one that CheckPatchForRom refuses.
    const int layout = Add(LevelLayout, 50);
    ui.files.push_back(rom);
    Trigger("mnuFileTestPlay");
    ASSERT_EQ(ui.messages.size(), 2u);
    const Status refusal = CheckPatchForRom(TheDoc().Patch());
    ASSERT_TRUE(refusal.failed());
    // Test-play shows exactly the refusal that the patch check gives.
    EXPECT_EQ(ui.messages[1].text.toStdString(), refusal.message().text);
    EXPECT_EQ(ui.messages[1].title.toStdString(), refusal.message().title);
    // Two requests: the wrong ROM was not kept, so this run asked again.
    EXPECT_EQ(ui.fileRequests.size(), 2u);
    // No args file, so the emulator never started.
    EXPECT_FALSE(QFileInfo::exists(Path("emu/args.txt")));

    // Mended, it plays with the ROM already given (after the level check's
    // "Play anyway?").
    TheDoc().PatchForUnconvertedCallers().Res(layout).Index = 5;
    // Index 5 mends the patch. The ROM given in the previous run is reused without a new dialog.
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

    // The first file answers the ROM dialog and the second answers the save dialog.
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
        // Against the already patched copy there is nothing to export: a warning is shown and no
        // file is created.
        ui.files = {Path("copy.vb"), Path(name)};
        Trigger("mnuFileExport");
        EXPECT_EQ(ui.messages.back().title, "Nothing to export");
        EXPECT_EQ(ui.messages.back().icon, Icon::Warning);
        EXPECT_FALSE(QFileInfo::exists(Path(name)));
    }
    // From the clean ROM, the name's type decides the format.
    for (const char* name : {"level.ips", "level.bps"}) {
        // The output name's extension picks BPS or IPS, and the dialog offers both filters.
        ui.files = {rom, Path(name)};
        Trigger("mnuFileExport");
        EXPECT_EQ(ui.messages.back().text, QString(name).endsWith("bps") ? "BPS file written." : "IPS file written.");
        EXPECT_EQ(ui.fileRequests.back().filter, "IPS patch (*.ips)|*.ips|BPS patch (*.bps)|*.bps");
    }
    // An IPS file begins with its "PATCH" header, and applying it to the clean image gives the
    // same bytes as patching directly.
    EXPECT_EQ(ReadFile(Path("level.ips")).at(0), 'P');
    EXPECT_EQ(ApplyIpsFile(clean, ReadFile(Path("level.ips"))), Expected());
    const Bytes bps = ReadFile(Path("level.bps"));
    // A BPS file begins with "BPS1".
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bps.data()), 4), "BPS1");
    EXPECT_EQ(ReadFile(rom), clean);

    // Neither command writes over the open patch's own file.
    const QString saved = Path("level.orl");
    // The patch is saved and made the document's file, then chosen as the output of both commands.
    ASSERT_TRUE(SavePatchFile(TheDoc().Patch(), saved).ok());
    const Bytes patchBytes = ReadFile(saved);
    TheDoc().FileName = saved;
    for (const char* command : {"mnuFilePatchCopy", "mnuFileExport"}) {
        SCOPED_TRACE(command);
        ui.files = {rom, saved};
        Trigger(command);
        EXPECT_TRUE(ui.messages.back().text.contains("Nothing was written.")) << ui.messages.back().text.toStdString();
        // Each refusal leaves the patch file byte for byte as it was saved.
        EXPECT_EQ(ReadFile(saved), patchBytes);
    }
}

TEST_F(PlayTest, TheRomChosenLastIsOfferedAndOutputsAreSuggestedBesideIt)
{
    Add(LevelLayout, 1);
    // nullopt cancels the second dialog, so only the suggested names are checked.
    ui.files = {rom, std::nullopt};
    Trigger("mnuFilePatchCopy");
    ASSERT_EQ(ui.fileRequests.size(), 2u);
    // The first ROM dialog of the run has no earlier choice to offer.
    EXPECT_EQ(ui.fileRequests[0].fileName, "") << "nothing chosen yet in this run";
    // The patched copy is suggested beside the ROM, with "-patched" added to its base name.
    EXPECT_EQ(ui.fileRequests[1].fileName, Path("Ombrelane-patched.vb"));

    ui.files = {rom, std::nullopt};
    Trigger("mnuFileExport");
    ASSERT_EQ(ui.fileRequests.size(), 4u);
    // Later ROM dialogs offer the last ROM chosen, and Export suggests the ROM's base name with
    // .ips.
    EXPECT_EQ(ui.fileRequests[2].fileName, rom);
    EXPECT_EQ(ui.fileRequests[3].fileName, Path("Ombrelane.ips"));

    ui.files = {std::nullopt};
    Trigger("mnuResourceAddLevels");
    ui.files = {std::nullopt};
    Trigger("mnuFilePatch");
    ASSERT_EQ(ui.fileRequests.size(), 6u);
    // Add Levels from ROM offers the last ROM too. Patch ROM, which writes into the ROM it opens,
    // offers none.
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
        // Under .orl the refusal names IPS and under .bps it names BPS, so a name not ending in
        // bps counts as IPS.
        SCOPED_TRACE(name);
        const QString patchFile = Path(name);
        ui.files = {patchFile};
        // SaveAs makes this file the open patch's own file.
        ASSERT_TRUE(main->SaveAs());
        const Bytes saved = ReadFile(patchFile);
        ui.files = {rom, patchFile};
        Trigger("mnuFileExport");
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, QString("The %1 file would replace the patch it is made from. Nothing was written.")
                                           .arg(QString(name).endsWith("bps") ? "BPS" : "IPS"));
        // This refusal is an error, unlike the warning given for an empty export.
        EXPECT_EQ(ui.messages[0].icon, Icon::Error);
        EXPECT_EQ(ReadFile(patchFile), saved);
        ui.messages.clear();
    }
}

TEST_F(PlayTest, SavedPictureIsWhatTheLayoutEditorShows)
{
    const int layout = Add(LevelLayout, 2);
    // Cell i gets i × 7 mod 9; for example, cell 2 gets 5. Neighbouring cells differ, so a shifted
    // picture would not match.
    for (int i = 0; i < LayoutCells; ++i)
        TheDoc().PatchForUnconvertedCallers().Res(layout).set(i, static_cast<std::uint8_t>(i * 7 % 9));
    // A password row gives the list a resource that is not a layout, used at the end.
    Add(LevelPassword, 2);

    struct Case {
        bool grid, lamps;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(std::to_string(c.grid) + std::to_string(c.lamps));
        TheDoc().ShowGrid = c.grid;
        TheDoc().ShowLamps = c.lamps;
        // The row selected is one less than the resource number.
        main->SelectRow(layout - 1);
        Trigger("mnuResourceEdit");
        ASSERT_NE(ActiveEditor(), nullptr);
        QWidget* pic = ActiveEditor()->findChild<QWidget*>("picLayout");
        // Both images are converted to RGB32 so the comparison looks at pixels, not at the format.
        const QImage shown = pic->grab().toImage().convertToFormat(QImage::Format_RGB32);

        const QString png = Path(QStringLiteral("level%1%2.png").arg(c.grid).arg(c.lamps));
        ui.files.push_back(png);
        Trigger("mnuResourceSavePng");
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(ui.fileRequests.back().title, "Save layout as PNG…");
        const QImage saved = QImage(png).convertToFormat(QImage::Format_RGB32);
        // For each grid/lamp setting, the saved picture is 384 by 384 and equal pixel for pixel to
        // a grab of the editor's widget.
        ASSERT_EQ(saved.size(), QSize(384, 384));
        EXPECT_EQ(saved, shown);
    }

    // Only a layout row can be saved.
    main->SelectRow(1);
    // Row 1 holds the password resource.
    Trigger("mnuResourceSavePng");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Select a level layout in the list to save it as a picture.");
}

namespace {

// A stand-in that records its arguments and its copy as the other does,
// then goes on running, as an emulator does while the user plays.
QByteArray WaitingEmulator(const QString& folder)
{
    // emu.sh records the run as before, and wait.sh then execs sleep, so the process the program
    // started stays alive for a minute under the same id.
    WriteStandInEmulator(folder);
    const QString script = QDir(folder).filePath("wait.sh");
    WriteFile(script, QByteArray("#!/bin/sh\n\"$(dirname \"$0\")/emu.sh\" \"$@\"\nexec sleep 60\n"));
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The script's path is returned with no arguments, so each recorded run holds only the copy
    // path.
    return script.toUtf8();
}

// All six kinds of `level`: the synthetic ROM cannot give any level's
// monsters.
std::vector<Resource> WholeLevel(std::uint8_t level, const Bytes& layout)
{
    // Six resources, one per kind, all for `level`; the monsters resource has kind 1 and one
    // monster.
    return {MakeRes(LevelLayout, level, layout), MakeRes(LevelPassword, level, {'P', 'L', 'A', 'Y'}),
            MakeRes(StartingPosition, level, {1, 1, DirectionRight}),
            MakeRes(LevelTimes, level, {0x40, 0x01, 0x20, 0x00}), MakeRes(MusicSelection, level, {0xFE, 0x05}),
            MakeRes(LevelMonsters, level, {1, 2, 0, 3, 3})};
}

// Signal 0 only tests whether the process exists, and pid > 0 avoids kill's meanings for 0 and
// negative ids, which name process groups. A zombie still counts as existing, so false also means
// it was reaped.
bool Alive(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

std::vector<Resource> LevelOf(const Bytes& image, int level)
{
    std::vector<Resource> out;
    // A failed read is reported, and whatever was read is still returned.
    EXPECT_TRUE(ReadLevel(image, level, out).ok());
    return out;
}

} // namespace

// Shift+F5 on a selected row, and both commands from a Level window: the
// emulator gets F5's copy with the level also in level 0's places.
TEST_F(PlayTest, TestPlayThisLevelStartsANewGameInTheShownLevel)
{
    StandInEmulator emu(Path("emu"));
    ScopedEnv env("KORVANE_EMULATOR", emu.command);
    // Every cell is 2 except cell 100, which is 4, so this layout can be recognised in level 0's
    // places.
    Bytes open(LayoutCells, 2);
    open[100] = 4;
    TheDoc().AddResources(WholeLevel(5, open), "Add");
    // A copy taken before playing, to show that test-play leaves the patch as it was.
    const Patch before = TheDoc().Patch();
    main->SelectRow(2);
    ui.files.push_back(rom);
    // Each of the three runs answers the level check's question.
    ui.answers = {Answer::Yes, Answer::Yes, Answer::Yes};
    Trigger("mnuFileTestPlayLevel");
    ASSERT_EQ(emu.WaitForRun().size(), 3);
    Bytes expected = clean;
    // The expected image is built with MakePlayCopy from the patch as it was, for level 5.
    ASSERT_TRUE(MakePlayCopy(before, expected, {5, {}}).ok());
    EXPECT_EQ(emu.Image(), expected);
    const std::vector<Resource> zero = LevelOf(emu.Image(), 0);
    // Every resource read back from level 0 matches level 5's resource of the same kind.
    for (const Resource& r : zero) {
        SCOPED_TRACE(KindText(r.Kind));
        const Resource& own = before.Res(FindLevelResources(before, 5)[r.Kind]);
        EXPECT_EQ(Content(r), Content(own));
    }
    EXPECT_EQ(LevelOf(emu.Image(), 5), LevelOf(Expected(), 5)) << "level 5 itself is played as F5 plays it";

    // From a Level window: its level, whatever row is selected; From Here
    // starts on the cell cursor, facing as before.
    main->SelectRow(-1);
    // With the selection cleared, the window's level is what gets played, not a row's.
    LevelWindow* window = OpenLevelWindow(TheDoc(), 5, main.get());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // From Here should start at cell (7, 9) and keep WholeLevel's DirectionRight.
    window->Canvas()->SetCursor(CellPos{7, 9});
    CommandAction(CommandId::TestPlayFromHere)->trigger();
    ASSERT_EQ(emu.WaitForRun().size(), 3);
    const std::vector<Resource> fromHere = LevelOf(emu.Image(), 0);
    EXPECT_EQ(ReadStart(fromHere[LevelSlot(StartingPosition)]), (StartPlace{7, 9, DirectionRight}));
    EXPECT_EQ(Content(fromHere[LevelSlot(LevelLayout)]), open);
    // This Level from the window gives the same image as Shift+F5 did.
    CommandAction(CommandId::TestPlayLevel)->trigger();
    ASSERT_EQ(emu.WaitForRun().size(), 3);
    EXPECT_EQ(emu.Image(), expected);

    // The user's ROM and patch are as they were; nothing was asked twice.
    EXPECT_EQ(ReadFile(rom), clean);
    EXPECT_TRUE(romtest::SameContent(TheDoc().Patch(), before));
    // One ROM dialog for all three runs.
    EXPECT_EQ(ui.fileRequests.size(), 1u);
    CloseLevelWindows();
}

TEST_F(PlayTest, TestPlayThisLevelSaysWhatItNeeds)
{
    StandInEmulator emu(Path("emu"));
    ScopedEnv env("KORVANE_EMULATOR", emu.command);
    // Row 0 holds an IPS patch resource, not a level; row 1 holds a layout for level 50.
    TheDoc().AddResources({MakeRes(IpsPatch, 0, {}), MakeRes(LevelLayout, 50, Bytes(LayoutCells, 2))}, "Add");
    ui.files.push_back(rom);

    // No level row, no Level window: nothing is asked for.
    for (int row : {-1, 0}) {
        // With no selection, or a row that is not a level, This Level answers with a message
        // titled after the command.
        main->SelectRow(row);
        Trigger("mnuFileTestPlayLevel");
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages.back().title, "Test-play This Level");
    }
    // From Here without a Level window gives its own message.
    CommandAction(CommandId::TestPlayFromHere)->trigger();
    EXPECT_EQ(ui.messages.back().title, "Test-play from Here");
    EXPECT_TRUE(ui.fileRequests.empty());

    // A level the game has no places for is refused as Patch ROM refuses it.
    main->SelectRow(1);
    Trigger("mnuFileTestPlayLevel");
    EXPECT_TRUE(ui.messages.back().text.startsWith("Level 50 is not one of the game's levels"))
        << ui.messages.back().text.toStdString();
    // The wait gives any emulator time to start before checking that it did not.
    QTest::qWait(200);
    EXPECT_FALSE(QFileInfo::exists(Path("emu/args.txt")));
}

// One emulator at a time: the next test ends the last one's emulator (and
// only that one) and removes its copy.
TEST_F(PlayTest, ASecondTestEndsTheFirstEmulator)
{
    StandInEmulator emu(Path("emu"));
    // The waiting script runs in emu's folder, so WaitForRun still finds its args file.
    ScopedEnv env("KORVANE_EMULATOR", WaitingEmulator(Path("emu")));
    // An unrelated sleep process that must survive, showing that only this program's emulator is
    // ended.
    QProcess other;
    other.start("sleep", {"60"});
    ASSERT_TRUE(other.waitForStarted());
    TheDoc().AddResources(WholeLevel(2, Bytes(LayoutCells, 2)), "Add");

    ui.files.push_back(rom);
    ui.answers = {Answer::Yes, Answer::Yes};
    Trigger("mnuFileTestPlay");
    const QStringList first = emu.WaitForRun();
    // One argument: the waiting command has none of its own, only the copy path.
    ASSERT_EQ(first.size(), 1);
    // The same EmulatorRun object is kept across runs, while its process id changes.
    EmulatorRun* run = PlayCommands::Of(main.get())->Emulator();
    ASSERT_NE(run, nullptr);
    const qint64 firstPid = run->ProcessId();
    EXPECT_TRUE(Alive(firstPid));

    main->SelectRow(0);
    Trigger("mnuFileTestPlayLevel");
    const QStringList second = emu.WaitForRun();
    ASSERT_EQ(second.size(), 1) << ui.Titles().join("|").toStdString() << ui.messages.back().text.toStdString();
    // The first process no longer exists, not even as a zombie.
    EXPECT_FALSE(Alive(firstPid)) << "ended, and reaped";
    // The first copy's whole folder is gone.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(first[0]).path()));
    EXPECT_TRUE(QFileInfo::exists(second[0]));
    EXPECT_TRUE(run->Running());
    EXPECT_NE(run->ProcessId(), firstPid);
    EXPECT_EQ(other.state(), QProcess::Running) << "an emulator this program did not start";
    EXPECT_TRUE(ui.Titles().filter("Can't test-play").isEmpty());

    // End() stops the second emulator; the unrelated process is then killed and waited for.
    run->End();
    EXPECT_FALSE(run->Running());
    other.kill();
    other.waitForFinished();
}

// An emulator that gives up at once says why, in its own last words; one
// that ends well, or late, says nothing.
TEST_F(PlayTest, AnEmulatorThatFailsAtOnceShowsItsLastLines)
{
    QDir().mkpath(Path("bad"));
    const QString script = Path("bad/emu.sh");
    // Prints fourteen lines on standard output and one error line naming its first argument on
    // standard error, then exits with CODE, which is 3 when CODE is unset.
    WriteFile(script, QByteArray("#!/bin/sh\nfor i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14; do echo \"line $i\"; done\n"
                                 "echo 'Error opening \"'\"$1\"'\": lock file' >&2\nexit ${CODE:-3}\n"));
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ScopedEnv env("KORVANE_EMULATOR", script.toUtf8());
    Add(LevelLayout, 2);
    ui.files.push_back(rom);

    struct Case {
        QByteArray code;
        bool says;
    };
    // Exit status 3 must be reported and exit status 0 must not.
    for (const Case& c : {Case{"3", true}, Case{"0", false}}) {
        SCOPED_TRACE(c.code.toStdString());
        ScopedEnv code("CODE", c.code);
        ui.messages.clear();
        ui.answers = {Answer::Yes};
        Trigger("mnuFileTestPlay");
        // Waits up to five seconds for the emulator to end, then a little longer for its end to be
        // handled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !PlayCommands::Of(main.get())->Emulator()->Running(); }, 5000));
        QTest::qWait(50);
        const QStringList failures = ui.Titles().filter("Can't test-play");
        ASSERT_EQ(failures.size(), c.says ? 1 : 0);
        if (!c.says)
            continue;
        const QString text = ui.messages.back().text;
        // The message names the script by file name and gives the status.
        EXPECT_TRUE(text.startsWith("The emulator emu.sh ended with status 3 right after it started.")) << text.toStdString();
        EXPECT_TRUE(text.contains("lock file"));
        EXPECT_TRUE(text.contains("line 14"));
        EXPECT_FALSE(text.contains("line 3\r")) << "only the last lines";
    }
}

// Debian puts mednafen in /usr/games, which root's PATH lacks.
TEST(EmulatorSearch, BareNamesAreFoundOnPathThenInTheGamesFolder)
{
    // Two folders in a temporary directory act as a PATH entry and a games folder.
    QTemporaryDir dir;
    const QString onPath = dir.filePath("bin"), games = dir.filePath("games");
    for (const QString& folder : {onPath, games})
        QDir().mkpath(folder);
    auto program = [](const QString& path) {
        WriteFile(path, QByteArray("#!/bin/sh\n"));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    };
    // With the program only in the games folder, a bare name falls back there; with no games
    // folders it is not found.
    program(games + "/mednafen");
    EXPECT_EQ(FindProgram("mednafen", dir.filePath("empty"), {games}), games + "/mednafen");
    EXPECT_EQ(FindProgram("mednafen", dir.filePath("empty"), {}), "");
    program(onPath + "/mednafen");
    // When the program is in both places, the PATH folder wins.
    EXPECT_EQ(FindProgram("mednafen", onPath, {games}), onPath + "/mednafen") << "PATH first";
    // A name with a folder is checked as given and never searched for in PATH or the games
    // folders.
    EXPECT_EQ(FindProgram(games + "/mednafen", "", {}), games + "/mednafen");
    EXPECT_EQ(FindProgram(dir.filePath("none/mednafen"), onPath, {games}), "") << "a path is not searched";
    // Runs only where the system's first games folder really holds an executable mednafen.
    if (QFileInfo(GamesFolders[0] + "/mednafen").isExecutable()) {
        EXPECT_EQ(FindProgram("mednafen", "", GamesFolders), GamesFolders[0] + "/mednafen");
    }
}
