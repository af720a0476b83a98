// The clean ROM image last chosen in this run (by Test-play, Patch a Copy or
// Add Levels from ROM), kept in memory so that the level check can read the
// kinds of level data a patch lacks from it. Kept for this run only.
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

    bool Has() const { return !image_.empty(); }
    const QString& Path() const { return path_; }
    const std::vector<std::uint8_t>& Image() const { return image_; }

    // `image` has passed LoadRomImage.
    void Remember(const QString& path, std::vector<std::uint8_t> image);
    // Reads the file at `path` and remembers it when it is a game ROM; a
    // file that is not keeps the last one.
    void RememberFile(const QString& path);
    void Forget();

signals:
    void Changed();

private:
    QString path_;
    std::vector<std::uint8_t> image_;
};

} // namespace korvane
