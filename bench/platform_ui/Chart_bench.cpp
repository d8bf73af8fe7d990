// Replot figures of the chart layer: a 1,000,000-point line at 1600 x 900 on
// the offscreen platform, drawn by our Chart and by a bare QCustomPlot graph
// of the same data, and a value-cursor move that repaints only the overlay.
// Targets: Chart replot <= 1.2 x bare replot; cursor move <= 0.1 x replot.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/format.h"
#include "platform/ui/Chart.h"

namespace {

constexpr int kPoints = 1'000'000;
constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kRuns = 21;

QVector<QCPGraphData> SensorLikeData() {
    QVector<QCPGraphData> points(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const double t = i;
        // A slow wave with a fast ripple, so every pixel column has a spread.
        points[i] = QCPGraphData(t, 20 + 5 * std::sin(t / 50000.0) + std::sin(t * 0.37) * 0.8);
    }
    return points;
}

// Median wall time of `runs` calls, in milliseconds.
double MedianMs(const std::function<void()>& work, int runs = kRuns) {
    std::vector<double> times;
    work();  // warm-up: caches, glyphs, buffers
    for (int i = 0; i < runs; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string Ms(double value) { return jov::platform::FormatFloat("0.00", value); }

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const QVector<QCPGraphData> points = SensorLikeData();

    QCustomPlot bare;
    bare.resize(kWidth, kHeight);
    QCPGraph* graph = bare.addGraph();
    graph->data()->set(points, true);
    bare.rescaleAxes();
    bare.show();

    jov::platform::ui::Chart chart;
    chart.resize(kWidth, kHeight);
    jov::platform::ui::LineSeries* line = chart.addLineSeries(QStringLiteral("Line"));
    line->setPoints(points);
    jov::platform::ui::ValueCursor* cursor = chart.addValueCursor();
    chart.show();
    QCoreApplication::processEvents();

    const double bareMs = MedianMs([&] { bare.replot(QCustomPlot::rpImmediateRefresh); });
    const double chartMs = MedianMs([&] { chart.replot(QCustomPlot::rpImmediateRefresh); });
    double x = 0;
    const double cursorMs = MedianMs([&] {
        x += 1000;
        cursor->setX(x);
        chart.replotOverlay();
        chart.repaint();
    });

    const double replotRatio = chartMs / bareMs;
    const double cursorRatio = cursorMs / chartMs;
    std::printf("points %d, widget %d x %d, median of %d runs\n", kPoints, kWidth, kHeight, kRuns);
    std::printf("bare QCPGraph replot   %s ms\n", Ms(bareMs).c_str());
    std::printf("Chart replot           %s ms   ratio %s (target <= 1.2)\n", Ms(chartMs).c_str(),
                jov::platform::FormatFloat("0.000", replotRatio).c_str());
    std::printf("Chart cursor move      %s ms   ratio %s of the replot (target <= 0.1)\n", Ms(cursorMs).c_str(),
                jov::platform::FormatFloat("0.000", cursorRatio).c_str());
    return 0;
}
