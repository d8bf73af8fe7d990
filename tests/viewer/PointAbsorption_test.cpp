// The absorption pass against a straight quadratic pass over random layouts,
// plus the cases a user sees: equal points, an absorber swallowed by
// another, points outside the plot.
#include "viewer/PointAbsorption.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace jov::viewer {
namespace {

using platform::PixelRect;
using platform::RectsOverlap;

// The pass as first written: every point against every other, in index order.
class QuadraticReference {
public:
    // The whole pass runs in the constructor, so State is final once the object exists. Rect reads
    // the points and the pointer size, which the initialiser list fills before the body starts.
    QuadraticReference(std::vector<ScreenPoint> points, PixelRect plot, PointerSize base)
        : p_(std::move(points)), base_(base) {
        const std::size_t n = p_.size();
        s_ = {std::vector<bool>(n, true), std::vector<bool>(n, false), std::vector<std::vector<int>>(n)};
        for (int i = 0; i < static_cast<int>(n); ++i) {
            PixelRect r = Rect(i, 1);
            // A point outside the plot or already absorbed cannot absorb, but it can still be
            // taken by a later absorber.
            if (!RectsOverlap(r, plot) || !s_.PointVisible[i]) continue;
            // Starts at 0 and not at i + 1, as a point may also absorb earlier ones that are still
            // visible.
            for (int j = 0; j < static_cast<int>(n); ++j) {
                if (j == i) continue;
                // The other point counts at its base size here, even if it is an absorber drawn
                // doubled. Only the scan after a growth uses the doubled size.
                if (s_.PointVisible[j] && RectsOverlap(r, Rect(j, 1))) {
                    s_.PointIsAbsorber[i] = true;
                    s_.PointVisible[j] = false;
                    s_.AbsorbedLists[i].push_back(j);
                    // The first absorption doubles the pointer, so later points are tested against
                    // the larger rectangle. The points before j were tested against the smaller
                    // one and must be gone over again. As j is listed first, it stands ahead of
                    // what that second look finds.
                    r = Rect(i, 2);
                    AbsorbOverlappingPoints(i, j - 1);
                }
            }
        }
    }
    const AbsorptionState& State() const { return s_; }

private:
    PixelRect Rect(int i, double scale) const {
        return {p_[i].x - scale * base_.horiz, p_[i].y - scale * base_.vert, p_[i].x + scale * base_.horiz,
                p_[i].y + scale * base_.vert};
    }
    void AbsorbOverlappingPoints(int a, int n) {
        const PixelRect ra = Rect(a, 2);
        for (int k = 0; k <= n; ++k) {
            if (k == a) continue;
            // An absorber is met at its doubled size, so two absorbers can touch here although
            // their base pointers did not. The rectangle is worked out before the visibility test,
            // which alone decides whether k is still free.
            const PixelRect rk = Rect(k, s_.PointIsAbsorber[k] ? 2 : 1);
            if (RectsOverlap(ra, rk) && s_.PointVisible[k]) {
                s_.PointVisible[k] = false;
                s_.AbsorbedLists[a].push_back(k);
            }
        }
    }

    std::vector<ScreenPoint> p_;
    PointerSize base_;
    AbsorptionState s_;
};

const PixelRect kPlot{50, 20, 850, 420};
// These are half sizes: a pointer at x = 100 covers 96 to 104, and a doubled one 92 to 108.
const PointerSize kBase{4, 4};

// The lists are compared in order too, so the fast pass must absorb the same points in the same
// sequence and not just reach the same picture.
void ExpectSameState(const AbsorptionState& actual, const AbsorptionState& expected) {
    EXPECT_EQ(actual.PointVisible, expected.PointVisible);
    EXPECT_EQ(actual.PointIsAbsorber, expected.PointIsAbsorber);
    EXPECT_EQ(actual.AbsorbedLists, expected.AbsorbedLists);
}

TEST(ComputePointAbsorption, MatchesTheQuadraticPassOnRandomLayouts) {
    struct Layout {
        const char* name;
        int points;
        double width;  // x spread around the plot
        double height;
        bool sortedX;  // events arrive in time order
        bool wholePixels;
    };
    // The layouts vary how often pointers meet and whether x order can be relied on. Whole pixels
    // produce equal and exactly touching points, which fractional positions hardly ever do.
    const Layout layouts[] = {
        {"sparse", 200, 900, 450, true, true},
        {"dense clusters", 400, 120, 60, true, true},
        {"unsorted, fractional", 300, 300, 100, false, false},
        {"one column", 150, 6, 440, false, true},
        {"very dense", 800, 40, 40, true, false},
    };
    for (const Layout& layout : layouts) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(testing::Message() << layout.name << " seed " << seed);
            std::mt19937 random(seed);
            std::uniform_real_distribution<double> x(20, 20 + layout.width), y(0, layout.height);
            std::vector<ScreenPoint> points(static_cast<std::size_t>(layout.points));
            for (ScreenPoint& p : points) {
                p = {x(random), y(random)};
                if (layout.wholePixels) p = {std::round(p.x), std::round(p.y)};
            }
            if (layout.sortedX) {
                std::sort(points.begin(), points.end(), [](auto a, auto b) { return a.x < b.x; });
            }
            // Every third seed uses unequal half sizes, which would show up a mix-up of horizontal
            // and vertical.
            const PointerSize base = seed % 3 == 0 ? PointerSize{3, 5} : kBase;
            ExpectSameState(ComputePointAbsorption(points, kPlot, base),
                            QuadraticReference(points, kPlot, base).State());
        }
    }
}

TEST(ComputePointAbsorption, EqualPointsMakeTheFirstAnAbsorberOfTwo) {
    const std::vector<ScreenPoint> points{{100, 100}, {100, 100}, {300, 100}};
    const auto state = ComputePointAbsorption(points, kPlot, kBase);
    EXPECT_EQ(state.PointVisible, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(EventPointerStyle(state, 0, false, {}), PointerLook::Doubled);
    EXPECT_EQ(EventPointerStyle(state, 1, false, {}), PointerLook::Hidden);
    EXPECT_EQ(EventPointerStyle(state, 2, false, {}), PointerLook::Base);
    // The mark counts the absorber itself, so one absorbed point gives 2. A point that absorbed
    // nothing has no mark.
    EXPECT_EQ(EventMarkText(state, 0), "2");
    EXPECT_EQ(EventMarkText(state, 1), "");
    EXPECT_EQ(EventMarkText(state, 2), "");
}

TEST(ComputePointAbsorption, TheMarkCountsAnAbsorbedAbsorberWithItsPoints) {
    // 0 absorbs 1; 2 cannot reach 0 at the base size but absorbs 3, and its
    // doubled pointer then reaches 0's doubled pointer.
    const std::vector<ScreenPoint> points{{100, 100}, {102, 100}, {113, 100}, {118, 100}};
    // At the base size 0 covers 96 to 104 and takes 1 (98 to 106). Point 2 covers 109 to 117,
    // clear even of 0 doubled (92 to 108), and takes 3 (114 to 122). Doubled it covers 105 to 121,
    // which now meets 0 doubled. The list is therefore 3, then 0, and the count is 2 itself, 3,
    // and 0 with its 1: four.
    const auto state = ComputePointAbsorption(points, kPlot, kBase);
    ExpectSameState(state, QuadraticReference(points, kPlot, kBase).State());
    EXPECT_EQ(state.AbsorbedLists[2], (std::vector<int>{3, 0}));
    EXPECT_EQ(AbsorbedCount(state, 2), 4u);
    EXPECT_EQ(EventMarkText(state, 2), "4");
    // The swallowed absorber keeps its list but draws nothing.
    EXPECT_EQ(EventMarkText(state, 0), "");
    EXPECT_EQ(EventPointerStyle(state, 0, false, {}), PointerLook::Hidden);
}

TEST(ComputePointAbsorption, APointOutsideThePlotIsOnlyEverAbsorbed) {
    // 0 lies left of the plot, its pointer just outside; 1 inside overlaps it.
    const std::vector<ScreenPoint> points{{44, 100}, {50, 100}, {-50, 300}, {-52, 300}};
    // The plot begins at x = 50. Point 0 covers 40 to 48 and misses it, so it is passed over as an
    // absorber; point 1 covers 46 to 54, reaches into the plot and takes 0.
    const auto state = ComputePointAbsorption(points, kPlot, kBase);
    EXPECT_FALSE(state.PointIsAbsorber[0]);
    EXPECT_FALSE(state.PointVisible[0]);
    EXPECT_TRUE(state.PointIsAbsorber[1]);
    // Two overlapping points far outside: neither absorbs.
    EXPECT_TRUE(state.PointVisible[2]);
    EXPECT_TRUE(state.PointVisible[3]);
    EXPECT_FALSE(state.PointIsAbsorber[2]);
}

TEST(ComputePointAbsorption, TouchingPointersDoNotOverlap) {
    const std::vector<ScreenPoint> points{{100, 100}, {108, 100}};
    // The pointers cover 96 to 104 and 104 to 112. A shared edge is not an overlap, so both stay
    // visible.
    const auto state = ComputePointAbsorption(points, kPlot, kBase);
    EXPECT_EQ(state.PointVisible, (std::vector<bool>{true, true}));
}

TEST(EventPointerStyle, FilterModeAndIndexesBeyondTheState) {
    const std::vector<ScreenPoint> points{{100, 100}, {100, 100}, {300, 100}};
    const auto state = ComputePointAbsorption(points, kPlot, kBase);
    const std::vector<int> filter{1};
    // With the filter on, membership replaces absorption: 0 is hidden although it is an absorber,
    // and 1 is drawn although 0 absorbed it. An empty filter hides everything.
    EXPECT_EQ(EventPointerStyle(state, 0, true, filter), PointerLook::Hidden);
    EXPECT_EQ(EventPointerStyle(state, 1, true, filter), PointerLook::Base);
    EXPECT_EQ(EventPointerStyle(state, 1, true, {}), PointerLook::Hidden);
    // With the membership known: the filter alone decides while it is on,
    // the absorber draws at the base size.
    EXPECT_EQ(EventPointerStyleFor(state, 0, true, true), PointerLook::Base);
    EXPECT_EQ(EventPointerStyleFor(state, 0, true, false), PointerLook::Hidden);
    EXPECT_EQ(EventPointerStyleFor(state, 0, false, false), PointerLook::Doubled);
    // Indexes below 0 or past the last point belong to no known state; their look is left as it is
    // and their mark is empty.
    EXPECT_EQ(EventPointerStyle(state, -1, false, {}), PointerLook::Current);
    EXPECT_EQ(EventPointerStyle(state, 3, false, {}), PointerLook::Current);
    EXPECT_EQ(EventMarkText(state, 3), "");
    EXPECT_EQ(EventMarkText(state, -1), "");
}

TEST(PointAbsorption, RecomputesOnlyWhenPositionsChange) {
    PointAbsorption absorption;
    std::vector<ScreenPoint> points{{100, 100}, {101, 100}};
    EXPECT_FALSE(absorption.Update(points, kPlot, kBase).PointVisible[1]);
    // Zoomed apart: the next update draws both at the base size.
    points[1] = {200, 100};
    const auto& apart = absorption.Update(points, kPlot, kBase);
    EXPECT_TRUE(apart.PointVisible[1]);
    EXPECT_FALSE(apart.PointIsAbsorber[0]);
    EXPECT_EQ(EventMarkText(apart, 0), "");
    // A smaller plot that leaves 0 outside changes the result too.
    points[1] = {101, 100};
    EXPECT_FALSE(absorption.Update(points, kPlot, kBase).PointVisible[1]);
    // Point 0 covers 96 to 104 and point 1 covers 97 to 105, both left of the new plot edge at
    // 150, so neither can absorb. The positions are unchanged, so the plot must count as an input
    // when deciding whether to recompute.
    EXPECT_TRUE(absorption.Update(points, PixelRect{150, 20, 850, 420}, kBase).PointVisible[1]);
    absorption.Reset();
    EXPECT_TRUE(absorption.State().PointVisible.empty());
}

}  // namespace
}  // namespace jov::viewer

namespace jov::viewer {
namespace {

TEST(ComputePointAbsorption, PointsWithoutAPositionTakeNoPart) {
    const std::vector<ScreenPoint> points{{100, 100}, {NAN, 100}, {101, NAN}, {INFINITY, 100}, {100, 100}};
    const auto state = ComputePointAbsorption(points, kPlot, kBase);
    // Points 1 to 3 each have a coordinate that is NaN or infinite. They neither absorb nor get
    // absorbed, so they keep their initial visible state, while 0 still finds its equal, 4, beyond
    // them.
    EXPECT_EQ(state.PointVisible, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(state.AbsorbedLists[0], (std::vector<int>{4}));
}

}  // namespace
}  // namespace jov::viewer
