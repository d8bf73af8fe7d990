// The overview navigator's band: the visible time window of the viewer's
// charts, and every operation that moves it (apply and adopt, the edge
// resize, steps, intervals, the whole/previous toggle, synchronising from a
// chart), the shading beside it, the display switches and the legend
// highlight. Times are date-times (days); the window passes in the
// navigator's ranges as numbers and sets its axes from the band it gets back.
#pragma once

#include <optional>
#include <span>

#include "platform/chartgeometry.h"
#include "platform/datetime.h"
#include "viewer/ViewRules.h"

namespace jov::viewer {

using platform::BandSpan;

// The narrowest window an edge drag leaves, and the width an empty window
// opens to: 60 seconds.
inline constexpr double kMinBandDays = 60.0 / platform::kSecondsPerDay;

// The navigator's three ranges: [dataMin, dataMax] the extent of its series,
// [axisMin, axisMax] its bottom axis, [visibleLeft, visibleRight] the times
// at the axis's first and last pixel.
struct NavigatorExtent {
    double dataMin = 0;
    double dataMax = 0;
    double axisMin = 0;
    double axisMax = 0;
    double visibleLeft = 0;
    double visibleRight = 0;
};

// Who moves the band: the window's own operations, or the user dragging it.
enum class BandSender { Window, Band };

enum class NavInterval { Minute, Hour, Day, Week, Month, Year, All };

// The shading before and after the window, each from the data range.
struct BandShading {
    BandSpan left;
    BandSpan right;
};

// The resize rule: a band narrower than 60 seconds becomes 60 seconds wide
// from its start, pushed back inside [axisMin, axisMax].
BandSpan KeepMinimumWidth(BandSpan band, double axisMin, double axisMax);

// A window no chart can show, one with no time in it (end <= start, as over
// a file of one instant), opens by the resize rule; any other stays as it is.
BandSpan OpenEmptyBand(BandSpan band, double axisMin, double axisMax);

// Apply: the band's own clamps against the visible limits (a band pushed
// past the left is moved to axisMin and shortened by the navigator's length
// in seconds / 1000, at least one second; one left of the axis ends 60 s
// after its start, one right of it starts 60 s before its end); a band
// inside them keeps its width, however narrow.
BandSpan ClampAppliedBand(BandSpan band, const NavigatorExtent& extent);

// The step of a chart's own step buttons: [max, max + width] forward,
// [min - width, min] back.
BandSpan ShiftView(BandSpan view, bool forward);

// True when any element equals value.
bool IntArrayContains(std::span<const int> values, int value);

class NavigatorBand {
public:
    BandSpan Band() const { return band_; }
    bool SavedSpanValid() const { return savedSpanValid_; }
    BandSpan SavedSpan() const { return savedSpan_; }
    BandShading Shading(const NavigatorExtent& extent) const;

    // The first band after a load, as it is (only an empty one opens).
    void Place(BandSpan band, const NavigatorExtent& extent);
    // The band dragged (sender Band) or moved by the window, with clamps.
    void Apply(BandSpan band, const NavigatorExtent& extent, BandSender sender);
    // An edge dragged to `band` (while dragging): never narrower than 60 s.
    void Resize(BandSpan band, const NavigatorExtent& extent);
    // After an edge was dragged (sender Band) or the window set the band:
    // taken as it is, without a clamp (only an empty one opens).
    void Adopt(BandSpan band, const NavigatorExtent& extent, BandSender sender);

    void StepForward(const NavigatorExtent& extent);
    void StepBack(const NavigatorExtent& extent);
    // Nothing when the file has no shock events (hasEvents false).
    void SetInterval(NavInterval interval, bool hasEvents, const NavigatorExtent& extent);
    void ToggleWholePrevious(const NavigatorExtent& extent);
    // A chart's current view becomes the window exactly, however narrow;
    // the "Sync with Navigator" buttons forget the saved span, "Sync View"
    // keeps it.
    void SyncFrom(BandSpan chartView, bool forgetSavedSpan, const NavigatorExtent& extent);

private:
    BandSpan band_;
    bool savedSpanValid_ = false;
    BandSpan savedSpan_;
};

// The hatched band over the navigator (NavigatorBandUnSyncedView): the view
// of the chart in front while it differs from the band. Each chart tells its
// view when it is drawn, but only the chart of the active view has a say; a
// view switch hands the hatch to the new view's chart at once, and every band
// operation takes it away. Each call answers whether the hatch changed.
class UnsyncedViewHatch {
public:
    struct Look {
        bool active = false;
        BandSpan span;  // the chart's view while active
        bool operator==(const Look&) const = default;
    };

    // The chart of `chartView` was drawn showing `view`.
    bool ChartDrawn(TActiveView chartView, TActiveView activeView, BandSpan view, BandSpan band);
    // The active view changed; `frontView` is the view of its chart (none
    // without a chart in front or a file shown).
    bool ViewSwitched(std::optional<BandSpan> frontView, BandSpan band);
    bool BandMoved();
    const Look& Current() const { return look_; }

private:
    bool Show(std::optional<BandSpan> frontView, BandSpan band);

    Look look_;
};

// What a display switch sets on the navigator; an empty optional leaves
// that part as it is.
struct NavigatorLayout {
    std::optional<BandSpan> leftAxisSpan;     // the shock strip, percent of the height
    std::optional<BandSpan> customAxesSpan;   // custom axes 0 to 4
    bool legendVisible = false;
    int leftMargin = 25;
    int bottomMargin = 20;
    bool bottomLabels = true;
    bool shockPointsOpaque = true;
    std::optional<bool> shockBandOpaque;
    std::optional<bool> sensorSeriesActive;   // the sensors switch only
    std::optional<bool> shockToolsActive;     // the shocks switch only
};

enum class NavDisplaySwitch { Sensors, Shocks };

// The layout after `pressed` was toggled, with both switches' new states
// (checked = shown).
NavigatorLayout NavigatorDisplayLayout(NavDisplaySwitch pressed, bool sensorsShown, bool shocksShown);

// Series positions of the navigator (legend order).
inline constexpr int kNavShockPosition = 0;
inline constexpr int kNavHiddenPosition = 8;
inline constexpr int kNavLastPosition = 12;

struct LegendHighlight {
    bool changed = false;            // false: nothing to do
    std::optional<int> emphasised;   // the sensor series drawn emphasised
    int lastLegendIndex = -1;
};

// A click on legend position `clicked` (-1 for none) after `lastLegendIndex`.
LegendHighlight HighlightLegend(int clicked, int lastLegendIndex);

}  // namespace jov::viewer
