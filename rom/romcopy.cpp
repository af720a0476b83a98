/*
 * Patches a clean ROM image, read from a file or held in memory, and turns the result into either
 * a patched copy or an IPS or BPS file of the change. PatchedPair reads the image and patches a
 * copy of it. Build compares the two images and asks the BPS or IPS builder for the bytes.
 * ExportPatchForRom and ExportIpsForRom go through PatchedPair, ExportForImage patches a copy of
 * an in-memory span, and PatchRomCopy patches the read image in place. The same-file checks and
 * the nothing-to-export check all come before any write.
 */
#include "rom/romcopy.h"

#include "document/savefile.h"
#include "rom/bps.h"
#include "rom/ips.h"

#include <algorithm>

namespace korvane {

// Any value other than Bps reads as "IPS".
const char* FormatName(PatchFormat format) { return format == PatchFormat::Bps ? "BPS" : "IPS"; }

const char* ExportTitle(PatchFormat format)
{
    return format == PatchFormat::Bps ? title::CantExportBps : title::CantExportIps;
}

namespace msg {
const Message NothingToExport = Refusal(title::NothingToExport,
                                        "The patch changes nothing in this ROM, so there is nothing to export. Perhaps "
                                        "the ROM is patched already.");

Message ExportWritten(PatchFormat format)
{
    return Message{std::string(FormatName(format)) + " file written.", title::Success, Icon::Information};
}
} // namespace msg

namespace {

// The clean image and what the patch makes of it, or the refusal.
Status PatchedPair(const Patch& patch, const QString& romPath, std::vector<std::uint8_t>& original,
                   std::vector<std::uint8_t>& patched)
{
    // ReadRomImage refuses a partly patched file or a wrong length before anything is patched.
    if (Status read = ReadRomImage(romPath, original); read.failed())
        return read;
    // The patch works on a copy, so `original` stays the clean image that Build compares against
    // and builds from.
    patched = original;
    // Only the status is passed on; the success message PatchImage gives is dropped, because each
    // caller reports its own.
    return PatchImage(patch, patched).status();
}

// The file for the pair, or why there is none; both images are checked.
Result<std::vector<std::uint8_t>> Build(std::span<const std::uint8_t> original, std::span<const std::uint8_t> patched,
                                        PatchFormat format)
{
    // With four iterators, std::equal compares the lengths as well, so images of different sizes
    // never count as unchanged.
    if (std::equal(original.begin(), original.end(), patched.begin(), patched.end()))
        return msg::NothingToExport;
    std::vector<std::uint8_t> bytes = format == PatchFormat::Bps ? BuildBps(original, patched) : BuildIps(original, patched);
    // An empty result from the builder is taken to mean that the format cannot express the change;
    // the refusal names that format.
    if (bytes.empty())
        return Refusal(ExportTitle(format), std::string("No ") + FormatName(format) + " file can describe this change.",
                       Icon::Error, Closing::SameLine);
    return bytes;
}

} // namespace

Result<std::vector<std::uint8_t>> ExportForImage(const Patch& patch, std::span<const std::uint8_t> image,
                                                 PatchFormat format)
{
    // The span is copied so the caller's image stays clean and Build can compare the patched copy
    // against it.
    std::vector<std::uint8_t> patched(image.begin(), image.end());
    // Moving out of the result hands on the failure as a Status without its Message value.
    if (Result<Message> outcome = PatchImage(patch, patched); outcome.failed())
        return std::move(outcome).status();
    return Build(image, patched, format);
}

Result<Message> PatchRomCopy(const Patch& patch, const QString& romPath, const QString& outPath,
                             const QString& patchPath)
{
    // The copy needs no clean image beside it: the image is patched where it
    // was read, which spares a second megabyte and its copy.
    std::vector<std::uint8_t> image;
    if (Status read = ReadRomImage(romPath, image); read.failed())
        return read;
    if (Result<Message> outcome = PatchImage(patch, image); outcome.failed())
        return outcome;
    // These checks run after patching, so a refusal from the patch itself is reported ahead of a
    // name clash.
    if (IsSameFile(outPath, romPath))
        return Status(
            Refusal(title::CantPatch, "The patched copy would replace the ROM it is made from.", Icon::Error));
    if (IsSameFile(outPath, patchPath))
        return Status(Refusal(title::CantPatch, "The patched copy would replace the patch file.", Icon::Error));
    // The text and title given here are what a failed write reports.
    if (Status written = WriteFileSafely(outPath, image, "The patched copy could not be written.", title::CantPatch);
        written.failed())
        return written;
    return msg::RomPatched;
}

Result<Message> ExportPatchForRom(const Patch& patch, const QString& romPath, const QString& outPath,
                                  PatchFormat format, const QString& patchPath)
{
    std::vector<std::uint8_t> original, patched;
    if (Status pair = PatchedPair(patch, romPath, original, patched); pair.failed())
        return pair;
    // The name is copied into a std::string so that the refusals below can be joined with +.
    const std::string name = FormatName(format);
    // The names are checked before Build, so an output that would replace the ROM is refused even
    // when there would be nothing to export.
    if (IsSameFile(outPath, romPath))
        return Status(Refusal(ExportTitle(format), "The " + name + " file would replace the ROM it is made from.",
                              Icon::Error, Closing::SameLine));
    if (IsSameFile(outPath, patchPath))
        return Status(Refusal(ExportTitle(format), "The " + name + " file would replace the patch it is made from.",
                              Icon::Error, Closing::SameLine));
    // Build refuses equal images with msg::NothingToExport and refuses a change the format cannot
    // describe.
    const Result<std::vector<std::uint8_t>> file = Build(original, patched, format);
    if (file.failed())
        return file.status();
    if (Status written = WriteFileSafely(outPath, file.value(), "The " + name + " file could not be written.",
                                         ExportTitle(format));
        written.failed())
        return written;
    return msg::ExportWritten(format);
}

Result<Message> ExportIpsForRom(const Patch& patch, const QString& romPath, QIODevice& out)
{
    // One read and one patch of the image serve both the question whether
    // there is anything to export and the file itself.
    std::vector<std::uint8_t> original, patched;
    if (Status pair = PatchedPair(patch, romPath, original, patched); pair.failed())
        return pair;
    // Vector == compares both size and bytes, as Build's std::equal does. The IPS bytes then go
    // straight to the device.
    if (patched == original)
        return Status(msg::NothingToExport);
    // WriteAll gives a reason only when it fails; that text becomes the detail of the failure.
    if (auto reason = WriteAll(out, BuildIps(original, patched)))
        return Status(FailureBecause(ExportTitle(PatchFormat::Ips), "The IPS file could not be written.",
                                     reason->toStdString()));
    return msg::ExportWritten(PatchFormat::Ips);
}

} // namespace korvane
