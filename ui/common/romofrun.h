// The clean ROM image of this run, for this run only: the file last chosen
// by Test-play, Patch a Copy, Export or Add Levels from ROM, offered again
// by their dialogs so that the user picks it once, and the last one of them
// that was read as the game's ROM, kept in memory so that the level check
// can read the kinds of level data a patch lacks from it; and the one
// Test-play was given, which later choices of the others do not change.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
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

    bool Has() const { return image_ != nullptr; }
    const QString& Path() const { return path_; }
    const std::vector<std::uint8_t>& Image() const;

    // `image` has passed LoadRomImage.
    void Remember(const QString& path, std::vector<std::uint8_t> image);
    // Reads the file at `path` and remembers it when it is a game ROM; a
    // file that is not keeps the last one.
    void RememberFile(const QString& path);
    // The offered file, the image and Test-play's.
    void Forget();

    // Test-play's clean ROM: asked for once per run, the image remembered
    // then, shared with it rather than copied.
    bool HasPlayed() const { return played_ != nullptr; }
    const QString& PlayedPath() const { return playedPath_; }
    const std::vector<std::uint8_t>& PlayedImage() const;
    // The image remembered now becomes Test-play's.
    void KeepForPlay();

signals:
    void Changed();

private:
    QString offered_;
    QString path_;
    std::shared_ptr<const std::vector<std::uint8_t>> image_;
    QString playedPath_;
    std::shared_ptr<const std::vector<std::uint8_t>> played_;
};

} // namespace korvane
