// diff between the game-like image and a fuzzed one (fuzz/fuzzed_rom.h, the
// input's first byte also changing a stretch of levels' table entries):
// applied as Patch ROM applies it, the patch must rebuild the fuzzed image,
// within 255 resources.
//
// The fuzzed image and the rebuilt one are kept from one input to the next
// and put back where the input changed them: two fresh megabytes an input,
// each page faulted in under the sanitizer, were most of the time it took.
#include "fuzzed_rom.h"
#include "rom/romdiff.h"
#include "rom/rompatcher.h"

#include <cstdlib>

using namespace korvane;

namespace {

int FlippedLayouts(const std::uint8_t* data) { return data[0] % (LevelCount + 1); }

void FlipLayouts(std::vector<std::uint8_t>& img, const std::uint8_t* data)
{
    for (int level = 0; level < FlippedLayouts(data); ++level)
        img[TableEntry(LevelLayout, std::uint8_t(level))] ^= 1;
}

// Everything Apply and FlipLayouts changed, back as in Game().
void PutBack(std::vector<std::uint8_t>& img, const std::uint8_t* data, std::size_t size)
{
    fuzzrom::Undo(img, data, size);
    for (int level = 0; level < FlippedLayouts(data); ++level)
        fuzzrom::Restore(img, TableEntry(LevelLayout, std::uint8_t(level)), 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static std::vector<std::uint8_t> img = fuzzrom::Game();
    static std::vector<std::uint8_t> rebuilt = fuzzrom::Game();
    fuzzrom::Apply(img, data, size);
    FlipLayouts(img, data);
    const Result<ImageDiff> d = DiffImages(fuzzrom::Game(), img);
    if (d.failed() || d->patch.ResourceCount() > MaxResources)
        std::abort();
    // `rebuilt` is now `img` byte for byte, so what puts one back puts back
    // the other.
    if (PatchImage(d->patch, rebuilt).failed() || rebuilt != img)
        std::abort();
    PutBack(img, data, size);
    PutBack(rebuilt, data, size);
    return 0;
}
