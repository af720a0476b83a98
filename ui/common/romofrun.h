// The clean ROM image of this run, for this run only: the file last chosen
// by Test-play, Patch a Copy, Export or Add Levels from ROM, offered again
// by their dialogs so that the user picks it once, and the last one of them
// that was read as the game's ROM, kept in memory so that the level check
// can read the kinds of level data a patch lacks from it.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

namespace korvane {

class RomOfRun : public QObject {
    Q_OBJECT
public:
    static RomOfRun& Instance();

    // The file the clean-ROM dialogs offer; empty before the first choice
    // and after a choice that was not the game's ROM.
    const QString& Offered() const { return offered_; }
    void Offer(const QString& path) { offered_ = path; }

    bool Has() const { return !image_.empty(); }
    const QString& Path() const { return path_; }
    const std::vector<std::uint8_t>& Image() const { return image_; }

    // `image` has passed LoadRomImage.
    void Remember(const QString& path, std::vector<std::uint8_t> image);
    // Reads the file at `path` and remembers it when it is a game ROM; a
    // file that is not keeps the last one.
    void RememberFile(const QString& path);
    // Both the offered file and the image.
    void Forget();

signals:
    void Changed();

private:
    QString offered_;
    QString path_;
    std::vector<std::uint8_t> image_;
};

} // namespace korvane
