// Geometry of the chart layer that needs no pixels of its own: line
// reduction, nearest-point search, band arithmetic, zoom history, the range
// of an axis drawn on part of the plot, date tick steps and overlap of
// pointer rectangles. The Qt chart (platform/ui/Chart.h) calls these; they
// are tested headless.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "platform/datetime.h"

namespace jov::platform {

// Douglas-Peucker reduction of the polyline (x[i], y[i]): the indexes of the
// points kept, ascending, always the first and the last. A point is kept when
// its distance from the chord of its stretch exceeds `tolerance`, measured
// after x is multiplied by xScale and y by yScale (pass pixels per unit and a
// tolerance of 0.5 to reduce at half a pixel). x and y must be equally long
// and finite. Runs without recursion, so a million points cannot overflow
// the stack.
std::vector<std::size_t> DouglasPeucker(std::span<const double> x, std::span<const double> y,
                                        double tolerance, double xScale = 1.0, double yScale = 1.0);

// The column envelope of the polyline (x[i], y[i]): x is multiplied by
// xScale and cut into columns `columnWidth` wide, counted from x[0]; of each
// run of consecutive points inside one column the first, the lowest, the
// highest and the last are kept (indexes ascending, each once). Between
// them the kept line passes every height the run reached, inside the
// column, so no point of the full line lies more than one column width from
// the kept line. One linear pass; x need not be ascending (a point in
// another column starts a new run).
std::vector<std::size_t> ColumnEnvelope(std::span<const double> x, std::span<const double> y, double columnWidth,
                                        double xScale = 1.0);

// A polyline reduced for drawing at a scale: no point of (x[i], y[i]) lies
// further than `tolerance` from the polyline of the kept points, measured
// after scaling as for DouglasPeucker. The column envelope at half the
// tolerance goes first (linear, at most four points a column), then
// Douglas-Peucker at the other half on blocks of the envelope whose ends
// are kept: on noise Douglas-Peucker splits next to a stretch's end and
// turns quadratic, the blocks bound that. Indexes ascending, always the
// first and the last.
std::vector<std::size_t> ReducePolyline(std::span<const double> x, std::span<const double> y, double tolerance,
                                        double xScale = 1.0, double yScale = 1.0);

// The index of the point nearest to (px, py), distance measured after
// scaling as above; x must be ascending. Binary search to px, then outward
// while the horizontal gap alone is smaller than the best distance found.
// Ties take the lower index. nullopt for no points.
std::optional<std::size_t> NearestPointIndex(std::span<const double> x, std::span<const double> y,
                                             double px, double py, double xScale = 1.0,
                                             double yScale = 1.0);

// The same over `count` points read through xAt(i) and yAt(i), for callers
// whose points are not two plain arrays.
template <class XAt, class YAt>
std::optional<std::size_t> NearestPointIndexBy(std::size_t count, XAt xAt, YAt yAt, double px, double py,
                                               double xScale = 1.0, double yScale = 1.0) {
    if (count == 0) return std::nullopt;
    std::size_t low = 0, high = count;  // first index with x >= px
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (xAt(mid) < px) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    double best = std::numeric_limits<double>::infinity();
    std::size_t bestIndex = count;
    auto gapSquared = [&](std::size_t i) {
        const double dx = (xAt(i) - px) * xScale;
        return dx * dx;
    };
    auto consider = [&](std::size_t i) {
        const double dy = (yAt(i) - py) * yScale;
        const double d = gapSquared(i) + dy * dy;
        if (d < best || (d == best && i < bestIndex)) {
            best = d;
            bestIndex = i;
        }
    };
    for (std::size_t i = low; i < count && gapSquared(i) <= best; ++i) consider(i);
    for (std::size_t i = low; i > 0 && gapSquared(i - 1) <= best; --i) consider(i - 1);
    return bestIndex;
}

// A band on an axis: start <= end in axis units.
struct BandSpan {
    double start = 0;
    double end = 0;
    bool operator==(const BandSpan&) const = default;
};

// The band moved by dx, its width kept and pushed back inside [low, high];
// a band wider than the limits becomes [low, high].
BandSpan DragBand(BandSpan band, double dx, double low, double high);

enum class BandEdge { Start, End };

// One edge moved to `position`, kept inside [low, high] and at least
// minWidth away from the other edge (the other edge never moves).
BandSpan ResizeBandEdge(BandSpan band, BandEdge edge, double position, double minWidth, double low,
                        double high);

// Left ends of the texts at a horizontal band's edges: the start's left of
// its edge and the end's right of it. A text that would leave the plot goes
// to its edge's other side, and should that lay it over the other text, the
// other one moves aside, away from the plot edge that caused it.
struct BandEdgeTexts {
    double startX = 0;
    double endX = 0;
    bool operator==(const BandEdgeTexts&) const = default;
};
BandEdgeTexts PlaceBandEdgeTexts(double startAt, double endAt, double startWidth, double endWidth, double plotLeft,
                                 double plotRight);

// The zoom steps of a chart: each zoom records the view it leaves. Undoing
// one step returns the view before the last zoom; undoing all returns the
// view before the first. While the history is off, only that first view is
// kept, and undoing a step undoes everything (a chart without history always
// unzooms to where it started).
template <class View>
class ZoomHistory {
public:
    void push(View before) {
        if (enabled_ || steps_.empty()) steps_.push_back(std::move(before));
    }
    std::optional<View> undoStep() {
        if (!enabled_) return undoAll();
        if (steps_.empty()) return std::nullopt;
        View last = std::move(steps_.back());
        steps_.pop_back();
        return last;
    }
    std::optional<View> undoAll() {
        if (steps_.empty()) return std::nullopt;
        View first = std::move(steps_.front());
        steps_.clear();
        return first;
    }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }
    bool zoomed() const { return !steps_.empty(); }
    std::size_t depth() const { return steps_.size(); }
    void clear() { steps_.clear(); }

private:
    std::vector<View> steps_;
    bool enabled_ = true;
};

struct AxisSpanRange {
    double lower = 0;
    double upper = 0;
    bool operator==(const AxisSpanRange&) const = default;
};

// The range a full-height vertical axis needs so that `shown` lands between
// the fractions startFraction and endFraction of the plot height, counted
// from the top (0 = top, 1 = bottom). Fractions are clamped to [0, 1]; an
// empty or inverted span leaves the range as it is.
AxisSpanRange PartialSpanRange(AxisSpanRange shown, double startFraction, double endFraction);

// A tick step on a date-time axis: `count` units.
enum class DateTickUnit { Millisecond, Second, Minute, Hour, Day, Month, Year };

struct DateTickStep {
    DateTickUnit unit = DateTickUnit::Day;
    int count = 1;
    bool operator==(const DateTickStep&) const = default;
};

// Nominal length of a step in days (a month counts 30.4375 days, a year
// 365.25).
double DateTickStepDays(DateTickStep step);

// The smallest step of the ladder 1 2 5 10 20 50 100 200 500 ms, 1 2 5 10 15
// 30 s, 1 2 5 10 15 30 min, 1 2 3 6 12 h, 1 2 7 14 days, 1 2 3 6 months,
// 1 2 5 10 20 50 100 years whose ticks lie at least minPixels apart when
// spanDays fills pixelWidth, and never finer than one `finest` unit (the
// finest field the labels show, so neighbouring labels always differ). The
// largest step when none fits; 1 day for an empty or non-finite span or
// width.
DateTickStep ChooseDateTickStep(double spanDays, double pixelWidth, double minPixels,
                                DateTickUnit finest = DateTickUnit::Millisecond);

// Tick positions inside [lower, upper] for the step, on whole units counted
// from midnight (time units), from the first of the month (days: day 1, 1+n,
// ...), from January (months) or from year 0 (years), so the labels read as
// round values. At most maxTicks positions; none for an inverted or
// non-finite range or one outside the calendar.
std::vector<TDateTime> DateTicks(TDateTime lower, TDateTime upper, DateTickStep step,
                                 std::size_t maxTicks = 1000);

// A rectangle in pixels; right and bottom are exclusive, as on the screen.
struct PixelRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// True when the two rectangles share an area; rectangles that only touch
// (one's right edge is the other's left edge) do not overlap.
bool RectsOverlap(const PixelRect& a, const PixelRect& b);

// Where the text box (width x height pixels) of a vertical line at x pixel
// `lineAt` goes inside `plot`: `gap` pixels beside the line and from the
// plot's top or bottom edge. Of the places top right, top left, bottom right
// and bottom left of the line, in this order of preference, those inside the
// plot compete and the one that overlaps the fewest of `avoid` (what is
// drawn near the line) wins. A box that fits on neither side of the line is
// pushed inside the plot from its right edge (and starts at its left edge
// when the plot is narrower than the box); one taller than the plot starts
// at its top.
PixelRect PlaceVerticalLineLabel(double lineAt, double width, double height, const PixelRect& plot,
                                 std::span<const PixelRect> avoid, double gap = 2);

// The top of the text box of a horizontal line at y pixel `lineAt`: `gap`
// pixels above the line, or below it where above would leave the plot (at
// the plot's top when it fits neither way).
double PlaceHorizontalLineLabel(double lineAt, double height, const PixelRect& plot, double gap = 1);

// The value text of a horizontal line: the line's y pixel and the size of
// the text's box.
struct HorizontalLineText {
    double lineAt = 0;
    double width = 0;
    double height = 0;
};

// The boxes of the value texts of the horizontal lines across one plot, in
// the order of `texts` (lines of different axes may lie at nearby heights).
// Each text goes at the plot's right end, `margin` pixels from its right
// edge, 1 pixel above its own line; below it where above would leave the
// plot or lie across another of the lines (which may be drawn over the
// text) and below does neither; else as PlaceHorizontalLineLabel puts it.
// A text that would cover one placed before it moves left, to `spacing`
// pixels beside the box it would cover, until it covers none; it stays at
// its own line. Where the plot has no such room left of the others the
// text keeps the right end.
std::vector<PixelRect> PlaceHorizontalLineLabels(std::span<const HorizontalLineText> texts, const PixelRect& plot,
                                                 double margin = 3, double spacing = 2);

}  // namespace jov::platform
