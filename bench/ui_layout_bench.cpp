// Cost of drawing the layout surface: a full repaint with every overlay, and
// a stroke of the left button across one row of cells.
#include "document/patch.h"
#include "ui/editors/layouteditor.h"
#include "ui/main/editorhost.h"
#include "bench/support/benchmain.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace korvane;

namespace {

// The editor host needs a main window to place the editor beside.
struct BenchWindow : MainWindowLink {
    QWidget widget;
    QString SelectedRowText() const override { return {}; }
    QWidget* Window() override { return &widget; }
};

Document& BenchDoc()
{
    static Document doc;
    return doc;
}

EditorHost& BenchHost()
{
    static BenchWindow window;
    static EditorHost host(BenchDoc(), window);
    return host;
}

// Opens a layout of mixed values in a shown editor window.
LayoutEditor* OpenMixedLayout(bool grid, bool lamps)
{
    BenchHost().Close();
    BenchDoc().PatchForUnconvertedCallers().Clear();
    BenchDoc().ShowGrid = grid;
    BenchDoc().ShowLamps = lamps;
    const int n = BenchDoc().PatchForUnconvertedCallers().AddResource(LevelLayout);
    for (int i = 0; i < LayoutCells; ++i)
        BenchDoc().PatchForUnconvertedCallers().Res(n).Data[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(1 + (i * 7) % 5);
    BenchHost().Open(n);
    QApplication::processEvents();
    return qobject_cast<LayoutEditor*>(BenchHost().ActiveEditor());
}

QWidget* Surface(LayoutEditor* editor) { return editor->findChild<QWidget*>("picLayout"); }

void BM_FullPaintIntoImage(benchmark::State& state)
{
    LayoutEditor* editor = OpenMixedLayout(true, true);
    QImage image(384, 384, QImage::Format_RGB32);
    const QRect all(0, 0, 384, 384);
    for (auto _ : state) {
        QPainter painter(&image);
        editor->picLayout_Paint(painter, all);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    BenchHost().Close();
}
BENCHMARK(BM_FullPaintIntoImage)->Unit(benchmark::kMicrosecond);

// The same through the widget's own paint event.
void BM_FullRenderOfSurface(benchmark::State& state)
{
    LayoutEditor* editor = OpenMixedLayout(true, true);
    QWidget* pic = Surface(editor);
    QImage image(384, 384, QImage::Format_RGB32);
    for (auto _ : state) {
        pic->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    BenchHost().Close();
}
BENCHMARK(BM_FullRenderOfSurface)->Unit(benchmark::kMicrosecond);

// A synchronous repaint of the shown window's surface, as the shift buttons
// and the check boxes do it.
void BM_FullRepaintOnScreen(benchmark::State& state)
{
    LayoutEditor* editor = OpenMixedLayout(true, true);
    QWidget* pic = Surface(editor);
    for (auto _ : state)
        pic->repaint();
    BenchHost().Close();
}
BENCHMARK(BM_FullRepaintOnScreen)->Unit(benchmark::kMicrosecond);

// The left button held across the 24 cells of one row: one move event per
// cell, each writing Data and redrawing its cell (or, with lamps shown, the
// whole surface).
void BM_StrokeOf24Cells(benchmark::State& state)
{
    const bool lamps = state.range(0) != 0;
    LayoutEditor* editor = OpenMixedLayout(true, lamps);
    QWidget* pic = Surface(editor);
    int row = 0;
    for (auto _ : state) {
        for (int x = 0; x < LayoutSide; ++x) {
            const QPointF p(16 * x + 8, 16 * row + 8);
            QMouseEvent e(QEvent::MouseMove, p, pic->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(pic, &e);
        }
        row = (row + 1) % LayoutSide;
    }
    // items_per_second is cells per second: 1e6 / it is the time of one cell in µs.
    state.SetItemsProcessed(state.iterations() * LayoutSide);
    BenchHost().Close();
}
BENCHMARK(BM_StrokeOf24Cells)->Arg(0)->Arg(1)->ArgName("lamps")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchsupport::RunRegisteredBenchmarks(argc, argv);
}
