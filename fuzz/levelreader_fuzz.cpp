// Levels read from images whose monster tables and lists are arbitrary bytes.
//
// The input overwrites the monster kind words and list pointers (most
// pointers kept inside the image, so lists are walked rather than refused at
// once) and, after them, the start of the monster area or the end of the
// image. Under the sanitizers this finds reads outside the image; the checks
// below find a level read that does not survive being written back, a clash
// check that lets Patch ROM cover a guarded list, a diff that does not
// rebuild the image, and a level check that does not read what was read.
#include "rom/levelcheck.h"
#include "rom/levelreader.h"
#include "rom/romdiff.h"
#include "rom/rompatcher.h"
#include "support/leveltest.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace korvane;

namespace {

constexpr std::size_t kTables = 2 * LevelCount + 4 * LevelCount;

std::vector<std::uint8_t> Fuzzed(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> img = romtest::GameRom();
    const std::size_t head = std::min(size, kTables);
    for (std::size_t k = 0; k < head; ++k) {
        const std::size_t at = k < 2 * LevelCount ? romaddr::MonsterKinds + k
                                                  : romaddr::MonsterPointers + (k - 2 * LevelCount);
        img[at] = data[k];
    }
    for (std::size_t level = 0; level < LevelCount; ++level) {
        std::uint8_t* p = img.data() + romaddr::MonsterPointers + 4 * level;
        if ((p[3] & 1) == 0) {
            p[3] = 0x07;
            p[2] &= 0x0F;
        }
    }
    if (size > head) {
        std::size_t rest = std::min(size - head, std::size_t{0x10000});
        const bool atEnd = data[0] & 1;
        std::size_t at = atEnd ? RomSize - rest : romaddr::MonsterArea;
        std::copy_n(data + head, rest, img.begin() + static_cast<std::ptrdiff_t>(at));
        // Keep the identification so the image passes the checks.
        std::copy(RomId, RomId + 6, img.begin() + RomIdOffset);
    }
    return img;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<std::uint8_t> game = romtest::GameRom();
    const std::vector<std::uint8_t> img = Fuzzed(data, size);

    Patch carried;
    for (int level = 0; level < LevelCount; ++level) {
        std::vector<Resource> six;
        if (auto refused = ReadLevel(img, level, six)) {
            if (refused->text.rfind("Level " + std::to_string(level) + " ", 0) != 0)
                std::abort(); // a refusal that does not name its level
            if (CheckRom(img, {level}).size() != 1)
                std::abort(); // the check's one finding: it cannot be read
            continue;
        }
        // The check reads the level as the reader did, whatever its bytes.
        for (const LevelFinding& f : CheckRom(img, {level}))
            if (f.level != level || f.rule == CannotBeReadRule)
                std::abort();
        const Resource& monsters = six.back();
        if (monsters.Length < 1 || monsters.Length > MaxResourceLength || (monsters.Length - 1) % 4 != 0
            || monsters.Data.size() != std::size_t(monsters.Length))
            std::abort();
        // Written back alone, the level reads the same.
        Patch one;
        for (const Resource& r : six)
            one.AppendRaw(r);
        std::vector<std::uint8_t> again = img;
        ApplyPatchToImage(one, again);
        std::vector<Resource> reread;
        if (ReadLevel(again, level, reread) || reread != six)
            std::abort();
        if (level % 2 == 0)
            carried.AppendRaw(monsters); // odd levels are left to the guard
    }

    // Whatever the guard lets through leaves every guarded list as it was,
    // unless the list lies in the tables the carried levels' words go into.
    std::vector<std::uint8_t> patched = img;
    if (PatchImage(carried, patched).ok) {
        constexpr std::size_t tablesEnd = romaddr::MonsterPointers + 4 * LevelCount;
        for (int level = 1; level < LevelCount; level += 2) {
            const auto list = FindMonsterList(img, level);
            if (!list || (list->offset < tablesEnd && list->offset + 8 * (list->monsters + 1) > romaddr::MonsterKinds))
                continue;
            if (ReadLevelResource(patched, level, LevelMonsters) != ReadLevelResource(img, level, LevelMonsters))
                std::abort();
        }
    }

    const DiffOutcome d = DiffImages(game, img);
    if (!d.ok)
        return 0; // more than 255 resources: refused
    std::vector<std::uint8_t> rebuilt = game;
    if (!PatchImage(d.patch, rebuilt).ok || rebuilt != img)
        std::abort();
    return 0;
}
