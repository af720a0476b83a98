/*
 * Builds and writes a release of a patch. MakeRelease first patches a copy of the ROM, so a patch
 * that cannot apply stops the release. It then exports BPS and IPS files against the clean ROM,
 * plus a readme. The readme lists the changed levels, how to apply the files, and the size and
 * hashes of both the base and the patched image, taken from FactsOf. WriteRelease puts the files
 * in a folder, refusing to overwrite unless asked, and stages every file before committing any.
 */
#include "rom/release.h"

#include "document/charset.h"
#include "rom/bps.h"
#include "rom/romcopy.h"
#include "rom/rompatcher.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <memory>

namespace korvane {

namespace {

// The whole image is hashed in one call and returned as lowercase hex.
std::string Hash(std::span<const std::uint8_t> image, QCryptographicHash::Algorithm algorithm)
{
    QCryptographicHash hash(algorithm);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())));
    return hash.result().toHex().toStdString();
}

std::string FactsLines(const char* heading, const QString& file, const ImageFacts& f)
{
    std::string text = std::string(heading) + "\n";
    // The file line appears only when a name is given; the patched image's facts pass none.
    if (!file.isEmpty())
        text += "  File:    " + file.toStdString() + "\n";
    text += "  Size:    " + std::to_string(f.size) + " bytes\n";
    text += "  CRC32:   " + f.crc32 + "\n";
    text += "  MD5:     " + f.md5 + "\n";
    text += "  SHA-1:   " + f.sha1 + "\n";
    text += "  SHA-256: " + f.sha256 + "\n";
    return text;
}

} // namespace

ImageFacts FactsOf(std::span<const std::uint8_t> image)
{
    ImageFacts f;
    f.size = image.size();
    // Nine bytes hold eight hex digits and the terminator. %08x pads with zeros, so a CRC of 0x1f
    // gives 0000001f.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", Crc32(image));
    f.crc32 = crc;
    f.md5 = Hash(image, QCryptographicHash::Md5);
    f.sha1 = Hash(image, QCryptographicHash::Sha1);
    f.sha256 = Hash(image, QCryptographicHash::Sha256);
    return f;
}

QString ReleaseName(const QString& patchPath)
{
    // An empty path or "-" yields no base name. completeBaseName keeps all but the last suffix, so
    // "pack.v2.bin" gives "pack.v2".
    const QString base = patchPath.isEmpty() || patchPath == QLatin1String("-") ? QString()
                                                                                 : QFileInfo(patchPath).completeBaseName();
    return base.isEmpty() ? QStringLiteral("patch") : base;
}

std::string ReleaseReadme(const Patch& patch, const QString& name, const QString& romName,
                          const std::vector<ReleasedLevel>& levels, const ImageFacts& base,
                          const ImageFacts& patched, const QString& overview)
{
    const std::string n = name.toStdString();
    // The title is underlined with '=' as long as the name's UTF-8 bytes, so "Caves" gets five.
    std::string text = n + "\n" + std::string(n.size(), '=') + "\n\n";
    if (!patch.Description.empty()) {
        // The description keeps its own line breaks, in this file's style.
        QString description = FromAnsi(patch.Description);
        description.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text += description.toStdString() + "\n\n";
    }
    text += "A level pack for Ombrelane (Virtual Boy).\n\n";
    if (!levels.empty()) {
        text += "Levels it changes\n";
        for (const ReleasedLevel& l : levels) {
            text += "  level " + std::to_string(l.level);
            // The password and picture parts are left out when empty, so a level line can be just
            // "level 7".
            if (!l.password.empty())
                text += ", password " + l.password;
            if (!l.picture.isEmpty())
                text += " (picture: " + l.picture.toStdString() + ")";
            text += "\n";
        }
        text += "\n";
    }
    if (!overview.isEmpty())
        text += "The whole pack at a glance, the levels it changes framed: " + overview.toStdString() + "\n\n";
    text += "How to apply it\n"
            "  "
            + n + ".bps: with any BPS patcher (Flips, beat, a web patcher), to the base ROM\n"
                  "      below; it refuses any other ROM.\n"
                  "  "
            + n + ".ips: with any IPS patcher, to the base ROM below. For Mednafen, which\n"
                  "      applies an IPS file on its own, rename it to the ROM's full file name\n"
                  "      followed by .ips (for game.vb: game.vb.ips) and put it beside the ROM.\n"
                  "  Compare the patched image with the second set of hashes below.\n\n";
    text += FactsLines("Base ROM", romName, base) + "\n";
    text += FactsLines("Patched image", {}, patched);
    return text;
}

Result<std::vector<ReleaseFile>> MakeRelease(const Patch& patch, std::span<const std::uint8_t> rom,
                                             const QString& name, const QString& romName,
                                             const std::vector<ReleasedLevel>& levels, const QString& overview)
{
    // The patch is applied to a copy first. A refusal then stops the release before any export,
    // and this copy is what the second set of hashes describes; rom itself is untouched.
    std::vector<std::uint8_t> patched(rom.begin(), rom.end());
    if (Result<Message> outcome = PatchImage(patch, patched); outcome.failed())
        return std::move(outcome).status();
    std::vector<ReleaseFile> files;
    // BPS comes first, then IPS, each exported against the clean rom rather than the patched copy;
    // the first export that fails ends the release.
    for (PatchFormat format : {PatchFormat::Bps, PatchFormat::Ips}) {
        Result<std::vector<std::uint8_t>> file = ExportForImage(patch, rom, format);
        if (file.failed())
            return std::move(file).status();
        files.push_back({name + (format == PatchFormat::Bps ? ".bps" : ".ips"), std::move(file).value()});
    }
    const std::string readme = ReleaseReadme(patch, name, romName, levels, FactsOf(rom), FactsOf(patched), overview);
    // The readme's bytes are the string's as they stand, with \n line ends.
    files.push_back({QStringLiteral("readme.txt"), std::vector<std::uint8_t>(readme.begin(), readme.end())});
    return files;
}

// Returns the names of the files already present in the folder, in the order of files;
// WriteRelease uses it to refuse when replace is false.
QStringList ExistingReleaseFiles(const std::vector<ReleaseFile>& files, const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const ReleaseFile& f : files)
        if (QFileInfo::exists(dir.filePath(f.name)))
            out << f.name;
    return out;
}

Status WriteRelease(const std::vector<ReleaseFile>& files, const QString& folder, bool replace)
{
    const QFileInfo where(folder);
    // A path that exists but is not a folder is refused before any folder is made.
    if (where.exists() && !where.isDir())
        return Refusal(CantRelease, "\"" + folder.toStdString() + "\" is a file, not a folder.", Icon::Error);
    if (!replace) {
        if (const QStringList there = ExistingReleaseFiles(files, folder); !there.isEmpty())
            return Refusal(CantRelease,
                           "The folder holds " + there.join(QStringLiteral(", ")).toStdString()
                               + " already; they are replaced only when asked.");
    }
    // mkpath also succeeds when the folder already exists, and it makes any missing parents.
    if (!QDir().mkpath(folder))
        return Refusal(CantRelease, "The folder \"" + folder.toStdString() + "\" could not be made.", Icon::Error);
    const QDir dir(folder);
    // All written before any is committed: a disk that fills up half-way
    // leaves no file of the release behind.
    std::vector<std::unique_ptr<QSaveFile>> open;
    for (const ReleaseFile& f : files) {
        auto file = std::make_unique<QSaveFile>(dir.filePath(f.name));
        const auto size = static_cast<qint64>(f.bytes.size());
        // A file that fails to open or writes short ends the release. The QSaveFiles opened so far
        // are destroyed uncommitted, which discards what they wrote.
        if (!file->open(QIODevice::WriteOnly)
            || file->write(reinterpret_cast<const char*>(f.bytes.data()), size) != size)
            return RefusalBecause(CantRelease, f.name.toStdString() + " could not be written.",
                                  file->errorString().toStdString());
        open.push_back(std::move(file));
    }
    // open[i] matches files[i] because each file was pushed in the same order, so the message
    // names the right file.
    for (std::size_t i = 0; i < open.size(); ++i)
        if (!open[i]->commit())
            return Message{files[i].name.toStdString() + " could not be written.\r\n"
                               + open[i]->errorString().toStdString(),
                           CantRelease, Icon::Error};
    return {};
}

} // namespace korvane
