#include "rom/romcopy.h"

#include "rom/bps.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace korvane {

namespace msg {
const Message NothingToExport{"The patch changes nothing in this ROM, so there is nothing to export. Perhaps the ROM "
                              "is patched already.\r\nNothing was written.",
                              "Nothing to export", Icon::Warning};
}

namespace {

constexpr const char* kCantPatch = "Can't patch ROM";

Message OpenFailure(const QString& reason)
{
    return Message{"The ROM file could not be opened.\r\n" + reason.toStdString(), kCantPatch, Icon::Error};
}

std::string ExportTitle(PatchFormat format)
{
    return format == PatchFormat::Bps ? "Can't export BPS file" : "Can't export IPS file";
}

// The clean image and what the patch makes of it, or the refusal.
std::optional<Message> PatchedPair(const Patch& patch, const QString& romPath, std::vector<std::uint8_t>& original,
                                   std::vector<std::uint8_t>& patched)
{
    if (auto stop = ReadRomImage(romPath, original))
        return stop;
    patched = original;
    const PatchOutcome outcome = PatchImage(patch, patched);
    if (!outcome.ok)
        return outcome.message;
    return std::nullopt;
}

} // namespace

std::optional<Message> ReadRomImage(const QString& path, std::vector<std::uint8_t>& image)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        QFile probe(path);
        (void)probe.open(QIODevice::ReadOnly);
        return OpenFailure(probe.errorString());
    }
    // A FIFO or a device would block or never end; a folder cannot be read.
    if (!info.isFile())
        return OpenFailure(QStringLiteral("It is not a regular file."));
    if (info.size() != static_cast<qint64>(RomSize))
        return msg::RomNotUnpadded;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return OpenFailure(file.errorString());
    // The file may have changed between the look and the open.
    if (file.size() != static_cast<qint64>(RomSize))
        return msg::RomNotUnpadded;
    image.resize(RomSize);
    qint64 got = 0;
    while (got < static_cast<qint64>(RomSize)) {
        const qint64 r = file.read(reinterpret_cast<char*>(image.data()) + got, static_cast<qint64>(RomSize) - got);
        if (r <= 0) {
            const QString reason = file.error() != QFileDevice::NoError
                                       ? file.errorString()
                                       : QStringLiteral("The file ended before its 1 MiB had been read.");
            return Message{"The ROM file could not be read.\r\n" + reason.toStdString(), kCantPatch, Icon::Error};
        }
        got += r;
    }
    return std::nullopt;
}

bool SameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
#ifdef Q_OS_UNIX
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#else
    const QFileInfo ia(a), ib(b);
    return ia.exists() && ib.exists() && ia.canonicalFilePath() == ib.canonicalFilePath();
#endif
}

std::optional<Message> WriteFileSafely(const QString& path, std::span<const std::uint8_t> bytes,
                                       const std::string& what, const std::string& title)
{
    auto failure = [&](const QString& reason) {
        return Message{what + "\r\n" + reason.toStdString(), title, Icon::Error};
    };
    const QFileInfo info(path);
    // Renaming a temporary over a device or a FIFO would replace it.
    if (info.exists() && !info.isFile())
        return failure(QStringLiteral("It is not a regular file."));
    QSaveFile file(path);
    // Unbuffered, a write that fails (a full disk) fails with the system's
    // reason; through the buffer it shows only as "Unknown error".
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure(file.errorString());
    // A write cut short (the disk filled up mid-way) is reported only by
    // the next write, with the system's reason.
    const auto size = static_cast<qint64>(bytes.size());
    for (qint64 done = 0; done < size;) {
        const qint64 w = file.write(reinterpret_cast<const char*>(bytes.data()) + done, size - done);
        if (w <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return failure(reason);
        }
        done += w;
    }
    if (!file.commit())
        return failure(file.errorString());
    return std::nullopt;
}

PatchOutcome PatchRomCopy(const Patch& patch, const QString& romPath, const QString& outPath,
                          const QString& patchPath)
{
    std::vector<std::uint8_t> original, patched;
    if (auto stop = PatchedPair(patch, romPath, original, patched))
        return PatchOutcome{false, *stop};
    if (SameFile(outPath, romPath))
        return PatchOutcome{false, Message{"The patched copy would replace the ROM it is made from.\r\nNothing was "
                                           "written.",
                                           kCantPatch, Icon::Error}};
    if (SameFile(outPath, patchPath))
        return PatchOutcome{false, Message{"The patched copy would replace the patch file.\r\nNothing was written.",
                                           kCantPatch, Icon::Error}};
    if (auto failure = WriteFileSafely(outPath, patched, "The patched copy could not be written.", kCantPatch))
        return PatchOutcome{false, *failure};
    return PatchOutcome{true, msg::RomPatched};
}

PatchOutcome ExportPatchForRom(const Patch& patch, const QString& romPath, const QString& outPath,
                               PatchFormat format, const QString& patchPath)
{
    std::vector<std::uint8_t> original, patched;
    if (auto stop = PatchedPair(patch, romPath, original, patched))
        return PatchOutcome{false, *stop};
    const std::string name = format == PatchFormat::Bps ? "BPS" : "IPS";
    if (SameFile(outPath, romPath))
        return PatchOutcome{false, Message{"The " + name + " file would replace the ROM it is made from. Nothing was "
                                           "written.",
                                           ExportTitle(format), Icon::Error}};
    // The open patch's own file once took the export: the patch was lost
    // with a success message.
    if (SameFile(outPath, patchPath))
        return PatchOutcome{false, Message{"The " + name + " file would replace the patch it is made from. Nothing "
                                           "was written.",
                                           ExportTitle(format), Icon::Error}};
    if (patched == original)
        return PatchOutcome{false, msg::NothingToExport};

    const std::vector<std::uint8_t> bytes
        = format == PatchFormat::Bps ? BuildBps(original, patched) : BuildIps(original, patched);
    if (bytes.empty())
        return PatchOutcome{false, Message{"No " + name + " file can describe this change. Nothing was written.",
                                           ExportTitle(format), Icon::Error}};
    if (auto failure = WriteFileSafely(outPath, bytes, "The " + name + " file could not be written.",
                                       ExportTitle(format)))
        return PatchOutcome{false, *failure};
    return PatchOutcome{true, Message{name + " file written.", "Success!", Icon::Information}};
}

std::optional<Message> CheckSomethingToExport(const Patch& patch, const QString& romPath)
{
    std::vector<std::uint8_t> original, patched;
    if (PatchedPair(patch, romPath, original, patched))
        return std::nullopt;
    if (patched == original)
        return msg::NothingToExport;
    return std::nullopt;
}

} // namespace korvane
