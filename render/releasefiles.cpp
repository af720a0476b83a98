/*
 * Applies the patch to a copy of the clean image, then, for each level the patch has data for,
 * reads every kind back from that copy, keeps its password and draws its layout as level-NN.png.
 * It then draws overview.png, the sheet of every level laid over the clean image. MakeRelease
 * writes the other files from the levels and the overview's name, and the pictures are appended
 * after them. Any failure returns its status and no files.
 */
#include "render/releasefiles.h"

#include "document/charset.h"
#include "render/levelpicture.h"
#include "render/packsheet.h"
#include "rom/levelcheck.h"
#include "rom/levelreader.h"
#include "rom/rompatcher.h"

namespace korvane {

Result<std::vector<ReleaseFile>> ReleaseFiles(const Patch& patch, std::span<const std::uint8_t> rom,
                                              const QString& name, const QString& romName)
{
    std::vector<std::uint8_t> patched(rom.begin(), rom.end());
    // The patch goes onto a copy: the clean `rom` is still needed for the sheet and for
    // MakeRelease.
    if (Result<Message> outcome = PatchImage(patch, patched); outcome.failed())
        return std::move(outcome).status();
    std::vector<ReleasedLevel> levels;
    std::vector<ReleaseFile> pictures;
    for (int level : PatchLevels(patch)) {
        ReleasedLevel l;
        l.level = level;
        // What the game will have: every kind read back from the patched image.
        Patch asPlayed;
        // A kind that cannot be read back is left out of asPlayed.
        for (std::uint8_t kind : LevelKinds)
            if (Result<Resource> r = ReadLevelResource(patched, level, kind); r.ok())
                asPlayed.AppendRaw(std::move(r).value());
        for (const Resource& r : asPlayed.Resources()) {
            if (r.Kind == LevelPassword)
                l.password = FromAnsi(std::string(r.Data.begin(), r.Data.begin() + static_cast<std::ptrdiff_t>(ContentLength(r)))).toStdString();
            if (r.Kind != LevelLayout)
                continue;
            // At most LayoutCells cells are drawn, even when the resource holds more.
            const LevelImage picture = RenderLayout(std::span(r.Data.data(), std::min<std::size_t>(ContentLength(r), LayoutCells)),
                                                    MarksForLevel(asPlayed, level), PictureOptions{});
            if (auto png = EncodePng(picture)) {
                // Two digits, zero-padded: level 7 gives "level-07.png".
                l.picture = QStringLiteral("level-%1.png").arg(level, 2, 10, QLatin1Char('0'));
                pictures.push_back({l.picture, std::move(*png)});
            } else {
                return Status(Message{"The picture of level " + std::to_string(level) + " could not be made.",
                                      CantRelease, Icon::Error});
            }
        }
        levels.push_back(std::move(l));
    }
    // Every level of the game as the pack leaves it, so that a player sees
    // the changed ones among the rest.
    const QString overview = QStringLiteral("overview.png");
    // The clean image, not the patched copy: PackLevels lays the patch over it itself; false,
    // false means all levels and no comparison.
    auto sheet = EncodePng(RenderPackSheet(PackLevels(patch, rom, false, false)));
    if (!sheet)
        return Status(Message{"The picture of the pack could not be made.", CantRelease, Icon::Error});
    pictures.push_back({overview, std::move(*sheet)});
    Result<std::vector<ReleaseFile>> files = MakeRelease(patch, rom, name, romName, levels, overview);
    if (files.failed())
        return files;
    std::vector<ReleaseFile> all = std::move(files).value();
    for (ReleaseFile& p : pictures)
        all.push_back(std::move(p));
    return all;
}

} // namespace korvane
