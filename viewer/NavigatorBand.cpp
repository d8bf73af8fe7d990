/*
 * Keeps a time band, a start and end in days, usable while it is stepped, resized, set to an
 * interval or copied from a chart, and works out how the navigator around it looks. Free functions
 * correct a span against the extent passed in, and the NavigatorBand methods store the result in
 * band_. Stepping and intervals go through Apply, which clamps to the visible range; toggling and
 * syncing go through Adopt, which only opens an empty band. A saved span lets the whole axis be
 * swapped for the previous band, and the sender passed along decides whether it survives.
 */
#include "viewer/NavigatorBand.h"

#include <algorithm>
#include <cmath>

#include "viewer/ChartReadouts.h"

namespace jov::viewer {
namespace {

// Times count in days, so a number of seconds is multiplied by this before it is added to one.
constexpr double kSecondDays = 1.0 / platform::kSecondsPerDay;

// Halves to even, as the band's shortening rounds.
double RoundHalfEven(double value) { return std::nearbyint(value); }

double AddInterval(double time, NavInterval interval, int sign) {
    switch (interval) {
        case NavInterval::Minute: return time + sign * 60 * kSecondDays;
        case NavInterval::Hour: return time + sign / 24.0;
        case NavInterval::Day: return time + sign * 1.0;
        case NavInterval::Week: return time + sign * 7.0;
        // Months and years step by calendar, so their length in days depends on the starting date.
        case NavInterval::Month: return platform::IncMonth(time, sign);
        case NavInterval::Year: return platform::IncMonth(time, 12 * sign);
        case NavInterval::All: break;
    }
    return time;
}

}  // namespace

// Widens to the right first, then slides left if that passes axisMax. The axisMin test comes last
// and wins, so on an axis shorter than kMinBandDays the band starts at axisMin and overruns
// axisMax.
BandSpan KeepMinimumWidth(BandSpan band, double axisMin, double axisMax) {
    if (!(band.end - band.start < kMinBandDays)) return band;
    band.end = band.start + kMinBandDays;
    if (axisMax < band.end || axisMax < band.start) {
        band.end = axisMax;
        band.start = band.end - kMinBandDays;
    }
    if (axisMin > band.end || axisMin > band.start) {
        band.start = axisMin;
        band.end = band.start + kMinBandDays;
    }
    return band;
}

// Only an empty or reversed band is widened; a narrow one with end after start stays as it is,
// unlike in KeepMinimumWidth.
BandSpan OpenEmptyBand(BandSpan band, double axisMin, double axisMax) {
    if (band.end > band.start) return band;
    return KeepMinimumWidth(band, axisMin, axisMax);
}

BandSpan ClampAppliedBand(BandSpan band, const NavigatorExtent& extent) {
    const double width = band.end - band.start;
    // A band starting too far left moves to axisMin, not visibleLeft, and loses a thousandth of
    // the axis, at least one second. An axis of 86400 seconds gives 86.4, rounded to 86 seconds;
    // one of 400 seconds rounds to 0 and is raised to 1.
    if (band.start < extent.visibleLeft) {
        const auto seconds = platform::WholeSecondsBetween(extent.axisMin, extent.axisMax);
        double shortening = -RoundHalfEven(static_cast<double>(seconds) / 1000.0);
        if (shortening > -1) shortening = -1;
        band.start = extent.axisMin;
        band.end = band.start + width + shortening * kSecondDays;
    }
    if (band.end < extent.visibleLeft) band.end = extent.visibleLeft + 60 * kSecondDays;
    // Must precede the clipping of the end: a band wholly past visibleRight then becomes the last
    // visible minute instead of a reversed span.
    if (band.start > extent.visibleRight) band.start = extent.visibleRight - 60 * kSecondDays;
    if (band.end > extent.visibleRight) band.end = extent.visibleRight;
    return OpenEmptyBand(band, extent.axisMin, extent.axisMax);
}

BandSpan ShiftView(BandSpan view, bool forward) {
    const double width = view.end - view.start;
    return forward ? BandSpan{view.end, view.end + width} : BandSpan{view.start - width, view.start};
}

bool IntArrayContains(std::span<const int> values, int value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

BandShading NavigatorBand::Shading(const NavigatorExtent& extent) const {
    return {{extent.dataMin, band_.start}, {band_.end, extent.dataMax}};
}

void NavigatorBand::Place(BandSpan band, const NavigatorExtent& extent) {
    band_ = OpenEmptyBand(band, extent.axisMin, extent.axisMax);
}

void NavigatorBand::Apply(BandSpan band, const NavigatorExtent& extent, BandSender sender) {
    band_ = ClampAppliedBand(band, extent);
    // Window senders keep the saved span, so stepping or choosing an interval does not cost the
    // way back to it.
    if (sender == BandSender::Band) savedSpanValid_ = false;
}

void NavigatorBand::Resize(BandSpan band, const NavigatorExtent& extent) {
    band_ = KeepMinimumWidth(band, extent.axisMin, extent.axisMax);
}

void NavigatorBand::Adopt(BandSpan band, const NavigatorExtent& extent, BandSender sender) {
    band_ = OpenEmptyBand(band, extent.axisMin, extent.axisMax);
    if (sender != BandSender::Window) savedSpanValid_ = false;
}

void NavigatorBand::StepForward(const NavigatorExtent& extent) {
    const double width = band_.end - band_.start;
    BandSpan next;
    // Near the end of the data the width is kept and the step shortened: with dataMax 10, band 7
    // to 9 moves to 8 to 10, not 9 to 11.
    if (band_.end + width >= extent.dataMax) {
        next = {extent.dataMax - width, extent.dataMax};
    } else {
        next = {band_.start + width, band_.end + width};
    }
    Apply(next, extent, BandSender::Window);
}

void NavigatorBand::StepBack(const NavigatorExtent& extent) {
    const double width = band_.end - band_.start;
    const double start = std::max(band_.start - width, extent.dataMin);
    Apply({start, start + width}, extent, BandSender::Window);
}

void NavigatorBand::SetInterval(NavInterval interval, bool hasEvents, const NavigatorExtent& extent) {
    if (!hasEvents) return;
    BandSpan next = band_;
    if (interval == NavInterval::All) {
        next = {extent.dataMin, extent.dataMax};
    } else if (AddInterval(band_.start, interval, 1) >= extent.dataMax) {
        next = {std::max(AddInterval(extent.dataMax, interval, -1), extent.dataMin), extent.dataMax};
    } else {
        next.end = AddInterval(band_.start, interval, 1);
    }
    Apply(next, extent, BandSender::Window);
}

// The first call saves the band and shows the whole axis, the next restores it. Adopting as Window
// matters, as another sender would drop the span just saved.
void NavigatorBand::ToggleWholePrevious(const NavigatorExtent& extent) {
    BandSpan next;
    if (savedSpanValid_) {
        next = savedSpan_;
        savedSpanValid_ = false;
    } else {
        savedSpan_ = band_;
        savedSpanValid_ = true;
        next = {extent.axisMin, extent.axisMax};
    }
    Adopt(next, extent, BandSender::Window);
}

void NavigatorBand::SyncFrom(BandSpan chartView, bool forgetSavedSpan, const NavigatorExtent& extent) {
    if (forgetSavedSpan) savedSpanValid_ = false;
    Adopt(chartView, extent, BandSender::Window);
}

// Draws of a chart other than the active one are ignored, so they cannot alter the hatch.
bool UnsyncedViewHatch::ChartDrawn(TActiveView chartView, TActiveView activeView, BandSpan view, BandSpan band) {
    if (chartView != activeView || activeView == TActiveView::None) return false;
    return Show(view, band);
}

bool UnsyncedViewHatch::ViewSwitched(std::optional<BandSpan> frontView, BandSpan band) {
    return Show(frontView, band);
}

bool UnsyncedViewHatch::BandMoved() { return Show(std::nullopt, {}); }

// The same comparison as the chart's badge: any difference of either end.
bool UnsyncedViewHatch::Show(std::optional<BandSpan> frontView, BandSpan band) {
    Look look;
    if (frontView && !SyncBadgeFor(*frontView, band).synced) look = {true, *frontView};
    // True is returned only when the look differs from the last one, so repeated calls with the
    // same spans report no change.
    if (look == look_) return false;
    look_ = look;
    return true;
}

NavigatorLayout NavigatorDisplayLayout(NavDisplaySwitch pressed, bool sensorsShown, bool shocksShown) {
    NavigatorLayout layout;
    layout.leftMargin = sensorsShown && shocksShown ? 65 : 25;
    layout.legendVisible = sensorsShown && shocksShown;
    layout.bottomMargin = sensorsShown || shocksShown ? 20 : 0;
    layout.bottomLabels = sensorsShown || shocksShown;
    layout.shockPointsOpaque = shocksShown;
    if (sensorsShown && shocksShown) {
        layout.leftAxisSpan = BandSpan{0, 15};
        layout.customAxesSpan = BandSpan{20, 100};
        layout.shockBandOpaque = true;
    } else if (sensorsShown) {
        layout.customAxesSpan = BandSpan{0, 100};
        layout.shockBandOpaque = false;
    } else if (shocksShown) {
        layout.leftAxisSpan = BandSpan{0, 100};
        layout.shockBandOpaque = false;
    } else if (pressed == NavDisplaySwitch::Sensors) {
        layout.customAxesSpan = BandSpan{0, 100};
    } else {
        layout.leftAxisSpan = BandSpan{0, 100};
    }
    if (pressed == NavDisplaySwitch::Sensors) {
        layout.sensorSeriesActive = sensorsShown;
    } else {
        layout.shockToolsActive = shocksShown;
    }
    return layout;
}

LegendHighlight HighlightLegend(int clicked, int lastLegendIndex) {
    LegendHighlight result;
    result.lastLegendIndex = lastLegendIndex;
    // Clicking the same entry again reports no change. Any other click is remembered, even one
    // outside the range below, which emphasises nothing.
    if (clicked == lastLegendIndex) return result;
    result.changed = true;
    result.lastLegendIndex = clicked;
    if (clicked > kNavShockPosition && clicked <= kNavLastPosition && clicked != kNavHiddenPosition) {
        result.emphasised = clicked;
    }
    return result;
}

}  // namespace jov::viewer
