/*
 * Keeps complex points in one array, real parts at even elements and imaginary parts at odd ones,
 * and windows and transforms them in place. Set the size first, since that clears the points and
 * the user weights, then fill in the points and call Transform. The line getters read the same
 * array, so their results are a spectrum only after a transform. The extremes are computed on
 * first request and cached under MaxValuesValid, which resizing, clearing and transforming reset.
 */
#include "viewer/uFastFourier.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <optional>
#include <utility>

namespace jov::viewer {

namespace {

constexpr double kPi = std::numbers::pi;

std::string ComponentError(const std::string& name, const char* what) {
    return "Component \"" + name + "\": " + what;
}

bool IsValidSize(std::int32_t size) {
    // A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4. Zero
    // would pass that test, hence the lower bound.
    return size >= 1 && size <= TFastFourier::kMaxSpectrumSize && (size & (size - 1)) == 0;
}

// Windows defined over x = (i - N/2) / N, i the 1-based point position; the
// cosine terms are centred on N/2.
double Cos2Weight(double x) {
    // The weight is 1 at the centre and falls to 0 at the last point, where x is 0.5.
    const double c = std::cos(kPi * x);
    return c * c;
}

double GaussWeight(double x) {
    // At x = 0.5 this is 3 sigma, a weight of about 0.011.
    const double t = 6.0 * x;  // sigma = N/6
    return std::exp(-0.5 * t * t);
}

double HammingWeight(double x) {
    // The coefficients add up to 1, the weight at the centre; at x = 0.5 about 0.087 remains, so
    // the ends are not silenced.
    return 0.543478261 + 0.456521739 * std::cos(2.0 * kPi * x);
}

double BlackmanWeight(double x) {
    return 0.42659 + 0.49656 * std::cos(2.0 * kPi * x) + 0.076848 * std::cos(4.0 * kPi * x);
}

double BlackmanHarrisWeight(double x) {
    // At x = 0.5 the terms alternate in sign and leave 0.00006.
    return 0.35875 + 0.48829 * std::cos(2.0 * kPi * x) + 0.14128 * std::cos(4.0 * kPi * x) +
           0.01168 * std::cos(6.0 * kPi * x);
}

double BlackmanNuttallWeight(double x) {
    return 0.3635819 + 0.4891775 * std::cos(2.0 * kPi * x) + 0.1365995 * std::cos(4.0 * kPi * x) +
           0.0106411 * std::cos(6.0 * kPi * x);
}

}  // namespace

// The arrays and the plan are sized from FNumData, so it must be declared before them. User
// weights start at 1 here, but at 0 after SetSpectrumSize.
TFastFourier::TFastFourier(std::string name)
    : FName(std::move(name)),
      FUserWgt(static_cast<std::size_t>(FNumData), 1.0),
      FData(2 * static_cast<std::size_t>(FNumData), 0.0),
      FPlan(FNumData) {}

void TFastFourier::SetSpectrumSize(std::int32_t size) {
    if (!IsValidSize(size)) throw EFourierError(ComponentError(FName, "data length must be power of 2"));
    // Everything is allocated before anything is replaced, so a failed
    // allocation leaves the old size, points and weights in place.
    std::vector<double> data;
    std::vector<double> weights;
    std::optional<FourierPlan> plan;
    try {
        data.assign(2 * static_cast<std::size_t>(size), 0.0);
        weights.assign(static_cast<std::size_t>(size), 0.0);
        // The plan depends on the size alone and is kept when that is unchanged; the points and
        // weights are reset even then.
        if (size != FPlan.Size()) plan.emplace(size);
    } catch (const std::bad_alloc&) {
        throw EFourierError(ComponentError(FName, "not enough memory on heap"));
    }
    FData = std::move(data);
    FUserWgt = std::move(weights);
    if (plan) FPlan = std::move(*plan);
    FNumData = size;
    MaxValuesValid = false;
}

double TFastFourier::GetWgtVal(std::int32_t ix) const {
    // Positions count from 1, so position 1 is element 0. Reading outside the range gives 0, and
    // SetWgtVal ignores such a position.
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
    // The quotient keeps the result between -pi/2 and pi/2; a real part of 0 is handled apart to
    // avoid the division.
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

// Scans everything once for all six extremes. Code that changes FData must reset MaxValuesValid,
// or the old values are returned.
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
        // With N = 8, i = 1 scales points 0 and 7 by 0.25 and i = 4 scales points 3 and 4 by 1, so
        // no point is weighted twice.
        const double w = 2.0 * i / FNumData;
        for (const std::int32_t point : {i - 1, FNumData - i}) {
            FData[2 * static_cast<std::size_t>(point)] *= w;
            FData[2 * static_cast<std::size_t>(point) + 1] *= w;
        }
    }
}

void TFastFourier::ApplyWeights(double (*weight)(double x)) {
    // With N = 8, x runs from -0.375 to 0.5 and is 0 at the fourth point, so the window is not
    // symmetric about the array's middle.
    const double centre = FNumData / 2.0;
    for (std::int32_t i = 1; i <= FNumData; ++i) {
        const double w = weight((i - centre) / FNumData);
        FData[2 * static_cast<std::size_t>(i - 1)] *= w;
        FData[2 * static_cast<std::size_t>(i - 1) + 1] *= w;
    }
}

// Overwrites the points without resetting MaxValuesValid; Transform relies on RunTransform to do
// that.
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
    FPlan.Run(FData.data(), inverse, BestFourierKernel());
    // The inverse result is divided by N here, while forward lines stay as the plan leaves them
    // and the getters divide on reading.
    if (inverse) {
        const double n = static_cast<double>(FNumData);
        for (double& value : FData) value /= n;
    }
    MaxValuesValid = false;
}

// The window is multiplied into the stored points, so a second call would window and transform the
// spectrum; reload the points first. InverseTransform does not undo the window.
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
    // std::round takes halves away from zero, so 2.5 would become 3; 2 * round(1.25) gives 2, and
    // 3.5 gives 4.
    if (std::fabs(exact - std::trunc(exact)) == 0.5) line = 2.0 * std::round(exact / 2.0);
    // Zero means no line. The range is tested before the cast, which is undefined for values that
    // do not fit.
    if (line < 1.0 || line > HalfSize()) return 0;
    return static_cast<std::int32_t>(line);
}

double TFastFourier::RMS(std::int32_t FirstIx, std::int32_t LastIx) const {
    std::int32_t first = std::clamp(FirstIx, 0, HalfSize());
    std::int32_t last = std::clamp(LastIx, 0, HalfSize());
    if (last < first) std::swap(first, last);
    double sum = 0.0;
    for (std::int32_t k = first; k <= last; ++k) sum += PowerNumerator(k);
    // Dividing by N after the root equals dividing the summed squares by N squared.
    return std::sqrt(sum) / FNumData;
}

}  // namespace jov::viewer
