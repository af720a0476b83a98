// Loading and saving the largest patch (255 resources of 32767 bytes, about
// 8 MB), next to a plain read and a plain durable write of the same number of
// bytes: the physical limits the file format code is measured against.
#include "document/patchfile.h"
#include "support/romtest.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace korvane;

namespace {

struct Fixture {
    QTemporaryDir dir;
    Patch patch = romtest::LargestPatch();
    std::vector<std::uint8_t> bytes = SerializePatch(patch);
    QString path = dir.filePath("largest.orl");
    QString plainPath = dir.filePath("plain.bin");
    Fixture()
    {
        if (SavePatchFile(patch, path).failed())
            std::abort();
    }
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

// As durable as a save: the bytes go to a temporary file, reach the disk
// (fdatasync, as QSaveFile does), and the file is renamed over the old one,
// so a crash leaves the old file or the new, never half of one.
void BM_PlainDurableWriteFile(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(F().plainPath);
    const QByteArray temp = path + ".new";
    for (auto _ : state) {
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0
            || ::write(fd, F().bytes.data(), F().bytes.size()) != static_cast<ssize_t>(F().bytes.size())
            || ::fdatasync(fd) != 0 || ::close(fd) != 0 || std::rename(temp.constData(), path.constData()) != 0)
            std::abort();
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
BENCHMARK(BM_PlainDurableWriteFile)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
