// Every butterfly kernel this processor runs, both directions, against FFTW.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "tests/viewer/FftwReference.h"
#include "viewer/FourierPlan.h"

namespace {

using jov::viewer::FourierKernel;
using jov::viewer::FourierPlan;
using jov::viewer::testing::FftwTransform;
using jov::viewer::testing::Signal;

// Values come from a fixed seed, so a failing size can be repeated exactly. The braces draw the
// real part before the imaginary one.
Signal RandomSignal(int n, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    Signal signal(static_cast<std::size_t>(n));
    for (auto& s : signal) s = {value(engine), value(engine)};
    return signal;
}

// The plan transforms in place on interleaved re, im pairs, so the signal is copied out first and
// the caller's input stays intact for the FFTW run.
Signal RunPlan(const Signal& signal, bool inverse, FourierKernel kernel) {
    std::vector<double> data;
    for (const auto& s : signal) {
        data.push_back(s.real());
        data.push_back(s.imag());
    }
    FourierPlan(static_cast<std::int32_t>(signal.size())).Run(data.data(), inverse, kernel);
    Signal out;
    for (std::size_t e = 0; e < data.size(); e += 2) out.emplace_back(data[e], data[e + 1]);
    return out;
}

TEST(FourierPlan, EveryKernelMatchesFftwInBothDirections) {
    EXPECT_TRUE(jov::viewer::FourierKernelAvailable(FourierKernel::Portable));
    struct Kernel {
        const char* name;
        FourierKernel kernel;
    };
    const Kernel kernels[] = {{"Portable", FourierKernel::Portable}, {"Avx2", FourierKernel::Avx2}};
    for (const auto& k : kernels) {
        if (!jov::viewer::FourierKernelAvailable(k.kernel)) continue;
        // Restarting the seed for each kernel gives every kernel the same 28 signals: 14 sizes
        // from 1 to 8192, two directions each.
        unsigned seed = 0;
        for (int n = 1; n <= 8192; n *= 2) {
            for (const bool inverse : {false, true}) {
                SCOPED_TRACE(std::string(k.name) + (inverse ? " inverse" : " forward") + " N=" + std::to_string(n));
                const Signal input = RandomSignal(n, ++seed);
                const Signal ours = RunPlan(input, inverse, k.kernel);
                // Our forward direction is FFTW's backward one, the e^(+) sum, so the signs are
                // swapped here.
                const Signal reference = FftwTransform(input, inverse ? FFTW_FORWARD : FFTW_BACKWARD);
                // The error is judged against the largest reference bin, as small bins carry the
                // rounding of large ones. The tiny starting value keeps the scale above zero.
                double scale = 1e-300, worst = 0.0;
                for (std::size_t p = 0; p < input.size(); ++p) {
                    scale = std::max(scale, std::abs(reference[p]));
                    worst = std::max(worst, std::abs(ours[p] - reference[p]));
                }
                EXPECT_LE(worst, 1e-14 * scale);
            }
        }
    }
}

}  // namespace
