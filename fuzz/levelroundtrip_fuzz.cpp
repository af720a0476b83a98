// One level read from a fuzzed image (fuzz/fuzzed_rom.h), written back in
// place and read again: it must read the same. Only what the write touched
// is compared and put back, so each input costs a level, not an image.
#include "fuzzed_rom.h"
#include "rom/levelreader.h"
#include "rom/rompatcher.h"

#include <cstdlib>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static std::vector<std::uint8_t> img = fuzzrom::Game();
    fuzzrom::Apply(img, data, size);
    const int level = data[size - 1] % LevelCount;
    std::vector<Resource> six;
    if (ReadLevel(img, level, six).ok()) {
        Patch one;
        for (const Resource& r : six)
            one.AppendRaw(r);
        ApplyPatchToImage(one, img); // in place: a level never grows the image
        std::vector<Resource> reread;
        if (ReadLevel(img, level, reread).failed() || reread != six)
            std::abort();
        // Put back what the write touched: the level's entries and its list,
        // packed from the start of the monster area.
        const auto i = std::uint8_t(level);
        for (std::uint8_t kind : {LevelLayout, LevelPassword, StartingPosition, LevelTimes, MusicSelection})
            fuzzrom::Restore(img, TableEntry(kind, i), PlacedBytes(kind));
        fuzzrom::Restore(img, DirectionEntry(i), 1);
        fuzzrom::Restore(img, romaddr::MonsterArea, monsterentry::ListBytes(six.back().monsterCount()));
    }
    fuzzrom::Undo(img, data, size);
    return 0;
}
