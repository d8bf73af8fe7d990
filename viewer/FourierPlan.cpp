#include "viewer/FourierPlan.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define JOV_FFT_AVX2 1
#include <immintrin.h>
#endif

namespace jov::viewer {

namespace {

constexpr double kPi = std::numbers::pi;

// A stage joins blocks of `half` points (half = 1, 2, 4, ..., N/2) and needs
// e^(+i pi m / half) for m = 0..half-1, kept at complex index half + m: N
// complex values, the first unused. Each stage's angles are a subset of the
// last stage's (pi*m/half is then the same double), so only the last stage
// calls cos and sin and the others copy every stride-th value. The values
// are exact to rounding, not accumulated by a recurrence.
std::vector<double> MakeTwiddles(std::int32_t size) {
    const std::size_t n = static_cast<std::size_t>(size);
    std::vector<double> table(2 * n, 0.0);
    const std::size_t last = n / 2;
    for (std::size_t m = 0; m < last; ++m) {
        const double angle = kPi * static_cast<double>(m) / static_cast<double>(last);
        table[2 * (last + m)] = std::cos(angle);
        table[2 * (last + m) + 1] = std::sin(angle);
    }
    for (std::size_t half = last / 2; half >= 1; half /= 2) {
        const std::size_t stride = last / half;
        for (std::size_t m = 0; m < half; ++m) {
            table[2 * (half + m)] = table[2 * (last + m * stride)];
            table[2 * (half + m) + 1] = table[2 * (last + m * stride) + 1];
        }
    }
    return table;
}

// The swaps that put the points into bit-reversed order, as pairs of point
// indexes (i < j), listed once per size so a transform does no index
// arithmetic. The order comes from the classic in-place scheme on 1-based
// element indexes (point i starts at element 2i-1).
std::vector<std::uint32_t> MakeBitReversalSwaps(std::int32_t size) {
    const std::size_t points = static_cast<std::size_t>(size);
    const std::size_t elements = 2 * points;
    std::vector<std::uint32_t> swaps;
    swaps.reserve(points);
    std::size_t j = 1;
    for (std::size_t e = 1; e < elements; e += 2) {
        if (j > e) {
            swaps.push_back(static_cast<std::uint32_t>((e - 1) / 2));
            swaps.push_back(static_cast<std::uint32_t>((j - 1) / 2));
        }
        std::size_t m = points;
        while (m >= 2 && j > m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    swaps.shrink_to_fit();
    return swaps;
}

void BitReverse(double* d, const std::vector<std::uint32_t>& swaps) {
    for (std::size_t s = 0; s < swaps.size(); s += 2) {
        double* a = d + 2 * static_cast<std::size_t>(swaps[s]);
        double* b = d + 2 * static_cast<std::size_t>(swaps[s + 1]);
        std::swap(a[0], b[0]);
        std::swap(a[1], b[1]);
    }
}

// First stage: the twiddle factor is 1, so each pair of neighbouring points
// becomes their sum and difference.
void FirstStage(double* d, std::size_t points) {
    for (std::size_t e = 0; e < 2 * points; e += 4) {
        const double tr = d[e + 2];
        const double ti = d[e + 3];
        d[e + 2] = d[e] - tr;
        d[e + 3] = d[e + 1] - ti;
        d[e] += tr;
        d[e + 1] += ti;
    }
}

struct Complex {
    double re;
    double im;
};

Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
Complex operator*(Complex w, Complex b) { return {w.re * b.re - w.im * b.im, w.re * b.im + w.im * b.re}; }

Complex Load(const double* d, std::size_t e) { return {d[e], d[e + 1]}; }

void Store(double* d, std::size_t e, Complex c) {
    d[e] = c.re;
    d[e + 1] = c.im;
}

template <bool Inverse>
Complex Twiddle(const double* table, std::size_t index) {
    return {table[2 * index], Inverse ? -table[2 * index + 1] : table[2 * index + 1]};
}

// Two consecutive stages (half and 2*half) in one sweep over the data: the
// same butterflies (a, b := a + w*b, a - w*b) with the same twiddle factors
// as two single stages, but each group of four points is loaded and stored
// once. The inverse direction uses the conjugate twiddle factors.
template <bool Inverse>
void DoubleStage(double* d, std::size_t points, std::size_t half, const double* twiddles) {
    const std::size_t q = 2 * half;  // elements between the four points
    for (std::size_t g = 0; g < 2 * points; g += 4 * q) {
        for (std::size_t m = 0; m < half; ++m) {
            const std::size_t e = g + 2 * m;
            const Complex w1 = Twiddle<Inverse>(twiddles, half + m);
            const Complex w2 = Twiddle<Inverse>(twiddles, 2 * half + m);
            const Complex w3 = Twiddle<Inverse>(twiddles, 3 * half + m);
            const Complex a0 = Load(d, e);
            const Complex t1 = w1 * Load(d, e + q);
            const Complex a2 = Load(d, e + 2 * q);
            const Complex t3 = w1 * Load(d, e + 3 * q);
            const Complex b0 = a0 + t1, b1 = a0 - t1, b2 = a2 + t3, b3 = a2 - t3;
            const Complex u2 = w2 * b2;
            const Complex u3 = w3 * b3;
            Store(d, e, b0 + u2);
            Store(d, e + q, b1 + u3);
            Store(d, e + 2 * q, b0 - u2);
            Store(d, e + 3 * q, b1 - u3);
        }
    }
}

#ifdef JOV_FFT_AVX2
// The same double stage on processors with AVX2 and FMA, two neighbouring
// butterflies (m, m+1) per step: a vector holds two interleaved complex
// values [re0 im0 re1 im1]. Needs half >= 2.
#define JOV_AVX2 __attribute__((target("avx2,fma")))

template <bool Inverse>
JOV_AVX2 inline __m256d TimesAvx2(__m256d w, __m256d b) {
    const __m256d wr = _mm256_movedup_pd(w);            // [wr0 wr0 wr1 wr1]
    __m256d wi = _mm256_permute_pd(w, 0b1111);          // [wi0 wi0 wi1 wi1]
    if constexpr (Inverse) wi = _mm256_sub_pd(_mm256_setzero_pd(), wi);
    const __m256d swapped = _mm256_permute_pd(b, 0b0101);  // [im0 re0 im1 re1]
    // even lanes wr*re - wi*im, odd lanes wr*im + wi*re
    return _mm256_fmaddsub_pd(b, wr, _mm256_mul_pd(swapped, wi));
}

template <bool Inverse>
JOV_AVX2 void DoubleStageAvx2(double* d, std::size_t points, std::size_t half, const double* twiddles) {
    const std::size_t q = 2 * half;
    for (std::size_t g = 0; g < 2 * points; g += 4 * q) {
        for (std::size_t m = 0; m < half; m += 2) {
            double* p = d + g + 2 * m;
            const __m256d w1 = _mm256_loadu_pd(twiddles + 2 * (half + m));
            const __m256d w2 = _mm256_loadu_pd(twiddles + 2 * (2 * half + m));
            const __m256d w3 = _mm256_loadu_pd(twiddles + 2 * (3 * half + m));
            const __m256d a0 = _mm256_loadu_pd(p);
            const __m256d t1 = TimesAvx2<Inverse>(w1, _mm256_loadu_pd(p + q));
            const __m256d a2 = _mm256_loadu_pd(p + 2 * q);
            const __m256d t3 = TimesAvx2<Inverse>(w1, _mm256_loadu_pd(p + 3 * q));
            const __m256d b0 = _mm256_add_pd(a0, t1);
            const __m256d b1 = _mm256_sub_pd(a0, t1);
            const __m256d b2 = _mm256_add_pd(a2, t3);
            const __m256d b3 = _mm256_sub_pd(a2, t3);
            const __m256d u2 = TimesAvx2<Inverse>(w2, b2);
            const __m256d u3 = TimesAvx2<Inverse>(w3, b3);
            _mm256_storeu_pd(p, _mm256_add_pd(b0, u2));
            _mm256_storeu_pd(p + q, _mm256_add_pd(b1, u3));
            _mm256_storeu_pd(p + 2 * q, _mm256_sub_pd(b0, u2));
            _mm256_storeu_pd(p + 3 * q, _mm256_sub_pd(b1, u3));
        }
    }
}

#endif

template <bool Inverse>
void RunStages(double* d, std::size_t points, const double* twiddles, [[maybe_unused]] FourierKernel kernel) {
    // Stages of half = 1, 2, 4, ..., N/2 points; an odd one out runs alone
    // first, the rest in pairs.
    std::size_t half = 1;
    if (std::countr_zero(points) % 2 == 1) {
        FirstStage(d, points);
        half = 2;
    }
    for (; half < points; half *= 4) {
#ifdef JOV_FFT_AVX2
        if (kernel == FourierKernel::Avx2 && half >= 2) {
            DoubleStageAvx2<Inverse>(d, points, half, twiddles);
            continue;
        }
#endif
        DoubleStage<Inverse>(d, points, half, twiddles);
    }
}

}  // namespace

bool FourierKernelAvailable(FourierKernel kernel) {
    switch (kernel) {
        case FourierKernel::Portable: return true;
        case FourierKernel::Avx2:
#ifdef JOV_FFT_AVX2
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
            return false;
#endif
    }
    return false;
}

FourierKernel BestFourierKernel() {
    return FourierKernelAvailable(FourierKernel::Avx2) ? FourierKernel::Avx2 : FourierKernel::Portable;
}

FourierPlan::FourierPlan(std::int32_t size)
    : FSize(size), FTwiddles(MakeTwiddles(size)), FSwaps(MakeBitReversalSwaps(size)) {}

void FourierPlan::Run(double* data, bool inverse, FourierKernel kernel) const {
    const auto points = static_cast<std::size_t>(FSize);
    if (!FourierKernelAvailable(kernel)) kernel = FourierKernel::Portable;
    BitReverse(data, FSwaps);
    if (inverse)
        RunStages<true>(data, points, FTwiddles.data(), kernel);
    else
        RunStages<false>(data, points, FTwiddles.data(), kernel);
}

}  // namespace jov::viewer
