// The text form of a patch: for people, for diffs and for version control.
//
// Text and patch go both ways without loss: the text of a patch, read back,
// gives the very bytes SerializePatch writes, whatever the resources hold
// (unknown kinds, lengths other than a kind's usual, IPS bodies, any
// description bytes). A resource whose bytes have no readable shape is
// written as its bytes. The same patch always gives the same text.
//
// The text is UTF-8. The description's bytes are read in the patch's
// character set (document/charset.h).
#pragma once

#include "document/patch.h"
#include "document/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

namespace title {
inline constexpr const char* CantBuild = "Can't build patch";
}

// The text form of the whole patch.
std::string PatchToText(const Patch& patch);

// A patch read from its text. A mistake is refused with the name given, the
// line number and what was expected there.
Result<Patch> PatchFromText(std::string_view text, std::string_view name);

// One file of a patch written as several.
struct PatchTextFile {
    std::string name; // "patch.txt", "level-07.txt"
    std::string text;
};

// The name of the file that holds a level's resources in the split form.
std::string LevelTextFileName(int level);
inline constexpr std::string_view RestTextFileName = "patch.txt";

// The patch as one file for each level it has resources of (the level kinds
// of levels 0 to 45) and one for the rest: the description and every other
// resource. Each resource keeps its number, so the order comes back whole.
std::vector<PatchTextFile> PatchToSplitText(const Patch& patch);

// The files of the split form read back into one patch. Any file may hold
// any resource; the description comes from RestTextFileName alone (a name
// that ends in "/patch.txt" is that file in a folder), and the
// resources' numbers together must run from 1 without a gap.
Result<Patch> PatchFromSplitText(const std::vector<PatchTextFile>& files);

} // namespace korvane
