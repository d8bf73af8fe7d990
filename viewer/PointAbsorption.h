// Merging of event points whose pointers overlap on the events chart: the
// first point of a cluster becomes an absorber (drawn yellow at double size
// with the number of events it stands for), the points it absorbed are not
// drawn. Works on screen positions; the chart passes them in and asks the
// pointer style and mark text per point while drawing.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/chartgeometry.h"
#include "platform/colors.h"

namespace jov::viewer {

struct ScreenPoint {
    double x = 0;
    double y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// Half width and half height of a pointer in pixels.
struct PointerSize {
    double horiz = 4;
    double vert = 4;
    bool operator==(const PointerSize&) const = default;
};

inline constexpr platform::TColor AbsorberColor = 0x00FFFF;  // RGB 255, 255, 0

// The result of one absorption pass, one entry per point.
struct AbsorptionState {
    std::vector<bool> PointVisible;
    std::vector<bool> PointIsAbsorber;
    // Indexes each point absorbed, in the order absorbed.
    std::vector<std::vector<int>> AbsorbedLists;
};

// The absorption pass over the points' screen positions: point i, when its
// pointer at the base size overlaps the plot and i is still drawn, absorbs
// every drawn point j whose base pointer overlaps its own (its own pointer
// doubling at the first one), and after each such j also every drawn point
// below j that overlaps its doubled pointer (absorbers counted at double
// size). Points are searched in a window of x around each point, so a pass
// costs about N log N for points spread over the chart. A point with a
// non-finite position takes no part.
AbsorptionState ComputePointAbsorption(std::span<const ScreenPoint> points, const platform::PixelRect& plot,
                                       PointerSize base);

// How a point is drawn.
enum class PointerLook { Hidden, Base, Doubled, Current };

// EventPointerStyle: hidden, base, doubled, or the series' current size
// (negative indexes and indexes beyond the state). In the filter mode only
// the points in filterIds are drawn, at the base size.
PointerLook EventPointerStyle(const AbsorptionState& state, int index, bool filterActive,
                              std::span<const int> filterIds);
// The same with the point's membership of the filter already known: a chart
// with thousands of events looks the filter up once per paint, not once per
// point and paint.
PointerLook EventPointerStyleFor(const AbsorptionState& state, int index, bool filterActive, bool inFilter);

// The number of events point `index` stands for: itself and every point it
// absorbed, counted through the absorbers it absorbed. 0 beyond the state.
std::size_t AbsorbedCount(const AbsorptionState& state, int index);

// EventMarkText: the count as text for a drawn absorber standing for two
// events or more, else empty.
std::string EventMarkText(const AbsorptionState& state, int index);

// Keeps the last pass and runs a new one only when the positions, the plot
// or the size changed.
class PointAbsorption {
public:
    const AbsorptionState& Update(std::span<const ScreenPoint> points, const platform::PixelRect& plot,
                                  PointerSize base);
    const AbsorptionState& State() const { return state_; }
    // Forget the last pass (a new file, or the series refilled).
    void Reset();

private:
    std::vector<ScreenPoint> points_;
    platform::PixelRect plot_;
    PointerSize base_;
    bool valid_ = false;
    AbsorptionState state_;
};

}  // namespace jov::viewer
