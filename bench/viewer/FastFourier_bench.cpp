// Transform plus the power spectrum of every line, ours against FFTW on the
// same data in the same run. Both sides load the samples, transform and read
// lines 0..N/2; FFTW uses an estimate plan (no measuring at plan time), the
// way a program would plan once per size.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdint>
#include <random>
#include <vector>

#include "viewer/uFastFourier.h"

namespace {

using jov::viewer::TFastFourier;

std::vector<double> RandomSamples(std::int32_t n) {
    std::mt19937_64 engine(42);
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    std::vector<double> samples(static_cast<std::size_t>(n));
    for (double& s : samples) s = value(engine);
    return samples;
}

void BM_TFastFourier(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const std::vector<double> samples = RandomSamples(n);
    TFastFourier fourier("SpecFastFourierX");
    fourier.SetSpectrumSize(n);
    for (auto _ : state) {
        fourier.Clear();
        for (std::int32_t ix = 1; ix <= n; ++ix) fourier.SetRealVal(ix, samples[static_cast<std::size_t>(ix - 1)]);
        fourier.Transform();
        double sum = 0.0;
        for (std::int32_t k = 0; k <= n / 2; ++k) sum += fourier.PowerSpec(k);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Fftw(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const std::vector<double> samples = RandomSamples(n);
    auto* data = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * static_cast<std::size_t>(n)));
    // FFTW_BACKWARD is the e^(+2 pi i kn/N) direction, as our forward transform.
    fftw_plan plan = fftw_plan_dft_1d(n, data, data, FFTW_BACKWARD, FFTW_ESTIMATE);
    for (auto _ : state) {
        for (std::int32_t p = 0; p < n; ++p) {
            data[p][0] = samples[static_cast<std::size_t>(p)];
            data[p][1] = 0.0;
        }
        fftw_execute(plan);
        double sum = (data[0][0] * data[0][0] + data[0][1] * data[0][1]) / n;
        for (std::int32_t k = 1; k <= n / 2; ++k) {
            const std::int32_t m = n - k;
            sum += (data[k][0] * data[k][0] + data[k][1] * data[k][1] + data[m][0] * data[m][0] +
                    data[m][1] * data[m][1]) / n;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
    fftw_destroy_plan(plan);
    fftw_free(data);
}

BENCHMARK(BM_TFastFourier)->Arg(256)->Arg(1024)->Arg(8192);
BENCHMARK(BM_Fftw)->Arg(256)->Arg(1024)->Arg(8192);

}  // namespace

BENCHMARK_MAIN();
