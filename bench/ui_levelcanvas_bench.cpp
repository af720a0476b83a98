// Cost of the whole-level window: a full repaint of the canvas at 400 % with
// grid and lamps, the repaint after a one-cell change, a monster drag step,
// and opening a window.
#include "document/document.h"
#include "render/levelpicture.h"
#include "document/level.h"
#include "ui/level/levelwindow.h"
#include "bench/support/benchmain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

using namespace korvane;

namespace {

Document& BenchDoc()
{
    static Document doc;
    return doc;
}

// Level 0 with a layout of mixed values, a start and six monsters.
void MixedLevel()
{
    Patch& p = BenchDoc().PatchForUnconvertedCallers();
    p.Clear();
    BenchDoc().History().Clear();
    const int n = p.AddResource(LevelLayout);
    for (int i = 0; i < LayoutCells; ++i)
        p.Res(n).Data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(1 + (i * 7) % 5);
    p.AddResource(StartingPosition);
    const int m = p.AddResource(LevelMonsters);
    for (int i = 0; i < MaxMonsters; ++i)
        AddMonsterAt(p.Res(m), 3 * i, 2 * i, static_cast<std::uint8_t>(i % 4));
    BenchDoc().ShowGrid = true;
    BenchDoc().ShowLamps = true;
}

std::unique_ptr<LevelWindow> OpenAt(int zoom)
{
    MixedLevel();
    auto w = std::make_unique<LevelWindow>(BenchDoc(), 0);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->Canvas()->SetZoom(zoom);
    w->show();
    QApplication::processEvents();
    return w;
}

void SendMouse(LevelCanvas* canvas, QEvent::Type type, CellPos c, Qt::MouseButton b, Qt::MouseButtons held)
{
    const QPoint p = canvas->CellBounds(c).center();
    QMouseEvent e(type, p, canvas->mapToGlobal(p), b, held, Qt::NoModifier);
    QApplication::sendEvent(canvas, &e);
}

void SendKey(LevelCanvas* canvas, Qt::Key key, const QString& text)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(canvas, &e);
}

// Drawing the whole picture anew (as a zoom or view setting change does) and
// putting it on the screen.
void BM_FullRepaint400(benchmark::State& state)
{
    auto w = OpenAt(400);
    LevelCanvas* canvas = w->Canvas();
    bool lamps = true;
    for (auto _ : state) {
        // Two settings in turn, so that each pass draws the whole picture.
        lamps = !lamps;
        canvas->SetGridAndLamps(true, lamps);
        canvas->repaint();
    }
}
BENCHMARK(BM_FullRepaint400)->Unit(benchmark::kMicrosecond);

// Only putting the kept 1536 × 1536 picture on the screen.
void BM_RepaintKeptPicture400(benchmark::State& state)
{
    auto w = OpenAt(400);
    for (auto _ : state)
        w->Canvas()->repaint();
}
BENCHMARK(BM_RepaintKeptPicture400)->Unit(benchmark::kMicrosecond);

// One cell changed in the document: the canvas finds it, redraws its pixels
// and repaints its square.
void BM_OneCellChange400(benchmark::State& state)
{
    auto w = OpenAt(400);
    LevelCanvas* canvas = w->Canvas();
    Resource& layout = BenchDoc().PatchForUnconvertedCallers().Res(1);
    std::uint8_t value = 3;
    for (auto _ : state) {
        value = value == 3 ? 4 : 3;
        layout.Data[5 + 24 * 5] = value;
        canvas->Refresh();
        canvas->repaint(canvas->CellBounds({5, 5}));
    }
}
BENCHMARK(BM_OneCellChange400)->Unit(benchmark::kMicrosecond);

// One pointer move of a monster drag at 400 %: the step, the document's
// notification to the window (panel included) and the two cells repainted.
void BM_MonsterDragMove400(benchmark::State& state)
{
    auto w = OpenAt(400);
    LevelCanvas* canvas = w->Canvas();
    SendKey(canvas, Qt::Key_O, QStringLiteral("o"));
    SendMouse(canvas, QEvent::MouseButtonPress, {0, 0}, Qt::LeftButton, Qt::LeftButton);
    int x = 0;
    for (auto _ : state) {
        x = (x + 1) % LayoutSide;
        SendMouse(canvas, QEvent::MouseMove, {x, 12}, Qt::NoButton, Qt::LeftButton);
        QApplication::processEvents();
    }
    SendMouse(canvas, QEvent::MouseButtonRelease, {x, 12}, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_MonsterDragMove400)->Unit(benchmark::kMicrosecond);

// One stroke of the pen at 400 %: a press, ten pointer moves of a cell each
// along a row, the release, and the screen brought up to date; each stroke
// is undone outside the timing, so that every one paints.
void BM_PenStroke400(benchmark::State& state)
{
    auto w = OpenAt(400);
    LevelCanvas* canvas = w->Canvas();
    SendKey(canvas, Qt::Key_P, QStringLiteral("p"));
    SendKey(canvas, Qt::Key_4, QStringLiteral("4"));
    for (auto _ : state) {
        SendMouse(canvas, QEvent::MouseButtonPress, {0, 5}, Qt::LeftButton, Qt::LeftButton);
        for (int x = 1; x <= 10; ++x)
            SendMouse(canvas, QEvent::MouseMove, {x, 5}, Qt::NoButton, Qt::LeftButton);
        SendMouse(canvas, QEvent::MouseButtonRelease, {10, 5}, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
        state.PauseTiming();
        BenchDoc().Undo();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PenStroke400)->Unit(benchmark::kMicrosecond);

// A window made, shown with its first paint, and closed.
void BM_OpenWindow(benchmark::State& state)
{
    MixedLevel();
    for (auto _ : state) {
        auto w = std::make_unique<LevelWindow>(BenchDoc(), 0);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        w->Canvas()->repaint();
        w->close();
    }
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchsupport::RunRegisteredBenchmarks(argc, argv);
}
