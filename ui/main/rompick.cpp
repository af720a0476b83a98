/*
 * Shows the shared open dialog for ROM files. The clean-ROM forms offer the path chosen last in
 * this run and record each new choice. ChooseRomImage also reads the chosen file. A file it
 * refuses withdraws the offer, and a file it accepts becomes this run's ROM.
 */
#include "ui/main/rompick.h"

#include "rom/levelreader.h"
#include "rom/romimage.h"
#include "ui/common/platform.h"
#include "ui/common/romofrun.h"

#include <QDir>
#include <QFileInfo>

namespace korvane {

std::optional<QString> ChooseRomFile(QWidget* parent, const QString& title)
{
    return ChooseFileAfresh(parent, false, title, RomFilter, ".vb");
}

std::optional<QString> ChooseCleanRom(QWidget* parent, const QString& title)
{
    RomOfRun& run = RomOfRun::Instance();
    // The last offered path goes in as the dialog's suggestion. An empty offer suggests nothing.
    const std::optional<QString> chosen = ChooseFileAfresh(parent, false, title, RomFilter, ".vb", run.Offered());
    if (chosen)
        run.Offer(*chosen);
    return chosen;
}

QString BesideRom(const QString& rom, const QString& ending)
{
    const QFileInfo info(rom);
    return info.dir().filePath(info.completeBaseName() + ending);
}

std::optional<std::vector<std::uint8_t>> ChooseRomImage(QWidget* parent, const QString& title, QString* path)
{
    const std::optional<QString> chosen = ChooseCleanRom(parent, title);
    if (!chosen)
        return std::nullopt;
    std::vector<std::uint8_t> image;
    if (const Status loaded = LoadDescribedImage(*chosen, image, title::CantReadRom); loaded.failed()) {
        // Not offered again: it is not the game's ROM.
        RomOfRun::Instance().Offer(QString());
        ShowMessage(parent, loaded.message());
        return std::nullopt;
    }
    if (path)
        *path = *chosen;
    // It is remembered only after the read succeeded, as Remember expects a checked image.
    RomOfRun::Instance().Remember(*chosen, image);
    return image;
}

} // namespace korvane
