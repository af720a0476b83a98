#include "rom/romcopy.h"

#include "document/savefile.h"
#include "rom/bps.h"

namespace korvane {

namespace msg {
const Message NothingToExport = Refusal(title::NothingToExport,
                                        "The patch changes nothing in this ROM, so there is nothing to export. Perhaps "
                                        "the ROM is patched already.");
}

namespace {

std::string ExportTitle(PatchFormat format)
{
    return format == PatchFormat::Bps ? title::CantExportBps : title::CantExportIps;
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

PatchOutcome PatchRomCopy(const Patch& patch, const QString& romPath, const QString& outPath,
                          const QString& patchPath)
{
    // The copy needs no clean image beside it: the image is patched where it
    // was read, which spares a second megabyte and its copy.
    std::vector<std::uint8_t> image;
    if (auto stop = ReadRomImage(romPath, image))
        return PatchOutcome{false, *stop};
    if (const PatchOutcome outcome = PatchImage(patch, image); !outcome.ok)
        return outcome;
    if (IsSameFile(outPath, romPath))
        return PatchOutcome{
            false, Refusal(title::CantPatch, "The patched copy would replace the ROM it is made from.", Icon::Error)};
    if (IsSameFile(outPath, patchPath))
        return PatchOutcome{false,
                            Refusal(title::CantPatch, "The patched copy would replace the patch file.", Icon::Error)};
    if (auto failure = WriteFileSafely(outPath, image, "The patched copy could not be written.", title::CantPatch))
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
    if (IsSameFile(outPath, romPath))
        return PatchOutcome{false, Refusal(ExportTitle(format), "The " + name + " file would replace the ROM it is made from.",
                                           Icon::Error, Closing::SameLine)};
    if (IsSameFile(outPath, patchPath))
        return PatchOutcome{false, Refusal(ExportTitle(format),
                                           "The " + name + " file would replace the patch it is made from.",
                                           Icon::Error, Closing::SameLine)};
    if (patched == original)
        return PatchOutcome{false, msg::NothingToExport};

    const std::vector<std::uint8_t> bytes
        = format == PatchFormat::Bps ? BuildBps(original, patched) : BuildIps(original, patched);
    if (bytes.empty())
        return PatchOutcome{false, Refusal(ExportTitle(format), "No " + name + " file can describe this change.",
                                           Icon::Error, Closing::SameLine)};
    if (auto failure = WriteFileSafely(outPath, bytes, "The " + name + " file could not be written.",
                                       ExportTitle(format)))
        return PatchOutcome{false, *failure};
    return PatchOutcome{true, Message{name + " file written.", title::Success, Icon::Information}};
}

PatchOutcome ExportIpsForRom(const Patch& patch, const QString& romPath, QIODevice& out)
{
    // One read and one patch of the image serve both the question whether
    // there is anything to export and the file itself.
    std::vector<std::uint8_t> original, patched;
    if (auto stop = PatchedPair(patch, romPath, original, patched))
        return PatchOutcome{false, *stop};
    if (patched == original)
        return PatchOutcome{false, msg::NothingToExport};
    if (auto reason = WriteAll(out, BuildIps(original, patched)))
        return PatchOutcome{false, Message{"The IPS file could not be written.\r\n" + reason->toStdString(),
                                           ExportTitle(PatchFormat::Ips), Icon::Error}};
    return PatchOutcome{true, Message{"IPS file written.", title::Success, Icon::Information}};
}

} // namespace korvane
