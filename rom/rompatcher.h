// Writing a patch into an Ombrelane ROM image.
//
// The image is checked and the whole patch is tested before a single byte goes
// to disk, so every refusal leaves the file exactly as it was. The image is
// read once, patched in memory, and only the stretches that changed go back,
// in place, into the same file.
#pragma once

#include "document/message.h"
#include "document/patch.h"
#include "document/result.h"
#include "rom/romimage.h"
#include "rom/romlayout.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QIODevice;

namespace korvane {

namespace msg {
extern const Message RomPatched;      // "ROM patched successfully.", "Success!"
} // namespace msg

// The first resource that cannot be applied safely to a 1 MiB image, as the
// message to show ("Can't patch ROM", warning icon, ends "Nothing was
// written."), or nothing when the whole patch can be applied. Refused: a level
// index above 45 for the per-level kinds, fewer bytes than the kind places, an
// IPS record whose header or data runs past Length, a monster list reaching
// past the monster area (into the cartridge header at MonsterAreaEnd). Kinds
// above 6 are never refused: they are skipped.
Status CheckPatchForRom(const Patch& patch);

// Every resource CheckPatchForRom would refuse, in table order, each with the
// refusal it would get were it the first: what a check of the patch tells
// before Patch ROM stops at the first of them.
struct RomRefusal {
    int resource = 0;
    Message message;
};
std::vector<RomRefusal> RomRefusals(const Patch& patch);

// The number of the first level monsters resource whose list, packed as Patch
// ROM packs them from MonsterArea on, would run past MonsterAreaEnd; nothing
// when every list fits. The one limit for Patch ROM's refusal and for the
// lists a diff keeps, so a diff never makes a patch the command refuses.
std::optional<int> FirstListPastMonsterArea(const Patch& patch);

// Applies every resource in table order to `image`, later writes overwriting
// earlier ones. The image grows (zero-filled) only where an IPS record writes
// past its end. Never reads or writes outside `image`; a resource that
// CheckPatchForRom would refuse is applied as far as its bytes allow, so call
// the check first to get the command's behaviour.
void ApplyPatchToImage(const Patch& patch, std::vector<std::uint8_t>& image);

// The command on an image held in memory: the same refusals in the same order
// as PatchRomFile (length, identification, the checks above), then the patch
// applied. On any refusal `image` is left exactly as it was.
Result<Message> PatchImage(const Patch& patch, std::vector<std::uint8_t>& image);

// The whole File ▸ Patch ROM… command after the file dialog: length and
// identification of the image at `path`, the checks above, then the patched
// bytes written back into the same file. The outcome's message is the one to
// show, success or not; file-system failures come with the error icon and the
// system's reason. The length is that of the opened file; anything but an
// ordinary file is refused without waiting on it. Bytes past the end of the
// image are written first, so a disk too full for them fails the command with
// the image as it was (its length put back); only a failure after that leaves
// it partly patched (FailureKind::PartlyWritten).
//
// While it writes, the bytes it overwrites are kept in a journal (see
// patchjournal.h); an image a killed Patch ROM left partly patched is refused,
// with how to get the earlier image back.
Result<Message> PatchRomFile(const Patch& patch, const QString& path);
// The same, calling `beforeWrite` with the number of writes made so far
// before each write to the image or its journal, and before the sync and the
// journal's removal: the place for a test to end the process.
Result<Message> PatchRomFile(const Patch& patch, const QString& path, const std::function<void(int)>& beforeWrite);
// The same on a device open for reading and writing at position 0 (a device
// open for reading only gets every refusal, then fails). Files and buffers
// get their length put back; other devices keep what they took.
Result<Message> PatchRomFile(const Patch& patch, QIODevice& image);

} // namespace korvane
