/*
 * Decides from plain state, without drawing, which series, table columns and readout masks the
 * viewer's charts show and which way the sensors panel steps.
 */
#include "viewer/ChartVisibility.h"

namespace jov::viewer {
namespace {

constexpr int kGridColumnWidth = 80;

}  // namespace

std::string_view SensorReadoutMask(TSensorItem item, const TViewerSettings& settings) {
    const auto decimals = SensorInfoOf(item).readoutDecimals;
    // readoutDecimals points to a member of the settings; null means the sensor has no readout.
    return decimals ? TViewerSettings::NumberFormatText(settings.*decimals) : std::string_view();
}

SeriesLook SensorSeriesLook(bool parked, bool pointsChecked) {
    if (parked) return {};
    return {true, pointsChecked};
}

bool SelectionHidden(const SelectionState& selection) {
    return selection.restoreSelection || (selection.filterActive && selection.filterIdsEmpty);
}

std::array<bool, 4> ShockSeriesVisible(const SelectionState& selection, const std::array<bool, 4>& switches) {
    if (SelectionHidden(selection)) return {};
    return switches;
}

std::array<int, 7> ShockGridColumnWidths(const std::array<bool, 4>& switches) {
    std::array<int, 7> widths{kGridColumnWidth, kGridColumnWidth, 0, 0, 0, 0, 0};
    // Switch i drives column i + 2, so Z (2) sets column 4; the first two columns stay 80 wide and
    // the last stays 0.
    for (std::size_t i = 0; i < switches.size(); ++i) widths[i + 2] = switches[i] ? kGridColumnWidth : 0;
    return widths;
}

SensorsPanelStep SensorsPanelStepFor(platform::BandSpan chartAxis, platform::BandSpan band) {
    return chartAxis == band ? SensorsPanelStep::StepBand : SensorsPanelStep::ShiftChart;
}

}  // namespace jov::viewer
