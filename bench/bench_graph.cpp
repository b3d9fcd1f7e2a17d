// The main window against plain Qt doing the same visible work.

#ifdef VANTILE_BENCH_WIDGETS

#include "data/pointtable.h"
#include "bench/floor/plainwindow.h"
#include "graph/form1.h"
#include "graph/graphview.h"
#include "app/startup.h"
#include "ui/controls.h"
#include "ui/label.h"
#include "ui/paper.h"
#include "ui/twips.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <vector>

using namespace vantile;

namespace {

void FillRows(PointTable& table, int rows)
{
    for (int r = 0; r < rows; ++r)
        (void)table.SetRow(r, {QStringLiteral("P%1").arg(r), 0.25 * (r % 20) - 2.5,
                               0.5f * float(r / 20) - 1.0f});
    (void)table.SetLastRow(rows - 1);
}

struct ShownForm {
    PointTable table;
    std::unique_ptr<Form1> form;
    explicit ShownForm(int rows = 100)
    {
        FillRows(table, rows);
        form = std::make_unique<Form1>(table);
        form->show();
        QApplication::processEvents();
    }
};

// The same lines as the grid routine, painted straight into an image of the paper's size.
void PaintSegments(QImage& image, const std::vector<Segment>& segments)
{
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1));
    for (const Segment& s : segments)
        painter.drawLine(QPointF(TwipsToPixels(s.x1), TwipsToPixels(s.y1)),
                         QPointF(TwipsToPixels(s.x2), TwipsToPixels(s.y2)));
}

void ZoomOurs(benchmark::State& state)
{
    ShownForm f;
    for (auto _ : state)
        f.form->Command3()->click();
}

void ZoomBaseline(benchmark::State& state)
{
    ShownForm f;
    QImage image(f.form->Picture1()->Image().size(), QImage::Format_RGB32);
    GraphView view;
    for (auto _ : state) {
        ZoomStep(view, u"1.0", u"1.0");
        image.fill(Qt::white);
        PaintSegments(image, AxesSegments(view, 6135, 6135));
        PaintSegments(image, GridSegments(view, 6135, 6135));
        benchmark::DoNotOptimize(image.bits());
    }
}

// Plotting again what is plotted: the dots are there and the labels in place, so the
// visible work is nil and what is measured is what it costs to find that out.
void PlotOurs(benchmark::State& state, int points)
{
    ShownForm f(points);
    f.form->Command5()->click();
    QApplication::processEvents();
    for (auto _ : state)
        f.form->Command5()->click();
}

// Plain Qt: the same dots filled into an image and the same labels moved and captioned,
// on a shown surface where they are hidden, as ours are while "消去" is chosen.
void PlotBaseline(benchmark::State& state, int points)
{
    ShownForm f(points);
    QImage image(f.form->Picture1()->Image().size(), QImage::Format_RGB32);
    QWidget surface;
    surface.resize(f.form->Picture1()->DrawingArea()->size());
    std::vector<QLabel*> labels;
    for (int r = 0; r < points; ++r) {
        labels.push_back(new QLabel(&surface));
        labels.back()->hide();
    }
    surface.show();
    QApplication::processEvents();
    const GraphView view = f.form->View();
    for (auto _ : state) {
        QPainter painter(&image);
        for (int r = 0; r < points; ++r) {
            const PointRow row = *f.table.Row(r);
            const PaperPosition at = MapToPaper(view, row.x.value_or(0.0), row.y);
            painter.fillRect(TwipsToPixels(at.x) - 1, TwipsToPixels(at.y) - 1, 3, 3, Qt::black);
            labels[r]->move(TwipsToPixels(at.labelLeft), TwipsToPixels(at.labelTop));
            labels[r]->setText(row.name);
            labels[r]->resize(labels[r]->sizeHint());
        }
    }
}

void Plot1Ours(benchmark::State& state) { PlotOurs(state, 1); }
void Plot1Baseline(benchmark::State& state) { PlotBaseline(state, 1); }
void Plot10Ours(benchmark::State& state) { PlotOurs(state, 10); }
void Plot10Baseline(benchmark::State& state) { PlotBaseline(state, 10); }
void Plot100Ours(benchmark::State& state) { PlotOurs(state, 100); }
void Plot100Baseline(benchmark::State& state) { PlotBaseline(state, 100); }

// One grid routine on freshly drawn axes: the paper is cleared outside the timing, so
// every grid line really is written.
void GridDrawOurs(benchmark::State& state)
{
    ShownForm f;
    for (auto _ : state) {
        state.PauseTiming();
        f.form->Command1()->click();
        QApplication::processEvents();
        state.ResumeTiming();
        f.form->Command2()->click();
    }
}

// The floor: the same device pixels, known beforehand, written into an image of the same
// size and format.
void GridDrawBaseline(benchmark::State& state)
{
    ShownForm f;
    const QImage& paper = f.form->Picture1()->Image();
    const qreal dpr = paper.devicePixelRatio();
    QImage image(paper.size(), QImage::Format_RGB32);
    std::vector<QRect> rects;
    for (const Segment& s : GridSegments(f.form->View(), 6135, 6135))
        rects.push_back(Paper::DeviceRect(QPointF(s.x1, s.y1), QPointF(s.x2, s.y2), 1, dpr) &
                        image.rect());
    for (auto _ : state) {
        state.PauseTiming();
        image.fill(Qt::white);
        state.ResumeTiming();
        for (const QRect& r : rects) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y)) + r.left();
                std::fill(row, row + r.width(), 0xff000000u);
            }
        }
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}

// A repaint copies the retained image, so its cost must not grow with what was drawn.
void RepaintAfterGrids(benchmark::State& state, int grids)
{
    ShownForm f;
    f.form->Command1()->click();
    for (int i = 0; i < grids; ++i)
        f.form->Command2()->click();
    for (auto _ : state)
        f.form->Picture1()->repaint();
}

void RepaintOurs(benchmark::State& state) { RepaintAfterGrids(state, 1000); }
void RepaintBaseline(benchmark::State& state) { RepaintAfterGrids(state, 1); }

void StartUpOurs(benchmark::State& state)
{
    for (auto _ : state) {
        PointTable table;
        Form1 form(table);
        form.show();
        form.repaint();
    }
}

// The same visible widgets, in the same places, fonts and colours, built with plain Qt:
// what any window that shows them pays.
void StartUpBaseline(benchmark::State& state)
{
    (void)AppIcon(); // decoded once per process, as ours is
    for (auto _ : state) {
        QMainWindow window;
        bench::BuildPlainMainWindow(window);
        window.show();
        window.repaint();
    }
}

} // namespace

BENCHMARK(ZoomOurs)->Name("ZoomStep/ours");
BENCHMARK(ZoomBaseline)->Name("ZoomStep/baseline");
BENCHMARK(Plot1Ours)->Name("Plot1/ours");
BENCHMARK(Plot1Baseline)->Name("Plot1/baseline");
BENCHMARK(Plot10Ours)->Name("Plot10/ours");
BENCHMARK(Plot10Baseline)->Name("Plot10/baseline");
BENCHMARK(Plot100Ours)->Name("Plot100/ours");
BENCHMARK(Plot100Baseline)->Name("Plot100/baseline");
BENCHMARK(GridDrawOurs)->Name("GridDraw/ours");
BENCHMARK(GridDrawBaseline)->Name("GridDraw/baseline");
BENCHMARK(RepaintOurs)->Name("RepaintAfterGrids/ours");
BENCHMARK(RepaintBaseline)->Name("RepaintAfterGrids/baseline");
BENCHMARK(StartUpOurs)->Name("StartUp/ours");
BENCHMARK(StartUpBaseline)->Name("StartUp/baseline");

#endif
