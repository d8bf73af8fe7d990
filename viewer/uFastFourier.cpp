#include "viewer/uFastFourier.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <numbers>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace jov::viewer {

namespace {

constexpr double kPi = std::numbers::pi;

std::string ComponentError(const std::string& name, const char* what) {
    return "Component \"" + name + "\": " + what;
}

bool IsValidSize(std::int32_t size) {
    return size >= 1 && size <= TFastFourier::kMaxSpectrumSize && (size & (size - 1)) == 0;
}

// Windows defined over x = (i - N/2) / N, i the 1-based point position; the
// cosine terms are centred on N/2.
double Cos2Weight(double x) {
    const double c = std::cos(kPi * x);
    return c * c;
}

double GaussWeight(double x) {
    const double t = 6.0 * x;  // sigma = N/6
    return std::exp(-0.5 * t * t);
}

double HammingWeight(double x) {
    return 0.543478261 + 0.456521739 * std::cos(2.0 * kPi * x);
}

double BlackmanWeight(double x) {
    return 0.42659 + 0.49656 * std::cos(2.0 * kPi * x) + 0.076848 * std::cos(4.0 * kPi * x);
}

double BlackmanHarrisWeight(double x) {
    return 0.35875 + 0.48829 * std::cos(2.0 * kPi * x) + 0.14128 * std::cos(4.0 * kPi * x) +
           0.01168 * std::cos(6.0 * kPi * x);
}

double BlackmanNuttallWeight(double x) {
    return 0.3635819 + 0.4891775 * std::cos(2.0 * kPi * x) + 0.1365995 * std::cos(4.0 * kPi * x) +
           0.0106411 * std::cos(6.0 * kPi * x);
}

// Stage s of the transform joins blocks of `half` points (half = 1, 2, 4, ...,
// N/2) and needs e^(+i pi m / half) for m = 0..half-1. Those of stage `half`
// sit at complex index half + m, so the table holds N complex values (the
// first two unused). Every stage's angles are a subset of the last stage's,
// and pi*m/half is then the same double, so the last stage's sines are
// computed once and copied down.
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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define JOV_FFT_AVX2 1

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

bool HasAvx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }
#endif

template <bool Inverse>
void RunDoubleStage(double* d, std::size_t points, std::size_t half, const double* twiddles, bool vectorised) {
#ifdef JOV_FFT_AVX2
    if (vectorised && half >= 2) return DoubleStageAvx2<Inverse>(d, points, half, twiddles);
#else
    (void)vectorised;
#endif
    DoubleStage<Inverse>(d, points, half, twiddles);
}

}  // namespace

TFastFourier::TFastFourier(std::string name)
    : FName(std::move(name)),
      FUserWgt(static_cast<std::size_t>(FNumData), 1.0),
      FData(2 * static_cast<std::size_t>(FNumData), 0.0),
      FTables(MakeSizeTables(FNumData)) {}

TFastFourier::SizeTables TFastFourier::MakeSizeTables(std::int32_t size) {
    return {MakeTwiddles(size), MakeBitReversalSwaps(size)};
}

void TFastFourier::SetSpectrumSize(std::int32_t size) {
    if (!IsValidSize(size)) throw EFourierError(ComponentError(FName, "data length must be power of 2"));
    // Everything is allocated before anything is replaced, so a failed
    // allocation leaves the old size, points and weights in place.
    std::vector<double> data;
    std::vector<double> weights;
    SizeTables tables;
    try {
        data.assign(2 * static_cast<std::size_t>(size), 0.0);
        weights.assign(static_cast<std::size_t>(size), 0.0);
        if (size != FNumData) tables = MakeSizeTables(size);
    } catch (const std::bad_alloc&) {
        throw EFourierError(ComponentError(FName, "not enough memory on heap"));
    }
    FData = std::move(data);
    FUserWgt = std::move(weights);
    if (size != FNumData) FTables = std::move(tables);
    FNumData = size;
    MaxValuesValid = false;
}

double TFastFourier::GetWgtVal(std::int32_t ix) const {
    return IsPoint(ix) ? FUserWgt[static_cast<std::size_t>(ix - 1)] : 0.0;
}

void TFastFourier::SetWgtVal(std::int32_t ix, double value) {
    if (IsPoint(ix)) FUserWgt[static_cast<std::size_t>(ix - 1)] = value;
}

double TFastFourier::MagnitudeNumerator(std::int32_t k) const {
    if (k == 0) return std::sqrt(Re(0) * Re(0) + Im(0) * Im(0));
    const std::int32_t mirror = FNumData - k;
    const double cosSum = Re(k) + Re(mirror);
    const double sinSum = Im(k) - Im(mirror);
    return std::sqrt(cosSum * cosSum + sinSum * sinSum);
}

double TFastFourier::GetMagnitude(std::int32_t k) const {
    return IsLine(k) ? MagnitudeNumerator(k) / FNumData : 0.0;
}

double TFastFourier::GetPhase(std::int32_t k) const {
    if (!IsLine(k) || k == 0) return 0.0;
    if (Re(k) != 0.0) return std::atan(Im(k) / Re(k));
    return Im(k) > 0.0 ? kPi / 2.0 : -kPi / 2.0;
}

double TFastFourier::GetFSerCos(std::int32_t k) const {
    if (!IsLine(k)) return 0.0;
    if (k == 0) return Re(0) / FNumData;
    return (Re(k) + Re(FNumData - k)) / FNumData;
}

double TFastFourier::GetFSerSin(std::int32_t k) const {
    if (!IsLine(k) || k == 0) return 0.0;
    return (Im(k) - Im(FNumData - k)) / FNumData;
}

void TFastFourier::UpdateExtremes() const {
    if (MaxValuesValid) return;
    double maxReal = -1.7e308, maxImag = -1.7e308;
    double minReal = 1.7e308, minImag = 1.7e308;
    for (std::int32_t p = 0; p < FNumData; ++p) {
        maxReal = std::max(maxReal, Re(p));
        minReal = std::min(minReal, Re(p));
        maxImag = std::max(maxImag, Im(p));
        minImag = std::min(minImag, Im(p));
    }
    // Line 0 (the mean) counts for neither maximum; line N/2 only for the
    // magnitude.
    double maxPower = 0.0, maxMagni = 0.0;
    for (std::int32_t k = 1; k <= HalfSize(); ++k) {
        if (k < HalfSize()) maxPower = std::max(maxPower, PowerNumerator(k));
        maxMagni = std::max(maxMagni, MagnitudeNumerator(k));
    }
    FMaxReal = maxReal;
    FMaxImag = maxImag;
    FMinReal = minReal;
    FMinImag = minImag;
    FMaxPower = maxPower / FNumData;
    FMaxMagni = maxMagni / FNumData;
    MaxValuesValid = true;
}

double TFastFourier::PowerMax() const {
    UpdateExtremes();
    return FMaxPower;
}

double TFastFourier::MagniMax() const {
    UpdateExtremes();
    return FMaxMagni;
}

double TFastFourier::RealMax() const {
    UpdateExtremes();
    return FMaxReal;
}

double TFastFourier::ImagMax() const {
    UpdateExtremes();
    return FMaxImag;
}

double TFastFourier::RealMin() const {
    UpdateExtremes();
    return FMinReal;
}

double TFastFourier::ImagMin() const {
    UpdateExtremes();
    return FMinImag;
}

void TFastFourier::Clear() {
    std::fill(FData.begin(), FData.end(), 0.0);
    MaxValuesValid = false;
}

void TFastFourier::ClearReal() {
    for (std::size_t e = 0; e < FData.size(); e += 2) FData[e] = 0.0;
    MaxValuesValid = false;
}

void TFastFourier::ClearImag() {
    for (std::size_t e = 1; e < FData.size(); e += 2) FData[e] = 0.0;
    MaxValuesValid = false;
}

void TFastFourier::ApplyTriangle() {
    // Weights 2/N, 4/N, ..., 1 from both ends towards the middle.
    for (std::int32_t i = 1; i <= HalfSize(); ++i) {
        const double w = 2.0 * i / FNumData;
        for (const std::int32_t point : {i - 1, FNumData - i}) {
            FData[2 * static_cast<std::size_t>(point)] *= w;
            FData[2 * static_cast<std::size_t>(point) + 1] *= w;
        }
    }
}

void TFastFourier::ApplyWeights(double (*weight)(double x)) {
    const double centre = FNumData / 2.0;
    for (std::int32_t i = 1; i <= FNumData; ++i) {
        const double w = weight((i - centre) / FNumData);
        FData[2 * static_cast<std::size_t>(i - 1)] *= w;
        FData[2 * static_cast<std::size_t>(i - 1) + 1] *= w;
    }
}

void TFastFourier::ApplyWindow() {
    switch (FWgtWin) {
        case TFastFourierWgtWin::fwRectangle: return;
        case TFastFourierWgtWin::fwTriangle: return ApplyTriangle();
        case TFastFourierWgtWin::fwCos2: return ApplyWeights(Cos2Weight);
        case TFastFourierWgtWin::fwGauss: return ApplyWeights(GaussWeight);
        case TFastFourierWgtWin::fwHamming: return ApplyWeights(HammingWeight);
        case TFastFourierWgtWin::fwBlackman: return ApplyWeights(BlackmanWeight);
        case TFastFourierWgtWin::fwBlkmHarris: return ApplyWeights(BlackmanHarrisWeight);
        case TFastFourierWgtWin::fwBlkmNuttall: return ApplyWeights(BlackmanNuttallWeight);
        case TFastFourierWgtWin::fwUserDef:
            for (std::size_t p = 0; p < FUserWgt.size(); ++p) {
                FData[2 * p] *= FUserWgt[p];
                FData[2 * p + 1] *= FUserWgt[p];
            }
            return;
    }
}

void TFastFourier::RunTransform(bool inverse) {
    const std::size_t points = static_cast<std::size_t>(FNumData);
    double* d = FData.data();
    BitReverse(d, FTables.swaps);
    // Stages of half = 1, 2, 4, ..., N/2 points; an odd one out runs alone
    // first, the rest in pairs.
    std::size_t half = 1;
    if (std::countr_zero(points) % 2 == 1) {
        FirstStage(d, points);
        half = 2;
    }
#ifdef JOV_FFT_AVX2
    const bool vectorised = HasAvx2();
#else
    const bool vectorised = false;
#endif
    const double* twiddles = FTables.twiddles.data();
    for (; half < points; half *= 4) {
        if (inverse)
            RunDoubleStage<true>(d, points, half, twiddles, vectorised);
        else
            RunDoubleStage<false>(d, points, half, twiddles, vectorised);
    }
    if (inverse) {
        const double n = static_cast<double>(points);
        for (double& value : FData) value /= n;
    }
    MaxValuesValid = false;
}

void TFastFourier::Transform() {
    ApplyWindow();
    RunTransform(false);
}

void TFastFourier::InverseTransform() { RunTransform(true); }

double TFastFourier::FreqOfLine(std::int32_t ix, double SampleTime) const {
    if (ix < 1 || ix > HalfSize()) return 0.0;
    if (!std::isfinite(SampleTime) || SampleTime <= 0.0) return 0.0;
    return ix / SampleTime / FNumData;
}

std::int32_t TFastFourier::LineOfFreq(double f, double SampleTime) const {
    if (!std::isfinite(SampleTime) || SampleTime <= 0.0) return 0;
    const double exact = FNumData * f * SampleTime;
    if (!std::isfinite(exact)) return 0;
    // Nearest line, halves to the even one.
    double line = std::round(exact);
    if (std::fabs(exact - std::trunc(exact)) == 0.5) line = 2.0 * std::round(exact / 2.0);
    if (line < 1.0 || line > HalfSize()) return 0;
    return static_cast<std::int32_t>(line);
}

double TFastFourier::RMS(std::int32_t FirstIx, std::int32_t LastIx) const {
    std::int32_t first = std::clamp(FirstIx, 0, HalfSize());
    std::int32_t last = std::clamp(LastIx, 0, HalfSize());
    if (last < first) std::swap(first, last);
    double sum = 0.0;
    for (std::int32_t k = first; k <= last; ++k) sum += PowerNumerator(k);
    return std::sqrt(sum) / FNumData;
}

}  // namespace jov::viewer
