// FFTW as an independent reference for our transform (tests and benchmarks
// only). FFTW_BACKWARD is the e^(+2 pi i kn/N) direction.
#pragma once

#include <fftw3.h>

#include <complex>
#include <vector>

namespace jov::viewer::testing {

using Signal = std::vector<std::complex<double>>;

// Unscaled sum x[n] e^(sign 2 pi i kn/N), sign = FFTW_BACKWARD (+) or
// FFTW_FORWARD (-).
inline Signal FftwTransform(const Signal& signal, int sign) {
    const int n = static_cast<int>(signal.size());
    auto* data = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * signal.size()));
    fftw_plan plan = fftw_plan_dft_1d(n, data, data, sign, FFTW_ESTIMATE);
    for (int p = 0; p < n; ++p) {
        data[p][0] = signal[static_cast<std::size_t>(p)].real();
        data[p][1] = signal[static_cast<std::size_t>(p)].imag();
    }
    fftw_execute(plan);
    Signal out;
    for (int p = 0; p < n; ++p) out.emplace_back(data[p][0], data[p][1]);
    fftw_destroy_plan(plan);
    fftw_free(data);
    return out;
}

}  // namespace jov::viewer::testing
