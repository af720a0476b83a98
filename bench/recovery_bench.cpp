// What a recovery copy of the largest patch (255 resources of 32767 bytes,
// about 8 MB) costs the thread that asks for it, next to what the writing
// costs the worker. The editor takes one snapshot per write, at most every
// couple of seconds, so each Submit below waits (untimed) for the write before;
// the counts of those runs are fixed, as the untimed writes dominate them.
#include "document/patchfile.h"
#include "document/recovery.h"
#include "support/romtest.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace korvane;

namespace {

struct Fixture {
    QTemporaryDir state;
    Patch patch = romtest::LargestPatch();
    Fixture() { qputenv("XDG_STATE_HOME", QFile::encodeName(state.path())); }
};

Fixture& F()
{
    static Fixture f;
    return f;
}

// The steady state: the snapshot reuses the memory of the one written before.
void BM_SubmitLargestPatch(benchmark::State& state)
{
    RecoveryWriter writer;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    writer.Submit(F().patch, {}, now);
    writer.Flush();
    for (auto _ : state) {
        F().patch.Res(1).set(0, static_cast<std::uint8_t>(state.iterations()));
        writer.Submit(F().patch, {}, now);
        state.PauseTiming();
        writer.Flush();
        state.ResumeTiming();
    }
    if (writer.TakeFailure())
        state.SkipWithError("the recovery copy could not be written");
    writer.Remove();
    writer.Flush();
}

// The same cadence with a fresh copy each time, as the first write of a run.
void BM_SubmitFreshSnapshotLargestPatch(benchmark::State& state)
{
    RecoveryWriter writer;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        F().patch.Res(1).set(0, static_cast<std::uint8_t>(state.iterations()));
        writer.Submit(std::make_shared<const Patch>(F().patch), {}, now);
        state.PauseTiming();
        writer.Flush();
        state.ResumeTiming();
    }
    writer.Remove();
    writer.Flush();
}

// A fresh copy alone, in a tight loop (caches warm).
void BM_FirstSnapshotLargestPatch(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(std::make_shared<const Patch>(F().patch));
}

// The worker's side of one write: serialize, write, flush to disk, rename.
void BM_WorkerWriteLargestPatch(benchmark::State& state)
{
    RecoveryWriter writer;
    const auto snapshot = std::make_shared<const Patch>(F().patch);
    for (auto _ : state) {
        writer.Submit(snapshot, {}, QDateTime::currentDateTimeUtc());
        writer.Flush();
    }
    writer.Remove();
    writer.Flush();
}

} // namespace

// Thread CPU time is what the calling thread is busy; wall time is shown too.
BENCHMARK(BM_SubmitLargestPatch)->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_SubmitFreshSnapshotLargestPatch)->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_FirstSnapshotLargestPatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkerWriteLargestPatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
