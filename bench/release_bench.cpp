// The sizes of what the exports write, on the cases players' patchers are
// measured on, with the size the best patchers make as a counter beside
// ours ("reference", where one is known): a zero run of 200,000 bytes, one
// run record of 65,535 bytes, a diff of an image padded with 0xFF to 2 MiB,
// and BPS beside IPS on maze packs (levels built from the game's own, moved
// and edited, as packs are). The time is the time to build the file.
#include "rom/bps.h"
#include "rom/ips.h"
#include "rom/romdiff.h"
#include "rom/rompatcher.h"
#include "support/leveltest.h"

#include <benchmark/benchmark.h>
#include <random>

using namespace korvane;

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes& Game()
{
    static const Bytes game = [] {
        // Mazes of walls (1) and floor (2) in corridors, so that levels share
        // stretches as real ones do.
        Bytes g = romtest::GameRom();
        std::mt19937 rng(46);
        for (int level = 0; level < LevelCount; ++level)
            for (int cell = 0; cell < LayoutCells; ++cell) {
                const int x = cell % 24, y = cell / 24;
                g[0xD5268 + 576 * std::size_t(level) + std::size_t(cell)] =
                    (x % 2 == 0 || y % 4 == 0) && rng() % 7 != 0 ? 1 : 2;
            }
        return g;
    }();
    return game;
}

void Report(benchmark::State& state, std::size_t size, double reference)
{
    state.counters["bytes"] = double(size);
    if (reference > 0) {
        state.counters["reference"] = reference;
        state.counters["ratio"] = double(size) / reference;
    }
}

void BM_IpsZeroRun200000(benchmark::State& state)
{
    const Bytes& rom = Game();
    Bytes changed = rom;
    std::fill_n(changed.begin() + 0x10000, 200000, 0);
    Bytes ips;
    for (auto _ : state)
        benchmark::DoNotOptimize(ips = BuildIps(rom, changed));
    Report(state, ips.size(), 40);
}
BENCHMARK(BM_IpsZeroRun200000)->Unit(benchmark::kMicrosecond);

void BM_IpsOneRunRecord(benchmark::State& state)
{
    const Bytes& rom = Game();
    Bytes changed = rom;
    std::fill_n(changed.begin() + 0x20000, 0xFFFF, 0x42);
    Bytes ips;
    for (auto _ : state)
        benchmark::DoNotOptimize(ips = BuildIps(rom, changed));
    Report(state, ips.size(), 16);
}
BENCHMARK(BM_IpsOneRunRecord)->Unit(benchmark::kMicrosecond);

// The IPS bodies a diff puts in its patch, framed as one file would hold them.
void BM_DiffPaddedTo2MiB(benchmark::State& state)
{
    const Bytes& rom = Game();
    Bytes padded = rom;
    padded.resize(0x200000, 0xFF);
    std::size_t size = 0;
    for (auto _ : state) {
        const Result<ImageDiff> d = DiffImages(rom, padded);
        if (d.failed())
            state.SkipWithError("diff refused");
        size = ips::FrameSize;
        for (const Resource& r : d->patch.Resources())
            size += std::size_t(r.Length);
    }
    Report(state, size, 144);
}
BENCHMARK(BM_DiffPaddedTo2MiB)->Unit(benchmark::kMicrosecond);

// A pack of `levels` levels: each the game's level (l * 7) % 46 moved to
// level l, with a few cells changed, and new passwords.
Bytes MazePack(int levels)
{
    const Bytes& game = Game();
    Bytes pack = game;
    std::mt19937 rng(levels);
    for (int l = 0; l < levels; ++l) {
        const std::size_t from = 0xD5268 + 576 * std::size_t((l * 7) % LevelCount);
        const std::size_t to = 0xD5268 + 576 * std::size_t(l);
        std::copy_n(game.begin() + std::ptrdiff_t(from), 576, pack.begin() + std::ptrdiff_t(to));
        for (int k = 0; k < 12; ++k)
            pack[to + rng() % 576] = static_cast<std::uint8_t>(1 + rng() % 5);
        for (int k = 0; k < 4; ++k)
            pack[0x415C0 + 4 * std::size_t(l) + std::size_t(k)] = static_cast<std::uint8_t>('A' + rng() % 26);
    }
    return pack;
}

void BM_BpsMazePack(benchmark::State& state)
{
    const Bytes& rom = Game();
    const Bytes pack = MazePack(int(state.range(0)));
    Bytes bps;
    for (auto _ : state)
        benchmark::DoNotOptimize(bps = BuildBps(rom, pack));
    Report(state, bps.size(), 0);
    state.counters["ips"] = double(BuildIps(rom, pack).size());
    state.counters["bps/ips"] = double(bps.size()) / double(BuildIps(rom, pack).size());
}
BENCHMARK(BM_BpsMazePack)->Arg(10)->Arg(42)->Unit(benchmark::kMicrosecond);

void BM_IpsMazePack(benchmark::State& state)
{
    const Bytes& rom = Game();
    const Bytes pack = MazePack(int(state.range(0)));
    Bytes ips;
    for (auto _ : state)
        benchmark::DoNotOptimize(ips = BuildIps(rom, pack));
    Report(state, ips.size(), 0);
}
BENCHMARK(BM_IpsMazePack)->Arg(10)->Arg(42)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
