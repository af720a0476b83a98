/*
 * Commands that turn the patch into ROM output: a patched copy, an IPS or BPS export, test-play in
 * an external emulator, and a layout picture. PlayCommands is a child QObject of the MainWindow,
 * found or made through Of, and reads the patch from the window's document. A test-play finds the
 * emulator first, then the clean ROM kept by RomOfRun. It patches a copy of that image in memory
 * and lets the level check decide whether to go on. The result is written into a numbered folder
 * under one temporary folder per process and handed to a reused EmulatorRun. That folder's name
 * carries the process id and start time, so RemoveAbandonedTestPlayFolders can delete the folders
 * of processes no longer running.
 */
#include "ui/main/playcommands.h"

#include "document/processidentity.h"
#include "document/savefile.h"
#include "render/levelpicture.h"
#include "rom/romcopy.h"
#include "rom/romimage.h"
#include "rom/rompatcher.h"
#include "ui/check/levelcheckwindow.h"
#include "ui/main/mainwindow.h"
#include "ui/common/platform.h"
#include "ui/main/rompick.h"
#include "ui/common/romofrun.h"
#include "ui/level/levelcanvas.h"
#include "ui/level/levelwindow.h"
#include "ui/main/emulatorrun.h"
#include "rom/playcopy.h"

#include <QApplication>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

constexpr auto CleanRomTitle = "Choose the clean ROM…";
constexpr const char* CantTestPlay = "Can't test-play";
constexpr const char* PlayFolderPrefix = "korvane-play-";
constexpr const char* PlayLevelTitle = "Test-play This Level";

// Where a bare name was looked for, for the message that says it was not found.
std::string WhereLooked(const EmulatorCommand& e, const QStringList& folders)
{
    // A program given with a slash is a path and was not searched for, so the message adds no list
    // of folders.
    if (e.program.contains('/'))
        return {};
    return " It was looked for in the folders of PATH and in " + folders.join(", ").toStdString() + ".";
}

// With foundButFailed the program was found but did not start, so no search folders are named.
// fromVariable picks the text that tells the user to change EmulatorVariable rather than install
// the default.
Message EmulatorMissing(const EmulatorCommand& e, bool foundButFailed, const QStringList& folders = {})
{
    const std::string what = foundButFailed ? "could not be started" : "was not found";
    const std::string where = foundButFailed ? std::string() : WhereLooked(e, folders);
    if (e.fromVariable)
        return Message{"The emulator \"" + e.program.toStdString() + "\" named in " + EmulatorVariable + " " + what
                           + "." + where + "\r\nSet " + EmulatorVariable
                           + " to the command that starts your Virtual Boy emulator "
                           + "(the ROM is added at its end), or unset it to use " + DefaultEmulator
                           + " from the Debian package " + DefaultEmulator + ".",
                       CantTestPlay, Icon::Error};
    return Message{std::string("The emulator ") + DefaultEmulator + " " + what + "." + where + "\r\nInstall the package "
                       + DefaultEmulator + ", which emulates the Virtual Boy, or set " + EmulatorVariable
                       + " to the command that starts another emulator (the ROM is added at its end).",
                   CantTestPlay, Icon::Error};
}

Message EndedEarly(const QString& program, int exitCode, const QString& log)
{
    // A negative exit code is reported as a crash. Any other code is reported as the status it
    // ended with.
    const std::string how = exitCode < 0 ? "crashed" : "ended with status " + std::to_string(exitCode);
    std::string text = "The emulator " + QFileInfo(program).fileName().toStdString() + " " + how
                       + " right after it started.";
    // The emulator's log is rewritten with "\r\n" breaks to match the rest of the message text.
    text += log.isEmpty() ? std::string(" It wrote nothing.") : "\r\nIt wrote last:\r\n" + QString(log).replace('\n', "\r\n").toStdString();
    return Message{text, CantTestPlay, Icon::Error};
}

// The Level window the user is working in, if the command came from one.
LevelWindow* LevelWindowInFront() { return qobject_cast<LevelWindow*>(QApplication::activeWindow()); }

} // namespace

// The games folders are copied at construction and searched after PATH whenever the emulator is
// looked up.
PlayCommands::PlayCommands(MainWindow* main) : QObject(main), main_(main), gamesFolders_(GamesFolders)
{
    setObjectName("playCommands");
}

PlayCommands* PlayCommands::Of(MainWindow* main)
{
    // Only direct children are searched, so every call for one window returns the same object, and
    // with it the same plays_, temp_ and emulator_.
    if (auto* existing = main->findChild<PlayCommands*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new PlayCommands(main);
}

void PlayCommands::PatchCopy()
{
    const std::optional<QString> rom = ChooseCleanRom(main_, CleanRomTitle);
    // A cancelled ROM choice ends the command without a message.
    if (!rom)
        return;
    const std::optional<QString> out =
        ChooseFileAfresh(main_, true, "Save patched copy as…", RomFilter, ".vb", BesideRom(*rom, "-patched.vb"));
    if (!out)
        return;
    const Result<Message> copied = PatchRomCopy(main_->Doc().Patch(), *rom, *out, main_->Doc().FileName);
    // RomOfRun remembers the ROM only when the patched copy was made, but the outcome message is
    // shown either way.
    if (copied.ok())
        RomOfRun::Instance().RememberFile(*rom);
    ShowMessage(main_, WithImageDescription(*rom, MessageToShow(copied)));
}

void PlayCommands::ExportPatch()
{
    const std::optional<QString> rom = ChooseCleanRom(main_, CleanRomTitle);
    if (!rom)
        return;
    const std::optional<QString> out = ChooseFileAfresh(main_, true, "Export IPS/BPS…",
                                                        "IPS patch (*.ips)|*.ips|BPS patch (*.bps)|*.bps", ".ips",
                                                        BesideRom(*rom, ".ips"));
    if (!out)
        return;
    // The dialog gives the chosen type as the name's extension.
    const PatchFormat format =
        out->endsWith(QLatin1String(".bps"), Qt::CaseInsensitive) ? PatchFormat::Bps : PatchFormat::Ips;
    ShowMessage(main_, WithImageDescription(*rom, MessageToShow(ExportPatchForRom(main_->Doc().Patch(), *rom, *out,
                                                                                  format, main_->Doc().FileName))));
}

bool PlayCommands::LoadCleanRom()
{
    // A wrong ROM is not kept: the next test-play asks again.
    RomOfRun& run = RomOfRun::Instance();
    // Once a ROM has been test-played, later runs reuse it without opening the chooser.
    if (run.HasPlayed())
        return true;
    // A cancelled or refused choice stops the test-play here.
    if (!ChooseRomImage(main_, CleanRomTitle))
        return false;
    run.KeepForPlay();
    return true;
}

void PlayCommands::TestPlay() { Play(std::nullopt); }

void PlayCommands::TestPlayThisLevel()
{
    // A Level window in front takes priority over the list's selection.
    if (LevelWindow* window = LevelWindowInFront()) {
        TestPlayLevel(window->Level());
        return;
    }
    const int row = main_->SelectedRow();
    const Patch& patch = main_->Doc().Patch();
    // List rows count from 0 and resources from 1, so row 0 is Res(1). No selection, or a resource
    // that is not of a level, gets the hint instead.
    if (row < 0 || !IsLevelKind(patch.Res(row + 1).Kind)) {
        ShowMessage(main_, Message{"Select a resource of the level in the list, or work in its Level window, to "
                                   "test-play that level.",
                                   PlayLevelTitle, Icon::Information});
        return;
    }
    TestPlayLevel(patch.Res(row + 1).Index);
}

void PlayCommands::TestPlayFromHere()
{
    LevelWindow* window = LevelWindowInFront();
    // Test-play from here needs both a Level window in front and a cell cursor in it. Either one
    // missing brings up the hint.
    const std::optional<CellPos> cell = window ? window->Canvas()->Cursor() : std::nullopt;
    if (!cell) {
        ShowMessage(main_, Message{"Point at a cell of a Level window's maze, or put its cell cursor there with the "
                                   "arrow keys, to test-play the level from that cell.",
                                   "Test-play from Here", Icon::Information});
        return;
    }
    TestPlayLevel(window->Level(), PlayFrom::Cell{cell->X, cell->Y});
}

void PlayCommands::TestPlayLevel(int level, std::optional<PlayFrom::Cell> start) { Play(PlayFrom{level, start}); }

void PlayCommands::Play(const std::optional<PlayFrom>& level)
{
    // No emulator, no point asking for a ROM.
    const EmulatorCommand emulator = EmulatorFromEnvironment();
    // An empty result means the program was found neither in PATH nor in the games folders.
    const QString program = FindProgram(emulator.program, qEnvironmentVariable("PATH"), gamesFolders_);
    if (program.isEmpty()) {
        ShowMessage(main_, EmulatorMissing(emulator, false, gamesFolders_));
        return;
    }
    // The ROM is asked for only after the emulator is known to exist.
    if (!LoadCleanRom())
        return;

    const RomOfRun& clean = RomOfRun::Instance();
    const Patch& patch = main_->Doc().Patch();
    // The image is a copy, so patching it leaves the clean image unchanged for the check below.
    std::vector<std::uint8_t> image = clean.PlayedImage();
    // With no level the whole patch is applied, as Test-play does. With a level, MakePlayCopy
    // builds the play copy for that level and its optional start cell.
    const Result<Message> outcome = level ? MakePlayCopy(patch, image, *level) : PatchImage(patch, image);
    if (outcome.failed()) {
        ShowMessage(main_, outcome.message());
        return;
    }
    // Over the clean ROM, the check sees the levels as they will be played
    // (the played level as level 0 too); a patch Patch ROM refuses has been
    // told so first.
    const bool play = level ? PlayDespiteFindings(main_, CheckPlayCopy(patch, clean.PlayedImage(), *level))
                            : PlayDespiteFindings(main_, patch, clean.PlayedImage());
    // Declining after the check findings stops before any folder or file is made.
    if (!play)
        return;
    StartEmulator(program, emulator, image);
}

void PlayCommands::StartEmulator(const QString& program, const EmulatorCommand& emulator,
                                 const std::vector<std::uint8_t>& image)
{
    // The shared temporary folder is made on the first test-play, and its failure reason is added
    // to the message.
    if (QString reason; !MakeTestPlayFolder(&reason)) {
        ShowMessage(main_, FailureBecause(CantTestPlay, "No folder for the test copy could be made.",
                                          reason.toStdString()));
        return;
    }
    // Each run gets a folder of its own, which goes with the emulator that
    // the next run ends. The ROM's own name is kept for the emulator's title
    // bar.
    const QString folder = temp_->filePath(QString::number(++plays_));
    QDir().mkpath(folder);
    const QString copy = QDir(folder).filePath(QFileInfo(RomOfRun::Instance().PlayedPath()).fileName());
    // A failed write stops the run before the emulator is touched.
    if (Status written = WriteFileSafely(copy, image, "The test copy could not be written.", CantTestPlay);
        written.failed()) {
        ShowMessage(main_, written.message());
        return;
    }
    // The EmulatorRun and its EndedEarly connection are set up only once, so a reused emulator
    // reports each early end in one message.
    if (!emulator_) {
        emulator_ = new EmulatorRun(this);
        connect(emulator_, &EmulatorRun::EndedEarly, this, [this, program](int code, const QString& log) {
            ShowMessage(main_, EndedEarly(program, code, log));
        });
    }
    // The command's own arguments come first and the copy's path last. A false Start is reported
    // as an emulator that was found but could not be started.
    if (!emulator_->Start(program, emulator.arguments + QStringList{copy}, folder))
        ShowMessage(main_, EmulatorMissing(emulator, true));
}

bool PlayCommands::MakeTestPlayFolder(QString* reason)
{
    // The folder made by an earlier run is reused for the rest of the process.
    if (temp_)
        return true;
    const ProcessIdentity me = ThisProcess();
    temp_ = std::make_unique<QTemporaryDir>(
        QDir::temp().filePath(QStringLiteral("%1%2-%3-XXXXXX").arg(PlayFolderPrefix).arg(me.pid).arg(me.startTime)));
    if (temp_->isValid())
        return true;
    if (reason)
        *reason = temp_->errorString();
    // Dropping the failed QTemporaryDir lets the next test-play try again.
    temp_.reset();
    return false;
}

void PlayCommands::RemoveTestPlayFolder()
{
    // QTemporaryDir::remove deletes the folder together with every run's copy inside it.
    if (temp_)
        temp_->remove();
}

void PlayCommands::RemoveAbandonedTestPlayFolders()
{
    // The pattern is the prefix, then the owner's pid and start time, then the six characters
    // QTemporaryDir filled in.
    static const QRegularExpression owner(QStringLiteral("^%1(\\d+)-(\\d+)-.{6}$").arg(PlayFolderPrefix));
    const QDir temp = QDir::temp();
    // Hidden folders are included and symbolic links are left out of the listing.
    for (const QString& name : temp.entryList({QString(PlayFolderPrefix) + "*"}, QDir::Dirs | QDir::NoSymLinks | QDir::Hidden)) {
        const QRegularExpressionMatch m = owner.match(name);
        if (!m.hasMatch())
            continue; // a name from before folders named their owner: whose it is cannot be told
        const QString path = temp.filePath(name);
        struct stat st {};
        // Only this user's own folders; /tmp is everyone's.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        ProcessIdentity who;
        who.pid = m.captured(1).toLongLong();
        who.startTime = m.captured(2).toULongLong();
        // Only folders whose owner is no longer running are removed, so this process's own folder
        // and those of other running copies stay.
        if (!IsRunning(who))
            QDir(path).removeRecursively();
    }
}

void PlayCommands::SaveLayoutPng()
{
    const int row = main_->SelectedRow();
    const Patch& patch = main_->Doc().Patch();
    // Rows map to resources by adding one, as in TestPlayThisLevel. Only a LevelLayout can be
    // saved as a picture.
    if (row < 0 || patch.Res(row + 1).Kind != LevelLayout) {
        ShowMessage(main_, Message{"Select a level layout in the list to save it as a picture.",
                                   "Save Layout as PNG", Icon::Information});
        return;
    }
    const std::optional<QString> out =
        ChooseFileAfresh(main_, true, "Save layout as PNG…", "PNG image (*.png)|*.png", ".png");
    if (!out)
        return;
    // What the layout editor shows: its grid and lamps as now set, and the
    // level's start and monsters from the patch.
    const Resource& r = main_->Doc().Patch().Res(row + 1);
    // Only the first ContentLength(r) bytes of the resource are drawn as cells.
    const std::size_t cells = ContentLength(r);
    const LevelImage image = RenderLayout(std::span(r.Data.data(), cells), MarksForLevel(patch, r.Index),
                                      PictureOptions{1, main_->Doc().ShowGrid, main_->Doc().ShowLamps});
    if (Status saved = SavePng(image, *out, "Can't save picture"); saved.failed())
        ShowMessage(main_, saved.message());
}

} // namespace korvane
