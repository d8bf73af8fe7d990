/*
 * Computes chart geometry without drawing: which curve points to keep, where dragged bands end up,
 * where date ticks fall and where labels fit. Nothing is remembered between calls; results depend
 * on the arguments alone. Curves are thinned in two stages, ColumnEnvelope first and
 * DouglasPeucker on blocks of its result, and come back as ascending indices into the caller's
 * arrays. Date axes also take two steps: ChooseDateTickStep picks a step from a ladder, then
 * DateTicks lays it over the range.
 */
#include "platform/chartgeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace jov::platform {

namespace {

// Squared distance of p from the segment a-b (all scaled).
double SegmentDistanceSquared(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double lengthSquared = dx * dx + dy * dy;
    double t = 0;
    // The projection is clamped so that points beyond an end measure to that end: for (5,3) and
    // the segment (0,0)-(4,0), t is 20/16, cut to 1, and the result is 1 + 9 = 10. With both ends
    // equal t stays 0, which avoids dividing by zero.
    if (lengthSquared > 0) t = std::clamp(((px - ax) * dx + (py - ay) * dy) / lengthSquared, 0.0, 1.0);
    const double ex = px - (ax + t * dx);
    const double ey = py - (ay + t * dy);
    return ex * ex + ey * ey;
}

}  // namespace

// Works off a stack of index ranges instead of recursing, so long curves cannot exhaust the call
// stack. Ranges are handled out of order; the keep flags restore the index order at the end. The
// tolerance is in scaled units, like the distances.
std::vector<std::size_t> DouglasPeucker(std::span<const double> x, std::span<const double> y,
                                        double tolerance, double xScale, double yScale) {
    const std::size_t count = std::min(x.size(), y.size());
    std::vector<std::size_t> kept;
    if (count == 0) return kept;
    if (count <= 2) {
        for (std::size_t i = 0; i < count; ++i) kept.push_back(i);
        return kept;
    }
    std::vector<bool> keep(count, false);
    keep.front() = keep.back() = true;
    const double toleranceSquared = tolerance * tolerance;
    std::vector<std::pair<std::size_t, std::size_t>> stretches{{0, count - 1}};
    while (!stretches.empty()) {
        const auto [first, last] = stretches.back();
        stretches.pop_back();
        if (last - first < 2) continue;
        const double ax = x[first] * xScale, ay = y[first] * yScale;
        const double bx = x[last] * xScale, by = y[last] * yScale;
        // Starts below any squared distance, so that even a point lying on the segment is recorded
        // as the farthest.
        double farthest = -1;
        std::size_t farthestIndex = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double d = SegmentDistanceSquared(x[i] * xScale, y[i] * yScale, ax, ay, bx, by);
            if (d > farthest) {
                farthest = d;
                farthestIndex = i;
            }
        }
        // Points (0,0), (1,3), (2,0) with tolerance 2 give 9 > 4, so the middle one stays. The
        // split index lies strictly inside the range, so both halves are shorter and the loop
        // ends.
        if (farthest > toleranceSquared) {
            keep[farthestIndex] = true;
            stretches.emplace_back(first, farthestIndex);
            stretches.emplace_back(farthestIndex, last);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (keep[i]) kept.push_back(i);
    }
    return kept;
}

namespace {

// The points of one column run: where it starts and its extremes so far.
struct ColumnRun {
    std::size_t first = 0;
    std::size_t lowest = 0;
    std::size_t highest = 0;
};

// Appends the run's first, extremes and last (`last` inclusive) in index
// order, each once.
void KeepColumnRun(const ColumnRun& run, std::size_t last, std::vector<std::size_t>& kept) {
    // The extremes may occur in either order and may coincide with the first or last point.
    // Sorting them and skipping indices not above the last kept one handles both: first 4, lowest
    // 9, highest 6, last 9 adds 4, 6, 9.
    const auto [low, high] = std::minmax(run.lowest, run.highest);
    for (std::size_t index : {run.first, low, high, last}) {
        if (kept.empty() || kept.back() < index) kept.push_back(index);
    }
}

}  // namespace

// Keeps at most four points for each run of consecutive points in one column, which preserves the
// vertical extent of dense curves. The column width is in scaled units and must be above zero,
// since it divides.
std::vector<std::size_t> ColumnEnvelope(std::span<const double> x, std::span<const double> y, double columnWidth,
                                        double xScale) {
    const std::size_t count = std::min(x.size(), y.size());
    std::vector<std::size_t> kept;
    if (count == 0) return kept;
    const double columnsPerUnit = xScale / columnWidth;
    // Columns are counted from the first point, not from the plot's edge. With scale 10 and width
    // 0.5 there are 20 columns per unit, so a point 0.12 after the first lies in column 2.
    const auto columnOf = [&](std::size_t i) { return std::floor((x[i] - x[0]) * columnsPerUnit); };
    ColumnRun run;
    double column = columnOf(0);
    for (std::size_t i = 1; i < count; ++i) {
        const double here = columnOf(i);
        if (here != column) {
            KeepColumnRun(run, i - 1, kept);
            run = ColumnRun{i, i, i};
            column = here;
            continue;
        }
        // Strict comparisons keep the earliest of equal extremes.
        if (y[i] < y[run.lowest]) run.lowest = i;
        if (y[i] > y[run.highest]) run.highest = i;
    }
    // The last run has no following column to close it, so it is closed here.
    KeepColumnRun(run, count - 1, kept);
    return kept;
}

std::vector<std::size_t> ReducePolyline(std::span<const double> x, std::span<const double> y, double tolerance,
                                        double xScale, double yScale) {
    // Envelope points per Douglas-Peucker block: about 64 columns, where a
    // block boundary costs one point more than needed at most.
    constexpr std::size_t kBlockPoints = 256;
    // The tolerance is shared by the two stages: a tolerance of 1 gives columns 0.5 wide and a
    // Douglas-Peucker threshold of 0.5.
    const double half = tolerance / 2;
    const std::vector<std::size_t> envelope = ColumnEnvelope(x, y, half, xScale);
    // The envelope's coordinates are copied side by side because DouglasPeucker takes contiguous
    // spans. Its indices are relative to the block and are mapped back through envelope[start +
    // i].
    std::vector<double> envelopeX, envelopeY;
    envelopeX.reserve(envelope.size());
    envelopeY.reserve(envelope.size());
    for (std::size_t i : envelope) {
        envelopeX.push_back(x[i]);
        envelopeY.push_back(y[i]);
    }
    std::vector<std::size_t> kept;
    const std::span<const double> blockX(envelopeX), blockY(envelopeY);
    for (std::size_t start = 0; start < envelope.size();) {
        const std::size_t length = std::min(kBlockPoints, envelope.size() - start);
        const auto blockKept =
            DouglasPeucker(blockX.subspan(start, length), blockY.subspan(start, length), half, xScale, yScale);
        for (std::size_t i : blockKept) {
            // Neighbouring blocks share their boundary point.
            if (kept.empty() || kept.back() < envelope[start + i]) kept.push_back(envelope[start + i]);
        }
        // The next block starts on this block's last point, while the final block steps past the
        // end. For 300 envelope points the blocks are 0..255 and 255..299, then start becomes 300.
        // A final step of length - 1 would leave one point over and never finish.
        start += length == envelope.size() - start ? length : length - 1;
    }
    return kept;
}

std::optional<std::size_t> NearestPointIndex(std::span<const double> x, std::span<const double> y,
                                             double px, double py, double xScale, double yScale) {
    // The shorter span sets the count, so neither accessor reads past its end.
    return NearestPointIndexBy(
        std::min(x.size(), y.size()), [&](std::size_t i) { return x[i]; }, [&](std::size_t i) { return y[i]; }, px,
        py, xScale, yScale);
}

BandSpan DragBand(BandSpan band, double dx, double low, double high) {
    const double width = band.end - band.start;
    // A band as wide as the limits or wider fills them. This must be tested first, as std::clamp
    // needs its lower bound not above its upper one.
    if (width >= high - low) return {low, high};
    double start = band.start + dx;
    // Only the position is limited, never the width: band 2..5 moved by 10 within 0..10 ends at
    // 7..10.
    start = std::clamp(start, low, high - width);
    return {start, start + width};
}

BandSpan ResizeBandEdge(BandSpan band, BandEdge edge, double position, double minWidth, double low,
                        double high) {
    if (edge == BandEdge::Start) {
        const double limit = band.end - minWidth;
        band.start = std::max(low, std::min(position, limit));
        // Applied again because the outer limit may have pushed the edge too far: the minimum
        // width wins over it. With end 5, minimum width 2 and low 4, the start becomes 3, not 4.
        band.start = std::min(band.start, limit);
    } else {
        const double limit = band.start + minWidth;
        band.end = std::min(high, std::max(position, limit));
        band.end = std::max(band.end, limit);
    }
    return band;
}

BandEdgeTexts PlaceBandEdgeTexts(double startAt, double endAt, double startWidth, double endWidth, double plotLeft,
                                 double plotRight) {
    constexpr double kGap = 1;
    const auto outside = [&](double x, double width) { return x < plotLeft || x + width > plotRight; };
    // Preferred places are outside the band, the start text to its left and the end text to its
    // right. A text that would leave the plot is turned to the inner side of its edge.
    BandEdgeTexts texts{startAt - startWidth - kGap, endAt + kGap};
    const bool startTurned = outside(texts.startX, startWidth);
    const bool endTurned = outside(texts.endX, endWidth);
    if (startTurned) texts.startX = startAt + kGap;
    if (endTurned) texts.endX = endAt - endWidth - kGap;
    const bool overlap = texts.startX < texts.endX + endWidth && texts.endX < texts.startX + startWidth;
    // The turned text stays at its edge and the other gives way; if both turned, the end text
    // moves. With edges 2 and 10, widths 20 and plot 0..100, the start text turns to 3..23 and the
    // end text moves from 11 to 24.
    if (overlap && startTurned) {
        texts.endX = texts.startX + startWidth + kGap;
    } else if (overlap && endTurned) {
        texts.startX = texts.endX - startWidth - kGap;
    }
    return texts;
}

AxisSpanRange PartialSpanRange(AxisSpanRange shown, double startFraction, double endFraction) {
    const double start = std::clamp(startFraction, 0.0, 1.0);
    const double end = std::clamp(endFraction, 0.0, 1.0);
    // Written as a negation so that NaN fractions also return the range unchanged, as do equal
    // ones, which would divide by zero.
    if (!(end > start)) return shown;
    const double span = (shown.upper - shown.lower) / (end - start);
    // The fractions count downwards from the upper end. Showing 0..10 between 0.25 and 0.75 gives
    // a span of 20 and an upper end of 15, so the result is -5..15.
    const double upper = shown.upper + start * span;
    return {upper - span, upper};
}

namespace {

// Mean lengths, used to compare step sizes with pixels; calendar ticks themselves follow the real
// months and years.
constexpr double kMonthDays = 30.4375;
constexpr double kYearDays = 365.25;

// Must stay in ascending order, because ChooseDateTickStep takes the first step wide enough and
// falls back on the last.
constexpr std::array kDateTickLadder{
    DateTickStep{DateTickUnit::Millisecond, 1},   DateTickStep{DateTickUnit::Millisecond, 2},
    DateTickStep{DateTickUnit::Millisecond, 5},   DateTickStep{DateTickUnit::Millisecond, 10},
    DateTickStep{DateTickUnit::Millisecond, 20},  DateTickStep{DateTickUnit::Millisecond, 50},
    DateTickStep{DateTickUnit::Millisecond, 100}, DateTickStep{DateTickUnit::Millisecond, 200},
    DateTickStep{DateTickUnit::Millisecond, 500}, DateTickStep{DateTickUnit::Second, 1},
    DateTickStep{DateTickUnit::Second, 2},        DateTickStep{DateTickUnit::Second, 5},
    DateTickStep{DateTickUnit::Second, 10},       DateTickStep{DateTickUnit::Second, 15},
    DateTickStep{DateTickUnit::Second, 30},       DateTickStep{DateTickUnit::Minute, 1},
    DateTickStep{DateTickUnit::Minute, 2},        DateTickStep{DateTickUnit::Minute, 5},
    DateTickStep{DateTickUnit::Minute, 10},       DateTickStep{DateTickUnit::Minute, 15},
    DateTickStep{DateTickUnit::Minute, 30},       DateTickStep{DateTickUnit::Hour, 1},
    DateTickStep{DateTickUnit::Hour, 2},          DateTickStep{DateTickUnit::Hour, 3},
    DateTickStep{DateTickUnit::Hour, 6},          DateTickStep{DateTickUnit::Hour, 12},
    DateTickStep{DateTickUnit::Day, 1},           DateTickStep{DateTickUnit::Day, 2},
    DateTickStep{DateTickUnit::Day, 7},           DateTickStep{DateTickUnit::Day, 14},
    DateTickStep{DateTickUnit::Month, 1},         DateTickStep{DateTickUnit::Month, 2},
    DateTickStep{DateTickUnit::Month, 3},         DateTickStep{DateTickUnit::Month, 6},
    DateTickStep{DateTickUnit::Year, 1},          DateTickStep{DateTickUnit::Year, 2},
    DateTickStep{DateTickUnit::Year, 5},          DateTickStep{DateTickUnit::Year, 10},
    DateTickStep{DateTickUnit::Year, 20},         DateTickStep{DateTickUnit::Year, 50},
    DateTickStep{DateTickUnit::Year, 100},
};

double UnitDays(DateTickUnit unit) {
    switch (unit) {
        case DateTickUnit::Millisecond: return 1.0 / kMsPerDay;
        case DateTickUnit::Second: return 1.0 / kSecondsPerDay;
        case DateTickUnit::Minute: return 1.0 / 1440.0;
        case DateTickUnit::Hour: return 1.0 / 24.0;
        case DateTickUnit::Day: return 1.0;
        case DateTickUnit::Month: return kMonthDays;
        case DateTickUnit::Year: return kYearDays;
    }
    return 1.0;
}

// Ticks of a time unit (ms to hours): whole multiples of the step counted
// from midnight, computed in integer milliseconds so they never drift.
void TimeTicks(TDateTime lower, TDateTime upper, DateTickStep step, std::size_t maxTicks,
               std::vector<TDateTime>& ticks) {
    // Rounding the unit to whole milliseconds removes the error of the day fraction; 15 minutes
    // gives 60000 * 15 = 900000.
    const double stepMs = std::round(UnitDays(step.unit) * kMsPerDay) * step.count;
    const double day = std::floor(lower);
    // The lower bound is rounded to a thousandth of a millisecond before ceil. Otherwise a bound
    // of 06:00 stored a hair too late would make an hourly axis begin at 07:00.
    double tickMs = std::ceil(std::round((lower - day) * kMsPerDay * 1000.0) / 1000.0 / stepMs) * stepMs;
    for (TDateTime tick = day + tickMs / kMsPerDay; tick <= upper && ticks.size() < maxTicks;
         tick = day + tickMs / kMsPerDay) {
        // That rounding can also place the first tick just before the lower bound, so it is tested
        // again.
        if (tick >= lower) ticks.push_back(tick);
        tickMs += stepMs;
    }
}

// Ticks of calendar units: days within each month (1, 1+n, ...), months
// counted from January, years from year 0.
void CalendarTicks(TDateTime lower, TDateTime upper, DateTickStep step, std::size_t maxTicks,
                   std::vector<TDateTime>& ticks) {
    DateTimeFields fields;
    if (!DecodeDateTime(lower, fields)) return;
    int year = fields.year;
    int month = fields.month;
    if (step.unit == DateTickUnit::Year) {
        // Steps back to a multiple of the count, at or before the lower bound: 2023 with step 5
        // starts at 2020.
        year -= year % step.count;
        month = 1;
    } else if (step.unit == DateTickUnit::Month) {
        // August with step 3 gives 8 - 7 % 3 = 7, so quarters begin in January, April, July and
        // October wherever the axis starts.
        month -= (month - 1) % step.count;
    }
    while (ticks.size() < maxTicks && year <= 9999) {
        if (step.unit == DateTickUnit::Day) {
            // Counting restarts in each month: step 7 gives days 1, 8, 15, 22, 29 and then the
            // next 1st, so the last gap of a month is shorter.
            for (int day = 1; day <= DaysInMonth(year, month) && ticks.size() < maxTicks; day += step.count) {
                const TDateTime tick = EncodeDate(year, month, day);
                if (tick > upper) return;
                if (tick >= lower) ticks.push_back(tick);
            }
        } else if (year >= 1) {
            const TDateTime tick = EncodeDate(year, month, 1);
            if (tick > upper) return;
            if (tick >= lower) ticks.push_back(tick);
        }
        const int months = step.unit == DateTickUnit::Year ? 12 * step.count
                           : step.unit == DateTickUnit::Month ? step.count
                                                              : 1;
        month += months;
        // Carries surplus months into the year: November plus 3 is 14, which becomes February of
        // the next year. A 5-year step adds 60 months and so returns to January.
        year += (month - 1) / 12;
        month = (month - 1) % 12 + 1;
    }
}

}  // namespace

double DateTickStepDays(DateTickStep step) { return UnitDays(step.unit) * step.count; }

DateTickStep ChooseDateTickStep(double spanDays, double pixelWidth, double minPixels, DateTickUnit finest) {
    // An empty or unusable axis gets a one-day step, which also keeps the division below valid.
    if (!std::isfinite(spanDays) || !std::isfinite(pixelWidth) || spanDays <= 0 || pixelWidth <= 0) {
        return {DateTickUnit::Day, 1};
    }
    const double pixelsPerDay = pixelWidth / spanDays;
    for (const DateTickStep& step : kDateTickLadder) {
        // Relies on DateTickUnit being declared from the shortest unit to the longest, as does the
        // choice in DateTicks.
        if (step.unit < finest) continue;
        // Ten days on 800 pixels give 80 pixels per day; with a minimum of 60, the 12-hour step
        // (40) is passed over and one day is chosen.
        if (DateTickStepDays(step) * pixelsPerDay >= minPixels) return step;
    }
    return kDateTickLadder.back();
}

std::vector<TDateTime> DateTicks(TDateTime lower, TDateTime upper, DateTickStep step, std::size_t maxTicks) {
    std::vector<TDateTime> ticks;
    DateTimeFields unused;
    // The negated comparison also rejects NaN bounds. A count below 1 would divide by zero or
    // never advance, and bounds that cannot be decoded have no calendar date to start from.
    if (!(upper >= lower) || step.count < 1 || !DecodeDateTime(lower, unused) || !DecodeDateTime(upper, unused)) {
        return ticks;
    }
    if (step.unit <= DateTickUnit::Hour) {
        TimeTicks(lower, upper, step, maxTicks, ticks);
    } else {
        CalendarTicks(lower, upper, step, maxTicks, ticks);
    }
    return ticks;
}

bool RectsOverlap(const PixelRect& a, const PixelRect& b) {
    // The strict comparisons mean that boxes sharing only an edge do not overlap.
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

PixelRect PlaceVerticalLineLabel(double lineAt, double width, double height, const PixelRect& plot,
                                 std::span<const PixelRect> avoid, double gap) {
    // Candidates are listed in order of preference: right of the line before left, and the top row
    // before the bottom one.
    std::vector<double> columns;
    if (lineAt + gap + width <= plot.right) columns.push_back(lineAt + gap);
    if (lineAt - gap - width >= plot.left) columns.push_back(lineAt - gap - width);
    // When neither side has room, the label is shifted into the plot across the line; if it is
    // wider than the plot, its left end stays visible.
    if (columns.empty()) columns.push_back(std::max(plot.left, std::min(lineAt + gap, plot.right - width)));
    std::vector<double> rows{plot.top + gap};
    // The bottom row counts only if it lies lower than the top one. A label too tall for the gap
    // starts at the plot's top edge.
    if (plot.bottom - gap - height > plot.top + gap) rows.push_back(plot.bottom - gap - height);
    if (plot.top + gap + height > plot.bottom) rows.front() = plot.top;

    PixelRect best;
    std::size_t fewest = std::numeric_limits<std::size_t>::max();
    for (const double top : rows) {
        for (const double left : columns) {
            const PixelRect box{left, top, left + width, top + height};
            const auto covered = static_cast<std::size_t>(
                std::count_if(avoid.begin(), avoid.end(), [&](const PixelRect& r) { return RectsOverlap(box, r); }));
            // Strictly fewer, so on a tie the earlier candidate stays. If only the top right place
            // covers an avoided box, the top left one wins with 0.
            if (covered < fewest) {
                fewest = covered;
                best = box;
            }
        }
    }
    return best;
}

double PlaceHorizontalLineLabel(double lineAt, double height, const PixelRect& plot, double gap) {
    const double above = lineAt - gap - height;
    // Above the line is preferred: a line at 10 with height 12 and gap 1 would start at -3 in a
    // plot from 0, so the label goes below at 11.
    if (above >= plot.top) return above;
    const double below = lineAt + gap;
    return below + height <= plot.bottom ? below : plot.top;
}

namespace {

// The box of `text` at its height with its right end at `right`, moved left
// past every box of `placed` it would cover; nullopt when that leaves the plot.
std::optional<PixelRect> LeftOfPlaced(const HorizontalLineText& text, double top, double right,
                                      std::span<const PixelRect> placed, const PixelRect& plot, double spacing) {
    for (;;) {
        const PixelRect box{right - text.width, top, right, top + text.height};
        if (box.left < plot.left) return std::nullopt;
        std::optional<double> coveredLeft;
        for (const PixelRect& other : placed) {
            // Takes the leftmost edge of all covered boxes, so one move clears them together; the
            // loop then tests again, since the new place may meet others. A text 30 wide ending at
            // 100 over a box from 80, with spacing 4, moves to 46..76.
            if (RectsOverlap(box, other)) coveredLeft = std::min(coveredLeft.value_or(other.left), other.left);
        }
        if (!coveredLeft) return box;
        right = *coveredLeft - spacing;  // each step passes at least one box
    }
}

// The top of text `index`'s box: above its line, or below it, whichever
// stays inside the plot and lies across no other line.
double TopClearOfOtherLines(std::span<const HorizontalLineText> texts, std::size_t index, const PixelRect& plot) {
    constexpr double kGap = 1;
    const HorizontalLineText& text = texts[index];
    const auto clear = [&](double top) {
        if (top < plot.top || top + text.height > plot.bottom) return false;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // A line that just touches the box's edge already counts as crossing it.
            if (i != index && texts[i].lineAt >= top && texts[i].lineAt <= top + text.height) return false;
        }
        return true;
    };
    for (const double top : {text.lineAt - kGap - text.height, text.lineAt + kGap}) {
        if (clear(top)) return top;
    }
    // With both places blocked, the other lines are disregarded and only the plot's limits count.
    return PlaceHorizontalLineLabel(text.lineAt, text.height, plot, kGap);
}

}  // namespace

// Places the texts in the given order, each giving way to those before it, so earlier texts keep
// the right margin. The result has one box per text, at the same index.
std::vector<PixelRect> PlaceHorizontalLineLabels(std::span<const HorizontalLineText> texts, const PixelRect& plot,
                                                 double margin, double spacing) {
    std::vector<PixelRect> placed;
    placed.reserve(texts.size());
    for (std::size_t index = 0; index < texts.size(); ++index) {
        const HorizontalLineText& text = texts[index];
        const double top = TopClearOfOtherLines(texts, index, plot);
        const double right = plot.right - margin;
        // A text with no room left goes to the right margin even if it covers another, rather than
        // being dropped.
        placed.push_back(LeftOfPlaced(text, top, right, placed, plot, spacing)
                             .value_or(PixelRect{right - text.width, top, right, top + text.height}));
    }
    return placed;
}

}  // namespace jov::platform
