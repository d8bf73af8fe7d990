// What the four table views do with keys, the wheel, clicks, title clicks,
// the prev/next buttons and the "Filter Active" switch, without widgets:
// the views forward their input here; the selection and the filter go to
// the viewer's state, the navigator band and the sensors chart's cursor are
// reached through interfaces.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/chartgeometry.h"
#include "viewer/uJovTables.h"
#include "viewer/ViewerState.h"
#include "viewer/uNavigatorFilter.h"
#include "viewer/uTableRules.h"

namespace jov::viewer {

// The four grids: the shocks inside the navigator window (ClientDataSet4),
// the filtered shock list (CLDS), the sensor readings and the battery readings.
enum class TTableGrid { Shocks, FilteredShocks, Sensors, Battery };

// The navigator band as MoveViewToSelectedShockEvent moves it.
class INavigatorBand {
public:
    virtual ~INavigatorBand() = default;
    virtual platform::BandSpan Band() const = 0;
    // The navigator time axis' minimum and maximum.
    virtual platform::BandSpan AxisRange() const = 0;
    // Sets the band and runs the band's dragging handler, as a user's drag does.
    virtual void DragBandTo(platform::BandSpan band) = 0;
};

// The sensors chart's value cursor.
class ISensorsCursor {
public:
    virtual ~ISensorsCursor() = default;
    // Follows the sensor table's current row (the chart decides whether it
    // is shown and repaints).
    virtual void SyncSensorsCursorWithGrid() = 0;
    virtual void SetValueCursor(double dateTime, bool repaint) = 0;
};

// Window state the handlers read.
struct TTableContext {
    bool IsLoading = false;
    bool OverviewActive = false;  // the Overview view action is on
};

// What the shock dock shows after the filter switch.
struct TFilterView {
    std::string Caption;            // "Shocks" or "Shocks Filtered"
    bool FilteredInFront = false;   // the filtered grid and its tool panel
    bool ShockMarksShown = true;    // labels of the events chart's shock series
    bool SelectionMarkersActive = true;
};

// The shock dock as the filter switch leaves it (the selection markers are
// the switch's own decision).
TFilterView FilterViewFor(bool filterActive);

// Virtual key codes of the arrow keys.
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;

// Column titles shown bold (-1: none), kept across loads.
struct TSortedColumns {
    int Shocks = -1;
    int Sensors = -1;
    int Battery = -1;
};

// Works on the shown file of `state`: its event times, battery, A names,
// selection and filter go through the state.
class TTableActions {
public:
    TTableActions(TJovTables& tables, TViewerState& state, INavigatorBand& band, ISensorsCursor& cursor)
        : tables_(tables), state_(state), band_(band), cursor_(cursor) {}

    void SetContext(TTableContext context) { context_ = context; }

    // A key released (auto-repeat excluded by the view).
    void KeyUp(TTableGrid grid, int key);
    void Wheel(TTableGrid grid, bool down);
    // A click on a data cell of the row at `position` in the grid's view.
    void ClickRow(TTableGrid grid, std::size_t position);
    // A click on a column title: the column is remembered and shown bold
    // (BoldTitle), the table's index toggled, its first row current.
    void TitleClick(TTableGrid grid, int column, std::string_view fieldName);
    // The remembered columns, kept across loads.
    const TSortedColumns& SortedColumns() const { return sorted_; }
    // The column title the grid shows bold (-1: none): the remembered one
    // while the tables keep the order its click gave them.
    int BoldTitle(TTableGrid grid) const;
    // The tables were built anew for a shown file: they come in Date/Time
    // order, which no title stands for, so no title is bold until the next
    // click. The remembered columns stay.
    void TablesRebuilt() { sortShown_ = {}; }

    void ShockTablePrev() { ShockTableStep(-1); }
    void ShockTableNext() { ShockTableStep(1); }
    void FilteredPrev() { FilteredStep(-1); }
    void FilteredNext() { FilteredStep(1); }
    void EventIdPrev() { EventIdStep(-1); }
    void EventIdNext() { EventIdStep(1); }
    void SensorPrev() { SensorStep(-1); }
    void SensorNext() { SensorStep(1); }
    void BatteryPrev() { BatteryStep(-1); }
    void BatteryNext() { BatteryStep(1); }

    void MoveViewToSelectedShockEvent(int selectedShock);
    TFilterView ToggleFilter();

    platform::MemTable& TableOf(TTableGrid grid);

private:
    void AfterMove(TTableGrid grid);
    void ShockTableStep(int step);
    void FilteredStep(int step);
    void EventIdStep(int step);
    void SensorStep(int step);
    void BatteryStep(int step);
    void BatteryCursor(bool repaint);
    void LocateBoth(int id);
    std::optional<int> CurrentId(TTableGrid grid);
    std::optional<platform::BandSpan> BandAround(double t) const;

    TJovTables& tables_;
    TViewerState& state_;
    INavigatorBand& band_;
    ISensorsCursor& cursor_;
    TTableContext context_;
    TSortedColumns sorted_;
    // Whether the tables still hold the order of each remembered column
    // (shocks, sensors, battery).
    std::array<bool, 3> sortShown_{};
};

// Whole seconds of a span of days: rounded to milliseconds, then div 1000.
long long WholeSeconds(double days);

}  // namespace jov::viewer
