// What a recovery copy of the largest patch (255 resources of 32767 bytes,
// about 8 MB) costs the thread that asks for it (for the editor, the GUI
// thread: see the Keeper benchmarks), next to what the writing costs the
// worker. The editor takes one snapshot per write, at most every
// couple of seconds, so each Submit below waits (untimed) for the write before;
// the counts of those runs are fixed, as the untimed writes dominate them.
#include "document/document.h"
#include "document/patchfile.h"
#include "document/recovery.h"
#include "document/recoverywriter.h"
#include "document/recoverykeeper.h"
#include "support/romtest.h"
#include "bench/support/benchmain.h"

#include <QCoreApplication>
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

// A whole patch handed over at once: a snapshot taken on the calling thread.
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

// A snapshot alone, in a tight loop (caches warm).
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

// The editor's path: the keeper follows a document holding the largest
// patch; after an edit its timer fires and hands the writer a snapshot.
// Timed is the GUI thread's part of one write (WriteChanges); the edit and
// the worker's write are not.
void KeeperWrite(benchmark::State& state, int resourcesEdited)
{
    Document doc;
    doc.Open(F().patch, {});
    RecoveryKeeper keeper(doc);
    keeper.Writer().Flush();
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++k;
        for (int i = 0; i < resourcesEdited; ++i) {
            const int n = 1 + (k + i) % doc.Patch().ResourceCount();
            doc.Edit(n, "Edit", [&](Resource& r) {
                r.set(k % 100, static_cast<std::uint8_t>(k));
                return true;
            });
        }
        state.ResumeTiming();
        keeper.WriteChanges();
        state.PauseTiming();
        keeper.Writer().Flush();
        state.ResumeTiming();
    }
    if (keeper.Writer().TakeFailure())
        state.SkipWithError("the recovery copy could not be written");
    keeper.Drop();
    keeper.Writer().Flush();
}

// Typing or a stroke: one resource changed since the last write.
void BM_KeeperWriteAfterOneEditLargestPatch(benchmark::State& state) { KeeperWrite(state, 1); }
// Every resource changed since the last write (an undo of Add Levels of the
// whole table does that): once the worst case, when the changed resources'
// bytes were copied for the writer.
void BM_KeeperWriteAfterEveryResourceChangedLargestPatch(benchmark::State& state)
{
    KeeperWrite(state, MaxResources);
}

// Opening a patch, with the keeper following it. Timed is Document::Open of
// a patch already read.
void BM_KeeperFollowsOpenOfLargestPatch(benchmark::State& state)
{
    Document doc;
    RecoveryKeeper keeper(doc);
    for (auto _ : state) {
        state.PauseTiming();
        Patch read = F().patch;
        state.ResumeTiming();
        doc.Open(std::move(read), {});
        state.PauseTiming();
        keeper.Writer().Flush();
        state.ResumeTiming();
    }
}

} // namespace

// Thread CPU time is what the calling thread is busy; wall time is shown too.
BENCHMARK(BM_SubmitLargestPatch)->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_SubmitFreshSnapshotLargestPatch)->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_FirstSnapshotLargestPatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkerWriteLargestPatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeeperWriteAfterOneEditLargestPatch)->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_KeeperWriteAfterEveryResourceChangedLargestPatch)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_KeeperFollowsOpenOfLargestPatch)->Unit(benchmark::kMicrosecond)->Iterations(20);

// The keeper's timer needs an application object.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Before any writer exists: every copy goes to the fixture's state folder.
    F();
    return benchsupport::RunRegisteredBenchmarks(argc, argv);
}
