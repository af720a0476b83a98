// The commands that leave the chosen ROM untouched: a patched copy of it, and
// an IPS or BPS file of the change for sharing. Each reads the clean image,
// makes every refusal of Patch ROM before anything is written, and writes its
// file through SaveFileBytes (document/savefile.h): a temporary that replaces
// the target only when complete, so a failure leaves no half file behind.
#pragma once

#include "document/message.h"
#include "document/patch.h"
#include "rom/rompatcher.h"

#include <QString>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QIODevice;

namespace korvane {

enum class PatchFormat { Ips, Bps };

// "IPS" or "BPS", as the messages name the file.
const char* FormatName(PatchFormat format);
// The title of an export's failures: "Can't export IPS file", or BPS.
const char* ExportTitle(PatchFormat format);

namespace msg {
extern const Message NothingToExport; // the patch changes nothing in that ROM; warning icon
// "IPS file written." or "BPS file written.", under "Success!".
Message ExportWritten(PatchFormat format);
}

// File ▸ Patch a Copy… and `apply -o`: the image at `romPath` patched and
// written to `outPath`; the ROM is only read. `outPath` may be neither the
// ROM nor the patch file at `patchPath` (when given). Success reads as Patch
// ROM's "ROM patched successfully."
Result<Message> PatchRomCopy(const Patch& patch, const QString& romPath, const QString& outPath,
                             const QString& patchPath = {});

// The change the patch makes to the image at `romPath`, as an IPS or BPS file
// at `outPath`; the ROM is only read. Refused, with nothing written, like
// Patch ROM, when the output would replace the ROM or the patch file at
// `patchPath` (when given), under any name, and with msg::NothingToExport
// when the patch leaves that ROM as it is (a ROM patched already, say).
// Success reads "IPS file written." or "BPS file written."
Result<Message> ExportPatchForRom(const Patch& patch, const QString& romPath, const QString& outPath,
                                  PatchFormat format, const QString& patchPath = {});

// The same checks and refusals as ExportPatchForRom, less the names, on the
// image at `romPath`, which is only read; on success the IPS file of the
// change is written at the position of `out`, a device open for writing, and
// the message is "IPS file written." Standard output is such a device.
Result<Message> ExportIpsForRom(const Patch& patch, const QString& romPath, QIODevice& out);

// The IPS or BPS file of the change the patch makes to `image`, a clean image
// held in memory, with Patch ROM's refusals and msg::NothingToExport. No
// names are checked: the caller knows where the file goes.
Result<std::vector<std::uint8_t>> ExportForImage(const Patch& patch, std::span<const std::uint8_t> image,
                                                 PatchFormat format);

} // namespace korvane
