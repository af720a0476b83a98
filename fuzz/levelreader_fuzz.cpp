// Levels read from images whose monster tables and lists are arbitrary bytes
// (fuzz/fuzzed_rom.h), reading only: under the sanitizers this finds reads
// outside the image; the checks find a refusal that does not name its level,
// a monsters resource of a wrong shape, and a guard that lets a list the
// image cannot read go unguarded when the new lists cover its start.
#include "document/bytes.h"
#include "fuzzed_rom.h"
#include "rom/levelcheck.h"
#include "rom/levelreader.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static std::vector<std::uint8_t> img = fuzzrom::Game();
    static std::vector<int> all = [] {
        std::vector<int> levels(LevelCount);
        for (int level = 0; level < LevelCount; ++level)
            levels[std::size_t(level)] = level;
        return levels;
    }();
    fuzzrom::Apply(img, data, size);
    // The check reads every level with ReadLevel, once for all of them; here
    // only the one kind that can be refused is read again. Reading each
    // level twice over, and checking it alone, had been half the time.
    const std::vector<LevelFinding> findings = CheckRom(img, all);
    auto found = findings.begin();
    for (int level = 0; level < LevelCount; ++level) {
        const auto from = found;
        while (found != findings.end() && found->level == level)
            ++found;
        const Result<Resource> monsters = ReadLevelResource(img, level, LevelMonsters);
        if (monsters.failed()) {
            if (monsters.message().text.rfind("Level " + std::to_string(level) + " ", 0) != 0)
                std::abort();
            if (found - from != 1 || from->rule != CannotBeReadRule)
                std::abort(); // the check's one finding: it cannot be read
            continue;
        }
        // The check read the level as the reader did, whatever its bytes.
        for (auto f = from; f != found; ++f)
            if (f->rule == CannotBeReadRule)
                std::abort();
        const Resource& list = monsters.value();
        if (list.Length < 1 || list.Length > MaxResourceLength || (list.Length - 1) % 4 != 0
            || list.Data.size() != std::size_t(list.Length))
            std::abort();
    }
    if (found != findings.end())
        std::abort(); // a finding for no level, or out of order
    // A new list for level data[0] % 46 over the start of every other
    // level's list that lies in the monster area: each such level is guarded.
    const int own = data[0] % LevelCount;
    const Patch p = romtest::MakePatch({romtest::MakeRes(LevelMonsters, std::uint8_t(own), std::vector<std::uint8_t>(1 + 4 * 6, 0))});
    const auto clash = FindListClash(p, img);
    for (int level = 0; level < LevelCount; ++level) {
        const std::uint32_t pointer = bytes::GetLe32(img.data() + MonsterPointerEntry(std::size_t(level)));
        const std::size_t start = pointer - romaddr::CartridgeBase;
        if (level == own || pointer < romaddr::CartridgeBase || start < romaddr::MonsterArea
            || start >= romaddr::MonsterArea + 7 * 8 - 2)
            continue;
        if (!clash || std::find(clash->levels.begin(), clash->levels.end(), level) == clash->levels.end())
            std::abort();
    }
    fuzzrom::Undo(img, data, size);
    return 0;
}
