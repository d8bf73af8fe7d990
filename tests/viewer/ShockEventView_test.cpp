// The selected event's curves and spectrum against a plain discrete Fourier
// transform written here, on events of the sizes where the transform size
// changes.
#include "viewer/ShockEventView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace jov::viewer {
namespace {

using datafile::TEventList;
using datafile::TMissionData;

// One made-up sample in the three axes. The members are floats like the values handed to the event
// list, so a stored x can be compared exactly.
struct Sample {
    float x, y, z;
};

// The samples are a pure function of the index, so a test can work out its expected values again
// without reading the list. The axes differ on purpose in shape: x is a sine around 1, y a cosine
// around 0, and z a sawtooth that runs from -3 to 3 every seven samples. A mixed-up axis therefore
// shows.
Sample SampleAt(int i) {
    return {static_cast<float>(std::sin(i * 0.3) * 5 + 1), static_cast<float>(std::cos(i * 0.11) * 3),
            static_cast<float>((i % 7) - 3)};
}

// One event per count, each sample 0.5 ms apart.
TEventList EventsOf(std::initializer_list<int> counts) {
    TEventList list;
    list.StartTime = 45000;
    double time = 1000;
    for (const int count : counts) {
        list.NewEvent();
        for (int i = 0; i < count; ++i) {
            const Sample s = SampleAt(i);
            list.AddValues(time + i * 0.5, s.x, s.y, s.z);
        }
        // Events start 100000 ms apart. Even the longest one used here, 9000 samples or about 4500
        // ms, ends well before the next begins.
        time += 100000;
    }
    return list;
}

// Sets just the two fields that decide the sample interval; the rest keep their defaults.
TMissionData Mission(bool valid, double rate) {
    TMissionData mission;
    mission.bValid = valid;
    mission.rec_fast_rate = rate;
    return mission;
}

// X[k] = sum x[n] e^(+2 pi i kn/N), as the viewer's transform counts.
std::vector<std::complex<double>> Dft(const std::vector<double>& signal) {
    // The plain double loop costs n squared steps, which is fine for the 128 points used here.
    // Taking k * t modulo n first keeps the angle within one turn, so large products lose no
    // precision in the sine and cosine. Nothing is scaled here; the division by n belongs to the
    // inverse.
    const std::size_t n = signal.size();
    std::vector<std::complex<double>> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t t = 0; t < n; ++t) {
            out[k] += signal[t] * std::polar(1.0, 2 * std::numbers::pi * double(k * t % n) / double(n));
        }
    }
    return out;
}

// Undoes Dft with the opposite sign and a division by n. Dropping the imaginary part matters for
// the high-pass case: there points 0 and 1 are cleared but the mirror of point 1 is not, so the
// spectrum no longer belongs to a purely real signal.
std::vector<double> InverseRealPart(const std::vector<std::complex<double>>& spectrum) {
    const std::size_t n = spectrum.size();
    std::vector<double> out(n);
    for (std::size_t t = 0; t < n; ++t) {
        std::complex<double> sum;
        for (std::size_t k = 0; k < n; ++k) {
            sum += spectrum[k] * std::polar(1.0, -2 * std::numbers::pi * double(k * t % n) / double(n));
        }
        out[t] = sum.real() / double(n);
    }
    return out;
}

// Builds the transform's input for one axis: samples beyond n are cut off, and a shorter event is
// filled up with zeros. With 150 samples and n = 128 the last 22 are dropped; with 100 samples the
// last 28 places stay zero.
std::vector<double> PaddedAxis(int count, std::size_t n, float Sample::*axis) {
    std::vector<double> signal(n, 0.0);
    for (std::size_t i = 0; i < n && static_cast<int>(i) < count; ++i) {
        const Sample s = SampleAt(static_cast<int>(i));
        signal[i] = s.*axis;
    }
    return signal;
}

TEST(SpectrumSizeFor, StepsAtThePowersOfTwoAbove150) {
    // Up to 150 samples the size stays 128, so a slightly longer event is cut rather than padded;
    // 151 is the first count to get 256. From there the size is the next power of two that holds
    // the count, up to a ceiling of 8192, which 9000 samples also get.
    const std::pair<int, int> cases[] = {{0, 128},    {1, 128},    {128, 128},   {150, 128},  {151, 256},
                                         {256, 256},  {257, 512},  {1024, 1024}, {1025, 2048}, {4096, 4096},
                                         {4097, 8192}, {8192, 8192}, {9000, 8192}};
    for (const auto& [count, size] : cases) {
        SCOPED_TRACE(count);
        EXPECT_EQ(SpectrumSizeFor(count), size);
    }
}

TEST(ShockSampleInterval, TakesAValidFiniteRateElseOneMillisecond) {
    struct Case {
        const char* name;
        TMissionData mission;
        double expected;
    };
    // A valid mission is not enough: its rate must also be positive and finite. NaN has its own
    // row because it fails every ordered comparison, so a check that only rejects rates of zero or
    // less would let it through.
    const Case cases[] = {
        {"valid rate", Mission(true, 0.000625), 0.000625},
        {"invalid mission", Mission(false, 0.000625), 0.001},
        {"valid but zero", Mission(true, 0), 0.001},
        {"valid but negative", Mission(true, -0.5), 0.001},
        {"valid but NaN", Mission(true, std::nan("")), 0.001},
        {"valid but infinite", Mission(true, INFINITY), 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShockSampleInterval(c.mission), c.expected);
    }
}

TEST(ShockEventView, CurvesAndLinesByEventSize) {
    struct Case {
        int count;
        bool hp;
        std::size_t curves;
        std::int32_t size;
        std::size_t lines;
        std::int32_t firstLine;
    };
    // Without the filter the lines run from 3 to half the size, which gives 128 / 2 - 2 = 62; with
    // it they start at 1 and give 64. The curves hold every sample without the filter, even beyond
    // the transform size. The filtered curves come out of the transform, so 9000 samples shrink to
    // 8192.
    const Case cases[] = {
        {1, false, 1, 128, 62, 3},         {150, false, 150, 128, 62, 3},   {151, false, 151, 256, 126, 3},
        {9000, false, 9000, 8192, 4094, 3}, {9000, true, 8192, 8192, 4096, 1}, {1, true, 1, 128, 64, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " samples, filter " << c.hp);
        const TEventList list = EventsOf({c.count});
        ShockEventView view;
        // The options are, in order, the spectrum kind, the window and the high-pass filter.
        view.Show(list, 0, Mission(false, 0), {0, 0, c.hp});
        ASSERT_TRUE(view.HasEvent());
        EXPECT_EQ(view.Curves().size(), c.curves);
        EXPECT_EQ(view.SpectrumSize(), c.size);
        ASSERT_EQ(view.Lines().size(), c.lines);
        EXPECT_EQ(view.Lines().front().line, c.firstLine);
        EXPECT_EQ(view.Lines().back().line, c.size / 2);
        // The curve times follow the samples' own 0.5 ms spacing. The invalid mission's fallback
        // of 1 ms affects the frequencies, not these times.
        EXPECT_DOUBLE_EQ(view.Curves().back().ms, (c.curves - 1) * 0.5);
    }
}

TEST(ShockEventView, CurvesHoldTheSamplesAndTheirVectorSum) {
    const TEventList list = EventsOf({3, 20});
    ShockEventView view;
    view.Show(list, 1, Mission(false, 0), {});
    EXPECT_EQ(view.SelectedEvent(), 1);
    // The list's start counts in days and the event's in milliseconds, hence the division by
    // 86400000. The second event starts at 101000 ms.
    EXPECT_DOUBLE_EQ(view.StartDateTime(), 45000 + (1000 + 100000) / 86400000.0);
    EXPECT_EQ(view.EventMax(), list.GetItem(1).Max);
    for (std::size_t i = 0; i < view.Curves().size(); ++i) {
        const Sample s = SampleAt(static_cast<int>(i));
        const ShockCurvePoint& p = view.Curves()[i];
        EXPECT_DOUBLE_EQ(p.ms, i * 0.5);
        EXPECT_EQ(p.x, s.x);
        // The floats are widened before they are multiplied, so the expected sum has double
        // precision. Squares rounded to float would miss this comparison.
        EXPECT_DOUBLE_EQ(p.total, std::sqrt(double(s.x) * s.x + double(s.y) * s.y + double(s.z) * s.z));
    }
}

TEST(ShockEventView, LinesAre7_8125HzApartWithTheFallbackInterval) {
    const TEventList list = EventsOf({100});
    ShockEventView view;
    view.Show(list, 0, Mission(true, 0), {});
    EXPECT_EQ(view.SampleInterval(), 0.001);
    EXPECT_DOUBLE_EQ(view.Lines()[0].hz, 3 * 7.8125);
    EXPECT_DOUBLE_EQ(view.Lines()[1].hz - view.Lines()[0].hz, 7.8125);
    view.Show(list, 0, Mission(true, 0.0005), {});
    EXPECT_DOUBLE_EQ(view.Lines()[0].hz, 3 / (0.0005 * 128));
}

TEST(ShockEventView, RealSpecAtLine3IsTheRealPartOfPoint2) {
    const int count = 150;
    const TEventList list = EventsOf({count});
    ShockEventView view;
    view.Show(list, 0, Mission(false, 0), {5, 0, false});
    EXPECT_EQ(view.SpectrumAxisTitle(), "Real Spec");
    const auto dft = Dft(PaddedAxis(count, 128, &Sample::x));
    EXPECT_NEAR(view.Lines().front().x, dft[2].real(), 1e-9);
    view.Show(list, 0, Mission(false, 0), {6, 0, false});
    // This also fixes the sign of the exponent: the opposite sign would leave the real part alone
    // and negate this one.
    EXPECT_NEAR(view.Lines().front().x, dft[2].imag(), 1e-9);
    // Magnitude by default: line 3 combines point 3 and its mirror.
    view.Show(list, 0, Mission(false, 0), {});
    EXPECT_EQ(view.SpectrumAxisTitle(), "Magnitude");
    EXPECT_GT(view.Lines().front().x, 0);
}

TEST(ShockEventView, WindowIsTakenWithoutTheFilterAndKeptWithIt) {
    const TEventList list = EventsOf({200});
    ShockEventView view;
    view.Show(list, 0, Mission(false, 0), {0, 3, false});
    EXPECT_EQ(view.SpectrumWindow(), TFastFourierWgtWin::fwGauss);
    const double gaussLine = view.Lines().front().x;
    view.Show(list, 0, Mission(false, 0), {0, 0, false});
    EXPECT_NE(view.Lines().front().x, gaussLine);
    // The view keeps state between calls. Window 5 is taken here because the filter is off; the
    // next call asks for window 1 with the filter on, and that choice is ignored.
    view.Show(list, 0, Mission(false, 0), {0, 5, false});
    view.Show(list, 0, Mission(false, 0), {0, 1, true});
    EXPECT_EQ(view.SpectrumWindow(), TFastFourierWgtWin::fwBlackman);
}

TEST(ShockEventView, HighPassRemovesLines0And1AndShowsPower) {
    const int count = 100;
    const std::size_t n = 128;
    const TEventList list = EventsOf({count});
    ShockEventView view;
    view.Show(list, 0, Mission(false, 0), {0, 0, true});
    ASSERT_TRUE(view.HighPassShown());

    std::array<std::vector<double>, 3> filtered;
    float Sample::*axes[3] = {&Sample::x, &Sample::y, &Sample::z};
    for (int a = 0; a < 3; ++a) {
        auto spectrum = Dft(PaddedAxis(count, n, axes[a]));
        // Only points 0 and 1 are cleared. Clearing the mirror point n - 1 as well would give
        // different curves and fail the comparison below.
        spectrum[0] = spectrum[1] = 0;
        filtered[a] = InverseRealPart(spectrum);
    }
    // The inverse transform returns 128 values, but the curves stop at the event's 100 samples;
    // the padded rest is not shown.
    ASSERT_EQ(view.Curves().size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < view.Curves().size(); ++i) {
        EXPECT_NEAR(view.Curves()[i].x, filtered[0][i], 1e-9);
        EXPECT_NEAR(view.Curves()[i].z, filtered[2][i], 1e-9);
    }
    // The total is built from the filtered axes and over all 128 points, not just the 100 shown,
    // because its own spectrum is taken from the whole length.
    std::vector<double> total(n);
    for (std::size_t i = 0; i < n; ++i) {
        total[i] = std::hypot(filtered[0][i], filtered[1][i], filtered[2][i]);
    }
    const auto xSpectrum = Dft(filtered[0]);
    const auto totalSpectrum = Dft(total);
    for (const SpectrumLine& line : view.Lines()) {
        const auto k = static_cast<std::size_t>(line.line);
        // A line's power adds point k and its mirror n - k, divided by n. At k = 64 the mirror is
        // the same point, so it counts twice.
        const double xPower = k == n / 2 ? std::norm(xSpectrum[k]) * 2 / n
                                         : (std::norm(xSpectrum[k]) + std::norm(xSpectrum[n - k])) / n;
        const double totalPower = k == n / 2 ? std::norm(totalSpectrum[k]) * 2 / n
                                             : (std::norm(totalSpectrum[k]) + std::norm(totalSpectrum[n - k])) / n;
        // The tolerance grows with the power, and the added 1 keeps it from vanishing for lines
        // near zero.
        EXPECT_NEAR(line.x, xPower, 1e-7 * (1 + xPower)) << line.line;
        EXPECT_NEAR(line.total, totalPower, 1e-7 * (1 + totalPower)) << line.line;
    }
}

TEST(ShockEventView, AnIndexOutsideTheListLeavesEverythingEmpty) {
    const TEventList list = EventsOf({10, 10});
    for (const int index : {-1, 2, 1000}) {
        SCOPED_TRACE(index);
        ShockEventView view;
        // A good event is shown first, so the checks below prove that the second call empties the
        // old curves and lines and does not merely leave a new view blank.
        view.Show(list, 0, Mission(false, 0), {});
        view.Show(list, index, Mission(true, 0.0005), {});
        EXPECT_FALSE(view.HasEvent());
        // The index asked for is kept even though it names no event, and the interval still comes
        // from the new mission. HasEvent is therefore what tells a usable selection.
        EXPECT_EQ(view.SelectedEvent(), index);
        EXPECT_TRUE(view.Curves().empty());
        EXPECT_TRUE(view.Lines().empty());
        EXPECT_EQ(view.SpectrumSize(), 0);
        EXPECT_EQ(view.SampleInterval(), 0.0005);
    }
    ShockEventView empty;
    empty.Show(TEventList{}, 0, Mission(false, 0), {3, 4, false});
    EXPECT_FALSE(empty.HasEvent());
}

TEST(ShockEventView, OptionsOutsideTheirListsCountAsTheFirstItem) {
    const TEventList list = EventsOf({64});
    ShockEventView view;
    view.Show(list, 0, Mission(false, 0), {0, 0, false});
    const double magnitude = view.Lines()[5].y;
    // Both ends are covered: 99 lies past the list of spectrum kinds and -4 before the list of
    // windows. Each falls back to item 0, the magnitude and the rectangle.
    view.Show(list, 0, Mission(false, 0), {99, -4, false});
    EXPECT_EQ(view.Lines()[5].y, magnitude);
    EXPECT_EQ(view.SpectrumWindow(), TFastFourierWgtWin::fwRectangle);
}

}  // namespace
}  // namespace jov::viewer
