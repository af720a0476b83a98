#include "ui/common/romofrun.h"

#include "rom/romimage.h"

namespace korvane {

RomOfRun& RomOfRun::Instance()
{
    static RomOfRun instance;
    return instance;
}

void RomOfRun::Remember(const QString& path, std::vector<std::uint8_t> image)
{
    path_ = path;
    image_ = std::move(image);
    emit Changed();
}

void RomOfRun::RememberFile(const QString& path)
{
    std::vector<std::uint8_t> image;
    if (LoadRomImage(path, image).ok())
        Remember(path, std::move(image));
}

void RomOfRun::Forget()
{
    offered_.clear();
    path_.clear();
    image_.clear();
    emit Changed();
}

} // namespace korvane
