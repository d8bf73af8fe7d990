/*
 * Computes the curves and the spectrum of one selected event. Show clears the previous results,
 * records the selection and settings, and for a valid index picks the transform size before taking
 * one of two paths. The unfiltered path copies the samples into the curves and transforms them
 * with the chosen window; the high-pass path filters the axes first and takes both curves and
 * spectrum from the filtered signal. The transforms are members reused between selections, so both
 * paths size and clear them before filling.
 */
#include "viewer/ShockEventView.h"

#include <algorithm>
#include <cmath>

namespace jov::viewer {
namespace {

constexpr double kFallbackSampleInterval = 0.001;
constexpr std::int32_t kFirstPlottedLine = 3;  // lines 0..2 carry offset and drift

double VectorSum(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

template <std::size_t N>
int ItemOrFirst(int index, const std::array<std::string_view, N>& items) {
    // The sign is tested before the cast, which would turn -1 into a huge size. With the 8 window
    // texts, -1 and 8 both give item 0.
    return index >= 0 && static_cast<std::size_t>(index) < items.size() ? index : 0;
}

double SpectrumValue(const TFastFourier& fourier, int specType, std::int32_t line) {
    // The case numbers are the item indexes of SpecTypeTexts, so the two must change together;
    // item 0, Magnitude, is the default branch.
    switch (specType) {
        case 1: return fourier.PowerSpec(line);
        case 2: return fourier.Phase(line);
        case 3: return fourier.FourSerCosCoeff(line);
        case 4: return fourier.FourSerSinCoeff(line);
        case 5: return fourier.RealSpec(line);
        case 6: return fourier.ImagSpec(line);
        default: return fourier.Magnitude(line);
    }
}

}  // namespace

std::int32_t SpectrumSizeFor(int count) {
    // 150 samples still give 128, so their last 22 stay out of the transform; 151 give 256, 300
    // give 512, and counts above 4096 run out of the loop to 8192.
    if (count <= 150) return 128;
    for (std::int32_t size = 256; size < 8192; size *= 2) {
        if (count <= size) return size;
    }
    return 8192;
}

double ShockSampleInterval(const datafile::TMissionData& mission) {
    const double rate = mission.rec_fast_rate;
    // The comparison with 0 rejects NaN but would let infinity through, hence the separate finite
    // test.
    return mission.bValid && std::isfinite(rate) && rate > 0 ? rate : kFallbackSampleInterval;
}

ShockEventView::ShockEventView()
    : highPassFilters_{TFastFourier("FastFourierX"), TFastFourier("FastFourierY"), TFastFourier("FastFourierZ")},
      spectrum_{TFastFourier("SpecFastFourierX"), TFastFourier("SpecFastFourierY"),
                TFastFourier("SpecFastFourierZ"), TFastFourier("SpecFastFourierTotal")} {}

void ShockEventView::Clear() {
    // The axis title is not reset here: it carries over from the last unfiltered selection, also
    // when no event is shown.
    curves_.clear();
    lines_.clear();
    hasEvent_ = false;
    spectrumSize_ = 0;
    startDateTime_ = 0;
    eventMax_ = 0;
}

void ShockEventView::Show(const datafile::TEventList& events, int index, const datafile::TMissionData& mission,
                          const ShockEventOptions& options) {
    Clear();
    // Stored before the range check, so SelectedEvent returns an index such as -1 as it was given,
    // while HasEvent is false.
    selected_ = index;
    sampleInterval_ = ShockSampleInterval(mission);
    highPass_ = options.hpFilter;
    if (index < 0 || index >= events.Count()) return;
    const datafile::TEvent& event = events.GetItem(index);
    hasEvent_ = true;
    startDateTime_ = events.StartTime + event.GetStartTime() / platform::kMsPerDay;
    eventMax_ = event.Max;
    spectrumSize_ = SpectrumSizeFor(event.Count());
    if (options.hpFilter) {
        ShowHighPass(event);
    } else {
        ShowUnfiltered(event, options);
    }
}

void ShockEventView::ResizeSpectrum(std::int32_t size) {
    for (TFastFourier& fourier : spectrum_) {
        fourier.SetSpectrumSize(size);
        fourier.Clear();
    }
}

void ShockEventView::ShowUnfiltered(const datafile::TEvent& event, const ShockEventOptions& options) {
    const auto samples = event.Samples();
    curves_.reserve(samples.size());
    // The curves take all samples, also those beyond the transform size: 10000 samples give 10000
    // points, of which the spectrum uses the first 8192.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double x = samples[i].xvalue, y = samples[i].yvalue, z = samples[i].zvalue;
        curves_.push_back({event.OffsetAt(i), x, y, z, VectorSum(x, y, z)});
    }

    const std::int32_t n = spectrumSize_;
    ResizeSpectrum(n);
    const auto window = static_cast<TFastFourierWgtWin>(ItemOrFirst(options.window, WindowTexts));
    for (TFastFourier& fourier : spectrum_) fourier.SetWeightingWindow(window);
    const std::size_t used = std::min(samples.size(), static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < used; ++i) {
        // Transform points count from 1, samples from 0: sample 0 goes to point 1. With 200
        // samples and a size of 256, points 201 to 256 keep their cleared values.
        const auto ix = static_cast<std::int32_t>(i + 1);
        spectrum_[0].SetRealVal(ix, curves_[i].x);
        spectrum_[1].SetRealVal(ix, curves_[i].y);
        spectrum_[2].SetRealVal(ix, curves_[i].z);
        // Total is the transform of the vector sum over time, not a sum of the three axis spectra.
        spectrum_[3].SetRealVal(ix, curves_[i].total);
    }
    for (TFastFourier& fourier : spectrum_) fourier.Transform();

    const int specType = ItemOrFirst(options.specType, SpecTypeTexts);
    axisTitle_ = SpecTypeTexts[static_cast<std::size_t>(specType)];
    for (std::int32_t line = kFirstPlottedLine; line <= n / 2; ++line) {
        lines_.push_back({line, spectrum_[0].FreqOfLine(line, sampleInterval_),
                          SpectrumValue(spectrum_[0], specType, line), SpectrumValue(spectrum_[1], specType, line),
                          SpectrumValue(spectrum_[2], specType, line), SpectrumValue(spectrum_[3], specType, line)});
    }
}

// Removes the constant part and the positive-frequency entry of line 1 of
// each axis by transforming forward, zeroing points 1 and 2 and transforming
// back; the spectrum of the filtered signal is then shown as power per line.
void ShockEventView::ShowHighPass(const datafile::TEvent& event) {
    const std::int32_t n = spectrumSize_;
    for (TFastFourier& fourier : highPassFilters_) {
        fourier.SetSpectrumSize(n);
        fourier.Clear();
    }
    ResizeSpectrum(n);
    const auto samples = event.Samples();
    const std::size_t used = std::min(samples.size(), static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < used; ++i) {
        const auto ix = static_cast<std::int32_t>(i + 1);
        highPassFilters_[0].SetRealVal(ix, samples[i].xvalue);
        highPassFilters_[1].SetRealVal(ix, samples[i].yvalue);
        highPassFilters_[2].SetRealVal(ix, samples[i].zvalue);
    }
    // The points are zeroed between the two transforms, while the object holds frequencies; after
    // the inverse transform it holds the signal over time again, which the loops below read
    // through RealSpec.
    for (TFastFourier& filter : highPassFilters_) {
        filter.Transform();
        for (std::int32_t ix = 1; ix <= 2; ++ix) {
            filter.SetRealVal(ix, 0);
            filter.SetImagVal(ix, 0);
        }
        filter.InverseTransform();
    }
    // All n points are copied, not just the used ones, because taking out the constant part also
    // shifts the points that were filled with zeros.
    for (std::int32_t ix = 1; ix <= n; ++ix) {
        const double x = highPassFilters_[0].RealSpec(ix);
        const double y = highPassFilters_[1].RealSpec(ix);
        const double z = highPassFilters_[2].RealSpec(ix);
        spectrum_[0].SetRealVal(ix, x);
        spectrum_[1].SetRealVal(ix, y);
        spectrum_[2].SetRealVal(ix, z);
        // Total is rebuilt from the filtered axes and not filtered itself, so it is never negative
        // and can still have a constant part.
        spectrum_[3].SetRealVal(ix, VectorSum(x, y, z));
    }
    for (TFastFourier& fourier : spectrum_) fourier.Transform();
    for (std::int32_t line = 1; line <= n / 2; ++line) {
        lines_.push_back({line, spectrum_[0].FreqOfLine(line, sampleInterval_), spectrum_[0].PowerSpec(line),
                          spectrum_[1].PowerSpec(line), spectrum_[2].PowerSpec(line),
                          spectrum_[3].PowerSpec(line)});
    }
    curves_.reserve(used);
    // Filtered values exist only for the points transformed, so an event of 150 samples has 128
    // curve points here and 150 without the filter. They come from highPassFilters_, since
    // spectrum_ has been transformed by now.
    for (std::size_t i = 0; i < used; ++i) {
        const auto ix = static_cast<std::int32_t>(i + 1);
        const double x = highPassFilters_[0].RealSpec(ix);
        const double y = highPassFilters_[1].RealSpec(ix);
        const double z = highPassFilters_[2].RealSpec(ix);
        curves_.push_back({event.OffsetAt(i), x, y, z, VectorSum(x, y, z)});
    }
}

}  // namespace jov::viewer
