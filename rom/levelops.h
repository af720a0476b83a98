// Operations on whole levels of a patch: copy one level over another, swap
// two, revert one to the game, take one from the game. Each is one undo step
// of the document, named after what it did, and leaves the levels as the
// game will have them: a kind the patch lacks is read from the image of this
// run (rom/playedlevel.h), and where there is no image a level keeps only
// what the patch has.
//
// An operation that would leave more resources than a patch holds is
// refused before anything changes, the refusal giving the count.
#pragma once

#include "document/document.h"
#include "document/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane {

namespace title {
inline constexpr char CantChangeLevels[] = "Can't change levels";
} // namespace title

// The names the operations' undo steps carry.
std::string CopyLevelName(int from, int to);
std::string SwapLevelsName(int a, int b);
std::string RevertLevelName(int level);
std::string TakeLevelName(int level);

// Level `to` becomes what level `from` is as the game will have it: its six
// kinds with Index `to`, replacing `to`'s resources of those kinds.
Status CopyLevel(Document& doc, int from, int to, std::span<const std::uint8_t> image);
// Levels `a` and `b` trade places.
Status SwapLevels(Document& doc, int a, int b, std::span<const std::uint8_t> image);
// Levels `from` (ascending, each once) move as one block to start at `to`;
// the levels in between shift over to fill the gap, as a list's rows do
// when several are dragged.
Status MoveLevels(Document& doc, std::vector<int> from, int to, std::span<const std::uint8_t> image);
// Every resource of a level kind with Index `level` leaves the patch.
Status RevertLevel(Document& doc, int level);
// The level's six kinds from the image (which must not be empty), replacing
// the patch's.
Status TakeLevel(Document& doc, int level, std::span<const std::uint8_t> image);

} // namespace korvane
