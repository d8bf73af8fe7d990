// FourierPlan: the in-place radix-2 fast Fourier transform behind
// TFastFourier, for one size N. Data are N complex points interleaved (real
// part of point k at element 2k, imaginary part at 2k+1).
//
// Decimation in time: the points are put into bit-reversed order, then
// log2(N) butterfly stages run, two at a time where possible so each sweep
// over the data does twice the work. Twiddle factors and the bit-reversal
// swaps depend on N only and are built once by the constructor.
#pragma once

#include <cstdint>
#include <vector>

namespace jov::viewer {

// Code paths of the butterflies; the results agree to rounding.
enum class FourierKernel {
    Portable,
    Avx2,  // x86-64 with AVX2 and FMA
};

bool FourierKernelAvailable(FourierKernel kernel);
// The fastest kernel this processor runs.
FourierKernel BestFourierKernel();

class FourierPlan {
public:
    // size: a power of two >= 1 (not checked here). Throws std::bad_alloc.
    explicit FourierPlan(std::int32_t size);

    std::int32_t Size() const { return FSize; }

    // Transforms the 2N doubles at `data` in place without scaling: forward
    // X[k] = sum x[n] e^(+2 pi i kn/N), inverse the same sum with
    // e^(-2 pi i kn/N). A kernel this processor lacks falls back to the
    // portable one.
    void Run(double* data, bool inverse, FourierKernel kernel) const;

private:
    std::int32_t FSize;
    // e^(+i pi m / half) of the stage joining blocks of `half` points at
    // complex index half + m (interleaved re, im; index 0 unused).
    std::vector<double> FTwiddles;
    // Pairs of point indexes (i < j) to swap for bit-reversed order.
    std::vector<std::uint32_t> FSwaps;
};

}  // namespace jov::viewer
