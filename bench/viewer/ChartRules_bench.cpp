// The events chart's absorption pass over many events, and one selection of
// the longest event the spectrum takes, as the charts run them per paint and
// per click.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "viewer/PointAbsorption.h"
#include "viewer/ShockEventView.h"

namespace {

using namespace jov::viewer;

// Events spread over a 1600 x 900 plot in time order, values clustered low
// as real missions are.
std::vector<ScreenPoint> EventPositions(std::size_t count) {
    std::mt19937 engine(7);
    std::uniform_real_distribution<double> x(75, 1500);
    std::exponential_distribution<double> height(0.02);
    std::vector<ScreenPoint> points(count);
    for (ScreenPoint& p : points) p = {x(engine), std::max(20.0, 880 - height(engine))};
    std::sort(points.begin(), points.end(), [](auto a, auto b) { return a.x < b.x; });
    return points;
}

void BM_ComputePointAbsorption(benchmark::State& state) {
    const auto points = EventPositions(static_cast<std::size_t>(state.range(0)));
    const jov::platform::PixelRect plot{75, 20, 1500, 880};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComputePointAbsorption(points, plot, {4, 4}));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComputePointAbsorption)->Arg(700)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ShowShockEvent(benchmark::State& state) {
    jov::datafile::TEventList events;
    events.NewEvent();
    for (int i = 0; i < state.range(0); ++i) events.AddValues(i * 0.5, float(i % 13), float(i % 7), 1.0f);
    const bool highPass = state.range(1) != 0;
    ShockEventView view;
    for (auto _ : state) {
        view.Show(events, 0, {}, {0, 4, highPass});
        benchmark::DoNotOptimize(view.Lines().data());
    }
}
BENCHMARK(BM_ShowShockEvent)->Args({8192, 0})->Args({8192, 1})->Args({150, 0})->Unit(benchmark::kMicrosecond);

}  // namespace
