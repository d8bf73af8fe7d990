// TFastFourier against independent references: FFTW for every size up to
// 8192 and a direct DFT in long double for small sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "tests/viewer/FftwReference.h"
#include "viewer/uFastFourier.h"

namespace {

using jov::viewer::EFourierError;
using jov::viewer::TFastFourier;
using jov::viewer::TFastFourierWgtWin;
using jov::viewer::testing::Signal;

constexpr double kPi = std::numbers::pi;

const TFastFourierWgtWin kAllWindows[] = {
    TFastFourierWgtWin::fwRectangle, TFastFourierWgtWin::fwTriangle,   TFastFourierWgtWin::fwCos2,
    TFastFourierWgtWin::fwGauss,     TFastFourierWgtWin::fwHamming,    TFastFourierWgtWin::fwBlackman,
    TFastFourierWgtWin::fwBlkmHarris, TFastFourierWgtWin::fwBlkmNuttall, TFastFourierWgtWin::fwUserDef,
};

// Looks the name up by the numeric value of the window, so the names must stand in the order of
// the enumeration.
std::string WindowName(TFastFourierWgtWin window) {
    static const char* const names[] = {"Rectangle", "Triangle",       "Cos2",
                                        "Gauss",     "Hamming",        "Blackman",
                                        "Blackman-Harris", "Blackman-Nuttall", "UserDef"};
    return names[static_cast<int>(window)];
}

// A fixed seed repeats the same signal in each run, so a failure can be reproduced. The braces fix
// the order of the draws: real part first, then imaginary.
Signal RandomSignal(int n, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    Signal signal(static_cast<std::size_t>(n));
    for (auto& s : signal) s = {value(engine), value(engine)};
    return signal;
}

// Weights reach up to 1.5, so a transform that limited them to 1 would be noticed.
std::vector<double> RandomWeights(int n, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(0.0, 1.5);
    std::vector<double> weights(static_cast<std::size_t>(n));
    for (auto& w : weights) w = value(engine);
    return weights;
}

// Signals count from 0 and the component from 1, hence the shift. The spectrum size must be set
// beforehand: writes beyond it are ignored, and a later resize would zero the points again.
void Load(TFastFourier& fourier, const Signal& signal) {
    for (std::size_t p = 0; p < signal.size(); ++p) {
        fourier.SetRealVal(static_cast<int>(p + 1), signal[p].real());
        fourier.SetImagVal(static_cast<int>(p + 1), signal[p].imag());
    }
}

// The component keeps input and result in the same points, so this returns whatever the last step
// left: loaded values, a spectrum or a restored signal.
Signal Points(const TFastFourier& fourier) {
    Signal points;
    for (int ix = 1; ix <= fourier.SpectrumSize(); ++ix) points.emplace_back(fourier.RealSpec(ix), fourier.ImagSpec(ix));
    return points;
}

// Walks the length of a, so b must be at least as long.
double MaxDistance(const Signal& a, const Signal& b) {
    double worst = 0.0;
    for (std::size_t p = 0; p < a.size(); ++p) worst = std::max(worst, std::abs(a[p] - b[p]));
    return worst;
}

// Weight of point p (0-based) of n, written from the window definitions.
double ReferenceWeight(TFastFourierWgtWin window, int p, int n, const std::vector<double>& user) {
    const int i = p + 1;
    // x is 0 at point n/2 and 1/2 at the last point, so the range is lopsided: for n = 16 it runs
    // from -0.4375 to 0.5. That is why a window can reach its end value at the last point and not
    // at the first.
    const double x = (i - n / 2.0) / n;
    const double c1 = std::cos(2 * kPi * x), c2 = std::cos(4 * kPi * x), c3 = std::cos(6 * kPi * x);
    switch (window) {
        case TFastFourierWgtWin::fwRectangle: return 1.0;
        case TFastFourierWgtWin::fwTriangle: {
            // For n = 16 the distances run 1 to 8 and back to 1, giving weights from 0.125 to 1,
            // with 1 at both middle points. Only n = 1 takes the other branch, since there n / 2
            // is 0.
            const int fromEnd = std::min(p + 1, n - p);  // 1 at both ends
            return fromEnd <= n / 2 ? 2.0 * fromEnd / n : 1.0;
        }
        case TFastFourierWgtWin::fwCos2: return std::pow(std::cos(kPi * x), 2);
        case TFastFourierWgtWin::fwGauss: return std::exp(-18.0 * x * x);
        case TFastFourierWgtWin::fwHamming: return 0.543478261 + 0.456521739 * c1;
        case TFastFourierWgtWin::fwBlackman: return 0.42659 + 0.49656 * c1 + 0.076848 * c2;
        // All terms are added because x is measured from the centre, where each cosine is 1 and
        // the coefficients sum to 1. At x = 1/2 the odd terms change sign, leaving 0.00006.
        case TFastFourierWgtWin::fwBlkmHarris: return 0.35875 + 0.48829 * c1 + 0.14128 * c2 + 0.01168 * c3;
        case TFastFourierWgtWin::fwBlkmNuttall:
            return 0.3635819 + 0.4891775 * c1 + 0.1365995 * c2 + 0.0106411 * c3;
        case TFastFourierWgtWin::fwUserDef: return user[static_cast<std::size_t>(p)];
    }
    return 0.0;
}

Signal Windowed(const Signal& signal, TFastFourierWgtWin window, const std::vector<double>& user) {
    Signal out = signal;
    const int n = static_cast<int>(signal.size());
    // A real weight scales the real and imaginary part alike.
    for (int p = 0; p < n; ++p) out[static_cast<std::size_t>(p)] *= ReferenceWeight(window, p, n, user);
    return out;
}

// FFTW_BACKWARD is FFTW's name for the exponent with the plus sign, the sign that Transform uses.
Signal FftwPlusExponent(const Signal& signal) {
    return jov::viewer::testing::FftwTransform(signal, FFTW_BACKWARD);
}

// The plain double sum, with n * n terms and no shared step with a fast algorithm, hence its use
// for small sizes only.
Signal DirectDft(const Signal& signal) {
    const std::size_t n = signal.size();
    Signal out(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<long double> sum = 0.0L;
        for (std::size_t p = 0; p < n; ++p) {
            // The product is reduced modulo n before it becomes an angle, which keeps the angle
            // below one turn and its rounding small. For n = 16, k = p = 15 gives 225 % 16 = 1.
            const long double angle = 2.0L * std::numbers::pi_v<long double> * static_cast<long double>((k * p) % n) / n;
            sum += std::complex<long double>(signal[p]) * std::polar(1.0L, angle);
        }
        // Rounded to double only once the sum is complete.
        out[k] = std::complex<double>(sum);
    }
    return out;
}

// Spectrum values of line k from a spectrum X, as the viewer defines them.
struct LineAccessor {
    const char* name;
    std::function<double(const TFastFourier&, int)> ours;
    std::function<double(const Signal&, int)> expected;
};

double Mirror(const Signal& x, int k, double (*part)(std::complex<double>)) {
    return part(x[x.size() - static_cast<std::size_t>(k)]);
}
double RePart(std::complex<double> c) { return c.real(); }
double ImPart(std::complex<double> c) { return c.imag(); }

const std::vector<LineAccessor>& LineAccessors() {
    static const std::vector<LineAccessor> accessors = {
        {"PowerSpec", [](const TFastFourier& f, int k) { return f.PowerSpec(k); },
         [](const Signal& x, int k) {
             const double n = static_cast<double>(x.size());
             if (k == 0) return std::norm(x[0]) / n;
             return (std::norm(x[static_cast<std::size_t>(k)]) + std::norm(x[x.size() - static_cast<std::size_t>(k)])) / n;
         }},
        {"Magnitude", [](const TFastFourier& f, int k) { return f.Magnitude(k); },
         [](const Signal& x, int k) {
             // Adding the real parts and subtracting the imaginary ones cancels what the imaginary
             // input contributed. For a cosine of amplitude a this is (aN/2 + aN/2) / N = a.
             const double n = static_cast<double>(x.size());
             if (k == 0) return std::abs(x[0]) / n;
             return std::hypot(x[static_cast<std::size_t>(k)].real() + Mirror(x, k, RePart),
                               x[static_cast<std::size_t>(k)].imag() - Mirror(x, k, ImPart)) / n;
         }},
        {"FourSerCosCoeff", [](const TFastFourier& f, int k) { return f.FourSerCosCoeff(k); },
         [](const Signal& x, int k) {
             const double n = static_cast<double>(x.size());
             if (k == 0) return x[0].real() / n;
             return (x[static_cast<std::size_t>(k)].real() + Mirror(x, k, RePart)) / n;
         }},
        {"FourSerSinCoeff", [](const TFastFourier& f, int k) { return f.FourSerSinCoeff(k); },
         [](const Signal& x, int k) {
             if (k == 0) return 0.0;
             return (x[static_cast<std::size_t>(k)].imag() - Mirror(x, k, ImPart)) / static_cast<double>(x.size());
         }},
        {"Phase", [](const TFastFourier& f, int k) { return f.Phase(k); },
         [](const Signal& x, int k) {
             if (k == 0) return 0.0;
             const auto c = x[static_cast<std::size_t>(k)];
             // With a zero real part the quotient cannot be used, so the sign of the imaginary
             // part decides; a point of 0 + 0i falls on the negative side.
             return c.real() != 0.0 ? std::atan(c.imag() / c.real()) : (c.imag() > 0 ? kPi / 2 : -kPi / 2);
         }},
        {"RealSpec", [](const TFastFourier& f, int k) { return f.RealSpec(k + 1); },
         [](const Signal& x, int k) { return x[static_cast<std::size_t>(k)].real(); }},
        {"ImagSpec", [](const TFastFourier& f, int k) { return f.ImagSpec(k + 1); },
         [](const Signal& x, int k) { return x[static_cast<std::size_t>(k)].imag(); }},
    };
    return accessors;
}

// Goes by the first letter: of the names in the table only RealSpec and ImagSpec begin with R or
// I. A new line accessor named with either letter would be checked over the wrong range.
bool IsPointAccessor(const LineAccessor& a) { return a.name[0] == 'R' || a.name[0] == 'I'; }

// Compares one accessor over every index it serves against a reference
// spectrum. Values are compared relative to the largest reference value;
// a phase only where its point is not buried in rounding, modulo pi (a
// plain arctangent flips by pi when the real part changes sign).
void ExpectAccessorMatches(const LineAccessor& accessor, const TFastFourier& ours, const Signal& reference,
                           double tolerance) {
    const int n = static_cast<int>(reference.size());
    // Point accessors serve 0 to N - 1, line accessors 0 to N/2. For N = 1 both ranges hold index
    // 0 alone.
    const int last = IsPointAccessor(accessor) ? n - 1 : n / 2;
    double scale = 0.0;
    for (const auto& x : reference) scale = std::max(scale, std::abs(x));
    // Phase keeps the largest point as its scale, because its limit depends on how small a point
    // is beside the rest. The others are scaled by their own largest expected value.
    if (std::string(accessor.name) != "Phase") {
        scale = 0.0;
        for (int k = 0; k <= last; ++k) scale = std::max(scale, std::abs(accessor.expected(reference, k)));
    }
    // Keeps the scale above zero when the reference is zero throughout, as for the sine
    // coefficient at N = 1. The limit is then so small that only 0 passes.
    scale = std::max(scale, 1e-300);
    for (int k = 0; k <= last; ++k) {
        const double got = accessor.ours(ours, k);
        const double want = accessor.expected(reference, k);
        if (std::string(accessor.name) == "Phase") {
            const double size = std::abs(reference[static_cast<std::size_t>(k)]);
            // A point this small is mostly rounding, so its angle says nothing. Above that the
            // limit grows as the point shrinks: at a thousandth of the scale it is a thousand
            // times wider.
            if (size < 1e-6 * scale) continue;
            // Brings the difference into -pi/2 to pi/2, so that +1.5707 against -1.5707 counts as
            // nearly equal.
            double diff = std::remainder(got - want, kPi);
            EXPECT_LE(std::abs(diff), tolerance * scale / size) << "line " << k;
        } else {
            EXPECT_NEAR(got, want, tolerance * scale) << "index " << k;
        }
    }
    // Beyond the served range every accessor reads 0.
    EXPECT_EQ(accessor.ours(ours, -1), 0.0);
    // For the point accessors these two reads are the indexes 0 and N + 1, just outside on either
    // side.
    EXPECT_EQ(accessor.ours(ours, last + 1), 0.0);
}

// Fourier-series view of the real part alone, straight from the sums:
// a_k = (2/N) sum x cos(2 pi kn/N), b_k = (2/N) sum x sin(...), halved at k = 0.
struct SeriesLine {
    double cos;
    double sin;
};

// Reads the real parts alone, so it is a check on the coefficients that does not pass through any
// spectrum.
SeriesLine DirectSeries(const Signal& signal, int k) {
    const std::size_t n = signal.size();
    long double a = 0.0L, b = 0.0L;
    for (std::size_t p = 0; p < n; ++p) {
        const long double angle =
            2.0L * std::numbers::pi_v<long double> * static_cast<long double>((static_cast<std::size_t>(k) * p) % n) / n;
        a += signal[p].real() * std::cos(angle);
        b += signal[p].real() * std::sin(angle);
    }
    // Line N/2 keeps the factor 2 although its mirror is itself, which agrees with the doubled
    // value the component gives there.
    const long double factor = (k == 0 ? 1.0L : 2.0L) / n;
    return {static_cast<double>(a * factor), static_cast<double>(b * factor)};
}

TFastFourier Transformed(const Signal& signal, TFastFourierWgtWin window, const std::vector<double>& user) {
    TFastFourier fourier("SpecFastFourierX");
    // The size comes first because a resize zeroes points and user weights; anything loaded
    // earlier would be lost.
    fourier.SetSpectrumSize(static_cast<int>(signal.size()));
    fourier.SetWeightingWindow(window);
    // An empty list leaves the weights at zero, which matters for the user-defined window only.
    for (std::size_t p = 0; p < user.size(); ++p) fourier.SetWgtVal(static_cast<int>(p + 1), user[p]);
    Load(fourier, signal);
    fourier.Transform();
    return fourier;
}

TEST(FastFourier, EveryWindowAndAccessorMatchesFftw) {
    unsigned seed = 1;
    for (const int n : {1, 2, 4, 8, 16, 32, 64, 256, 1024, 8192}) {
        for (const auto window : kAllWindows) {
            const Signal input = RandomSignal(n, ++seed);
            // User weights are loaded for the built-in windows as well, so one that wrongly used
            // them would differ from the reference.
            const std::vector<double> user = RandomWeights(n, ++seed);
            const TFastFourier fourier = Transformed(input, window, user);
            // The reference applies its own weights and then FFTW, so neither the window nor the
            // transform under test takes part in it.
            const Signal reference = FftwPlusExponent(Windowed(input, window, user));
            for (const auto& accessor : LineAccessors()) {
                SCOPED_TRACE(WindowName(window) + " " + accessor.name + " N=" + std::to_string(n));
                ExpectAccessorMatches(accessor, fourier, reference, 1e-12);
            }
        }
    }
}

TEST(FastFourier, SmallSizesMatchDirectSums) {
    unsigned seed = 100;
    for (const int n : {1, 2, 4, 8, 16}) {
        for (const auto window : kAllWindows) {
            const Signal input = RandomSignal(n, ++seed);
            const std::vector<double> user = RandomWeights(n, ++seed);
            const TFastFourier fourier = Transformed(input, window, user);
            // Kept apart from the spectrum because the series check below needs the weighted
            // signal itself.
            const Signal windowed = Windowed(input, window, user);
            const Signal reference = DirectDft(windowed);
            for (const auto& accessor : LineAccessors()) {
                SCOPED_TRACE(WindowName(window) + " " + accessor.name + " N=" + std::to_string(n));
                ExpectAccessorMatches(accessor, fourier, reference, 1e-13);
            }
            // The cosine and sine coefficients describe the real part only,
            // whatever the imaginary part holds.
            for (int k = 0; k <= n / 2; ++k) {
                SCOPED_TRACE(WindowName(window) + " series line " + std::to_string(k) + " N=" + std::to_string(n));
                const SeriesLine line = DirectSeries(windowed, k);
                EXPECT_NEAR(fourier.FourSerCosCoeff(k), line.cos, 1e-14);
                EXPECT_NEAR(fourier.FourSerSinCoeff(k), line.sin, 1e-14);
                if (k > 0) {
                    EXPECT_NEAR(fourier.Magnitude(k), std::hypot(line.cos, line.sin), 1e-14);
                }
            }
        }
    }
}

TEST(FastFourier, ForwardUsesPositiveExponent) {
    // A unit impulse at point 1 has X[k] = e^(+2 pi i k/N).
    TFastFourier fourier;
    fourier.SetSpectrumSize(8);
    fourier.SetRealVal(2, 1.0);
    fourier.Transform();
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(fourier.RealSpec(k + 1), std::cos(2 * kPi * k / 8), 1e-15);
        // The imaginary part settles the sign of the exponent: at k = 2 it is +1, and with a minus
        // exponent it would be -1. The real part is the same either way.
        EXPECT_NEAR(fourier.ImagSpec(k + 1), std::sin(2 * kPi * k / 8), 1e-15);
    }
}

TEST(FastFourier, RoundTripRestoresInput) {
    unsigned seed = 200;
    // Fourteen sizes, from 1 to 8192. The input can only come back at its old height if the pair
    // of transforms divides by N once; otherwise it would be N times too large.
    for (int n = 1; n <= 8192; n *= 2) {
        SCOPED_TRACE(n);
        const Signal input = RandomSignal(n, ++seed);
        TFastFourier fourier;
        fourier.SetSpectrumSize(n);
        Load(fourier, input);
        fourier.Transform();
        fourier.InverseTransform();
        EXPECT_LE(MaxDistance(Points(fourier), input), 1e-12);
    }
}

TEST(FastFourier, RoundTripKeepsTheWindowApplied) {
    const Signal input = RandomSignal(64, 7);
    for (const auto window : kAllWindows) {
        SCOPED_TRACE(WindowName(window));
        const std::vector<double> user = RandomWeights(64, 8);
        TFastFourier fourier = Transformed(input, window, user);
        // The inverse neither takes the weights back out nor applies them a second time, so the
        // result is the weighted input.
        fourier.InverseTransform();
        EXPECT_LE(MaxDistance(Points(fourier), Windowed(input, window, user)), 1e-12);
    }
}

// Weights at the first point, the centre (x = 0) and the last point (x = 1/2)
// for N = 16, from the published properties of each window.
TEST(FastFourier, WindowWeightsAtCentreAndEnds) {
    struct Row {
        TFastFourierWgtWin window;
        double first, centre, last;
    };
    // Point 1 of 16 lies at x = (1 - 8) / 16 = -0.4375, short of the -1/2 that would mirror the
    // last point.
    const double firstX = (1 - 8.0) / 16;
    const Row rows[] = {
        {TFastFourierWgtWin::fwRectangle, 1.0, 1.0, 1.0},
        {TFastFourierWgtWin::fwTriangle, 2.0 / 16, 1.0, 2.0 / 16},
        {TFastFourierWgtWin::fwCos2, std::pow(std::cos(kPi * firstX), 2), 1.0, 0.0},
        {TFastFourierWgtWin::fwGauss, std::exp(-18 * firstX * firstX), 1.0, 0.011108996538242306},
        {TFastFourierWgtWin::fwHamming, 0.543478261 + 0.456521739 * std::cos(2 * kPi * firstX), 1.0, 0.086956522},
        {TFastFourierWgtWin::fwBlackman, 0.42659 + 0.49656 * std::cos(2 * kPi * firstX) + 0.076848 * std::cos(4 * kPi * firstX),
         0.999998, 0.006878},
        {TFastFourierWgtWin::fwBlkmHarris,
         0.35875 + 0.48829 * std::cos(2 * kPi * firstX) + 0.14128 * std::cos(4 * kPi * firstX) + 0.01168 * std::cos(6 * kPi * firstX),
         1.0, 0.00006},
        {TFastFourierWgtWin::fwBlkmNuttall,
         0.3635819 + 0.4891775 * std::cos(2 * kPi * firstX) + 0.1365995 * std::cos(4 * kPi * firstX) +
             0.0106411 * std::cos(6 * kPi * firstX),
         1.0, 0.0003628},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(WindowName(row.window));
        TFastFourier fourier;
        fourier.SetSpectrumSize(16);
        fourier.SetWeightingWindow(row.window);
        // With ones as input, the transform and its inverse leave the weights themselves in the
        // points. This is how the built-in windows are read, since WgtFunction returns the user
        // weights.
        for (int ix = 1; ix <= 16; ++ix) fourier.SetRealVal(ix, 1.0);
        fourier.Transform();
        fourier.InverseTransform();
        EXPECT_NEAR(fourier.RealSpec(1), row.first, 1e-12);
        // Index 8 is n / 2, where x is 0.
        EXPECT_NEAR(fourier.RealSpec(8), row.centre, 1e-12);
        EXPECT_NEAR(fourier.RealSpec(16), row.last, 1e-12);
        EXPECT_NEAR(fourier.ImagSpec(8), 0.0, 1e-12);
    }
}

TEST(FastFourier, SinglePurePartialsGiveTheirAmplitude) {
    struct Row {
        int n, line;
        double amplitude;
        bool sine;
    };
    // The lines stay between 0 and N/2, both of which scale differently; 4095 of 8192 is the last
    // one before the upper end. The negative amplitudes show that a coefficient keeps its sign and
    // the magnitude drops it.
    const Row rows[] = {{8, 1, 1.0, false}, {64, 5, 2.5, false}, {1024, 100, -0.75, false}, {8192, 4095, 3.0, false},
                        {8, 3, 1.0, true},  {64, 5, 2.5, true},  {1024, 511, -0.75, true},  {8192, 1, 3.0, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.n) + (row.sine ? " sine" : " cosine") + " line " + std::to_string(row.line));
        TFastFourier fourier;
        fourier.SetSpectrumSize(row.n);
        for (int p = 0; p < row.n; ++p) {
            // Reduced first: the sine of a large angle carries its rounding.
            const double angle = 2 * kPi * ((static_cast<long long>(row.line) * p) % row.n) / row.n;
            fourier.SetRealVal(p + 1, row.amplitude * (row.sine ? std::sin(angle) : std::cos(angle)));
        }
        fourier.Transform();
        const double a = row.amplitude;
        EXPECT_NEAR(fourier.FourSerCosCoeff(row.line), row.sine ? 0.0 : a, 1e-12);
        EXPECT_NEAR(fourier.FourSerSinCoeff(row.line), row.sine ? a : 0.0, 1e-12);
        EXPECT_NEAR(fourier.Magnitude(row.line), std::abs(a), 1e-12);
        // For n = 64 and amplitude 2.5 this is 6.25 * 64 / 2 = 200. The value grows with n, so the
        // limit does too.
        EXPECT_NEAR(fourier.PowerSpec(row.line), a * a * row.n / 2, 1e-9 * row.n);
        // Collects the largest leftover on the other lines; the power is divided by N to bring it
        // to the scale of a squared amplitude.
        double elsewhere = 0.0;
        for (int k = 0; k <= row.n / 2; ++k)
            if (k != row.line) elsewhere = std::max({elsewhere, fourier.Magnitude(k), fourier.PowerSpec(k) / row.n});
        EXPECT_LE(elsewhere, 1e-12);
    }
}

TEST(FastFourier, LineHalfNIsDoubled) {
    // A(-1)^n is the cosine at line N/2; its mirror point is itself.
    const int n = 64;
    const double a = 1.5;
    TFastFourier fourier;
    fourier.SetSpectrumSize(n);
    for (int p = 0; p < n; ++p) fourier.SetRealVal(p + 1, p % 2 == 0 ? a : -a);
    fourier.Transform();
    // The 64 values add up to 96 at point 32, which is counted once as itself and once as its
    // mirror: (96 + 96) / 64 = 3, twice the amplitude of 1.5.
    EXPECT_NEAR(fourier.FourSerCosCoeff(n / 2), 2 * a, 1e-13);
    EXPECT_NEAR(fourier.Magnitude(n / 2), 2 * a, 1e-13);
    // Likewise (96 * 96 + 96 * 96) / 64 = 288.
    EXPECT_NEAR(fourier.PowerSpec(n / 2), 2 * a * a * n, 1e-10);
    EXPECT_NEAR(fourier.FourSerSinCoeff(n / 2), 0.0, 1e-13);
    // The line enters the RMS twice: sqrt(2) times the signal's RMS.
    EXPECT_NEAR(fourier.RMS(0, n / 2), std::sqrt(2.0) * a, 1e-13);
    // PowerMax leaves line N/2 out, MagniMax takes it in.
    EXPECT_NEAR(fourier.PowerMax(), 0.0, 1e-20);
    EXPECT_NEAR(fourier.MagniMax(), 2 * a, 1e-13);
}

TEST(FastFourier, ConstantInputLandsInLineZero) {
    const int n = 128;
    const double c = -2.25;
    TFastFourier fourier;
    fourier.SetSpectrumSize(n);
    for (int ix = 1; ix <= n; ++ix) fourier.SetRealVal(ix, c);
    fourier.Transform();
    EXPECT_NEAR(fourier.FourSerCosCoeff(0), c, 1e-14);
    EXPECT_NEAR(fourier.Magnitude(0), std::abs(c), 1e-14);
    EXPECT_NEAR(fourier.PowerSpec(0), c * c * n, 1e-10);
    EXPECT_EQ(fourier.Phase(0), 0.0);
    EXPECT_EQ(fourier.FourSerSinCoeff(0), 0.0);
    for (int k = 1; k <= n / 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(fourier.Magnitude(k), 0.0, 1e-14);
        EXPECT_NEAR(fourier.PowerSpec(k), 0.0, 1e-20);
    }
}

TEST(FastFourier, PhaseIsAPlainArctangentOfPointK) {
    struct Row {
        double re, im, phase;
    };
    // The quotient loses the quadrant: -1 + 1i gives -pi/4 and not 3 pi/4, and 0 + 0i gives -pi/2.
    const Row rows[] = {
        {1.0, 1.0, kPi / 4},   {-1.0, 1.0, -kPi / 4}, {-1.0, -1.0, kPi / 4}, {0.0, 3.0, kPi / 2},
        {0.0, -3.0, -kPi / 2}, {0.0, 0.0, -kPi / 2},  {2.0, 0.0, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.re) + " " + std::to_string(row.im));
        TFastFourier fourier;
        fourier.SetSpectrumSize(8);
        // The points are set directly and no Transform is called, so they are read as a spectrum
        // just as they stand.
        fourier.SetRealVal(2, row.re);  // point 1 = line 1
        fourier.SetImagVal(2, row.im);
        fourier.SetRealVal(8, 100.0);  // the mirror point does not count
        fourier.SetImagVal(8, -100.0);
        EXPECT_DOUBLE_EQ(fourier.Phase(1), row.phase);
    }
}

TEST(FastFourier, SizeAcceptsPowersOfTwoUpTo2Pow23Only) {
    struct Row {
        std::int32_t size;
        bool accepted;
    };
    // INT_MIN has a single bit set, so a bare bit test for powers of two would let it through; the
    // sign has to be checked as well.
    const Row rows[] = {
        {0, false},       {3, false},         {100, false},          {257, false},      {-1, false},
        {-256, false},    {INT_MIN, false},   {1 << 24, false},      {(1 << 24) + 1, false},
        {(1 << 23) + 1, false}, {1 << 30, false}, {INT_MAX, false},
        {1, true},        {2, true},          {128, true},           {8192, true},      {1 << 23, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        TFastFourier fourier("SpecFastFourierTotal");
        // Gives the component a known size, points and weight, so that the checks can tell a
        // rejected call from one that changed something.
        fourier.SetSpectrumSize(4);
        fourier.SetRealVal(1, 7.0);
        fourier.SetImagVal(4, -7.0);
        fourier.SetWgtVal(2, 0.5);
        if (row.accepted) {
            fourier.SetSpectrumSize(row.size);
            EXPECT_EQ(fourier.SpectrumSize(), row.size);
            EXPECT_EQ(fourier.RealSpec(1), 0.0);
            EXPECT_EQ(fourier.ImagSpec(row.size), 0.0);
            // An accepted size clears the user weights to 0 and not to the 1 they have after
            // construction.
            EXPECT_EQ(fourier.WgtFunction(row.size), 0.0);
            continue;
        }
        try {
            fourier.SetSpectrumSize(row.size);
            // Reached only when no exception came; the checks after the block still run.
            ADD_FAILURE() << "accepted";
        } catch (const EFourierError& e) {
            // The text carries the name given to the constructor, which tells the components of a
            // program apart.
            EXPECT_STREQ(e.what(), "Component \"SpecFastFourierTotal\": data length must be power of 2");
        }
        // A rejected size must leave all of the old state in place, so the check has to come
        // before anything is resized or cleared.
        EXPECT_EQ(fourier.SpectrumSize(), 4);
        EXPECT_EQ(fourier.RealSpec(1), 7.0);
        EXPECT_EQ(fourier.ImagSpec(4), -7.0);
        EXPECT_EQ(fourier.WgtFunction(2), 0.5);
    }
}

TEST(FastFourier, StartsWithUnitUserWeightsAndResizeZeroesThem) {
    TFastFourier fourier;
    EXPECT_EQ(fourier.SpectrumSize(), 256);
    EXPECT_EQ(fourier.WeightingWindow(), TFastFourierWgtWin::fwRectangle);
    EXPECT_EQ(fourier.WgtFunction(1), 1.0);
    EXPECT_EQ(fourier.WgtFunction(256), 1.0);

    // Same size again still counts as a resize.
    fourier.SetSpectrumSize(256);
    // The weights are now zero, so with this window the transform wipes the ones loaded below and
    // the RMS over all lines is exactly 0.
    fourier.SetWeightingWindow(TFastFourierWgtWin::fwUserDef);
    for (int ix = 1; ix <= 256; ++ix) fourier.SetRealVal(ix, 1.0);
    fourier.Transform();
    EXPECT_EQ(fourier.RMS(0, 128), 0.0);

    fourier.SetWgtVal(3, 2.0);
    fourier.SetRealVal(3, 1.0);
    fourier.Transform();
    EXPECT_DOUBLE_EQ(fourier.Magnitude(0), 2.0 / 256);
}

TEST(FastFourier, OutOfRangeIndexesReadZeroAndIgnoreWrites) {
    TFastFourier fourier;
    fourier.SetSpectrumSize(8);
    // 0 and 9 are the nearest indexes outside 1 to 8. INT_MIN would overflow if the shift to a
    // 0-based index came before the range check.
    for (const int ix : {0, -1, 9, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(ix);
        fourier.SetRealVal(ix, 5.0);
        fourier.SetImagVal(ix, 5.0);
        fourier.SetWgtVal(ix, 5.0);
        EXPECT_EQ(fourier.RealSpec(ix), 0.0);
        EXPECT_EQ(fourier.ImagSpec(ix), 0.0);
        EXPECT_EQ(fourier.WgtFunction(ix), 0.0);
    }
    // Extremes of 0 show that none of the ignored writes landed in another point.
    EXPECT_EQ(fourier.RealMax(), 0.0);
    EXPECT_EQ(fourier.ImagMin(), 0.0);
    for (int ix = 1; ix <= 8; ++ix) EXPECT_EQ(fourier.WgtFunction(ix), 0.0);
    // With N = 8 the lines end at 4, so 5 is the first one outside.
    for (const int k : {-1, 5, INT_MIN, INT_MAX}) {
        EXPECT_EQ(fourier.PowerSpec(k), 0.0);
        EXPECT_EQ(fourier.Phase(k), 0.0);
        EXPECT_EQ(fourier.FourSerCosCoeff(k), 0.0);
    }
}

// With one point there is nothing to combine, but the weight still applies. The point is the last
// one, so x = 1/2 and the Hamming weight is 0.543478261 - 0.456521739 = 0.086956522.
TEST(FastFourier, SizeOneOnlyWeights) {
    TFastFourier fourier;
    fourier.SetSpectrumSize(1);
    fourier.SetWeightingWindow(TFastFourierWgtWin::fwHamming);
    fourier.SetRealVal(1, 2.0);
    fourier.SetImagVal(1, -4.0);
    fourier.Transform();
    const double w = 0.543478261 + 0.456521739 * std::cos(kPi);  // x = 1/2
    EXPECT_DOUBLE_EQ(fourier.RealSpec(1), 2.0 * w);
    EXPECT_DOUBLE_EQ(fourier.ImagSpec(1), -4.0 * w);
    EXPECT_DOUBLE_EQ(fourier.FourSerCosCoeff(0), 2.0 * w);
    EXPECT_EQ(fourier.Magnitude(1), 0.0);
    EXPECT_EQ(fourier.FreqOfLine(0, 0.001), 0.0);
    EXPECT_EQ(fourier.FreqOfLine(1, 0.001), 0.0);
    EXPECT_EQ(fourier.LineOfFreq(1000.0, 0.001), 0);
    EXPECT_EQ(fourier.PowerMax(), 0.0);
    EXPECT_EQ(fourier.MagniMax(), 0.0);
}

TEST(FastFourier, ClearsTouchTheirPartOnly) {
    struct Row {
        const char* name;
        // A member pointer lets one loop body run all three calls; the flags say which part must
        // come through unchanged.
        void (TFastFourier::*clear)();
        bool realKept, imagKept;
    };
    const Row rows[] = {{"Clear", &TFastFourier::Clear, false, false},
                        {"ClearReal", &TFastFourier::ClearReal, false, true},
                        {"ClearImag", &TFastFourier::ClearImag, true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TFastFourier fourier;
        fourier.SetSpectrumSize(16);
        const Signal input = RandomSignal(16, 3);
        Load(fourier, input);
        (fourier.*row.clear)();
        for (int ix = 1; ix <= 16; ++ix) {
            const auto p = input[static_cast<std::size_t>(ix - 1)];
            EXPECT_EQ(fourier.RealSpec(ix), row.realKept ? p.real() : 0.0);
            EXPECT_EQ(fourier.ImagSpec(ix), row.imagKept ? p.imag() : 0.0);
        }
    }
}

struct Extremes {
    // The limits start near the ends of the double range, so the first finite point replaces them.
    // Power and magnitude start at 0, which is also the answer when no line qualifies.
    double power = 0, magni = 0, maxRe = -1.7e308, maxIm = -1.7e308, minRe = 1.7e308, minIm = 1.7e308;
};

// Works the extremes out anew from single reads, so it cannot pick up a value the component has
// cached.
Extremes ExpectedExtremes(const TFastFourier& f) {
    Extremes e;
    const Signal points = Points(f);
    for (const auto& p : points) {
        e.maxRe = std::max(e.maxRe, p.real());
        e.minRe = std::min(e.minRe, p.real());
        e.maxIm = std::max(e.maxIm, p.imag());
        e.minIm = std::min(e.minIm, p.imag());
    }
    const int h = f.SpectrumSize() / 2;
    for (int k = 1; k <= h; ++k) {
        if (k < h) e.power = std::max(e.power, f.PowerSpec(k));
        e.magni = std::max(e.magni, f.Magnitude(k));
    }
    return e;
}

void ExpectExtremes(const TFastFourier& f) {
    const Extremes e = ExpectedExtremes(f);
    // These two are derived from several points and may differ in the last digits; the four below
    // are stored values and must match exactly.
    EXPECT_DOUBLE_EQ(f.PowerMax(), e.power);
    EXPECT_DOUBLE_EQ(f.MagniMax(), e.magni);
    EXPECT_EQ(f.RealMax(), e.maxRe);
    EXPECT_EQ(f.ImagMax(), e.maxIm);
    EXPECT_EQ(f.RealMin(), e.minRe);
    EXPECT_EQ(f.ImagMin(), e.minIm);
}

// Every change of the points must drop the cached extremes.
TEST(FastFourier, ExtremesFollowEveryChange) {
    struct Row {
        const char* name;
        std::function<void(TFastFourier&)> change;
    };
    const Row rows[] = {
        {"SetRealVal", [](TFastFourier& f) { f.SetRealVal(3, 50.0); }},
        {"SetImagVal", [](TFastFourier& f) { f.SetImagVal(5, -50.0); }},
        {"Clear", [](TFastFourier& f) { f.Clear(); }},
        {"ClearReal", [](TFastFourier& f) { f.ClearReal(); }},
        {"ClearImag", [](TFastFourier& f) { f.ClearImag(); }},
        {"Transform", [](TFastFourier& f) { f.Transform(); }},
        {"InverseTransform", [](TFastFourier& f) { f.InverseTransform(); }},
        {"SpectrumSize", [](TFastFourier& f) { f.SetSpectrumSize(16); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TFastFourier fourier;
        fourier.SetSpectrumSize(32);
        Load(fourier, RandomSignal(32, 11));
        // This first reading fills the cache. Without it the reading after the change would be
        // computed fresh, and a cache that was not dropped would go unnoticed.
        ExpectExtremes(fourier);
        row.change(fourier);
        ExpectExtremes(fourier);
    }
}

TEST(FastFourier, ExtremesOverTransformedRandomData) {
    for (const int n : {2, 4, 256, 8192}) {
        SCOPED_TRACE(n);
        // No user weights are needed, as the Blackman window does not use them.
        TFastFourier fourier = Transformed(RandomSignal(n, 21), TFastFourierWgtWin::fwBlackman, {});
        ExpectExtremes(fourier);
    }
}

TEST(FastFourier, FrequencyOfLine) {
    TFastFourier fourier;  // N = 256
    const double dt = 1.0 / 1024;  // 4 Hz per line
    struct Row {
        int line;
        double sampleTime, hertz;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {1, dt, 4.0},   {128, dt, 512.0}, {0, dt, 0.0},      {129, dt, 0.0},    {-1, dt, 0.0},
        {3, 0.001, 3 / 0.001 / 256}, {1, 0.0, 0.0}, {1, -dt, 0.0}, {1, inf, 0.0}, {1, nan, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.line) + " @ " + std::to_string(row.sampleTime));
        EXPECT_EQ(fourier.FreqOfLine(row.line, row.sampleTime), row.hertz);
    }
}

TEST(FastFourier, LineOfFrequencyRoundsHalvesToEven) {
    TFastFourier fourier;  // N = 256
    const double dt = 1.0 / 1024;  // line = f / 4
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double hertz, sampleTime;
        int line;
    };
    // The line is frequency * sample time * N, rounded: 2 Hz is 0.5 and gives 0, 6 Hz is 1.5 and
    // gives 2, 10 Hz is 2.5 and gives 2. The range applies after rounding: 514 Hz is 128.5 and
    // still gives 128, while 516 Hz is 129 and gives 0. Two negative arguments also give 0,
    // although their product is positive.
    const Row rows[] = {
        {4.0, dt, 1},     {1.9, dt, 0},    {2.0, dt, 0},      {6.0, dt, 2},     {10.0, dt, 2},
        {14.0, dt, 4},    {13.9, dt, 3},   {512.0, dt, 128},  {514.0, dt, 128}, {516.0, dt, 0},
        {518.0, dt, 0},   {-4.0, dt, 0},   {1e300, dt, 0},    {inf, dt, 0},     {-inf, dt, 0},
        {nan, dt, 0},     {4.0, 0.0, 0},   {-4.0, -dt, 0},    {4.0, inf, 0},    {4.0, nan, 0},
        {1e308, 1e308, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.hertz) + " Hz @ " + std::to_string(row.sampleTime));
        EXPECT_EQ(fourier.LineOfFreq(row.hertz, row.sampleTime), row.line);
    }
    // The two directions agree on every line.
    for (int k = 1; k <= 128; ++k) EXPECT_EQ(fourier.LineOfFreq(fourier.FreqOfLine(k, 0.001), 0.001), k);
}

TEST(FastFourier, RmsOverLineRanges) {
    // A cosine at line 5 only: over all lines the RMS is that of the signal.
    const int n = 64;
    const double a = 3.0;
    TFastFourier fourier;
    fourier.SetSpectrumSize(n);
    for (int p = 0; p < n; ++p) fourier.SetRealVal(p + 1, a * std::cos(2 * kPi * 5 * p / n));
    fourier.Transform();
    struct Row {
        int first, last;
        double rms;
    };
    // Limits given in reverse are swapped and those beyond 0 to 32 are cut back, so the first
    // three rows agree. A range lying wholly outside gives 0.
    const Row rows[] = {
        {0, 32, a / std::sqrt(2.0)}, {32, 0, a / std::sqrt(2.0)}, {-10, 1000, a / std::sqrt(2.0)},
        {5, 5, a / std::sqrt(2.0)},  {6, 32, 0.0},                {0, 4, 0.0},
        {40, 50, 0.0},               {-5, -1, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.first) + ".." + std::to_string(row.last));
        EXPECT_NEAR(fourier.RMS(row.first, row.last), row.rms, 1e-13);
    }
}

TEST(FastFourier, WeightingWindowChangesNothingElse) {
    TFastFourier fourier;
    fourier.SetSpectrumSize(4);
    fourier.SetRealVal(2, 3.0);
    fourier.SetWgtVal(2, 0.25);
    // Reads the maximum before the window changes; the points, weights and size are then compared
    // with what was set.
    EXPECT_EQ(fourier.RealMax(), 3.0);
    // Choosing a window only records it; the weights act on the points when Transform runs.
    fourier.SetWeightingWindow(TFastFourierWgtWin::fwGauss);
    EXPECT_EQ(fourier.WeightingWindow(), TFastFourierWgtWin::fwGauss);
    EXPECT_EQ(fourier.RealSpec(2), 3.0);
    EXPECT_EQ(fourier.WgtFunction(2), 0.25);
    EXPECT_EQ(fourier.SpectrumSize(), 4);
}

}  // namespace
