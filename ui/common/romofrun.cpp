/*
 * Keeps the run's ROM image behind shared pointers. Remember and RememberFile replace the image
 * and signal Changed. KeepForPlay hands that same image to Test-play without copying it. Forget
 * clears all of it and signals too.
 */
#include "ui/common/romofrun.h"

#include "rom/romimage.h"

namespace korvane {

RomOfRun& RomOfRun::Instance()
{
    static RomOfRun instance;
    return instance;
}

namespace {
// A null pointer yields one static empty vector, so Image and PlayedImage can return a reference
// before anything is remembered.
const std::vector<std::uint8_t>& Or(const std::shared_ptr<const std::vector<std::uint8_t>>& image)
{
    static const std::vector<std::uint8_t> none;
    return image ? *image : none;
}
} // namespace

const std::vector<std::uint8_t>& RomOfRun::Image() const { return Or(image_); }
const std::vector<std::uint8_t>& RomOfRun::PlayedImage() const { return Or(played_); }

void RomOfRun::Remember(const QString& path, std::vector<std::uint8_t> image)
{
    path_ = path;
    image_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(image));
    emit Changed();
}

void RomOfRun::KeepForPlay()
{
    playedPath_ = path_;
    played_ = image_;
}

void RomOfRun::RememberFile(const QString& path)
{
    std::vector<std::uint8_t> image;
    // A file that fails LoadRomImage changes nothing and emits no Changed.
    if (LoadRomImage(path, image).ok())
        Remember(path, std::move(image));
}

void RomOfRun::Forget()
{
    offered_.clear();
    path_.clear();
    image_.reset();
    playedPath_.clear();
    played_.reset();
    emit Changed();
}

} // namespace korvane
