// A release of a patch for players and hubs: the BPS and IPS files of the
// change, a readme that says which ROM they apply to (size and the hashes
// hubs ask for, of the base and of the patched image) and how, and pictures
// of the levels. Everything is made in memory first, then the folder is
// written whole or not at all.
#pragma once

#include "document/message.h"
#include "document/patch.h"
#include "document/result.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane {

inline constexpr const char* CantRelease = "Can't export release";

// What identifies an image: its size and its hashes, as lower-case hex.
struct ImageFacts {
    std::size_t size = 0;
    std::string crc32, md5, sha1, sha256;
};
ImageFacts FactsOf(std::span<const std::uint8_t> image);

struct ReleaseFile {
    QString name; // inside the folder
    std::vector<std::uint8_t> bytes;
};

// A level the patch changes, as the patched image has it.
struct ReleasedLevel {
    int level = 0;
    std::string password; // as the game shows it
    QString picture;      // its file in the folder, or empty
};

// The base name of the files: the patch file's name without its folder and
// extension ("pack" for "/x/pack.orl"), or "patch" for a patch never saved
// or read from standard input.
QString ReleaseName(const QString& patchPath);

// The readme: the description, the levels with their passwords, how to
// apply the patch (a BPS or IPS patcher, or Mednafen's FULLFILENAME.ips
// beside the image), and the facts of both images; the picture of the whole
// pack is named when there is one.
std::string ReleaseReadme(const Patch& patch, const QString& name, const QString& romName,
                          const std::vector<ReleasedLevel>& levels, const ImageFacts& base,
                          const ImageFacts& patched, const QString& overview = {});

// NAME.bps, NAME.ips and readme.txt for the clean image `rom`, named
// `romName` in the readme, with `levels` (their pictures made by the caller)
// listed; refused as the exports refuse (Patch ROM's checks, nothing to
// export).
Result<std::vector<ReleaseFile>> MakeRelease(const Patch& patch, std::span<const std::uint8_t> rom,
                                             const QString& name, const QString& romName,
                                             const std::vector<ReleasedLevel>& levels, const QString& overview = {});

// The files of `files` that stand in `folder` already.
QStringList ExistingReleaseFiles(const std::vector<ReleaseFile>& files, const QString& folder);

// Writes every file into `folder` (made when missing): each is written to a
// temporary first, and none takes its place until all are written, so a
// failure leaves the folder as it was. Existing files are replaced only
// when `replace` is true; otherwise they are named in the refusal.
Status WriteRelease(const std::vector<ReleaseFile>& files, const QString& folder, bool replace);

} // namespace korvane
