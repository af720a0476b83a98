// Patching a 1 MiB image with a full patch and with a small one, next to the
// cost of merely reading, writing and syncing 1 MiB in place: Patch ROM is
// meant to stay within twice that.
#include "rom/ips.h"
#include "rom/rompatcher.h"
#include "support/romtest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace korvane;

namespace {

using romtest::SyntheticRom;

// 255 resources cycling through every kind; IPS resources carry one
// 32767-byte body each (a plain record and a run), monster lists six monsters.
Patch FullPatch()
{
    Patch p;
    for (int n = 0; n < MaxResources; ++n) {
        const auto kind = static_cast<std::uint8_t>(n % 7);
        Resource r;
        r.Kind = kind;
        r.Index = static_cast<std::uint8_t>(n % LevelCount);
        std::vector<std::uint8_t> d;
        switch (kind) {
        case LevelLayout: d.assign(576, static_cast<std::uint8_t>(n)); break;
        case LevelPassword: d = {'A', 'B', 'C', static_cast<std::uint8_t>('A' + n % 26)}; break;
        case StartingPosition: d = {3, 4, 2}; break;
        case LevelTimes: d = {60, 0, 30, 0}; break;
        case MusicSelection: d = {0xFE, 0}; break;
        case LevelMonsters:
            d = {1};
            for (int m = 0; m < 6; ++m)
                d.insert(d.end(), {1, 0, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(n % 24)});
            break;
        case IpsPatch: {
            // Spread over the image, clear of the identification bytes.
            const std::size_t offset = (static_cast<std::size_t>(n) * 0x6A5F1) % (0xF0000 - 0x8000);
            const std::size_t plain = 32767 - 5 - 8;
            d = {static_cast<std::uint8_t>(offset >> 16), static_cast<std::uint8_t>(offset >> 8),
                 static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(plain >> 8),
                 static_cast<std::uint8_t>(plain)};
            for (std::size_t k = 0; k < plain; ++k)
                d.push_back(static_cast<std::uint8_t>(k * 13 + n));
            d.insert(d.end(), {static_cast<std::uint8_t>(offset >> 16), static_cast<std::uint8_t>((offset >> 8) + 1),
                               0, 0, 0, 0x10, 0x00, 0x5A});
            break;
        }
        }
        r.Length = static_cast<std::int16_t>(d.size());
        r.Data = d;
        p.AppendRaw(std::move(r));
    }
    return p;
}

struct Fixture {
    QTemporaryDir dir;
    QString path = dir.filePath("rom.vb");
    std::vector<std::uint8_t> rom = SyntheticRom();
    Patch patch = FullPatch();

    // Puts the original bytes back over the file, in place like the patcher,
    // so every run patches the same image without reallocating its blocks.
    void Restore() const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite | QIODevice::Unbuffered)
            || f.write(reinterpret_cast<const char*>(rom.data()), static_cast<qint64>(rom.size()))
                   != static_cast<qint64>(rom.size()))
            std::abort();
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

// The physical limit: read the whole image once and write it back in place.
void BM_ReadWrite1MiB(benchmark::State& state)
{
    Fixture& f = Shared();
    f.Restore();
    std::vector<std::uint8_t> buf(RomSize);
    for (auto _ : state) {
        QFile file(f.path);
        if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            std::abort();
        if (file.read(reinterpret_cast<char*>(buf.data()), RomSize) != static_cast<qint64>(RomSize))
            std::abort();
        buf[0x1234] ^= 1;
        file.seek(0);
        if (file.write(reinterpret_cast<const char*>(buf.data()), RomSize) != static_cast<qint64>(RomSize))
            std::abort();
        // As durable as Patch ROM, which waits for the disk before it reports.
        if (::fdatasync(file.handle()) != 0)
            std::abort();
        file.close();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * RomSize);
}
BENCHMARK(BM_ReadWrite1MiB)->Unit(benchmark::kMicrosecond);

// The same with a buffer obtained for each run, as any one command must:
// the first touch of each fresh page costs a fault.
void BM_ReadWrite1MiBFreshBuffer(benchmark::State& state)
{
    Fixture& f = Shared();
    f.Restore();
    for (auto _ : state) {
        std::unique_ptr<char[]> buf(new char[RomSize]);
        QFile file(f.path);
        if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            std::abort();
        if (file.read(buf.get(), RomSize) != static_cast<qint64>(RomSize))
            std::abort();
        buf[0x1234] ^= 1;
        file.seek(0);
        if (file.write(buf.get(), RomSize) != static_cast<qint64>(RomSize))
            std::abort();
        if (::fdatasync(file.handle()) != 0)
            std::abort();
        file.close();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * RomSize);
}
BENCHMARK(BM_ReadWrite1MiBFreshBuffer)->Unit(benchmark::kMicrosecond);

// The same under Patch ROM's conditions below: the image put back before
// each run, untimed, so its sync also waits for the restored bytes.
void BM_ReadWrite1MiBAfterRestore(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        f.Restore();
        state.ResumeTiming();
        std::unique_ptr<char[]> buf(new char[RomSize]);
        QFile file(f.path);
        if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            std::abort();
        if (file.read(buf.get(), RomSize) != static_cast<qint64>(RomSize))
            std::abort();
        buf[0x1234] ^= 1;
        file.seek(0);
        if (file.write(buf.get(), RomSize) != static_cast<qint64>(RomSize))
            std::abort();
        if (::fdatasync(file.handle()) != 0)
            std::abort();
        file.close();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * RomSize);
}
BENCHMARK(BM_ReadWrite1MiBAfterRestore)->Unit(benchmark::kMicrosecond);

// The whole command on a fresh image each time (the restore is not timed).
void BM_PatchRomFile(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        f.Restore();
        state.ResumeTiming();
        const Result<Message> out = PatchRomFile(f.patch, f.path);
        if (out.failed()) {
            state.SkipWithError(out.message().text.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * RomSize);
}
BENCHMARK(BM_PatchRomFile)->Unit(benchmark::kMicrosecond);

// A patch of one level's layout and password, as most patches are: the
// command reads the image and writes back a few hundred bytes.
void BM_PatchRomFileOneLevel(benchmark::State& state)
{
    Fixture& f = Shared();
    Patch small;
    small.AppendRaw(f.patch.Res(1));
    small.AppendRaw(f.patch.Res(2));
    for (auto _ : state) {
        state.PauseTiming();
        f.Restore();
        state.ResumeTiming();
        const Result<Message> out = PatchRomFile(small, f.path);
        if (out.failed()) {
            state.SkipWithError(out.message().text.c_str());
            break;
        }
    }
}
BENCHMARK(BM_PatchRomFileOneLevel)->Unit(benchmark::kMicrosecond);

// Its parts: the checks, and applying to a copy in memory.
void BM_CheckPatch(benchmark::State& state)
{
    const Patch& p = Shared().patch;
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckPatchForRom(p));
}
BENCHMARK(BM_CheckPatch)->Unit(benchmark::kMicrosecond);

void BM_ApplyInMemory(benchmark::State& state)
{
    const Fixture& f = Shared();
    for (auto _ : state) {
        std::vector<std::uint8_t> img = f.rom;
        ApplyPatchToImage(f.patch, img);
        benchmark::DoNotOptimize(img.data());
    }
}
BENCHMARK(BM_ApplyInMemory)->Unit(benchmark::kMicrosecond);

void BM_BuildIps(benchmark::State& state)
{
    const Fixture& f = Shared();
    std::vector<std::uint8_t> patched = f.rom;
    ApplyPatchToImage(f.patch, patched);
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildIps(f.rom, patched));
}
BENCHMARK(BM_BuildIps)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
