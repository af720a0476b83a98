// The test-play copy of a level, from a patch file the input holds after a
// 3-byte head (the level, 0 to 47 so that a level past the game's is tried
// too; whether to start from a cell; the cell): under the sanitizers no read
// or write strays; a refusal leaves the copy as the clean image was; a copy
// made has level 0 as the played level of Patch ROM's own result, with the
// start moved when asked, and every other level as Patch ROM left it.
#include "document/patchfile.h"
#include "rom/levelreader.h"
#include "rom/playcopy.h"
#include "rom/rompatcher.h"
#include "support/leveltest.h"

#include <cstdlib>
#include <cstring>

using namespace korvane;

using Bytes = std::vector<std::uint8_t>;
using romtest::CopyInto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    // The game's lists away from the start of the monster area, where a
    // patch packs its own.
    static const Bytes clean = romtest::GameRom(0xF0000);
    static Bytes copy, f5;
    static std::vector<Resource> played, other, again;

    const LoadedPatch loaded = ParsePatch({data + 3, size - 3});
    if (loaded.status.failed())
        return 0;
    PlayFrom play;
    play.level = data[0] % (LevelCount + 2);
    if (data[1] & 1)
        play.start = PlayFrom::Cell{data[2] % LayoutSide, (data[2] >> 3) % LayoutSide};

    CopyInto(copy, clean);
    const Result<Message> made = MakePlayCopy(loaded.patch, copy, play);
    if (made.failed()) {
        if (copy != clean)
            std::abort();
        return 0;
    }
    if (play.level >= LevelCount)
        std::abort(); // a level the game does not have was played
    CopyInto(f5, clean);
    // What Patch ROM refuses alone, the copy can still take: its own lists
    // for level 0 may be what kept the patch's from another level's list.
    if (PatchImage(loaded.patch, f5).failed())
        return 0;
    played.clear();
    if (ReadLevel(f5, play.level, played).failed())
        return 0;
    for (Resource& r : played) {
        r.Index = 0;
        if (r.Kind == StartingPosition && play.start) {
            r.Data[0] = static_cast<std::uint8_t>(play.start->x);
            r.Data[1] = static_cast<std::uint8_t>(play.start->y);
        }
    }
    again.clear();
    if (ReadLevel(copy, 0, again).failed() || again != played)
        std::abort();
    for (int level = 1; level < LevelCount; ++level) {
        other.clear();
        again.clear();
        const bool before = ReadLevel(f5, level, other).ok();
        if (before != ReadLevel(copy, level, again).ok() || other != again)
            std::abort();
    }
    return 0;
}
