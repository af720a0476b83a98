#include "ui/main/rompick.h"

#include "rom/levelreader.h"
#include "ui/common/platform.h"

namespace korvane {

std::optional<QString> ChooseRomFile(QWidget* parent, const QString& title)
{
    return ChooseFileAfresh(parent, false, title, RomFilter, ".vb");
}

std::optional<std::vector<std::uint8_t>> ChooseRomImage(QWidget* parent, const QString& title, QString* path)
{
    const std::optional<QString> chosen = ChooseRomFile(parent, title);
    if (!chosen)
        return std::nullopt;
    std::vector<std::uint8_t> image;
    if (const auto refused = LoadRomImage(*chosen, image)) {
        ShowMessage(parent, AsReadRefusal(*refused));
        return std::nullopt;
    }
    if (path)
        *path = *chosen;
    return image;
}

} // namespace korvane
