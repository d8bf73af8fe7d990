/*
 * Checks the plot geometry in platform/chartgeometry.h without drawing anything: reducing
 * polylines, finding the nearest point, moving bands, placing texts, undoing zooms and choosing
 * axis ranges and date ticks. Most tests walk a table of named rows and compare the result with
 * numbers worked out by hand. The line reductions are also run over the generated lines of
 * RandomLines, where ExpectWithinTolerance measures the result with DistanceFromPolyline instead
 * of comparing indexes. NearestPointIndex is likewise held against a plain scan of the points.
 * Positions and tolerances are in pixels once data values are multiplied by xScale and yScale, and
 * dates count in days.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "platform/chartgeometry.h"
#include "platform/format.h"

using namespace jov::platform;

namespace {

using Indexes = std::vector<std::size_t>;

// The tolerance applies to scaled distances, so x and y are multiplied by their scales before a
// point is measured against the chord. A point is dropped at a distance equal to the tolerance and
// kept only beyond it.
TEST(DouglasPeucker, KeepsWhatStandsOutOfTheChord) {
    struct Row {
        const char* name;
        std::vector<double> x, y;
        double tolerance, xScale, yScale;
        Indexes expect;
    };
    // The two spike rows differ only in tolerance. Once the spike (2,5) is kept, point (1,0) is
    // measured against the chord from (0,0) to (2,5): 5 / sqrt(29) = 0.93, which is kept at 0.5
    // and dropped at 1. The vertical run needs the distance to the segment, not to the endless
    // line: y = 10 lies on the line through 0 and 5 but 5 past its end, so it stays.
    const Row rows[] = {
        {"empty", {}, {}, 1, 1, 1, {}},
        {"one point", {0}, {5}, 1, 1, 1, {0}},
        {"two points", {0, 1}, {5, 9}, 1, 1, 1, {0, 1}},
        {"straight line collapses to its ends", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, 0.01, 1, 1, {0, 4}},
        {"a spike above tolerance stays with its foot points", {0, 1, 2, 3, 4}, {0, 0, 5, 0, 0}, 0.5, 1, 1,
         {0, 1, 2, 3, 4}},
        {"a spike's foot points go at a coarser tolerance", {0, 1, 2, 3, 4}, {0, 0, 5, 0, 0}, 1, 1, 1,
         {0, 2, 4}},
        {"a bump below tolerance goes", {0, 1, 2, 3, 4}, {0, 0, 0.4, 0, 0}, 0.5, 1, 1, {0, 4}},
        {"distance exactly at tolerance goes", {0, 1, 2}, {0, 1, 0}, 1, 1, 1, {0, 2}},
        {"y scale turns a small bump into pixels", {0, 1, 2, 3, 4}, {0, 0, 0.4, 0, 0}, 0.5, 1, 10,
         {0, 1, 2, 3, 4}},
        {"x scale shrinks the chord's neighbourhood", {0, 100, 200}, {0, 3, 0}, 0.5, 0.01, 0.1, {0, 2}},
        {"step keeps both corners", {0, 1, 2, 3, 4, 5}, {0, 0, 0, 10, 10, 10}, 1, 1, 1, {0, 2, 3, 5}},
        {"point beyond the chord's end counts its distance to the end", {0, 1, 2}, {0, 0, 0}, 0.5, 1, 1,
         {0, 2}},
        {"equal x (vertical run) keeps the turning point", {0, 0, 0}, {0, 10, 5}, 1, 1, 1, {0, 1, 2}},
    };
    for (const auto& row : rows) {
        // The rows share the same assertion, so the trace is what tells in a failure message which
        // row was running.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DouglasPeucker(row.x, row.y, row.tolerance, row.xScale, row.yScale), row.expect);
    }
}

// A sine of amplitude 100 over x = 0, 1, 2, ... with the given period.
struct SineLine {
    // The tests unpack a SineLine with a structured binding, `const auto [x, y]`, which goes by
    // the order and number of the members: swapping x and y would swap the data, and a third
    // member would stop those lines from compiling.
    std::vector<double> x, y;
    SineLine(std::size_t count, double period) : x(count), y(count) {
        for (std::size_t i = 0; i < count; ++i) {
            x[i] = static_cast<double>(i);
            // The period counts samples, since x is the index: with a period of 100000 a million
            // points hold ten full waves.
            y[i] = std::sin(static_cast<double>(i) * 2 * std::numbers::pi / period) * 100.0;
        }
    }
};

// A million samples share 1600 px, so x is scaled by 0.0016. The y scale is 1, which makes the
// amplitude of 100 a height in pixels.
TEST(DouglasPeucker, AMillionPointSineStaysCloseAndShrinks) {
    constexpr std::size_t kCount = 1'000'000;
    const auto [x, y] = SineLine(kCount, 100000.0);
    const double tolerance = 0.5;
    const Indexes kept = DouglasPeucker(x, y, tolerance, 1600.0 / kCount, 1.0);
    ASSERT_GE(kept.size(), 2u);
    EXPECT_LT(kept.size(), 2000u);
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_EQ(kept.back(), kCount - 1);
    // Every dropped point lies within the tolerance of the kept polyline
    // (checked vertically at its x, which bounds the perpendicular distance).
    for (std::size_t k = 1; k < kept.size(); ++k) {
        const std::size_t a = kept[k - 1], b = kept[k];
        // Checking one dropped point in 97 keeps the loop short, and starting at a + 1 still
        // covers the first dropped point of each gap.
        for (std::size_t i = a + 1; i < b; i += 97) {
            const double t = (x[i] - x[a]) / (x[b] - x[a]);
            const double onChord = y[a] + t * (y[b] - y[a]);
            // The vertical gap can be larger than the perpendicular distance that the reduction
            // limits. A wave is 160 px wide here, so the sine climbs at most 100 * 2 * pi / 160 =
            // 3.9 px per px, and on such a slope the vertical gap is about four times the
            // perpendicular one. Hence the factor 4.
            ASSERT_LE(std::abs(onChord - y[i]), tolerance * 4) << i;
        }
    }
}

// A run is a stretch of consecutive points in one column, and it keeps up to four indexes: its
// first, lowest, highest and last point, in index order and without repeats.
TEST(ColumnEnvelope, KeepsEachColumnRunsEndsAndExtremes) {
    struct Row {
        const char* name;
        std::vector<double> x, y;
        double columnWidth, xScale;
        Indexes expect;
    };
    // In the row with one column the values 5, 9, 1, 4, 6, 3 keep index 0 (first), 1 (highest), 2
    // (lowest) and 5 (last). In the last row x goes 0, 1.5, 0.5, 0.6, so the columns are 0, 1, 0,
    // 0. Merging both visits to column 0 would drop index 2, which is neither an end nor an
    // extreme there; as a run of its own, {2, 3} keeps both points.
    const Row rows[] = {
        {"empty", {}, {}, 1, 1, {}},
        {"one point", {0}, {5}, 1, 1, {0}},
        {"one column: first, lowest, highest, last", {0, 0.1, 0.2, 0.3, 0.4, 0.5}, {5, 9, 1, 4, 6, 3}, 1, 1,
         {0, 1, 2, 5}},
        {"highest after lowest keeps index order", {0, 0.1, 0.2, 0.3, 0.4}, {5, 1, 4, 9, 6}, 1, 1, {0, 1, 3, 4}},
        {"first and last as extremes are kept once", {0, 0.5, 0.9}, {1, 5, 9}, 1, 1, {0, 2}},
        {"every point in its own column stays", {0, 1, 2, 3}, {4, 0, 4, 0}, 1, 1, {0, 1, 2, 3}},
        {"columns counted from the first x", {10, 10.4, 10.6, 11.2, 11.5}, {0, 3, 1, 2, 0}, 1, 1, {0, 1, 2, 3, 4}},
        {"two columns of three", {0, 0.3, 0.6, 1.0, 1.3, 1.6}, {2, 0, 1, 5, 9, 7}, 1, 1, {0, 1, 2, 3, 4, 5}},
        {"a flat column keeps its ends", {0, 0.2, 0.4, 0.6, 0.8}, {3, 3, 3, 3, 3}, 1, 1, {0, 4}},
        {"x scale narrows the columns", {0, 1, 2, 3}, {0, 5, 0, 5}, 0.5, 0.25, {0, 1, 2, 3}},
        {"a point back in an earlier column starts a new run", {0, 1.5, 0.5, 0.6}, {0, 1, 2, 3}, 1, 1,
         {0, 1, 2, 3}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ColumnEnvelope(row.x, row.y, row.columnWidth, row.xScale), row.expect);
    }
}

// Scaled distance of point i from the polyline through `kept`, over the
// few kept segments around i's own (an upper bound of the distance from the
// whole polyline).
double DistanceFromPolyline(const std::vector<double>& x, const std::vector<double>& y, const Indexes& kept,
                            std::size_t i, double xScale, double yScale) {
    constexpr std::size_t kAround = 4;
    // Counts the kept indexes up to and including i, so the segment that holds i starts at
    // kept[own - 1]. With kept = {0, 4, 9} and i = 5, own is 2 and the segment starts at index 4.
    const auto own = static_cast<std::size_t>(std::upper_bound(kept.begin(), kept.end(), i) - kept.begin());
    const double px = x[i] * xScale, py = y[i] * yScale;
    double best = INFINITY;
    // The indexes are unsigned, so own - kAround would wrap round to a huge number near the start
    // of the line; the comparison makes the loop begin at 0 there.
    for (std::size_t k = own > kAround ? own - kAround : 0; k < std::min(kept.size(), own + kAround); ++k) {
        // The last kept point is paired with itself. That segment of no length also makes a line
        // with a single kept point measurable, as the loop would otherwise have no segment to look
        // at.
        const std::size_t a = kept[k], b = kept[k + 1 < kept.size() ? k + 1 : k];
        const double ax = x[a] * xScale, ay = y[a] * yScale;
        const double dx = x[b] * xScale - ax, dy = y[b] * yScale - ay;
        const double lengthSquared = dx * dx + dy * dy;
        // The clamp keeps the foot point on the segment, so a point beyond an end is measured to
        // that end. A segment of no length takes t = 0, which avoids dividing zero by zero.
        const double t = lengthSquared > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / lengthSquared, 0.0, 1.0) : 0;
        best = std::min(best, std::hypot(px - (ax + t * dx), py - (ay + t * dy)));
    }
    return best;
}

// Lines of logged samples (uneven time steps) in several shapes and sizes,
// each with the scales of a plot `width` pixels wide and 60 high.
struct RandomLine {
    // Both scales stay 1 where the data has no extent to divide by: xScale for a single point,
    // yScale for a line whose values are all equal.
    std::string name;
    std::vector<double> x, y;
    double width = 0, xScale = 1, yScale = 1;
};

// Gives 60 lines: six shapes, five point counts and two widths. One generator with a fixed seed
// feeds them all, so a shape or count added in the middle changes the random lines that come after
// it. The standard fixes the numbers of mt19937 but not those of the distributions, so the lines
// may differ between standard libraries.
std::vector<RandomLine> RandomLines() {
    std::mt19937 random(20261217);
    std::normal_distribution<double> noise(0, 1);
    std::uniform_real_distribution<double> unit(0, 1);
    // The random walk refers to this variable and it isn't reset between lines, so each walk goes
    // on from the level where the previous one ended. The y scale is taken from the line's own
    // range, so the starting level doesn't matter.
    double level = 0;
    const std::vector<std::pair<const char*, std::function<double(std::size_t)>>> shapes{
        {"noise", [&](std::size_t) { return noise(random); }},
        {"random walk", [&](std::size_t) { return level += noise(random); }},
        {"rare spikes", [&](std::size_t) { return unit(random) < 0.002 ? 50.0 : 0.0; }},
        {"steps", [&](std::size_t i) { return static_cast<double>((i / 700) % 3); }},
        {"slow sine with noise", [&](std::size_t i) { return std::sin(i / 900.0) * 10 + noise(random) * 0.05; }},
        {"flat", [&](std::size_t) { return 4.0; }},
    };
    std::vector<RandomLine> lines;
    for (const auto& [name, value] : shapes) {
        for (const std::size_t count : {1u, 2u, 3u, 17u, 6000u}) {
            for (const double width : {100.0, 800.0}) {
                RandomLine& line = lines.emplace_back();
                line.name = std::string(name) + ", " + std::to_string(count) + " points, " + std::to_string(width) + " px";
                line.width = width;
                double time = 45000;
                for (std::size_t i = 0; i < count; ++i) {
                    // The step is at least 0.001, so x strictly rises. This gives each column a
                    // single run, which the size limit in the ColumnEnvelope test counts on, and
                    // keeps the x extent above zero from two points on.
                    time += 0.001 + unit(random) * 0.01;
                    line.x.push_back(time);
                    line.y.push_back(value(i));
                }
                if (count > 1) line.xScale = width / (line.x.back() - line.x.front());
                const auto [low, high] = std::minmax_element(line.y.begin(), line.y.end());
                // Stretches the values to the plot's height of 60 px. Flat lines and single
                // points, and the short lines of the stepped shape (i / 700 is 0 below index 700),
                // have no range and must not be divided by it.
                if (*high > *low) line.yScale = 60 / (*high - *low);
            }
        }
    }
    return lines;
}

// What every reduction promises: the ends, ascending indexes, each once,
// and no point of the full line further than `tolerance` from the kept one.
void ExpectWithinTolerance(const RandomLine& line, const Indexes& kept, double tolerance) {
    // front() and back() need at least one index. A failed ASSERT leaves only this helper, so the
    // calling test goes on with its own checks.
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_EQ(kept.back(), line.x.size() - 1);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    // Finds equal neighbours only, which is enough to rule out repeats because the line before
    // checks that the indexes are sorted.
    EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end());
    for (std::size_t i = 0; i < line.x.size(); ++i) {
        // The 1e-9 leaves room for rounding in the scaled coordinates. The loop stops at the first
        // point that is too far away, so a bad reduction doesn't print thousands of failures.
        ASSERT_LE(DistanceFromPolyline(line.x, line.y, kept, i, line.xScale, line.yScale), tolerance + 1e-9)
            << "point " << i;
    }
}

TEST(ColumnEnvelope, RandomLinesStayWithinAColumnOfTheFullLine) {
    for (const RandomLine& line : RandomLines()) {
        SCOPED_TRACE(line.name);
        // No y scale is passed, yet the result holds for any: within a column the kept line runs
        // through both the lowest and the highest value, so it passes each height between them at
        // most one column width (0.5 px) away.
        const Indexes kept = ColumnEnvelope(line.x, line.y, 0.5, line.xScale);
        ExpectWithinTolerance(line, kept, 0.5);
        // Columns of 0.5 px give two per pixel, and the last point can open one more: a width of
        // 100 allows (100 * 2 + 1) * 4 = 804 indexes.
        EXPECT_LE(kept.size(), static_cast<std::size_t>(line.width * 2 + 1) * 4);  // four per column at most
    }
}

TEST(ReducePolyline, RandomLinesStayWithinTheToleranceOfTheFullLine) {
    for (const RandomLine& line : RandomLines()) {
        SCOPED_TRACE(line.name);
        // The size check below compares with columns of 0.25 px, half of the tolerance given here.
        // A change to how ReducePolyline divides its tolerance has to change that width as well.
        const Indexes kept = ReducePolyline(line.x, line.y, 0.5, line.xScale, line.yScale);
        ExpectWithinTolerance(line, kept, 0.5);
        // Never more than the envelope it starts from.
        EXPECT_LE(kept.size(), ColumnEnvelope(line.x, line.y, 0.25, line.xScale).size());
    }
}

// The scale is 1600 / 200000 = 0.008, so 125 samples share each pixel and the line holds four
// waves.
TEST(ReducePolyline, ASmoothLineShrinksLikeDouglasPeucker) {
    constexpr std::size_t kCount = 200'000;
    const auto [x, y] = SineLine(kCount, 50000.0);
    const double xScale = 1600.0 / kCount;
    const std::size_t reference = DouglasPeucker(x, y, 0.5, xScale, 1.0).size();
    const Indexes kept = ReducePolyline(x, y, 0.5, xScale, 1.0);
    // Half the tolerance and the block ends cost a few points more, not the
    // thousands of samples per column.
    EXPECT_LT(kept.size(), reference * 3);
    // Fewer points than the plot has pixels across, whatever the reference count turns out to be.
    EXPECT_LT(kept.size(), 1600u);
}

TEST(NearestPoint, FindsTheClosestByScaledDistance) {
    const std::vector<double> x{0, 1, 2, 3, 4, 10};
    const std::vector<double> y{0, 10, 0, 10, 0, 0};
    struct Row {
        const char* name;
        double px, py, xScale, yScale;
        std::optional<std::size_t> expect;
    };
    // Distances use both axes after scaling. At (1, 0) the point with the same x is 10 away while
    // indexes 0 and 2 are 1 away, and the lower one wins. With x squeezed by 0.001, (9, 10) has
    // the points 1 and 3 at its own height, and 3 is nearer in x: 0.006 against 0.008.
    const Row rows[] = {
        {"on a point", 3, 10, 1, 1, 3},
        {"left of all", -5, 0, 1, 1, 0},
        {"right of all", 50, 0, 1, 1, 5},
        {"near x but far y prefers a point further along x", 1, 0, 1, 1, 0},
        {"tie takes the lower index", 0.5, 5, 1, 1, 0},
        {"y squeezed: the nearest x wins", 2.9, 0, 1, 0.001, 3},
        {"x squeezed: the nearest y wins, then the nearest x", 9, 10, 0.001, 1, 3},
        {"between two far apart points", 7.2, 0, 1, 1, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NearestPointIndex(x, y, row.px, row.py, row.xScale, row.yScale), row.expect);
    }
    EXPECT_EQ(NearestPointIndex({}, {}, 0, 0), std::nullopt);
}

TEST(NearestPoint, AgreesWithAFullScan) {
    std::vector<double> x, y;
    for (int i = 0; i < 500; ++i) {
        // Integer division, so x goes 0, 0, 0, 1, 1, 1 and so on up to 166. Equal x values make a
        // search that starts from x alone stop at the wrong point of a run.
        x.push_back(i / 3);  // runs of equal x
        y.push_back(std::fmod(i * 37.0, 101.0));
    }
    // The probes start before the first x and end beyond 166, so positions outside the data are
    // covered on both sides.
    for (double px = -3; px < 175; px += 1.7) {
        for (double py = -10; py < 110; py += 13.3) {
            std::size_t best = 0;
            double bestDistance = INFINITY;
            for (std::size_t i = 0; i < x.size(); ++i) {
                // The square of the scaled distance with the same scales as the call below: 2 * 2
                // = 4 for x and (1/3) * (1/3) = 1/9 for y.
                const double d = (x[i] - px) * (x[i] - px) * 4 + (y[i] - py) * (y[i] - py) / 9;
                // The strict comparison keeps the lowest index on a tie, the rule that
                // NearestPointIndex is expected to follow.
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            ASSERT_EQ(NearestPointIndex(x, y, px, py, 2, 1.0 / 3), best) << px << " " << py;
        }
    }
}

TEST(BandArithmetic, DragKeepsWidthInsideLimits) {
    struct Row {
        const char* name;
        BandSpan band;
        double dx;
        BandSpan expect;
    };
    // A move past a limit is cut short, not the band: {10, 20} moved by -50 would be {-40, -30}
    // and ends at {0, 10}, still 10 wide. Only a band wider than the limits changes its width.
    const Row rows[] = {
        {"free move", {10, 20}, 5, {15, 25}},
        {"stops at the low limit", {10, 20}, -50, {0, 10}},
        {"stops at the high limit", {10, 20}, 500, {90, 100}},
        {"exactly to the limit", {10, 20}, 80, {90, 100}},
        {"wider than the limits fills them", {-10, 200}, 3, {0, 100}},
        {"no move", {10, 20}, 0, {10, 20}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DragBand(row.band, row.dx, 0, 100), row.expect);
    }
}

TEST(BandArithmetic, EdgeResizeKeepsMinimumWidthAndLimits) {
    struct Row {
        const char* name;
        BandEdge edge;
        double position;
        BandSpan expect;
    };
    // The band is {20, 50} with a minimum width of 2, so a start dragged to 70 stops at 50 - 2 =
    // 48 and an end dragged to 0 stops at 20 + 2 = 22.
    const Row rows[] = {
        {"start moves left", BandEdge::Start, 5, {5, 50}},
        {"start below the low limit", BandEdge::Start, -20, {0, 50}},
        {"start over the end stops at minimum width", BandEdge::Start, 70, {48, 50}},
        {"end moves right", BandEdge::End, 80, {20, 80}},
        {"end above the high limit", BandEdge::End, 120, {20, 100}},
        {"end over the start stops at minimum width", BandEdge::End, 0, {20, 22}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ResizeBandEdge({20, 50}, row.edge, row.position, 2, 0, 100), row.expect);
    }
    // The minimum width wins over the limit: the other edge never moves.
    EXPECT_EQ(ResizeBandEdge({0.5, 1}, BandEdge::Start, 0, 2, 0, 100), (BandSpan{-1, 1}));
}

// Plot from 0 to 1000, texts 100 wide: each edge's text on its side, turned
// at the plot's edges, and never one over the other.
TEST(PlaceBandEdgeTexts, KeepsBothTextsInsideAndApart) {
    const struct {
        const char* name;
        double startAt, endAt;
        BandEdgeTexts expect;
    } rows[] = {
        {"wide band in the middle", 300, 700, {199, 701}},
        {"narrow band in the middle", 500, 510, {399, 511}},
        {"start at the left edge", 20, 500, {21, 501}},
        {"end at the right edge", 400, 980, {299, 879}},
        {"narrow band at the left edge", 0, 30, {1, 102}},
        {"narrow band at the right edge", 970, 1000, {798, 899}},
    };
    // Texts stand 1 px from their edge: a start at 300 puts its text at 300 - 1 - 100 = 199. For
    // the band from 0 to 30 the start text turns to the right and covers 1 to 101, so the end text
    // moves from 31 to 102. At the right edge it goes the other way: the end text turns to 899 and
    // pushes the start text to 899 - 1 - 100 = 798.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const BandEdgeTexts texts = PlaceBandEdgeTexts(row.startAt, row.endAt, 100, 100, 0, 1000);
        EXPECT_EQ(texts, row.expect);
        // Checked apart from the expected numbers, so a row with mistaken numbers that let the
        // texts overlap would fail too. Touching is allowed.
        EXPECT_TRUE(texts.startX + 100 <= texts.endX || texts.endX + 100 <= texts.startX);
    }
}

// A 100 x 20 text beside a vertical line, 2 px from the line and from the
// plot's edge: top right by preference, else where it covers the fewest of
// the points drawn near the line, always inside a plot with room for it.
TEST(PlaceVerticalLineLabel, StaysInsideThePlotAndCoversTheFewestPoints) {
    const PixelRect plot{0, 0, 1000, 300};
    // For a line at 500 each of these four rectangles lies within exactly one of the possible text
    // boxes, so listing one adds one covered point to that corner and to no other.
    const PixelRect topRight{510, 5, 518, 13}, topLeft{450, 5, 458, 13};
    const PixelRect bottomRight{560, 280, 568, 288}, bottomLeft{420, 282, 428, 290};
    const struct {
        const char* name;
        double lineAt;
        PixelRect plot;
        std::vector<PixelRect> avoid;
        PixelRect expect;
    } rows[] = {
        {"nothing near the line", 500, plot, {}, {502, 2, 602, 22}},
        {"a point below the text is no matter", 500, plot, {{510, 40, 518, 48}}, {502, 2, 602, 22}},
        {"near the right edge it turns left", 950, plot, {}, {848, 2, 948, 22}},
        {"near the left edge it stays right", 30, plot, {topRight}, {32, 2, 132, 22}},
        {"a point at the top right", 500, plot, {topRight}, {398, 2, 498, 22}},
        {"points at the top on both sides", 500, plot, {topRight, topLeft}, {502, 278, 602, 298}},
        {"points everywhere: the fewest", 500, plot, {topRight, topRight, topLeft, topLeft, bottomRight, bottomRight,
                                                      bottomLeft},
         {398, 278, 498, 298}},
        {"equally many: the preferred", 500, plot, {topRight, topLeft, bottomRight, bottomLeft}, {502, 2, 602, 22}},
        {"no room on either side", 75, {0, 0, 150, 300}, {}, {50, 2, 150, 22}},
        {"a plot narrower than the text", 40, {0, 0, 80, 300}, {}, {0, 2, 100, 22}},
        {"a plot lower than the text", 500, {0, 0, 1000, 15}, {topRight}, {398, 0, 498, 20}},
    };
    // Ties go in the order top right, top left, bottom right, bottom left. In the row with points
    // everywhere the counts are 2, 2, 2 and 1, so the last corner wins. A line at 75 in a plot 150
    // wide has room on neither side (77 + 100 and 73 - 100 both leave the plot), so the box is
    // pushed back to 50 to 150, across the line.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PixelRect box = PlaceVerticalLineLabel(row.lineAt, 100, 20, row.plot, row.avoid);
        EXPECT_DOUBLE_EQ(box.left, row.expect.left);
        EXPECT_DOUBLE_EQ(box.top, row.expect.top);
        EXPECT_DOUBLE_EQ(box.right, row.expect.right);
        EXPECT_DOUBLE_EQ(box.bottom, row.expect.bottom);
    }
}

// A 20 px text 1 px above a horizontal line, below it at the plot's top.
TEST(PlaceHorizontalLineLabel, AboveTheLineUnlessThatLeavesThePlot) {
    const struct {
        const char* name;
        double lineAt;
        PixelRect plot;
        double expect;
    } rows[] = {
        {"in the middle", 150, {0, 0, 1000, 300}, 129},
        {"just room above", 21, {0, 0, 1000, 300}, 0},
        {"near the top", 10, {0, 0, 1000, 300}, 11},
        {"near the bottom", 295, {0, 0, 1000, 300}, 274},
        {"a plot lower than the text", 5, {0, 0, 1000, 15}, 0},
    };
    // The top is the line minus 1 minus 20. A line at 21 just fits at 0; one at 10 would start at
    // -11, so its text goes below at 11. Where neither side fits, the text starts at the plot's
    // top.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(PlaceHorizontalLineLabel(row.lineAt, 20, row.plot), row.expect);
    }
}

// Texts 20 px high at the right end of a plot 1000 px wide (3 px from its
// edge), 1 px above their lines: below where above would lie across
// another line; a text that would cover an earlier one moves left of it,
// 2 px apart, and stays at its own line.
TEST(PlaceHorizontalLineLabels, TextsOfNearbyLinesKeepClearOfEachOther) {
    const PixelRect wide{0, 0, 1000, 300};
    const struct {
        const char* name;
        PixelRect plot;
        std::vector<HorizontalLineText> texts;  // line, width, height
        std::vector<PixelRect> expect;
    } rows[] = {
        {"one text", wide, {{150, 30, 20}}, {{967, 129, 997, 149}}},
        {"lines far apart", wide, {{150, 30, 20}, {250, 40, 20}}, {{967, 129, 997, 149}, {957, 229, 997, 249}}},
        {"above would lie across the other line", wide, {{150, 30, 20}, {160, 40, 20}},
         {{967, 129, 997, 149}, {957, 161, 997, 181}}},
        {"three at one height", wide, {{150, 30, 20}, {150, 30, 20}, {150, 30, 20}},
         {{967, 129, 997, 149}, {935, 129, 965, 149}, {903, 129, 933, 149}}},
        {"lines both ways: above, beside the earlier text", wide, {{150, 30, 20}, {140, 30, 20}, {145, 30, 20}},
         {{967, 151, 997, 171}, {967, 119, 997, 139}, {935, 124, 965, 144}}},
        {"lines near the top: below", wide, {{10, 30, 20}, {12, 30, 20}}, {{967, 11, 997, 31}, {935, 13, 965, 33}}},
        {"no room left of the others", {0, 0, 70, 300}, {{150, 30, 20}, {150, 40, 20}},
         {{37, 129, 67, 149}, {27, 129, 67, 149}}},
    };
    // In the row with lines both ways, the first text goes below its line at 150 because above
    // would cross 140 and 145. The text of 145 would cross a line on either side, so it stays
    // above and moves left of the text of 140: 967 - 2 - 30 = 935. In the narrow plot that move
    // would end at 37 - 2 - 40 = -5, so the second text keeps its place at the right and overlaps
    // the first.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<PixelRect> boxes = PlaceHorizontalLineLabels(row.texts, row.plot);
        // An ASSERT, because the loop indexes both vectors and would read past the end of the
        // shorter one.
        ASSERT_EQ(boxes.size(), row.expect.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_DOUBLE_EQ(boxes[i].left, row.expect[i].left);
            EXPECT_DOUBLE_EQ(boxes[i].top, row.expect[i].top);
            EXPECT_DOUBLE_EQ(boxes[i].right, row.expect[i].right);
            EXPECT_DOUBLE_EQ(boxes[i].bottom, row.expect[i].bottom);
        }
    }
    EXPECT_TRUE(PlaceHorizontalLineLabels({}, wide).empty());
}

TEST(ZoomHistory, UndoesStepsAndAll) {
    ZoomHistory<int> history;
    EXPECT_FALSE(history.zoomed());
    EXPECT_EQ(history.undoStep(), std::nullopt);
    history.push(1);
    history.push(2);
    history.push(3);
    EXPECT_EQ(history.depth(), 3u);
    EXPECT_EQ(history.undoStep(), 3);
    EXPECT_EQ(history.undoStep(), 2);
    history.push(7);
    // The history holds 1 and 7 here. Undoing all returns the oldest view, not the latest, and
    // leaves nothing to undo.
    EXPECT_EQ(history.undoAll(), 1);
    EXPECT_FALSE(history.zoomed());
    EXPECT_EQ(history.undoAll(), std::nullopt);
}

TEST(ZoomHistory, SwitchedOffKeepsOnlyTheStartingView) {
    ZoomHistory<int> history;
    history.setEnabled(false);
    history.push(1);
    history.push(2);
    EXPECT_EQ(history.depth(), 1u);
    EXPECT_EQ(history.undoStep(), 1);  // without history one undo goes all the way
    EXPECT_FALSE(history.zoomed());

    // "Reset": history off, undo, history on, with steps recorded before.
    history.setEnabled(true);
    history.push(10);
    history.push(20);
    history.setEnabled(false);
    // With recording off, one undo returns the oldest view even though 10 and 20 were both
    // recorded while it was on. Switching it on again must not bring 20 back.
    EXPECT_EQ(history.undoStep(), 10);
    history.setEnabled(true);
    EXPECT_FALSE(history.zoomed());
}

TEST(PartialSpanRange, WidensSoTheDataFillsItsShare) {
    struct Row {
        const char* name;
        AxisSpanRange shown;
        double start, end;
        AxisSpanRange expect;
    };
    // The full span is the shown span divided by its share, and fractions count from the top. For
    // {0, 8} from 0.2 to 1 that is 8 / 0.8 = 10, and the upper end rises by 0.2 * 10 to 10. For
    // the top 1 % it is 10 / 0.01 = 1000, so the lower end drops to -990.
    const Row rows[] = {
        {"full height unchanged", {0, 10}, 0, 1, {0, 10}},
        {"top 1 %", {0, 10}, 0, 0.01, {-990, 10}},
        {"top 15 %", {0, 30}, 0, 0.15, {-170, 30}},
        {"from 20 % down", {0, 8}, 0.2, 1, {0, 10}},
        {"middle half", {0, 10}, 0.25, 0.75, {-5, 15}},
        {"inverted span leaves it", {0, 10}, 0.6, 0.4, {0, 10}},
        {"empty span leaves it", {0, 10}, 0.5, 0.5, {0, 10}},
        {"fractions clamped", {0, 10}, -1, 2, {0, 10}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const AxisSpanRange got = PartialSpanRange(row.shown, row.start, row.end);
        EXPECT_NEAR(got.lower, row.expect.lower, 1e-9);
        EXPECT_NEAR(got.upper, row.expect.upper, 1e-9);
        // Inverted, empty and out-of-range fractions are left out, since the range returned for
        // them doesn't put the shown ends at the fractions asked for.
        if (row.end > row.start && row.start >= 0 && row.end <= 1) {
            // Mapping back: the shown ends sit at the requested fractions from the top.
            const double span = got.upper - got.lower;
            EXPECT_NEAR((got.upper - row.shown.upper) / span, row.start, 1e-9);
            EXPECT_NEAR((got.upper - row.shown.lower) / span, row.end, 1e-9);
        }
    }
}

// The finest unit the labels show bounds the step from below, however wide
// the axis: a finer step would repeat the same label.
TEST(DateTicks, StepFitsTheSpanAndWidth) {
    struct Row {
        const char* name;
        double spanDays, pixels;
        DateTickStep expect;
        // Rows that leave this out allow steps down to milliseconds.
        DateTickUnit finest = DateTickUnit::Millisecond;
    };
    const Row rows[] = {
        {"100 ms over 1000 px", 0.1 / kSecondsPerDay, 1000, {DateTickUnit::Millisecond, 10}},
        {"a minute over 600 px", 1.0 / 1440, 600, {DateTickUnit::Second, 10}},
        {"an hour over 1200 px", 1.0 / 24, 1200, {DateTickUnit::Minute, 5}},
        {"a day over 800 px", 1, 800, {DateTickUnit::Hour, 3}},
        {"a month over 1600 px", 30, 1600, {DateTickUnit::Day, 2}},
        {"a year over 800 px", 365, 800, {DateTickUnit::Month, 2}},
        {"ten years over 400 px", 3652, 400, {DateTickUnit::Year, 2}},
        {"beyond the ladder", 1e9, 10, {DateTickUnit::Year, 100}},
        {"empty span", 0, 800, {DateTickUnit::Day, 1}},
        {"no width", 1, 0, {DateTickUnit::Day, 1}},
        {"non-finite", NAN, 800, {DateTickUnit::Day, 1}},
        {"5 s over 1100 px", 5.0 / kSecondsPerDay, 1100, {DateTickUnit::Millisecond, 500}},
        {"5 s over 1100 px, seconds shown", 5.0 / kSecondsPerDay, 1100, {DateTickUnit::Second, 1}, DateTickUnit::Second},
        {"a minute over 600 px, minutes shown", 1.0 / 1440, 600, {DateTickUnit::Minute, 1}, DateTickUnit::Minute},
        {"a day over 800 px, days shown", 1, 800, {DateTickUnit::Day, 1}, DateTickUnit::Day},
        {"a year over 800 px, seconds shown", 365, 800, {DateTickUnit::Month, 2}, DateTickUnit::Second},
        {"a month over 1600 px, years shown", 30, 1600, {DateTickUnit::Year, 1}, DateTickUnit::Year},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The 80 is the least distance in pixels between two ticks. A day over 800 px has room for
        // 10 steps of 2.4 hours, and the next step on the ladder is 3 hours. A span or width that
        // can't be used gives one day.
        const DateTickStep step = ChooseDateTickStep(row.spanDays, row.pixels, 80, row.finest);
        EXPECT_EQ(step.unit, row.expect.unit);
        EXPECT_EQ(step.count, row.expect.count);
    }
}

// Joins the ticks with blanks, down to the millisecond, so a tick that is slightly off its round
// value shows in the text. No ticks give an empty string.
std::string Ticks(TDateTime lower, TDateTime upper, DateTickStep step) {
    std::string text;
    for (TDateTime tick : DateTicks(lower, upper, step)) {
        if (!text.empty()) text += ' ';
        text += FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", tick);
    }
    return text;
}

TEST(DateTicks, FallOnRoundValues) {
    const TDateTime day = EncodeDate(2024, 2, 28);
    struct Row {
        const char* name;
        TDateTime lower, upper;
        DateTickStep step;
        const char* expect;
    };
    // Ticks sit on multiples of the step within the next larger unit, not at distances from the
    // lower bound. Days with a step of 7 count from the first of the month as 1, 8, 15, 22, 29, so
    // 29 February 2024 is followed by 1 March only a day later.
    const Row rows[] = {
        {"milliseconds", day + EncodeTime(10, 0, 0, 3), day + EncodeTime(10, 0, 0, 27),
         {DateTickUnit::Millisecond, 10},
         "2024-02-28 10:00:00.010 2024-02-28 10:00:00.020"},
        {"seconds, bounds inclusive", day + EncodeTime(10, 0, 15), day + EncodeTime(10, 0, 45),
         {DateTickUnit::Second, 15},
         "2024-02-28 10:00:15.000 2024-02-28 10:00:30.000 2024-02-28 10:00:45.000"},
        {"hours across midnight", day + EncodeTime(20, 30, 0), day + 1 + EncodeTime(3, 0, 0),
         {DateTickUnit::Hour, 6}, "2024-02-29 00:00:00.000"},
        {"days restart at each month", day - 10, day + 4, {DateTickUnit::Day, 7},
         "2024-02-22 00:00:00.000 2024-02-29 00:00:00.000 2024-03-01 00:00:00.000"},
        {"months counted from January", EncodeDate(2023, 11, 15), EncodeDate(2024, 8, 1),
         {DateTickUnit::Month, 3},
         "2024-01-01 00:00:00.000 2024-04-01 00:00:00.000 2024-07-01 00:00:00.000"},
        {"years", EncodeDate(2013, 6, 1), EncodeDate(2031, 1, 1), {DateTickUnit::Year, 10},
         "2020-01-01 00:00:00.000 2030-01-01 00:00:00.000"},
        {"inverted range", day + 1, day, {DateTickUnit::Hour, 1}, ""},
        {"outside the calendar", -1e9, day, {DateTickUnit::Day, 1}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Ticks(row.lower, row.upper, row.step), row.expect);
    }
    // The last argument caps the number of ticks; 1000 days in steps of a second would otherwise
    // make over 86 million.
    EXPECT_EQ(DateTicks(0, 1000, {DateTickUnit::Second, 1}, 5).size(), 5u);
}

TEST(RectsOverlap, TouchingIsNoOverlap) {
    struct Row {
        const char* name;
        PixelRect a, b;
        bool expect;
    };
    const PixelRect base{10, 10, 20, 20};
    // The empty rectangle needs a rule of its own: comparing edges alone would call it an overlap,
    // as 15 lies strictly between 10 and 20 on both axes.
    const Row rows[] = {
        {"same", base, base, true},
        {"inside", base, {12, 12, 14, 14}, true},
        {"one pixel shared", base, {19, 19, 30, 30}, true},
        {"touching right edge", base, {20, 10, 30, 20}, false},
        {"touching bottom edge", base, {10, 20, 20, 30}, false},
        {"touching corner", base, {20, 20, 30, 30}, false},
        {"apart", base, {40, 40, 50, 50}, false},
        {"empty rectangle inside", base, {15, 15, 15, 15}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RectsOverlap(row.a, row.b), row.expect);
        // The order of the two rectangles must not matter, so each row is also checked the other
        // way round.
        EXPECT_EQ(RectsOverlap(row.b, row.a), row.expect);
    }
}

}  // namespace
