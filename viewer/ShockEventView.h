// The selected shock event as the viewer shows it: the X, Y, Z and Total
// curves over the milliseconds since the event's first sample, and its
// spectrum as one line per frequency, computed through TFastFourier. The
// charts, the value table, the exports and jovdiag read the same values from
// here; nothing in this class draws.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "datafile/uEvents.h"
#include "datafile/uMissionData.h"
#include "platform/datetime.h"
#include "viewer/uFastFourier.h"

namespace jov::viewer {

// Transform size for an event of `count` samples: 128 up to 150 samples,
// then the next power of two up to 8192. Longer events are cut, shorter ones
// filled with zeros.
std::int32_t SpectrumSizeFor(int count);

// Seconds per shock sample: the mission's rec_fast_rate when the mission
// data is valid and the rate a finite positive number, else 0.001 (a rate of
// 0 would put every line at 0 Hz).
double ShockSampleInterval(const datafile::TMissionData& mission);

// The spectrum types of the "Spectrum Type" list, by item index.
inline constexpr std::array<std::string_view, 7> SpecTypeTexts{
    "Magnitude", "Power Spec", "Phase Angle", "Cos. Terms", "Sine Terms", "Real Spec", "Imag Spec",
};
// The weighting windows of the "Weighting Win." list, by item index (the
// TFastFourierWgtWin ordinal).
inline constexpr std::array<std::string_view, 8> WindowTexts{
    "Rectangle", "Triangle", "Cos2", "Gauss", "Hamming", "Blackman", "Blackman-Harris", "Blackman-Nuttall",
};

// One point of the curves: time since the first sample (ms) and the values.
struct ShockCurvePoint {
    double ms = 0;
    double x = 0;
    double y = 0;
    double z = 0;
    double total = 0;
};

// One plotted spectrum line: its number, frequency and the value of each
// component.
struct SpectrumLine {
    std::int32_t line = 0;
    double hz = 0;
    double x = 0;
    double y = 0;
    double z = 0;
    double total = 0;
};

struct ShockEventOptions {
    int specType = 0;        // item index of SpecTypeTexts
    int window = 0;          // item index of WindowTexts; used without the filter
    bool hpFilter = false;   // the high-pass switch
};

class ShockEventView {
public:
    ShockEventView();

    // Makes event `index` of `events` the selected one and computes its
    // curves and spectrum. An index outside 0..count-1 (negative too) leaves
    // curves and lines empty. Without the filter the four spectrum
    // components take options.window; with it they keep the window they hold
    // (the one of the last selection without the filter, the rectangle until
    // then). Options outside their lists count as item 0.
    void Show(const datafile::TEventList& events, int index, const datafile::TMissionData& mission,
              const ShockEventOptions& options);

    int SelectedEvent() const { return selected_; }
    bool HasEvent() const { return hasEvent_; }
    double SampleInterval() const { return sampleInterval_; }
    // N of the last shown event; 0 when none is shown.
    std::int32_t SpectrumSize() const { return spectrumSize_; }
    bool HighPassShown() const { return highPass_; }
    // Date-time of the event's first sample and the event's Max.
    platform::TDateTime StartDateTime() const { return startDateTime_; }
    float EventMax() const { return eventMax_; }
    // The left axis title of the spectrum chart: the spectrum type's text
    // after a selection without the filter; the filter path leaves it.
    std::string_view SpectrumAxisTitle() const { return axisTitle_; }

    std::span<const ShockCurvePoint> Curves() const { return curves_; }
    std::span<const SpectrumLine> Lines() const { return lines_; }
    // The window the spectrum components hold now.
    TFastFourierWgtWin SpectrumWindow() const { return spectrum_[0].WeightingWindow(); }

private:
    void Clear();
    void ShowUnfiltered(const datafile::TEvent& event, const ShockEventOptions& options);
    void ShowHighPass(const datafile::TEvent& event);
    void ResizeSpectrum(std::int32_t size);

    std::array<TFastFourier, 3> highPassFilters_;
    std::array<TFastFourier, 4> spectrum_;  // X, Y, Z, Total
    std::vector<ShockCurvePoint> curves_;
    std::vector<SpectrumLine> lines_;
    std::string_view axisTitle_;
    int selected_ = 0;
    bool hasEvent_ = false;
    bool highPass_ = false;
    double sampleInterval_ = 0.001;
    std::int32_t spectrumSize_ = 0;
    platform::TDateTime startDateTime_ = 0;
    float eventMax_ = 0;
};

}  // namespace jov::viewer
