// Reading levels from a ROM image, and the extract and diff commands of
// korvane-cli as whole processes next to `apply` of the same 42 levels, which
// reads the same image and writes the same tables: the baseline the two
// commands are held to (within 1.5 times).
#include "document/patchfile.h"
#include "rom/levelreader.h"
#include "rom/romdiff.h"
#include "rom/rompatcher.h"
#include "support/leveltest.h"
#include "support/clitest.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace korvane;

namespace {

constexpr int kLevels = 42;

// The original image and one whose first 42 levels have new layouts and
// passwords, and the patch of those 42 levels as extract makes it.
struct Fixture {
    QTemporaryDir dir;
    std::string original = dir.filePath("original.vb").toStdString();
    std::string modified = dir.filePath("modified.vb").toStdString();
    std::string work = dir.filePath("work.vb").toStdString();
    std::string patch = dir.filePath("levels.orl").toStdString();
    std::string out = dir.filePath("out.orl").toStdString();
    std::vector<std::uint8_t> rom = romtest::GameRom();
    std::vector<std::uint8_t> changed = rom;
    Patch levels;

    Fixture()
    {
        for (std::size_t i = 0; i < kLevels; ++i) {
            for (std::size_t c = 0; c < LayoutCells; c += 3)
                changed[romaddr::Layouts + LayoutCells * i + c] ^= 0x05;
            changed[romaddr::Passwords + 4 * i] ^= 0x20;
        }
        std::vector<Resource> read;
        for (int level = 0; level < kLevels; ++level)
            if (ReadLevel(changed, level, read).failed())
                std::abort();
        for (Resource& r : read)
            levels.AppendRaw(std::move(r));
        romtest::WriteFile(QString::fromStdString(original), rom);
        romtest::WriteFile(QString::fromStdString(modified), changed);
        romtest::WriteFile(QString::fromStdString(work), rom);
        if (SavePatchFile(levels, QString::fromStdString(patch)).failed())
            std::abort();
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

// korvane-cli beside this program's folder, or where KORVANE_CLI says.
std::string CliPath()
{
    if (const char* env = std::getenv("KORVANE_CLI"))
        return env;
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "korvane-cli")
        .string();
}

// Runs the tool to its end with its output thrown away; false unless it exits 0.
bool RunCli(std::vector<std::string> args)
{
    static const std::string cli = CliPath();
    args.insert(args.begin(), cli);
    return romtest::SpawnProcess(std::move(args), "/dev/null", "/dev/null") == 0;
}

void BM_ReadLevelAllKinds(benchmark::State& state)
{
    const Fixture& f = Shared();
    int level = 0;
    for (auto _ : state) {
        std::vector<Resource> out;
        if (ReadLevel(f.changed, level, out).failed())
            std::abort();
        benchmark::DoNotOptimize(out.data());
        level = (level + 1) % LevelCount;
    }
}
BENCHMARK(BM_ReadLevelAllKinds)->Unit(benchmark::kMicrosecond);

void BM_ListClashCheck(benchmark::State& state)
{
    const Fixture& f = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindListClash(f.levels, f.rom));
}
BENCHMARK(BM_ListClashCheck)->Unit(benchmark::kMicrosecond);

void BM_DiffInMemory(benchmark::State& state)
{
    const Fixture& f = Shared();
    for (auto _ : state) {
        const Result<ImageDiff> d = DiffImages(f.rom, f.changed);
        if (d.failed())
            std::abort();
        benchmark::DoNotOptimize(d->patch.ResourceCount());
    }
}
BENCHMARK(BM_DiffInMemory)->Unit(benchmark::kMicrosecond);

// The baseline: the same 42 levels written into the image. Writing them
// again gives the same bytes, so the image needs no restoring between runs.
void BM_ProcessApply42(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        if (!RunCli({"apply", f.patch, f.work}))
            state.SkipWithError("apply failed");
}
BENCHMARK(BM_ProcessApply42)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessExtract42(benchmark::State& state)
{
    Fixture& f = Shared();
    std::vector<std::string> args{"extract", f.modified, f.out};
    for (int level = 0; level < kLevels; ++level)
        args.push_back(std::to_string(level));
    for (auto _ : state)
        if (!RunCli(args))
            state.SkipWithError("extract failed");
}
BENCHMARK(BM_ProcessExtract42)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessDiff(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        if (!RunCli({"diff", f.original, f.modified, f.out}))
            state.SkipWithError("diff failed");
}
BENCHMARK(BM_ProcessDiff)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
