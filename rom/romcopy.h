// The commands that leave the chosen ROM untouched: a patched copy of it, and
// an IPS or BPS file of the change for sharing. Each reads the clean image,
// makes every refusal of Patch ROM before anything is written, and writes its
// file through a temporary that replaces the target only when complete, so a
// failure leaves no half file behind.
#pragma once

#include "document/message.h"
#include "document/patch.h"
#include "rom/rompatcher.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane {

enum class PatchFormat { Ips, Bps };

namespace msg {
extern const Message NothingToExport; // the patch changes nothing in that ROM; warning icon
}

// Reads the image at `path` for patching elsewhere: a missing path, anything
// that is not a regular file (a folder, a device, a FIFO) and a file that is
// not exactly 1 MiB are refused before a byte is read, with the messages of
// Patch ROM. Nothing is checked beyond the length.
std::optional<Message> ReadRomImage(const QString& path, std::vector<std::uint8_t>& image);

// True when both paths name one existing file, through links too.
bool SameFile(const QString& a, const QString& b);

// Writes `bytes` to `path` through a temporary file renamed over it once all
// is written. An existing target that is not a regular file is refused, so a
// device is never replaced. On failure the message reads `what`, the
// system's reason, with `title` and the error icon.
std::optional<Message> WriteFileSafely(const QString& path, std::span<const std::uint8_t> bytes,
                                       const std::string& what, const std::string& title);

// File ▸ Patch a Copy… and `apply -o`: the image at `romPath` patched and
// written to `outPath`; the ROM is only read. `outPath` may be neither the
// ROM nor the patch file at `patchPath` (when given). Success reads as Patch
// ROM's "ROM patched successfully."
PatchOutcome PatchRomCopy(const Patch& patch, const QString& romPath, const QString& outPath,
                          const QString& patchPath = {});

// The change the patch makes to the image at `romPath`, as an IPS or BPS file
// at `outPath`. Refused, with nothing written, like Patch ROM, when the output
// would replace the ROM or the patch file at `patchPath` (when given), and
// with msg::NothingToExport when the patch leaves that ROM as it is (a ROM
// patched already, say).
PatchOutcome ExportPatchForRom(const Patch& patch, const QString& romPath, const QString& outPath,
                               PatchFormat format, const QString& patchPath = {});

// msg::NothingToExport when the patch applies to the image at `romPath` and
// changes none of its bytes; nothing otherwise, refusals included, which
// are the export's own to report.
std::optional<Message> CheckSomethingToExport(const Patch& patch, const QString& romPath);

} // namespace korvane
