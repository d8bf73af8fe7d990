/*
 * Turns keys, wheel steps, clicks and buttons into moves of a table's current row, then passes the
 * new row on. A shock row becomes the selected event in the viewer's state, while a sensor or
 * battery row moves the chart cursor. The row moves first, the selection is set from it, and only
 * then are the shock tables located on the selected ID, because both may list the same event.
 * Clicks on shock rows and the wheel over the filtered grid can also shift the navigator band.
 */
#include "viewer/uTableActions.h"

#include <algorithm>
#include <cmath>

#include "platform/datetime.h"

namespace jov::viewer {
namespace {

using platform::MemTable;

constexpr double kMsPerDay = 86400000.0;

// The product is formed in double, so a long span cannot overflow an integer: 43200 seconds give
// 0.5 days.
double SecondsToDays(long long seconds) { return static_cast<double>(seconds) * 1000.0 / kMsPerDay; }

// Guards reads of the current row; an inactive table is not asked whether it is empty.
bool Usable(const MemTable& table) { return table.Active() && !table.IsEmpty(); }

// The two shock grids sort together.
TGridKind GridKindOf(TTableGrid grid) {
    switch (grid) {
        case TTableGrid::Sensors: return TGridKind::Sensors;
        case TTableGrid::Battery: return TGridKind::Battery;
        case TTableGrid::Shocks:
        case TTableGrid::FilteredShocks: break;
    }
    // Both shock grids leave the switch and end here, so they share one remembered column and one
    // bold flag.
    return TGridKind::Shocks;
}

// A reference to the column remembered for the grid kind (const with a const `sorted`).
template <typename Columns>
auto& RememberedColumn(Columns& sorted, TGridKind kind) {
    switch (kind) {
        case TGridKind::Sensors: return sorted.Sensors;
        case TGridKind::Battery: return sorted.Battery;
        case TGridKind::Shocks: break;
    }
    return sorted.Shocks;
}

}  // namespace

// The navigator's clamps count seconds by the same routine.
long long WholeSeconds(double days) { return platform::WholeSecondsBetween(0.0, days); }

// The reference is to the table inside tables_, so moving it moves the row that the other handlers
// see.
MemTable& TTableActions::TableOf(TTableGrid grid) {
    switch (grid) {
        case TTableGrid::Shocks: return tables_.ClientDataSet4;
        case TTableGrid::FilteredShocks: return tables_.CLDS;
        case TTableGrid::Sensors: return tables_.cldsSensorsGridTemp;
        case TTableGrid::Battery: break;
    }
    return tables_.cldsSensorsGridBattery;
}

// An inactive or empty table gives nullopt, which lets callers leave the selection alone instead
// of reading a row that is not there.
std::optional<int> TTableActions::CurrentId(TTableGrid grid) {
    MemTable& table = TableOf(grid);
    if (!Usable(table)) return std::nullopt;
    return table.AsInteger(table.FieldByName(fields::ID));
}

// The results of Locate are ignored: an ID that one of the tables does not list is no error here.
void TTableActions::LocateBoth(int id) {
    tables_.ClientDataSet4.Locate(fields::ID, id);
    tables_.CLDS.Locate(fields::ID, id);
}

// Passes on the row a table already stands on. It does not bring the other shock table along; the
// callers do that afterwards.
void TTableActions::AfterMove(TTableGrid grid) {
    switch (grid) {
        case TTableGrid::Shocks:
        case TTableGrid::FilteredShocks:
            if (const auto id = CurrentId(grid)) state_.SelectEvent(*id);
            break;
        case TTableGrid::Sensors: cursor_.SyncSensorsCursorWithGrid(); break;
        case TTableGrid::Battery: BatteryCursor(false); break;
    }
}

// Does nothing without a battery item in the state or without a battery row to take the time from.
void TTableActions::BatteryCursor(bool repaint) {
    MemTable& battery = tables_.cldsSensorsGridBattery;
    if (!state_.Has(TSensorItem::Battery) || !Usable(battery)) return;
    cursor_.SetValueCursor(battery.AsDateTime(battery.FieldByName(fields::DateTime)), repaint);
}

void TTableActions::KeyUp(TTableGrid grid, int key) {
    MemTable& table = TableOf(grid);
    if (!Usable(table)) return;
    if (key == kKeyLeft || key == kKeyUp) {
        table.Prior();
    } else if (key == kKeyRight || key == kKeyDown) {
        table.Next();
    } else {
        // Other keys leave before AfterMove, so they change neither the selection nor the cursor.
        return;
    }
    AfterMove(grid);
    // The moved table is already on its row, so only its counterpart is located. This has to
    // follow AfterMove, which sets the selected event read here.
    if (grid == TTableGrid::Shocks) tables_.CLDS.Locate(fields::ID, state_.SelectedEvent());
    if (grid == TTableGrid::FilteredShocks) tables_.ClientDataSet4.Locate(fields::ID, state_.SelectedEvent());
}

void TTableActions::Wheel(TTableGrid grid, bool down) {
    MemTable& table = TableOf(grid);
    if (!Usable(table)) return;
    table.MoveBy(down ? 1 : -1);
    // The filtered list may reach outside the navigator window, so this branch goes through the
    // band move; the plain shock grid only changes the selection.
    if (grid == TTableGrid::FilteredShocks) {
        if (const auto id = CurrentId(grid)) MoveViewToSelectedShockEvent(*id);
        return;
    }
    AfterMove(grid);
    if (grid == TTableGrid::Shocks) LocateBoth(state_.SelectedEvent());
}

void TTableActions::ClickRow(TTableGrid grid, std::size_t position) {
    MemTable& table = TableOf(grid);
    if (!Usable(table)) return;
    table.MoveTo(position);
    switch (grid) {
        case TTableGrid::Shocks:
        case TTableGrid::FilteredShocks:
            if (const auto id = CurrentId(grid)) MoveViewToSelectedShockEvent(*id);
            break;
        case TTableGrid::Sensors: cursor_.SyncSensorsCursorWithGrid(); break;
        case TTableGrid::Battery:
            // The battery cursor follows a click only after loading and with the Overview view on,
            // and then asks for a repaint, unlike key and button moves.
            if (!context_.IsLoading && context_.OverviewActive) BatteryCursor(true);
            break;
    }
}

void TTableActions::TitleClick(TTableGrid grid, int column, std::string_view fieldName) {
    const TGridKind kind = GridKindOf(grid);
    // The column is remembered and shown bold even when its field has no index pair; the order
    // then stays, but the first row still becomes current.
    RememberedColumn(sorted_, kind) = column;
    sortShown_[static_cast<std::size_t>(kind)] = true;
    const auto pair = SortPairFor(kind, fieldName, state_.ANames());
    std::vector<MemTable*> affected;
    if (kind == TGridKind::Shocks) {
        affected = {&tables_.CLDS, &tables_.ClientDataSet4};
    } else {
        affected = {&TableOf(grid)};
    }
    for (MemTable* table : affected) {
        if (!table->Active()) continue;
        // Each table toggles from its own current index name, not from a shared direction.
        if (pair) table->SetIndexName(ToggledIndex(table->IndexName(), *pair));
        table->First();
    }
}

int TTableActions::BoldTitle(TTableGrid grid) const {
    const TGridKind kind = GridKindOf(grid);
    return sortShown_[static_cast<std::size_t>(kind)] ? RememberedColumn(sorted_, kind) : -1;
}

// Steps the list that the filter switch has in front, then locates the other one on the event
// AfterMove selected.
void TTableActions::ShockTableStep(int step) {
    const TTableGrid moved = state_.Selection().FilterActive ? TTableGrid::FilteredShocks : TTableGrid::Shocks;
    MemTable& table = TableOf(moved);
    if (!Usable(table)) return;
    table.MoveBy(step);
    AfterMove(moved);
    MemTable& other = TableOf(state_.Selection().FilterActive ? TTableGrid::Shocks : TTableGrid::FilteredShocks);
    other.Locate(fields::ID, state_.SelectedEvent());
}

void TTableActions::FilteredStep(int step) {
    MemTable& table = tables_.CLDS;
    if (!Usable(table)) return;
    table.MoveBy(step);
    AfterMove(TTableGrid::FilteredShocks);
    LocateBoth(state_.SelectedEvent());
}

// Steps through event IDs, not rows, so the sort order has no influence. Without the filter there
// is one try, and an ID missing from the table leaves the selection as it was.
void TTableActions::EventIdStep(int step) {
    if (!state_.Selection().FilterActive) {
        const int id = state_.SelectedEvent() + step;
        if (!Usable(tables_.ClientDataSet4) || !tables_.ClientDataSet4.Locate(fields::ID, id)) return;
        state_.SelectEvent(id);
        LocateBoth(id);
        return;
    }
    if (!Usable(tables_.CLDS)) return;
    const int count = state_.EventCount();
    // With the filter on, missing IDs are skipped: from 5 with step 1 and a list of 2, 5 and 9, it
    // tries 6, 7 and 8, then selects 9. The step must not be zero, or a missing ID would be tried
    // forever.
    for (int id = state_.SelectedEvent() + step; id >= 0 && id < count; id += step) {
        if (!tables_.CLDS.Locate(fields::ID, id)) continue;
        state_.SelectEvent(id);
        LocateBoth(id);
        return;
    }
}

void TTableActions::SensorStep(int step) {
    MemTable& table = tables_.cldsSensorsGridTemp;
    if (!Usable(table)) return;
    table.MoveBy(step);
    cursor_.SyncSensorsCursorWithGrid();
}

void TTableActions::BatteryStep(int step) {
    MemTable& table = tables_.cldsSensorsGridBattery;
    if (!Usable(table)) return;
    table.MoveBy(step);
    BatteryCursor(false);
}

// Gives nullopt when t is already inside the band, ends included. Otherwise the band is centred on
// t and pushed back inside the axis. With an axis of 0 to 10, a band one day long and t = 9.8, it
// is first 9.3 to 10.3, then 9.0 to 10.0.
std::optional<platform::BandSpan> TTableActions::BandAround(double t) const {
    const platform::BandSpan band = band_.Band();
    if (band.start <= t && t <= band.end) return std::nullopt;
    // Integer division drops an odd second: a band of 5 seconds gives h = 2 and a moved band of 4.
    const long long h = WholeSeconds(band.end - band.start) / 2;
    platform::BandSpan moved{t - SecondsToDays(h), t + SecondsToDays(h)};
    const platform::BandSpan axis = band_.AxisRange();
    if (moved.start < axis.start) {
        moved.end += SecondsToDays(WholeSeconds(axis.start - moved.start));
        moved.start = axis.start;
    }
    if (moved.end > axis.end) {
        moved.start -= SecondsToDays(WholeSeconds(moved.end - axis.end));
        moved.end = axis.end;
        // A band longer than the axis would now start before it, so it is cut to the whole axis.
        moved.start = std::max(moved.start, axis.start);
    }
    return moved;
}

void TTableActions::MoveViewToSelectedShockEvent(int selectedShock) {
    const std::span<const double> eventDateTimes = state_.EventDateTimes();
    if (selectedShock >= 0 && static_cast<std::size_t>(selectedShock) < eventDateTimes.size()) {
        if (const auto moved = BandAround(eventDateTimes[static_cast<std::size_t>(selectedShock)])) {
            // Set before the drag, because DragBandTo runs the dragging handler at once.
            state_.NavigatorMemory().NavigatorMovedBySelection = true;
            band_.DragBandTo(*moved);
        }
    }
    // An ID outside the event times moves no band but is still selected. Locating comes after the
    // drag, since ClientDataSet4 holds the shocks of the navigator window.
    state_.SelectEvent(selectedShock);
    LocateBoth(selectedShock);
}

TFilterView FilterViewFor(bool filterActive) {
    if (filterActive) return {"Shocks Filtered", true, false, true};
    return {"Shocks", false, true, true};
}

// The state hears the switch once, with the selection it ends with.
TFilterView TTableActions::ToggleFilter() {
    const TViewerState::TBatch batch(state_);
    const bool active = !state_.Selection().FilterActive;
    state_.SetFilterActive(active);
    TFilterView view = FilterViewFor(active);
    if (active) {
        const auto& ids = state_.EventIds().FilterWindowEventIDs;
        if (std::find(ids.begin(), ids.end(), state_.SelectedEvent()) == ids.end()) {
            // The old selection must be stored before the next line replaces it with the filtered
            // table's current row. An empty filtered table leaves it selected.
            state_.SetEventBeforeFilter(state_.SelectedEvent());
            if (const auto id = CurrentId(TTableGrid::FilteredShocks)) state_.SelectEvent(*id);
            state_.SetRestoreSelection(true);
            view.SelectionMarkersActive = false;
        }
        return view;
    }
    const TSelectionState& selection = state_.Selection();
    // Switching off goes back to the stored event if a restore was asked for, and otherwise
    // selects the current event again.
    state_.SelectEvent(selection.RestoreSelection ? selection.EventBeforeFilter : selection.SelectedEvent);
    return view;
}

}  // namespace jov::viewer
