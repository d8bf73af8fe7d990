// TFastFourier: one block of N complex points, weighted with a selectable
// window and transformed in place by a radix-2 fast Fourier transform (and
// back), plus the per-line spectrum values the viewer plots.
//
// Conventions every caller relies on:
// - The forward transform computes X[k] = sum x[n] * e^(+2 pi i kn/N) without
//   scaling; the inverse divides by N. The positive exponent fixes the signs
//   of the imaginary parts, of FourSerSinCoeff and of Phase.
// - Point accessors (RealSpec, ImagSpec, WgtFunction) are 1-based: ix in 1..N
//   addresses point ix-1. Line accessors take a line k in 0..N/2 that
//   combines point k with its mirror point N-k; at line N/2 the mirror is the
//   point itself, which doubles the cosine coefficient and the magnitude.
// - Out-of-range indexes never fail: reads give 0, writes are ignored.
//
// Used on the main thread only.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "viewer/FourierPlan.h"

namespace jov::viewer {

// Ordinals 0..8 are fixed: the viewer selects windows 0..7 by item index.
enum class TFastFourierWgtWin : std::uint8_t {
    fwRectangle,
    fwTriangle,
    fwCos2,
    fwGauss,
    fwHamming,
    fwBlackman,
    fwBlkmHarris,
    fwBlkmNuttall,
    fwUserDef,
};

// Raised by TFastFourier only (bad size, no memory).
class EFourierError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TFastFourier {
public:
    // Valid sizes are the powers of two from 1 to this.
    static constexpr std::int32_t kMaxSpectrumSize = 1 << 23;

    // N = 256, all points 0, rectangle window, user weights 1.0. The name
    // only appears in error texts.
    explicit TFastFourier(std::string name = {});

    const std::string& Name() const { return FName; }
    void SetName(std::string name) { FName = std::move(name); }

    // N. Writing a power of two in 1..kMaxSpectrumSize resizes and clears the
    // points and sets every user weight to 0.0; anything else raises
    // EFourierError and keeps size, points and weights.
    std::int32_t SpectrumSize() const { return FNumData; }
    void SetSpectrumSize(std::int32_t size);

    TFastFourierWgtWin WeightingWindow() const { return FWgtWin; }
    void SetWeightingWindow(TFastFourierWgtWin window) { FWgtWin = window; }

    // Points, 1-based (ix = 1..N).
    // (Inline: the viewer moves every sample through these one by one.)
    double GetRealVal(std::int32_t ix) const { return IsPoint(ix) ? Re(ix - 1) : 0.0; }
    void SetRealVal(std::int32_t ix, double value) { SetElement(ix, 0, value); }
    double GetImagVal(std::int32_t ix) const { return IsPoint(ix) ? Im(ix - 1) : 0.0; }
    void SetImagVal(std::int32_t ix, double value) { SetElement(ix, 1, value); }
    // User-defined window weights, 1-based; writes keep the cached extremes.
    double GetWgtVal(std::int32_t ix) const;
    void SetWgtVal(std::int32_t ix, double value);

    double RealSpec(std::int32_t ix) const { return GetRealVal(ix); }
    double ImagSpec(std::int32_t ix) const { return GetImagVal(ix); }
    double WgtFunction(std::int32_t ix) const { return GetWgtVal(ix); }

    // Spectrum values of line k (0..N/2); 0 for any other k.
    double GetPowerSpec(std::int32_t k) const { return IsLine(k) ? PowerNumerator(k) / FNumData : 0.0; }
    double GetMagnitude(std::int32_t k) const;
    // Radians in [-pi/2, +pi/2]: a plain arctangent of point k alone.
    double GetPhase(std::int32_t k) const;
    double GetFSerCos(std::int32_t k) const;
    double GetFSerSin(std::int32_t k) const;

    double PowerSpec(std::int32_t k) const { return GetPowerSpec(k); }
    double Magnitude(std::int32_t k) const { return GetMagnitude(k); }
    double Phase(std::int32_t k) const { return GetPhase(k); }
    double FourSerCosCoeff(std::int32_t k) const { return GetFSerCos(k); }
    double FourSerSinCoeff(std::int32_t k) const { return GetFSerSin(k); }

    // Extremes over the current points, computed at most once per change:
    // power over lines 1..N/2-1, magnitude over lines 1..N/2, real and
    // imaginary parts over all N points.
    double PowerMax() const;
    double MagniMax() const;
    double RealMax() const;
    double ImagMax() const;
    double RealMin() const;
    double ImagMin() const;

    void Clear();
    void ClearReal();
    void ClearImag();

    // Weights the points with the window (in place, not undone later), then
    // transforms them forward in place.
    void Transform();
    // Transforms back in place and divides by N; applies no window.
    void InverseTransform();

    // Frequency in hertz of line ix (1..N/2) for a sample interval in
    // seconds; 0 for other lines and for a sample interval that is not a
    // finite positive number.
    double FreqOfLine(std::int32_t ix, double SampleTime) const;
    // The line nearest to frequency f (ties to even) when it lies in
    // 1..N/2, else 0 (also for a sample interval that is not a finite
    // positive number).
    std::int32_t LineOfFreq(double f, double SampleTime) const;
    // sqrt(sum of the power numerators of lines FirstIx..LastIx) / N; the
    // bounds are clamped to 0..N/2 and may come in either order.
    double RMS(std::int32_t FirstIx, std::int32_t LastIx) const;

private:
    std::int32_t HalfSize() const { return FNumData / 2; }
    double Re(std::int32_t point) const { return FData[2 * static_cast<std::size_t>(point)]; }
    double Im(std::int32_t point) const { return FData[2 * static_cast<std::size_t>(point) + 1]; }
    void SetElement(std::int32_t ix, std::size_t part, double value) {
        if (!IsPoint(ix)) return;
        FData[2 * static_cast<std::size_t>(ix - 1) + part] = value;
        MaxValuesValid = false;
    }
    // Re^2 + Im^2 of point k and, for k >= 1, of its mirror point N-k.
    double PowerNumerator(std::int32_t k) const {
        const double own = Re(k) * Re(k) + Im(k) * Im(k);
        if (k == 0) return own;
        const std::int32_t mirror = FNumData - k;
        return own + Re(mirror) * Re(mirror) + Im(mirror) * Im(mirror);
    }
    double MagnitudeNumerator(std::int32_t k) const;
    bool IsLine(std::int32_t k) const { return k >= 0 && k <= HalfSize(); }
    bool IsPoint(std::int32_t ix) const { return ix >= 1 && ix <= FNumData; }

    void ApplyWindow();
    void ApplyTriangle();
    void ApplyWeights(double (*weight)(double x));
    void RunTransform(bool inverse);
    void UpdateExtremes() const;

    std::string FName;
    std::int32_t FNumData = 256;
    TFastFourierWgtWin FWgtWin = TFastFourierWgtWin::fwRectangle;
    mutable bool MaxValuesValid = false;
    mutable double FMaxReal = 0.0;
    mutable double FMaxImag = 0.0;
    mutable double FMinReal = 0.0;
    mutable double FMinImag = 0.0;
    mutable double FMaxPower = 0.0;
    mutable double FMaxMagni = 0.0;
    std::vector<double> FUserWgt;
    // Interleaved: real part of point k at 2k, imaginary part at 2k+1.
    std::vector<double> FData;
    // Twiddle factors and bit-reversal order for the current N.
    FourierPlan FPlan;
};

}  // namespace jov::viewer
