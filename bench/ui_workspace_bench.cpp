// Cost of the workspace as a designer meets it on a 1920 × 1080 screen: a
// full repaint of the maximised canvas (goal under 4 ms), re-fitting the
// maze after a resize (within a 16 ms frame), opening the window with its
// menus, toolbar and panels (under 50 ms), and what a one-cell stroke
// repaints, counted in pixels of the paint events' regions: it must be
// that cell's square and no more.
#include "document/document.h"
#include "document/level.h"
#include "ui/level/levelwindow.h"
#include "bench/support/benchmain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScrollArea>
#include <benchmark/benchmark.h>

using namespace korvane;

namespace {

const QSize FullHd(1920, 1080);
const QSize Small(1366, 768);

Document& BenchDoc()
{
    static Document doc;
    return doc;
}

// Level 0 with all six kinds, a layout of mixed values and six monsters:
// every row of the panel shows, as in a finished level.
void FullLevel()
{
    Patch& p = BenchDoc().PatchForUnconvertedCallers();
    p.Clear();
    BenchDoc().History().Clear();
    for (std::uint8_t kind : LevelKinds) {
        const int n = p.AddResource(kind);
        if (kind == LevelLayout)
            for (int i = 0; i < LayoutCells; ++i)
                p.Res(n).Data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(1 + (i * 7) % 5);
        if (kind == LevelMonsters)
            for (int i = 0; i < 6; ++i)
                AddMonsterAt(p.Res(n), 3 * i + 1, 2 * i + 1, static_cast<std::uint8_t>(i % 4));
    }
    BenchDoc().ShowGrid = true;
    BenchDoc().ShowLamps = true;
}

// Adds up the area of every paint event's region the canvas gets.
class PaintedArea : public QObject {
public:
    explicit PaintedArea(QWidget* w) { w->installEventFilter(this); }
    long long pixels = 0;
    int events = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            ++events;
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                pixels += static_cast<long long>(r.width()) * r.height();
        }
        return false;
    }
};

std::unique_ptr<LevelWindow> OpenAt(QSize size)
{
    FullLevel();
    auto w = std::make_unique<LevelWindow>(BenchDoc(), 0);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->resize(size);
    w->show();
    // Twice: the levels dock decides after the first layout whether it fits.
    QApplication::processEvents();
    QApplication::processEvents();
    return w;
}

void Report(benchmark::State& state, const LevelWindow& w)
{
    state.counters["cellPx"] = w.Canvas()->CellPixels();
    state.counters["canvasPx"] = w.Canvas()->width();
}

// The whole canvas drawn anew (a grid or lamps setting in turn, as a view
// change does) and put on the screen.
void BM_FullRepaintMaximised(benchmark::State& state)
{
    auto w = OpenAt(FullHd);
    LevelCanvas* canvas = w->Canvas();
    bool lamps = true;
    for (auto _ : state) {
        lamps = !lamps;
        canvas->SetGridAndLamps(true, lamps);
        canvas->repaint();
    }
    Report(state, *w);
}
BENCHMARK(BM_FullRepaintMaximised)->Unit(benchmark::kMillisecond);

// The kept picture alone put on the screen whole (an expose).
void BM_ExposeMaximised(benchmark::State& state)
{
    auto w = OpenAt(FullHd);
    for (auto _ : state)
        w->Canvas()->repaint();
    Report(state, *w);
}
BENCHMARK(BM_ExposeMaximised)->Unit(benchmark::kMillisecond);

// A resize between the two screens' sizes: the window laid out, the maze
// fitted anew and painted.
void BM_RefitAfterResize(benchmark::State& state)
{
    auto w = OpenAt(FullHd);
    PaintedArea painted(w->Canvas());
    bool large = true;
    int fits = 0, was = w->Canvas()->CellPixels();
    for (auto _ : state) {
        large = !large;
        w->resize(large ? FullHd : Small);
        // The layout, the fit and the window's paint, as after a real resize.
        QApplication::processEvents();
        fits += w->Canvas()->CellPixels() != was;
        was = w->Canvas()->CellPixels();
    }
    if (fits != state.iterations() || painted.events < state.iterations())
        state.SkipWithError("a resize did not fit and paint the maze anew");
    Report(state, *w);
}
BENCHMARK(BM_RefitAfterResize)->Unit(benchmark::kMillisecond);

// The window made with its menus, toolbar, panel, history and levels docks,
// shown at full size with its first paint, and closed.
void BM_OpenWorkspace(benchmark::State& state)
{
    FullLevel();
    int unpainted = 0;
    for (auto _ : state) {
        auto w = std::make_unique<LevelWindow>(BenchDoc(), 0);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        PaintedArea painted(w->Canvas());
        w->resize(FullHd);
        w->show();
        QApplication::processEvents();
        unpainted += painted.events == 0;
        w->close();
    }
    if (unpainted)
        state.SkipWithError("a window was closed before its first paint");
}
BENCHMARK(BM_OpenWorkspace)->Unit(benchmark::kMillisecond);

void Key(QWidget* w, Qt::Key key, const QString& text = {})
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &e);
}

// One cell painted with the pen from the keyboard at the maximised size
// and the screen brought up to date, the value changing each pass so that
// each paints. The counters give the pixels repainted a stroke against one
// cell's square.
void BM_OneCellStroke(benchmark::State& state)
{
    auto w = OpenAt(FullHd);
    LevelCanvas* canvas = w->Canvas();
    canvas->setFocus();
    canvas->SetCursor({7, 9});
    Key(canvas, Qt::Key_P, QStringLiteral("p"));
    QApplication::processEvents();
    PaintedArea painted(canvas);
    std::uint8_t value = 1;
    for (auto _ : state) {
        // A value other than the cell's, so that each stroke changes it.
        value = value == 1 ? 3 : 1;
        Key(canvas, static_cast<Qt::Key>(Qt::Key_0 + value), QString::number(value));
        Key(canvas, Qt::Key_Space, QStringLiteral(" "));
        QApplication::processEvents();
    }
    const long long cell = static_cast<long long>(canvas->CellPixels()) * canvas->CellPixels();
    const double perStroke = state.iterations() ? double(painted.pixels) / double(state.iterations()) : 0;
    state.counters["repaintedPx"] = perStroke;
    state.counters["cellSquarePx"] = static_cast<double>(cell);
    state.counters["canvasAreaPx"] = static_cast<double>(canvas->width()) * canvas->height();
    if (perStroke > static_cast<double>(cell))
        state.SkipWithError("a one-cell stroke repainted more than its cell");
    Report(state, *w);
}
BENCHMARK(BM_OneCellStroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchsupport::RunRegisteredBenchmarks(argc, argv);
}
