// The painting tools' heaviest cases: a fill that takes every cell of the
// layout (goal under 20 µs) and a paste of a whole 24×24 block (goal under
// 10 µs). Each iteration changes every cell, turning back and forth between
// two values, so no run finds its work already done. Beside them, the same
// through a layout resource as the window would do it, and a plain copy of
// 576 bytes as the least any of them could cost.
#include "document/cellops.h"

#include <benchmark/benchmark.h>
#include <cstring>

using namespace korvane;

namespace {

void BM_FillWholeLayout(benchmark::State& state)
{
    CellGrid g;
    g.fill(FloorCell);
    std::uint8_t value = WallCell;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Fill(g, {12, 12}, value));
        value = value == WallCell ? FloorCell : WallCell;
        benchmark::ClobberMemory();
    }
}

void BM_FillWholeLayoutResource(benchmark::State& state)
{
    Resource r;
    r.SetLength(LayoutCells);
    std::fill(r.Data.begin(), r.Data.end(), FloorCell);
    std::uint8_t value = WallCell;
    for (auto _ : state) {
        CellGrid g = ReadLayout(r);
        benchmark::DoNotOptimize(Fill(g, {12, 12}, value) && StoreLayout(r, g));
        value = value == WallCell ? FloorCell : WallCell;
        benchmark::ClobberMemory();
    }
}

void BM_PasteWholeBlock(benchmark::State& state)
{
    CellGrid g;
    g.fill(FloorCell);
    CellBlock blocks[2] = {{LayoutSide, LayoutSide, std::vector<std::uint8_t>(LayoutCells, WallCell)},
                           {LayoutSide, LayoutSide, std::vector<std::uint8_t>(LayoutCells, FloorCell)}};
    int which = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PasteBlock(g, blocks[which], 0, 0));
        which ^= 1;
        benchmark::ClobberMemory();
    }
}

void BM_CopyLayoutBaseline(benchmark::State& state)
{
    CellGrid from;
    from.fill(WallCell);
    CellGrid to{};
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_FillWholeLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillWholeLayoutResource)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteWholeBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyLayoutBaseline)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
