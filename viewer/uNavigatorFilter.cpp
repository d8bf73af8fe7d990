/*
 * Applies the navigator band to the grid tables by turning the band's start and end into row-ID
 * ranges and setting those as table filters. A recomputation starts only when the band differs
 * from the one remembered in the viewer state. It stores the new band first, because the sensor
 * and battery filters read it from there. When there are events, it then filters the shocks,
 * publishes the ID lists and moves the selection, in that order, since the selection step reads
 * the published lists.
 */
#include "viewer/uNavigatorFilter.h"

#include <algorithm>

#include "datafile/uTChartTools.h"
#include "platform/format.h"

namespace jov::viewer {
namespace {

using platform::MemTable;

// Filters a readings table to the range, keeping the current row when it
// stays inside.
void FilterKeepingRow(MemTable& table, TIdRange range) {
    // The ID is read before the filter changes, while the cursor still stands on the user's row.
    // With 12 current, a range of 10 to 20 goes back to 12, while 15 to 20 leaves the cursor where
    // filtering puts it.
    std::optional<int> keep;
    if (table.CursorPosition()) {
        const int id = table.AsInteger(table.FieldByName(fields::ID));
        if (range.first <= id && id <= range.last) keep = id;
    }
    table.SetFiltered(false);
    table.SetFilter(IdRangeFilter(range));
    table.SetFiltered(true);
    if (keep) table.Locate(fields::ID, *keep);
}

}  // namespace

TIdRange ShockIdRange(std::span<const double> eventDateTimes, platform::BandSpan band) {
    TIdRange range;
    // The results are positions in the series but serve as table IDs, so a row's ID must equal its
    // event's index.
    datafile::GetPointIndexRange(range.first, range.last, eventDateTimes, band.start, band.end);
    return range;
}

TIdRange ReadingIdRange(std::span<const double> readingDateTimes, platform::BandSpan band) {
    TIdRange range;
    datafile::GetLineIndexRange(range.first, range.last, readingDateTimes, band.start, band.end);
    return range;
}

std::string IdRangeFilter(TIdRange range) {
    // Both ends are inclusive: 3 and 7 give "ID >= 3 AND ID <= 7", five consecutive IDs.
    return "ID >= " + platform::IntToStr(range.first) + " AND ID <= " + platform::IntToStr(range.last);
}

TSelectionStep AutomaticSelection(TIdRange range, std::span<const double> eventDateTimes, double bandEnd,
                                  bool filterActive, bool movedBySelection, const TWindowEventIds& ids) {
    TSelectionStep step;
    if (filterActive && ids.FilterWindowEventIDs.empty()) return step;
    if (range.first < 0 || range.first > range.last) return step;
    const auto count = static_cast<int>(eventDateTimes.size());
    // Both ends index the date-times below, so a range reaching past the series ends here.
    if (range.last >= count) return step;
    // The comparison is strict: an event exactly at the band's end yields no step.
    if (!(eventDateTimes[range.last] < bandEnd && eventDateTimes[range.first] < bandEnd)) return step;
    step.kind = TSelectionStep::Kind::LocateOnly;
    // This case comes first, so a band moved by a selection keeps that event instead of choosing
    // another.
    if (movedBySelection) {
        step.clearMovedBySelection = true;
    } else if (filterActive) {
        step.kind = TSelectionStep::Kind::Select;
        // The list cannot be empty here, as that case returned at the top. IDs 7, 4 and 9 select
        // 4, whatever the view order.
        step.event = *std::min_element(ids.FilterWindowEventIDs.begin(), ids.FilterWindowEventIDs.end());
    } else if (std::find(ids.WindowEventIDs.begin(), ids.WindowEventIDs.end(), range.first) !=
               ids.WindowEventIDs.end()) {
        step.kind = TSelectionStep::Kind::Select;
        step.event = range.first;
    }
    return step;
}

std::vector<int> ViewIds(const MemTable& table) {
    std::vector<int> ids;
    if (!table.Active()) return ids;
    const int field = table.FieldByName(fields::ID);
    const std::size_t count = table.RecordCount();
    ids.reserve(count);
    // ViewRow maps a position in the filtered view to the row that IntegerAt reads, so hidden rows
    // are left out.
    for (std::size_t i = 0; i < count; ++i) ids.push_back(table.IntegerAt(table.ViewRow(i), field));
    return ids;
}

bool TNavigatorFilter::Recompute(const TNavigatorSeries& series, bool sensorsPanelVisible) {
    TNavigatorState& memory = state_.NavigatorMemory();
    const platform::BandSpan band = state_.Band();
    if (band.start == memory.LastBandStart && band.end == memory.LastBandEnd) return false;
    const TViewerState::TBatch batch(state_);
    memory.LastBandStart = band.start;
    memory.LastBandEnd = band.end;
    // Both filters come off first because the calls below may return early, for instance with the
    // sensors panel hidden, and would otherwise leave the old band's rows showing.
    tables_.cldsSensorsGridTemp.SetFiltered(false);
    tables_.cldsSensorsGridBattery.SetFiltered(false);
    if (!series.events.empty()) {
        const TIdRange range = ShockIdRange(series.events, band);
        TWindowEventIds ids;
        ids.WindowEventIDs = FilterShockTable(range);
        ReadFilteredIds(ids);
        state_.SetEventIds(std::move(ids));
        Select(AutomaticSelection(range, series.events, memory.LastBandEnd, state_.Selection().FilterActive,
                                  memory.NavigatorMovedBySelection, state_.EventIds()));
    }
    ApplySensorsFilter(series, sensorsPanelVisible);
    ApplyBatteryFilter(series);
    return true;
}

std::vector<int> TNavigatorFilter::FilterShockTable(TIdRange range) {
    MemTable& shocks = tables_.ClientDataSet4;
    std::optional<int> keep;
    if (range.first != -1 && shocks.CursorPosition()) {
        const int id = shocks.AsInteger(shocks.FieldByName(fields::ID));
        if (range.first <= id && id <= range.last) keep = id;
    }
    shocks.DisableControls();
    shocks.SetFiltered(false);
    shocks.SetFilter(IdRangeFilter(range));
    shocks.SetFiltered(true);
    // A first of -1 means no event lies at or after the start. The list is then emptied outright,
    // since "ID >= -1" would hold back no row by itself.
    std::vector<int> inside = range.first == -1 ? std::vector<int>{} : ViewIds(shocks);
    if (keep) shocks.Locate(fields::ID, *keep);
    shocks.EnableControls();
    return inside;
}

void TNavigatorFilter::ReadFilteredIds(TWindowEventIds& ids) {
    MemTable& filtered = tables_.CLDS;
    filtered.SetFiltered(false);
    filtered.SetFilter("");
    ids.FilterEventIDs = ViewIds(filtered);
    ids.FilterWindowEventIDs = ViewIds(filtered);
}

void TNavigatorFilter::Select(const TSelectionStep& step) {
    if (step.kind == TSelectionStep::Kind::None) return;
    if (step.clearMovedBySelection) {
        state_.NavigatorMemory().NavigatorMovedBySelection = false;
        tables_.ClientDataSet4.Locate(fields::ID, state_.SelectedEvent());
    }
    // The state changes before the final Locate, which reads the selected event back from it; a
    // LocateOnly step finds the unchanged event again.
    if (step.kind == TSelectionStep::Kind::Select) state_.SelectEvent(step.event);
    MemTable& table = state_.Selection().FilterActive ? tables_.CLDS : tables_.ClientDataSet4;
    table.Locate(fields::ID, state_.SelectedEvent());
}

void TNavigatorFilter::ApplySensorsFilter(const TNavigatorSeries& series, bool sensorsPanelVisible) {
    MemTable& sensors = tables_.cldsSensorsGridTemp;
    if (series.reference.empty() || sensors.PhysicalRowCount() == 0 || !sensorsPanelVisible) return;
    const TNavigatorState& memory = state_.NavigatorMemory();
    if (memory.LastBandStart < 0 && memory.LastBandEnd < 0) return;  // no band seen yet
    FilterKeepingRow(sensors, ReadingIdRange(series.reference, {memory.LastBandStart, memory.LastBandEnd}));
}

void TNavigatorFilter::ApplyBatteryFilter(const TNavigatorSeries& series) {
    MemTable& battery = tables_.cldsSensorsGridBattery;
    if (!battery.Active() || battery.PhysicalRowCount() == 0) return;
    const TNavigatorState& memory = state_.NavigatorMemory();
    // Uses the remembered band, so Recompute must have stored it before this runs.
    FilterKeepingRow(battery, ReadingIdRange(series.battery, {memory.LastBandStart, memory.LastBandEnd}));
}

}  // namespace jov::viewer
