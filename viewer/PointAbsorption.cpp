/*
 * Decides which event points are drawn and which merge into a neighbour, and answers drawing
 * questions from that result. Update reuses the last state while its input is unchanged; otherwise
 * ComputePointAbsorption walks the points by ascending index, fetches the neighbours of a point
 * from an index sorted by x and lets it absorb those that overlap. The order shapes the outcome,
 * since a point hidden early can no longer absorb others. The style, count and mark functions only
 * read the finished state.
 */
#include "viewer/PointAbsorption.h"

#include <algorithm>
#include <cmath>

#include "platform/format.h"

namespace jov::viewer {
namespace {

using platform::PixelRect;
using platform::RectsOverlap;

bool IsFinite(ScreenPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

PixelRect PointerRect(ScreenPoint p, double horiz, double vert) {
    return {p.x - horiz, p.y - vert, p.x + horiz, p.y + vert};
}

// Indexes sorted by screen x, for the window search.
class XIndex {
public:
    explicit XIndex(std::span<const ScreenPoint> points) : points_(points) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            // A NaN x would break the strict ordering that the sort and the binary search rely on.
            if (IsFinite(points[i])) order_.push_back(static_cast<int>(i));
        }
        std::stable_sort(order_.begin(), order_.end(),
                         [&](int a, int b) { return points_[a].x < points_[b].x; });
    }

    // Every point with finite coordinates within `reach` of p on both axes,
    // ascending by index.
    void Near(ScreenPoint p, PointerSize reach, std::vector<int>& out) const {
        out.clear();
        const auto low = std::lower_bound(order_.begin(), order_.end(), p.x - reach.horiz,
                                          [&](int i, double value) { return points_[i].x < value; });
        for (auto it = low; it != order_.end() && points_[*it].x <= p.x + reach.horiz; ++it) {
            if (std::fabs(points_[*it].y - p.y) <= reach.vert) out.push_back(*it);
        }
        // Back from x order to index order, because AbsorbOverlappingPoints stops at the first
        // index above its limit.
        std::sort(out.begin(), out.end());
    }

private:
    std::span<const ScreenPoint> points_;
    std::vector<int> order_;
};

struct Pass {
    std::span<const ScreenPoint> points;
    PointerSize base;
    AbsorptionState& state;

    PixelRect Base(int i) const { return PointerRect(points[i], base.horiz, base.vert); }
    PixelRect Doubled(int i) const { return PointerRect(points[i], 2 * base.horiz, 2 * base.vert); }

    // The absorbed point keeps its own list and absorber flag, so a swallowed absorber still
    // brings along the points it had taken.
    void Absorb(int absorber, int absorbed) {
        state.PointVisible[absorbed] = false;
        state.AbsorbedLists[absorber].push_back(absorbed);
    }

    // AbsorbOverlappingPoints over the candidates up to index `last`. A
    // candidate scanned once for this absorber needs no second look: its
    // pointer and the absorber's doubled one do not change during the scan,
    // and a point once absorbed stays absorbed. `scanned` counts the
    // candidates already looked at.
    void AbsorbOverlappingPoints(int a, int last, std::span<const int> candidates, std::size_t& scanned) {
        const PixelRect ra = Doubled(a);
        for (; scanned < candidates.size() && candidates[scanned] <= last; ++scanned) {
            const int k = candidates[scanned];
            if (k == a) continue;
            const PixelRect rk = state.PointIsAbsorber[k] ? Doubled(k) : Base(k);
            if (RectsOverlap(ra, rk) && state.PointVisible[k]) Absorb(a, k);
        }
    }

    // Finds direct overlaps in index order and after each one goes back over the lower indexes
    // with the doubled pointer. With base 4 and points 0, 1, 2 at x = 0, 10, 6 on one y, point 0
    // spans -4 to 4, misses point 1 (6 to 14) and meets point 2 (2 to 10). It then grows to -8 to
    // 8 and the look back takes point 1, so its list is {2, 1}.
    void ScanFrom(int i, std::span<const int> candidates) {
        PixelRect r = Base(i);
        std::size_t scanned = 0;
        for (const int j : candidates) {
            // Base(j) holds here even for an absorber; its doubled size counts only in the look
            // back, which needs a later match to run.
            if (j == i || !state.PointVisible[j] || !RectsOverlap(r, Base(j))) continue;
            state.PointIsAbsorber[i] = true;
            Absorb(i, j);
            r = Doubled(i);
            AbsorbOverlappingPoints(i, j - 1, candidates, scanned);
        }
    }
};

}  // namespace

AbsorptionState ComputePointAbsorption(std::span<const ScreenPoint> points, const PixelRect& plot,
                                       PointerSize base) {
    const std::size_t n = points.size();
    AbsorptionState state{std::vector<bool>(n, true), std::vector<bool>(n, false),
                          std::vector<std::vector<int>>(n)};
    Pass pass{points, base, state};
    const XIndex byX(points);
    // Two pointers of at most double size overlap only closer than this.
    const PointerSize reach{4 * base.horiz, 4 * base.vert};
    std::vector<int> candidates;
    for (std::size_t index = 0; index < n; ++index) {
        const int i = static_cast<int>(index);
        // A point outside the plot absorbs nothing, yet one inside can still absorb it.
        if (!state.PointVisible[index] || !IsFinite(points[index]) || !RectsOverlap(pass.Base(i), plot)) continue;
        byX.Near(points[index], reach, candidates);
        pass.ScanFrom(i, candidates);
    }
    return state;
}

PointerLook EventPointerStyle(const AbsorptionState& state, int index, bool filterActive,
                              std::span<const int> filterIds) {
    const bool inFilter = filterActive && std::find(filterIds.begin(), filterIds.end(), index) != filterIds.end();
    return EventPointerStyleFor(state, index, filterActive, inFilter);
}

PointerLook EventPointerStyleFor(const AbsorptionState& state, int index, bool filterActive, bool inFilter) {
    if (index < 0) return PointerLook::Current;
    // Tested before the upper bound, so in filter mode an index beyond the state still gets Base
    // or Hidden. Merging is ignored here: an absorbed point is drawn when the filter holds it.
    if (filterActive) return inFilter ? PointerLook::Base : PointerLook::Hidden;
    const auto i = static_cast<std::size_t>(index);
    if (i >= state.PointVisible.size()) return PointerLook::Current;
    if (!state.PointVisible[i]) return PointerLook::Hidden;
    return state.PointIsAbsorber[i] ? PointerLook::Doubled : PointerLook::Base;
}

std::size_t AbsorbedCount(const AbsorptionState& state, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= state.AbsorbedLists.size()) return 0;
    // Every point is absorbed at most once, so the lists form a forest.
    std::size_t count = 0;
    // A stack of its own keeps long chains from recursing. If 5 absorbed 3, and 3 had absorbed 1
    // and 2, the count for 5 is 4.
    std::vector<int> pending{index};
    while (!pending.empty()) {
        const int point = pending.back();
        pending.pop_back();
        ++count;
        const auto& absorbed = state.AbsorbedLists[static_cast<std::size_t>(point)];
        pending.insert(pending.end(), absorbed.begin(), absorbed.end());
    }
    return count;
}

std::string EventMarkText(const AbsorptionState& state, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= state.PointVisible.size()) return {};
    const auto i = static_cast<std::size_t>(index);
    const std::size_t count = AbsorbedCount(state, index);
    // An absorber that was itself absorbed keeps its flag and count, so visibility has to be
    // tested as well.
    if (!state.PointVisible[i] || !state.PointIsAbsorber[i] || count < 2) return {};
    return platform::IntToStr(static_cast<std::int64_t>(count));
}

const AbsorptionState& PointAbsorption::Update(std::span<const ScreenPoint> points, const PixelRect& plot,
                                               PointerSize base) {
    const bool samePlot = plot.left == plot_.left && plot.top == plot_.top && plot.right == plot_.right &&
                          plot.bottom == plot_.bottom;
    // This form of std::equal also compares the lengths. A NaN coordinate never equals itself, so
    // such input runs a new pass on each call.
    if (valid_ && samePlot && base == base_ && std::equal(points.begin(), points.end(), points_.begin(),
                                                          points_.end())) {
        return state_;
    }
    points_.assign(points.begin(), points.end());
    plot_ = plot;
    base_ = base;
    state_ = ComputePointAbsorption(points, plot, base);
    valid_ = true;
    return state_;
}

// Until the next Update the state has no entries, so outside filter mode EventPointerStyleFor
// answers Current, and EventMarkText gives no text.
void PointAbsorption::Reset() {
    valid_ = false;
    points_.clear();
    state_ = {};
}

}  // namespace jov::viewer
