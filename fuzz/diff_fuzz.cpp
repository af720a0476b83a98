// diff between the game-like image and a fuzzed one (fuzz/fuzzed_rom.h, the
// input's first byte also changing a stretch of levels' table entries):
// applied as Patch ROM applies it, the patch must rebuild the fuzzed image,
// within 255 resources.
#include "fuzzed_rom.h"
#include "rom/romdiff.h"
#include "rom/rompatcher.h"

#include <cstdlib>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::vector<std::uint8_t> img = fuzzrom::Game();
    fuzzrom::Apply(img, data, size);
    for (int level = 0; level < data[0] % (LevelCount + 1); ++level)
        img[TableEntry(LevelLayout, std::uint8_t(level))] ^= 1;
    const Result<ImageDiff> d = DiffImages(fuzzrom::Game(), img);
    if (d.failed() || d->patch.ResourceCount() > MaxResources)
        std::abort();
    std::vector<std::uint8_t> rebuilt = fuzzrom::Game();
    if (PatchImage(d->patch, rebuilt).failed() || rebuilt != img)
        std::abort();
    return 0;
}
