// Checking the levels of a 42-level pack in-process, the work behind
// `korvane-cli check` and the editor's check windows; the goal is under 1 ms
// for all 42.
#include "rom/levelcheck.h"
#include "support/leveltest.h"

#include <benchmark/benchmark.h>

using namespace korvane;

namespace {

constexpr int kLevels = 42;

// A serpentine maze: walls on every other row with one door, alternating
// sides, so the way from the start at the top to the exit on row 22 runs
// through nearly every open cell. Half the levels get the door above the exit
// walled up, so the search visits everything and still finds no exit.
std::vector<std::uint8_t> Maze(int level)
{
    std::vector<std::uint8_t> cells(LayoutCells, 0);
    for (int y = 1; y < LayoutSide; y += 2) {
        for (int x = 0; x < LayoutSide; ++x)
            cells[std::size_t(x + LayoutSide * y)] = 1;
        const int gap = (y / 2) % 2 == 0 ? LayoutSide - 1 : 0;
        const bool lastGap = y == LayoutSide - 3;
        if (!(lastGap && level % 2 == 1))
            cells[std::size_t(gap + LayoutSide * y)] = 3;
    }
    cells[std::size_t(LayoutSide * (LayoutSide - 2) + 5)] = 4;
    return cells;
}

Patch Pack(bool everyKind)
{
    Patch p;
    for (int level = 0; level < kLevels; ++level) {
        const auto i = static_cast<std::uint8_t>(level);
        p.AppendRaw(romtest::MakeRes(LevelLayout, i, Maze(level)));
        p.AppendRaw(romtest::MakeRes(StartingPosition, i, {std::uint8_t(level % 24), 0, 2}));
        if (!everyKind)
            continue;
        p.AppendRaw(romtest::MakeRes(LevelPassword, i, {'Q', 'A', 'M', 'B'}));
        p.AppendRaw(romtest::MakeRes(LevelTimes, i, {60, 0, 30, 0}));
        p.AppendRaw(romtest::MakeRes(MusicSelection, i, {254, 0}));
        std::vector<std::uint8_t> monsters{2};
        for (int m = 0; m < MaxMonsters; ++m)
            monsters.insert(monsters.end(), {std::uint8_t(m % 4), 0, std::uint8_t(3 * m), std::uint8_t(2 * m)});
        p.AppendRaw(romtest::MakeRes(LevelMonsters, i, monsters));
    }
    return p;
}

void BM_CheckPack42(benchmark::State& state)
{
    const Patch pack = Pack(true);
    std::size_t findings = 0;
    for (auto _ : state) {
        std::vector<LevelFinding> found = CheckPatch(pack);
        findings = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["findings"] = double(findings);
}
BENCHMARK(BM_CheckPack42)->Unit(benchmark::kMicrosecond);

// Layouts and starts from the patch, the other four kinds read from the image.
void BM_CheckPack42OverRom(benchmark::State& state)
{
    const Patch pack = Pack(false);
    const std::vector<std::uint8_t> image = romtest::GameRom();
    std::size_t findings = 0;
    for (auto _ : state) {
        std::vector<LevelFinding> found = CheckPatch(pack, image);
        findings = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["findings"] = double(findings);
}
BENCHMARK(BM_CheckPack42OverRom)->Unit(benchmark::kMicrosecond);

void BM_CheckRomAllLevels(benchmark::State& state)
{
    const std::vector<std::uint8_t> image = romtest::GameRom();
    std::vector<int> levels;
    for (int level = 0; level < LevelCount; ++level)
        levels.push_back(level);
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckRom(image, levels));
}
BENCHMARK(BM_CheckRomAllLevels)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
