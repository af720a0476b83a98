// Undo and redo in the largest patch (255 resources of 32767 bytes), and the
// recording of a stroke over all 576 cells of a layout. Baselines beside
// them: the same stroke with no history, and a plain copy of one resource,
// the least an undo that brought a whole resource back would cost.
#include "document/history.h"
#include "document/resourceops.h"
#include "support/romtest.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <functional>

using namespace korvane;

namespace {

void Stroke(Resource& r, std::uint8_t value)
{
    for (int i = 0; i < LayoutCells; ++i)
        r.set(i, value);
}

// One step of a kind, recorded in the middle of the largest patch; each
// iteration undoes and redoes it.
void UndoRedo(benchmark::State& state, const std::function<void(Patch&, History&)>& step)
{
    Patch p = romtest::LargestPatch();
    History h(p);
    step(p, h);
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.Undo());
        benchmark::DoNotOptimize(h.Redo());
    }
    // Each iteration is two moves through the history.
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["step_bytes"] = static_cast<double>(h.Bytes());
}

void BM_UndoRedoStroke(benchmark::State& state)
{
    UndoRedo(state, [](Patch& p, History& h) { h.Edit(128, "Paint", [&] { Stroke(p.Res(128), 0xAB); }); });
}

void BM_UndoRedoImport(benchmark::State& state)
{
    UndoRedo(state, [](Patch& p, History& h) {
        const std::vector<std::uint8_t> body(MaxResourceLength - 8, 0x5A);
        h.Edit(128, "Import IPS", [&] { StoreBody(p.Res(128), body); });
    });
}

void BM_UndoRedoRemoveFirst(benchmark::State& state)
{
    UndoRedo(state, [](Patch&, History& h) { h.RemoveResource(1, "Remove"); });
}

void BM_UndoRedoAppend(benchmark::State& state)
{
    UndoRedo(state, [](Patch& p, History& h) {
        p.RemoveResource(p.ResourceCount());
        p.AddResource(LevelLayout);
        h.RecordInserted("Add", p.ResourceCount(), 1);
    });
}

void BM_UndoRedoDescription(benchmark::State& state)
{
    UndoRedo(state, [](Patch&, History& h) { h.SetDescription(std::string(MaxDescriptionLength, 'x'), "Description"); });
}

void BM_CopyResourceBaseline(benchmark::State& state)
{
    const std::vector<std::uint8_t> from(MaxResourceLength, 1);
    std::vector<std::uint8_t> to(MaxResourceLength, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void BM_RecordStroke(benchmark::State& state)
{
    Patch p = romtest::LargestPatch();
    p.Res(1).Kind = LevelLayout;
    SetLength(p.Res(1), LayoutCells);
    History h(p);
    std::uint8_t value = 0;
    for (auto _ : state) {
        ++value;
        h.Begin(1, "Paint");
        Stroke(p.Res(1), value);
        h.End();
    }
    state.counters["bytes_per_step"] = static_cast<double>(h.Bytes()) / static_cast<double>(h.StepCount());
    state.counters["steps_kept"] = static_cast<double>(h.StepCount());
}

void BM_StrokeWithoutHistoryBaseline(benchmark::State& state)
{
    Patch p = romtest::LargestPatch();
    SetLength(p.Res(1), LayoutCells);
    std::uint8_t value = 0;
    for (auto _ : state) {
        Stroke(p.Res(1), ++value);
        benchmark::ClobberMemory();
    }
}

// What a step of one painted cell costs: the smallest step there is.
void BM_RecordOneCell(benchmark::State& state)
{
    Patch p;
    p.AddResource(LevelLayout);
    History h(p);
    std::uint8_t value = 0;
    for (auto _ : state) {
        h.Edit(1, "Paint", [&] { p.Res(1).set(300, ++value); });
    }
    state.counters["bytes_per_step"] = static_cast<double>(h.Bytes()) / static_cast<double>(h.StepCount());
}

} // namespace

BENCHMARK(BM_UndoRedoStroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoImport)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoRemoveFirst)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoAppend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoDescription)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyResourceBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordStroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokeWithoutHistoryBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordOneCell)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
