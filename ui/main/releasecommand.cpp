/*
 * Exports the open patch as a release folder. The user picks a clean ROM, which is read with
 * checks and kept as this run's ROM. Next come the level check's question and the choice of a
 * folder. The release files are built from the patch and that image, and the user is asked before
 * any files already there are replaced. The files are then written and the count reported. Each
 * refusal, cancel or failure ends the command at that step, and a failure shows its message.
 */
#include "ui/main/releasecommand.h"

#include "document/document.h"
#include "render/releasefiles.h"
#include "rom/romimage.h"
#include "ui/check/levelcheckwindow.h"
#include "ui/common/platform.h"
#include "ui/common/romofrun.h"
#include "ui/main/mainwindow.h"
#include "ui/main/rompick.h"

#include <QDir>
#include <QFileInfo>

namespace korvane {

void ExportRelease(MainWindow& main)
{
    const std::optional<QString> rom = ChooseCleanRom(&main, QStringLiteral("Choose the clean ROM…"));
    if (!rom)
        return;
    std::vector<std::uint8_t> image;
    // A file that fails the checks also loses its place as the offered clean ROM, so the next
    // clean-ROM dialog does not suggest it.
    if (Status read = LoadDescribedImage(*rom, image, CantRelease); read.failed()) {
        // Not offered again: it is not the game's ROM.
        RomOfRun::Instance().Offer(QString());
        return ShowMessage(&main, read.message());
    }
    // The image becomes this run's ROM before the level check's question, so it stays remembered
    // even when the user then declines.
    RomOfRun::Instance().Remember(*rom, image);
    const Patch& patch = main.Doc().Patch();
    if (!GoAheadDespiteFindings(&main, patch, image, QStringLiteral("Export anyway?")))
        return;
    const QString name = ReleaseName(main.Doc().FileName);
    FileRequest request;
    request.title = QStringLiteral("Export Release…");
    // Beside the patch and named after it, where a second release of the
    // same pack goes as well; beside the ROM for a patch never saved.
    const QString beside = main.Doc().FileName.isEmpty() ? QFileInfo(*rom).absolutePath()
                                                        : QFileInfo(main.Doc().FileName).absolutePath();
    request.folder = beside;
    // The name field is prefilled inside that folder: a release name of "pack" gives
    // "pack-release" there.
    request.fileName = QDir(beside).filePath(name + QStringLiteral("-release"));
    request.chooseFolder = true;
    const std::optional<QString> folder = CurrentPlatform().ChooseFile(&main, request);
    if (!folder)
        return;
    // The files are built only after a folder is chosen, so a cancel in the folder dialog builds
    // nothing.
    const Result<std::vector<ReleaseFile>> files = ReleaseFiles(patch, image, name, QFileInfo(*rom).fileName());
    if (files.failed())
        return ShowMessage(&main, files.message());
    bool replace = false;
    // The question names only this release's files found in the folder, with "it" for one and
    // "them" for more.
    if (const QStringList there = ExistingReleaseFiles(files.value(), *folder); !there.isEmpty()) {
        const QString text = QStringLiteral("The folder already holds %1.\r\nReplace %2?")
                                 .arg(there.join(QStringLiteral(", ")), there.size() == 1 ? "it" : "them");
        if (Ask(&main, text, QStringLiteral("Export Release"), Icon::Warning, Buttons::YesNo) != Answer::Yes)
            return;
        replace = true;
    }
    // replace is true only after a Yes to that question.
    if (Status written = WriteRelease(files.value(), *folder, replace); written.failed())
        return ShowMessage(&main, written.message());
    ShowMessage(&main, Message{"Release written: " + std::to_string(files.value().size()) + " files in "
                                   + QFileInfo(*folder).fileName().toStdString() + ".",
                               title::Success, Icon::Information});
}

} // namespace korvane
