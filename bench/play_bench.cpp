// BPS beside IPS on the same change, drawing a level beside merely loading
// its patch (what `korvane-cli info` does), and Test-play This Level's own
// work beside Test-play's. Each pair runs side by side; compare the pairs'
// times as ratios.
#include "document/patchfile.h"
#include "document/savefile.h"
#include "rom/levelcheck.h"
#include "rom/playcopy.h"
#include "render/levelpicture.h"
#include "rom/bps.h"
#include "rom/ips.h"
#include "rom/romcopy.h"
#include "rom/rompatcher.h"
#include "support/testfiles.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace korvane;
using romtest::WriteFile;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes SyntheticRom()
{
    Bytes img(RomSize);
    for (std::size_t i = 0; i < img.size(); ++i)
        img[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    std::copy(RomId, RomId + 6, img.begin() + RomIdOffset);
    return img;
}

// A level pack as users make them: all six kinds for 42 levels.
Patch LevelPack()
{
    Patch p;
    for (int level = 0; level < 42; ++level) {
        for (std::uint8_t kind : {LevelLayout, LevelPassword, StartingPosition, LevelTimes, MusicSelection,
                                  LevelMonsters}) {
            const int n = p.AddResource(kind);
            p.Res(n).Index = static_cast<std::uint8_t>(level);
            if (kind == LevelLayout)
                for (int i = 0; i < LayoutCells; ++i)
                    p.Res(n).set(i, static_cast<std::uint8_t>((i * 5 + level) % 6));
            if (kind == LevelMonsters) {
                p.SetResourceLength(n, 13);
                for (int m = 0; m < 3; ++m)
                    p.Res(n).set(MonsterFieldOffset(m, MonsterX), static_cast<std::uint8_t>(m + level % 20));
            }
        }
    }
    return p;
}

struct Fixture {
    QTemporaryDir dir;
    QString rom, orl;
    Patch patch = LevelPack();
    Bytes original = SyntheticRom(), patched;

    Fixture()
    {
        rom = dir.filePath("game.vb");
        orl = dir.filePath("pack.orl");
        WriteFile(rom, original);
        patched = original;
        if (SavePatchFile(patch, orl).failed() || PatchImage(patch, patched).failed())
            std::abort();
    }
};

Fixture& F()
{
    static Fixture f;
    return f;
}

void BM_BuildIps(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildIps(F().original, F().patched));
}
BENCHMARK(BM_BuildIps)->Unit(benchmark::kMicrosecond);

void BM_BuildBps(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildBps(F().original, F().patched));
}
BENCHMARK(BM_BuildBps)->Unit(benchmark::kMicrosecond);

// The whole export after loading the patch: read the ROM, patch it in
// memory, build the file, write it safely.
void BM_ExportIps(benchmark::State& state)
{
    const QString out = F().dir.filePath("out.ips");
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportPatchForRom(F().patch, F().rom, out, PatchFormat::Ips));
}
BENCHMARK(BM_ExportIps)->Unit(benchmark::kMicrosecond);

void BM_ExportBps(benchmark::State& state)
{
    const QString out = F().dir.filePath("out.bps");
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportPatchForRom(F().patch, F().rom, out, PatchFormat::Bps));
}
BENCHMARK(BM_ExportBps)->Unit(benchmark::kMicrosecond);

void BM_LoadPatch(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPatchFile(F().orl));
}
BENCHMARK(BM_LoadPatch)->Unit(benchmark::kMicrosecond);

// What `render` does after loading: the picture of level 41 with its marks,
// grid and lamps, saved as PNG.
void BM_LoadAndRender(benchmark::State& state)
{
    const QString out = F().dir.filePath("level.png");
    for (auto _ : state) {
        LoadedPatch r = LoadPatchFile(F().orl);
        const Resource& layout = r.patch.Res(1 + 6 * 41);
        const LevelImage image = RenderLayout(layout.Data, MarksForLevel(r.patch, 41), PictureOptions{1, true, true});
        benchmark::DoNotOptimize(SavePng(image, out, "bench").ok());
    }
}
BENCHMARK(BM_LoadAndRender)->Unit(benchmark::kMicrosecond);

void BM_RenderOnly(benchmark::State& state)
{
    const Resource& layout = F().patch.Res(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderLayout(layout.Data, MarksForLevel(F().patch, 0), PictureOptions{1, true, true}));
}
BENCHMARK(BM_RenderOnly)->Unit(benchmark::kMicrosecond);

// What F5 does between the key and the emulator's start, the ROM being in
// memory already: patch a copy of it, check the levels over it, write the
// copy.
void BM_TestPlay(benchmark::State& state)
{
    const QString out = F().dir.filePath("play.vb");
    for (auto _ : state) {
        std::vector<std::uint8_t> image = F().original;
        if (PatchImage(F().patch, image).failed())
            std::abort();
        benchmark::DoNotOptimize(CheckPatch(F().patch, F().original));
        benchmark::DoNotOptimize(WriteFileSafely(out, image, "bench", "bench").ok());
    }
}
BENCHMARK(BM_TestPlay)->Unit(benchmark::kMicrosecond);

// The same for Shift+F5 on the pack's last level: the copy with that level
// in level 0's places too, and the check over the level as played there.
void BM_TestPlayThisLevel(benchmark::State& state)
{
    const QString out = F().dir.filePath("play.vb");
    const PlayFrom level{41, {}};
    for (auto _ : state) {
        std::vector<std::uint8_t> image = F().original;
        if (MakePlayCopy(F().patch, image, level).failed())
            std::abort();
        benchmark::DoNotOptimize(CheckPatch(PlayPatch(F().patch, F().original, level).value(), F().original));
        benchmark::DoNotOptimize(WriteFileSafely(out, image, "bench", "bench").ok());
    }
}
BENCHMARK(BM_TestPlayThisLevel)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
