// Loading and saving the largest patch (255 resources of 32767 bytes, about
// 8 MB), next to a plain read and write of the same number of bytes: the
// physical limit the file format code is measured against.
#include "document/patchfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>

using namespace korvane;

namespace {

Patch LargestPatch()
{
    Patch p;
    p.Description.assign(MaxDescriptionLength, 'd');
    for (int i = 0; i < MaxResources; ++i) {
        Resource r;
        r.Kind = static_cast<std::uint8_t>(i % 7);
        r.Index = static_cast<std::uint8_t>(i % 46);
        r.Length = MaxResourceLength;
        r.Data.assign(MaxResourceLength, static_cast<std::uint8_t>(i));
        p.AppendRaw(std::move(r));
    }
    return p;
}

struct Fixture {
    QTemporaryDir dir;
    Patch patch = LargestPatch();
    std::vector<std::uint8_t> bytes = SerializePatch(patch);
    QString path = dir.filePath("largest.orl");
    QString plainPath = dir.filePath("plain.bin");
    Fixture() { SavePatchFile(patch, path); }
};

Fixture& F()
{
    static Fixture f;
    return f;
}

void BM_ParseInMemory(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ParsePatch(F().bytes));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().bytes.size()));
}

void BM_CopyInMemory(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(F().bytes.size());
        std::memcpy(copy.data(), F().bytes.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().bytes.size()));
}

void BM_SerializeInMemory(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SerializePatch(F().patch));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().bytes.size()));
}

void BM_LoadFile(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPatchFile(F().path));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().bytes.size()));
}

void BM_PlainReadFile(benchmark::State& state)
{
    for (auto _ : state) {
        QFile f(F().path);
        f.open(QIODevice::ReadOnly);
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(f.size()));
        f.read(reinterpret_cast<char*>(buf.data()), f.size());
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().bytes.size()));
}

void BM_SaveFile(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SavePatchFile(F().patch, F().path));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().bytes.size()));
}

void BM_PlainWriteFile(benchmark::State& state)
{
    for (auto _ : state) {
        QFile f(F().plainPath);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(reinterpret_cast<const char*>(F().bytes.data()), static_cast<qint64>(F().bytes.size()));
        f.close();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().bytes.size()));
}

} // namespace

BENCHMARK(BM_ParseInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWriteFile)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
