// The main window against plain Qt doing the same visible work.

#ifdef VANTILE_BENCH_WIDGETS

#include "data/pointtable.h"
#include "graph/form1.h"
#include "graph/graphview.h"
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

#include <memory>
#include <vector>

using namespace vantile;

namespace {

struct ShownForm {
    PointTable table;
    std::unique_ptr<Form1> form;
    ShownForm()
    {
        for (int r = 0; r < 100; ++r)
            (void)table.SetRow(r, {QStringLiteral("P%1").arg(r), 0.25 * (r % 20) - 2.5,
                                   0.5f * float(r / 20) - 1.0f});
        (void)table.SetLastRow(99);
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

void Plot100Ours(benchmark::State& state)
{
    ShownForm f;
    for (auto _ : state)
        f.form->Command5()->click();
}

void Plot100Baseline(benchmark::State& state)
{
    ShownForm f;
    QImage image(f.form->Picture1()->Image().size(), QImage::Format_RGB32);
    QWidget surface;
    std::vector<QLabel*> labels;
    for (int r = 0; r < 100; ++r)
        labels.push_back(new QLabel(&surface));
    const GraphView view;
    for (auto _ : state) {
        QPainter painter(&image);
        for (int r = 0; r < 100; ++r) {
            const PointRow row = *f.table.Row(r);
            const PaperPosition at = MapToPaper(view, row.x.value_or(0.0), row.y);
            painter.fillRect(TwipsToPixels(at.x) - 1, TwipsToPixels(at.y) - 1, 3, 3, Qt::black);
            labels[r]->move(TwipsToPixels(at.labelLeft), TwipsToPixels(at.labelTop));
            labels[r]->setText(row.name);
            labels[r]->resize(labels[r]->sizeHint());
        }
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

void StartUpBaseline(benchmark::State& state)
{
    const QSize size(TwipsToPixels(8115), TwipsToPixels(7140));
    for (auto _ : state) {
        QMainWindow window;
        window.setCentralWidget(new QWidget);
        window.centralWidget()->setFixedSize(size);
        window.show();
        window.repaint();
    }
}

} // namespace

BENCHMARK(ZoomOurs)->Name("ZoomStep/ours");
BENCHMARK(ZoomBaseline)->Name("ZoomStep/baseline");
BENCHMARK(Plot100Ours)->Name("Plot100/ours");
BENCHMARK(Plot100Baseline)->Name("Plot100/baseline");
BENCHMARK(RepaintOurs)->Name("RepaintAfterGrids/ours");
BENCHMARK(RepaintBaseline)->Name("RepaintAfterGrids/baseline");
BENCHMARK(StartUpOurs)->Name("StartUp/ours");
BENCHMARK(StartUpBaseline)->Name("StartUp/baseline");

#endif
