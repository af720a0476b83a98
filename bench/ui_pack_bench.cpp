// The levels panel's thumbnails: all 46 drawn when the panel opens (goal
// under 10 ms), and the update after a one-cell edit of one level, which
// must find and redraw that level's thumbnail alone (goal under 0.3 ms);
// another level shown in a window's canvas, painted (goal one frame, 16 ms);
// and the pack sheet render-pack draws, without its PNG.
#include "document/document.h"
#include "render/packsheet.h"
#include "support/leveltest.h"
#include "ui/common/romofrun.h"
#include "ui/level/levelcanvas.h"
#include "ui/level/levelthumbnails.h"
#include "ui/level/levelwindow.h"
#include "bench/support/benchmain.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace korvane;

namespace {

// A pack of 20 levels with all six kinds over the game's image.
struct Pack {
    std::vector<std::uint8_t> game = romtest::GameRom();
    Patch patch;
    Pack()
    {
        for (int level = 0; level < 20; ++level)
            for (std::uint8_t kind : LevelKinds) {
                Resource r = NewResource(kind, level);
                if (kind == LevelLayout)
                    for (int i = 0; i < LayoutCells; ++i)
                        r.Data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(1 + (i * 7 + level) % 5);
                patch.AppendRaw(r);
            }
    }
};

Pack& ThePack()
{
    static Pack pack;
    return pack;
}

void AllThumbnails(benchmark::State& state)
{
    Pack& pack = ThePack();
    LevelThumbnails thumbnails;
    for (auto _ : state) {
        thumbnails.SetGame(pack.game, pack.patch);
        benchmark::DoNotOptimize(thumbnails.At(45).image.argb.data());
    }
}
BENCHMARK(AllThumbnails)->Unit(benchmark::kMillisecond);

void OneCellEdit(benchmark::State& state)
{
    Pack& pack = ThePack();
    LevelThumbnails thumbnails;
    thumbnails.SetGame(pack.game, pack.patch);
    Patch patch = pack.patch;
    const int layout = FindLevelResources(patch, 12)[LevelLayout];
    std::size_t redrawn = 0;
    for (auto _ : state) {
        Resource& r = patch.Res(layout);
        r.Data[100] = static_cast<std::uint8_t>(r.Data[100] % 5 + 1);
        DocumentChange change;
        change.changed = {layout};
        change.cellsOnly = true;
        change.cells = {100};
        redrawn += thumbnails.Update(patch, change).size();
    }
    if (redrawn != static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("an edit of one level redrew another");
}
BENCHMARK(OneCellEdit)->Unit(benchmark::kMicrosecond);

// What a click on a thumbnail or Ctrl+Page Down costs: the window follows
// (title, panels, the levels panel's current row) and the canvas is drawn
// and painted, with the game's image of the run giving what the patch lacks.
void ShowAnotherLevel(benchmark::State& state)
{
    Pack& pack = ThePack();
    RomOfRun::Instance().Remember(QStringLiteral("game.vb"), pack.game);
    Document doc;
    doc.PatchForUnconvertedCallers() = pack.patch;
    auto w = std::make_unique<LevelWindow>(doc, 12);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->resize(1366, 768);
    w->show();
    QApplication::processEvents();
    int level = 12;
    for (auto _ : state) {
        // Between a level of the patch and one wholly the game's.
        level = level == 12 ? 30 : 12;
        w->ShowLevel(level);
        w->Canvas()->repaint();
    }
    if (w->Level() != level)
        state.SkipWithError("the window did not show the level");
    w.reset();
    RomOfRun::Instance().Forget();
}
BENCHMARK(ShowAnotherLevel)->Unit(benchmark::kMillisecond);

void PackSheetDrawing(benchmark::State& state)
{
    Pack& pack = ThePack();
    for (auto _ : state) {
        const PackSheet sheet = RenderPackSheet(PackLevels(pack.patch, pack.game, false, true));
        benchmark::DoNotOptimize(sheet.pixels.data());
    }
}
BENCHMARK(PackSheetDrawing)->Unit(benchmark::kMillisecond);

// The sheet's PNG, which render-pack writes after drawing it.
void PackSheetPng(benchmark::State& state)
{
    Pack& pack = ThePack();
    const PackSheet sheet = RenderPackSheet(PackLevels(pack.patch, pack.game, false, true));
    for (auto _ : state) {
        const auto png = EncodePng(sheet);
        benchmark::DoNotOptimize(png->data());
    }
}
BENCHMARK(PackSheetPng)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchsupport::RunRegisteredBenchmarks(argc, argv);
}
