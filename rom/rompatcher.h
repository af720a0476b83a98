// Writing a patch into an Ombrelane ROM image, and the same change as an IPS file.
//
// The image is checked and the whole patch is tested before a single byte goes
// to disk, so every refusal leaves the file exactly as it was. The image is
// read once (less the pages the patch writes whole), patched in memory, and
// only the 4 KiB pages that the patch wrote go back, in place, into the same
// file.
#pragma once

#include "document/message.h"
#include "document/patch.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QIODevice;

namespace korvane {

// The unpadded cartridge image: exactly 1 MiB.
inline constexpr std::size_t RomSize = 0x100000;
// Maker and game code in the cartridge header.
inline constexpr std::size_t RomIdOffset = 0xFFDF9;
inline constexpr char RomId[] = "2KWQTE";

// Where each per-level table starts, and the shared monster list area.
namespace romaddr {
inline constexpr std::size_t Passwords = 0x415C0;
inline constexpr std::size_t MonsterKinds = 0x41B1C;
inline constexpr std::size_t MonsterPointers = 0x42450;
inline constexpr std::size_t StartPositions = 0xD51B0;
inline constexpr std::size_t StartDirections = 0xD520C;
inline constexpr std::size_t Layouts = 0xD5268;
inline constexpr std::size_t TimesAndMusic = 0xDBCE0;
inline constexpr std::size_t MonsterArea = 0xED2E0;
// The cartridge header begins here: monster lists must end before it.
inline constexpr std::size_t MonsterAreaEnd = 0xFFDE0;
// The console sees the cartridge ROM from here on.
inline constexpr std::uint32_t CartridgeBase = 0x07000000;
} // namespace romaddr

// The table layout, once for the patcher, the level reader and the diff: where
// the entry of a per-level kind for level `index` starts, and how many bytes
// of a resource of that kind go there. A starting position's third byte, the
// direction, goes to its own table at DirectionEntry; a monsters resource
// places its kind word and list pointer itself (the 1 byte counted is the
// kind). Other kinds have no entry: 0.
inline constexpr std::size_t PlacedBytes(std::uint8_t kind)
{
    switch (kind) {
    case LevelLayout: return LayoutCells;
    case LevelPassword:
    case LevelTimes: return 4;
    case StartingPosition:
    case MusicSelection: return 2;
    case LevelMonsters: return 1; // the monster kind
    default: return 0;
    }
}

inline constexpr std::size_t TableEntry(std::uint8_t kind, std::uint8_t index)
{
    switch (kind) {
    case LevelLayout: return romaddr::Layouts + LayoutCells * std::size_t{index};
    case LevelPassword: return romaddr::Passwords + 4 * std::size_t{index};
    case StartingPosition: return romaddr::StartPositions + 2 * std::size_t{index};
    case LevelTimes: return romaddr::TimesAndMusic + 6 * std::size_t{index};
    case MusicSelection: return romaddr::TimesAndMusic + 6 * std::size_t{index} + 4;
    default: return 0;
    }
}

inline constexpr std::size_t DirectionEntry(std::uint8_t index)
{
    return romaddr::StartDirections + 2 * std::size_t{index};
}

namespace msg {
extern const Message RomNotUnpadded; // wrong length; information icon
extern const Message RomNotOmbrelane; // wrong identification bytes; information icon
extern const Message RomPatched;      // "ROM patched successfully.", "Success!"
} // namespace msg

struct PatchOutcome {
    bool ok = false;           // true only when every byte reached the file
    Message message;           // what to show, success included
    bool partlyWritten = false; // a failure after writing began: the image may hold part of the patch
};

// True when `image` carries "2KWQTE" at 0xFFDF9 (letter case counts).
bool IsOmbrelaneImage(std::span<const std::uint8_t> image);

// Reads the ROM file at `path` into `image` as Patch ROM reads it, with its
// messages: anything but an ordinary file (a folder, a device, a FIFO) is
// refused without waiting on it, and the length, taken from the opened file,
// must be exactly 1 MiB. Nothing is checked beyond the length; the file is
// only read.
std::optional<Message> ReadRomImage(const QString& path, std::vector<std::uint8_t>& image);

// The first resource that cannot be applied safely to a 1 MiB image, as the
// message to show ("Can't patch ROM", warning icon, ends "Nothing was
// written."), or nothing when the whole patch can be applied. Refused: a level
// index above 45 for the per-level kinds, fewer bytes than the kind places, an
// IPS record whose header or data runs past Length, a monster list reaching
// past the monster area (into the cartridge header at MonsterAreaEnd). Kinds
// above 6 are never refused: they are skipped.
std::optional<Message> CheckPatchForRom(const Patch& patch);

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
PatchOutcome PatchImage(const Patch& patch, std::vector<std::uint8_t>& image);

// The whole File ▸ Patch ROM… command after the file dialog: length and
// identification of the image at `path`, the checks above, then the patched
// bytes written back into the same file. The outcome's message is the one to
// show, success or not; file-system failures come with the error icon and the
// system's reason. The length is that of the opened file; anything but an
// ordinary file is refused without waiting on it. Bytes past the end of the
// image are written first, so a disk too full for them fails the command with
// the image as it was (its length put back); only a failure after that leaves
// it partly patched (PatchOutcome::partlyWritten).
PatchOutcome PatchRomFile(const Patch& patch, const QString& path);
// The same on a device open for reading and writing at position 0 (a device
// open for reading only gets every refusal, then fails). Files and buffers
// get their length put back; other devices keep what they took.
PatchOutcome PatchRomFile(const Patch& patch, QIODevice& image);

// A standard IPS file ("PATCH", records, "EOF") that turns `original` into
// `patched`, for any ordinary IPS patcher: no record starts at 0x454F46 (which
// readers take for "EOF"), records hold at most 0xFFFF bytes, and bytes past
// the end of `original` are all written so the file grows exactly as `patched`
// does. `patched` must be at least as long as `original` and at most
// 0xFFFFFF + 0xFFFF bytes, which is all an IPS record can reach; otherwise
// the result is empty, as no IPS file can describe the change.
std::vector<std::uint8_t> BuildIps(std::span<const std::uint8_t> original, std::span<const std::uint8_t> patched);

} // namespace korvane
