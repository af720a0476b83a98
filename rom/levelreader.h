// Reading a level of an Ombrelane ROM image back into resources, and the
// guard that keeps Patch ROM from packing new monster lists over the lists of
// levels a patch leaves alone.
//
// Reading is the inverse of Patch ROM's placement: the same table entries
// (rom/romlayout.h), the same encodings. Every read is bounded by the 1 MiB image
// and by what one resource can hold, whatever the image's bytes say.
#pragma once

#include "document/level.h"
#include "document/message.h"
#include "document/patch.h"
#include "document/result.h"
#include "rom/romimage.h"
#include "rom/romlayout.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvane {

// The most monsters one resource can carry within 32767 bytes.
inline constexpr int MaxListMonsters = (MaxResourceLength - 1) / MonsterFieldCount;

// Resource of `kind` (one of LevelKinds) for `level` with Index = level.
// `image` must have passed CheckRomImage. Refused, with a message naming the
// level: a level outside 0 to 45; for monsters a kind word or coordinate whose
// high byte is not 0, a list pointer outside the image, a list running off the
// image or with no terminator within MaxListMonsters entries.
Result<Resource> ReadLevelResource(std::span<const std::uint8_t> image, int level, std::uint8_t kind);

// All six kinds of `level` in LevelKinds order, appended to `out`, or the
// first refusal (then `out` is left as it was).
Status ReadLevel(std::span<const std::uint8_t> image, int level, std::vector<Resource>& out);

// The same six kinds as what resources of them carry, into `data` (each
// kind's bytes as Content gives them), or the first refusal (then `data` is
// left as it was). For a check of every level, which needs no resources.
Status ReadLevelData(std::span<const std::uint8_t> image, int level, LevelData& data);

// Where the image's monster list of `level` lies: the offset of its first
// entry and the number of monsters before the terminator. Nothing when the
// list cannot be read (see ReadLevelResource).
struct ListPlace {
    std::size_t offset = 0;
    int monsters = 0;
};
std::optional<ListPlace> FindMonsterList(std::span<const std::uint8_t> image, int level);

// Where the new monster lists of `patch`, packed from the start of the
// monster area as Patch ROM packs them, would write over bytes of the list of
// a level that the patch has no monsters resource for: the first resource
// (1-based) whose list does, and every level so covered, in ascending order.
// Nothing when no list is in the way. A list the image cannot read is
// guarded too when its pointer reaches into the monster area, from there to
// its end marker, or to the area's end when none comes first: its bytes are
// the level's all the same. Such levels are also in `unreadable`.
struct ListClash {
    int resource = 0;
    std::vector<int> levels;
    std::vector<int> unreadable;
};

namespace hint {
// How the editor adds a level's data from a ROM, as the refusal words it;
// the command line names its own way in its place.
inline constexpr char AddLevelsFromRom[] = "from the ROM (Resource, Add Levels from ROM…)";
} // namespace hint
std::optional<ListClash> FindListClash(const Patch& patch, std::span<const std::uint8_t> image);

// FindListClash as Patch ROM's refusal ("Can't patch ROM", warning icon,
// ends "Nothing was written.").
Status CheckOtherLevelsLists(const Patch& patch, std::span<const std::uint8_t> image);

} // namespace korvane
