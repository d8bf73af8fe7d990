// The shown file's shared state and its one owner. TViewerState holds the
// viewer's shared variables (the loaded channels and the sensor flags, the
// file and A names, the selection and the filter's event lists, the date
// format, whether a load runs) together with the navigator's window, the
// event marker lines' time and the shown file's event times. Every change
// goes through it; it then tells each listener what changed, once per
// change (or once per batch of changes). A view subscribes, and on a change
// reads what it shows from here: no view keeps a copy of this state, and a
// rule derived from it is a method of this class.
//
// The listeners hear every change in the order they subscribed; a change
// made while they are being told is told after the current round, so each
// round sees a settled state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "datafile/uGlobalSharedVariables.h"
#include "platform/chartgeometry.h"
#include "viewer/SensorTable.h"
#include "viewer/uJovTables.h"

namespace jov::viewer {

using datafile::TSelectionState;
using datafile::TWindowEventIds;

enum class TLoadState { Idle, Reading, Building, Shown };

// What the navigator filter remembers between recomputations.
struct TNavigatorState {
    double LastBandStart = -1.0;
    double LastBandEnd = -1.0;
    bool NavigatorMovedBySelection = false;
    // What a new load starts from: the next recomputation runs whatever the band.
    void ResetForLoad() { *this = {}; }
};

// What changed, as bits.
enum class TStateChange : std::uint16_t {
    Loading = 1 << 0,       // a load started or ended (IsLoading)
    File = 1 << 1,          // a file is shown (its facts are new)
    Selection = 1 << 2,     // the selected event
    Marker = 1 << 3,        // the time of the event marker lines
    Filter = 1 << 4,        // the filter switch, the event-ID lists or the restore rule
    Band = 1 << 5,          // the navigator's window
    DateFormat = 1 << 6,    // DateFormat
    NumberFormat = 1 << 7,  // a value decimal format
    ShockLabels = 1 << 8,   // the DBC or intensity format (the shock point labels)
};

class TStateChanges {
public:
    constexpr TStateChanges() = default;
    constexpr TStateChanges(TStateChange change) : bits_(static_cast<std::uint16_t>(change)) {}
    constexpr bool Has(TStateChange change) const { return (bits_ & static_cast<std::uint16_t>(change)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr TStateChanges& operator|=(TStateChanges other) {
        bits_ = static_cast<std::uint16_t>(bits_ | other.bits_);
        return *this;
    }
    friend constexpr TStateChanges operator|(TStateChanges a, TStateChanges b) { return a |= b; }
    constexpr bool operator==(const TStateChanges&) const = default;

private:
    std::uint16_t bits_ = 0;
};
constexpr TStateChanges operator|(TStateChange a, TStateChange b) { return TStateChanges(a) | b; }

// What a completed load publishes.
struct TShownFile {
    std::string FileName;  // without its folder
    datafile::TLoadedChannels Channels;
    TSensorFlags Flags;
    std::vector<std::string> SensorNames;  // in list order
    std::vector<double> EventDateTimes;    // each event's start, by event index
    int MaxIntensityEvent = 0;
    bool NoShockChannels = true;
    std::array<std::string, 4> ANames;  // the display names the tables were built with
    platform::BandSpan Band;            // the navigator's first window
};

class TViewerState {
public:
    using TListener = std::function<void(TStateChanges)>;

    // Removes its listener when it goes (also after the state went).
    class TSubscription {
    public:
        TSubscription() = default;
        TSubscription(TSubscription&&) noexcept = default;
        TSubscription& operator=(TSubscription&&) noexcept;
        ~TSubscription();

    private:
        friend class TViewerState;
        struct Registry;
        TSubscription(std::weak_ptr<Registry> registry, std::size_t id) : registry_(std::move(registry)), id_(id) {}
        std::weak_ptr<Registry> registry_;
        std::size_t id_ = 0;
    };

    // Collects the changes made while it lives; the listeners hear them once
    // when the outermost batch ends.
    class TBatch {
    public:
        explicit TBatch(TViewerState& state);
        ~TBatch();
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;

    private:
        TViewerState& state_;
    };

    // Variables of its own (a tool, a test).
    TViewerState();
    // The program's: `variables` (the global ones) go back to their start values.
    explicit TViewerState(datafile::TViewerVariables& variables);
    ~TViewerState();
    TViewerState(const TViewerState&) = delete;
    TViewerState& operator=(const TViewerState&) = delete;

    [[nodiscard]] TSubscription Subscribe(TListener listener);

    // --- the load ----------------------------------------------------------
    TLoadState LoadState() const { return loadState_; }
    bool IsLoading() const { return v_.IsLoading; }
    // A file is shown (its lists, tables and charts are filled).
    bool FileShown() const { return loadState_ == TLoadState::Shown; }
    // Reading starts: the previous file's facts go, CurrentFileName is the new one's.
    void LoadStarted(const std::string& fileName);
    // What the reader read is being built into tables and charts.
    void BuildStarted();
    void ShowFile(TShownFile file);
    // A load ended without a shown file: no file ("None"), not loading.
    void LoadEnded();

    // --- the shown file --------------------------------------------------
    const std::string& CurrentFileName() const { return v_.CurrentFileName; }
    bool NoShockChannels() const { return v_.NoShockChannels; }
    int MaxIntensityEvent() const { return v_.MaxIntensityEvent; }
    const datafile::TLoadedChannels& Channels() const { return v_.Channels; }
    TSensorFlags Flags() const;
    bool Has(TSensorItem item) const;
    std::span<const double> EventDateTimes() const { return eventDateTimes_; }
    int EventCount() const { return static_cast<int>(eventDateTimes_.size()); }
    // A1Name..A4Name.
    std::array<std::string, 4> ANames() const { return {v_.A1Name, v_.A2Name, v_.A3Name, v_.A4Name}; }
    // Whether the Overview view can be chosen for the shown file.
    bool SensorsViewAvailable() const;
    // Whether the Shock view and the shocks panel's switch can be chosen: a
    // file is shown and it has all three acceleration channels.
    bool ShockViewAvailable() const;
    // Whether the sensors chart's assignment button of `item` is enabled: its
    // sensor is present in the shown file ("None" always is).
    bool AssignmentButtonEnabled(TSensorItem item) const;
    // Whether an assignment sub-menu that stands for `items` is enabled: any
    // of them is present.
    bool AnyPresent(std::span<const TSensorItem> items) const;
    // True once after a shown file, at the first switch to the Shock view.
    bool TakeFirstShockView();

    // --- selection, filter and marker lines ------------------------------
    const TSelectionState& Selection() const { return v_.Selection; }
    int SelectedEvent() const { return v_.Selection.SelectedEvent; }
    const TWindowEventIds& EventIds() const { return v_.EventIds; }
    // Makes `index` the selected event; the marker lines move to its time
    // when the file holds it. RestoreSelection goes.
    void SelectEvent(int index);
    void SetEventIds(TWindowEventIds ids);
    void SetFilterActive(bool active);
    // The event selected before the filter switch moved the selection.
    void SetEventBeforeFilter(int event);
    void SetRestoreSelection(bool restore);
    // Whether the filtered list holds event `id`.
    bool FilterHolds(int id) const;
    // The selected event is not shown while the filter switch moved it, or
    // while the filter finds no event at all.
    bool SelectionHidden() const;
    // The selection's cursors (and the navigator's marker line) are drawn:
    // an event of the shown file is selected, and the filter switch has not
    // moved the selection.
    bool SelectionShown() const;
    // The event marker lines of the sensors and events charts are drawn: the
    // selection is shown and not hidden.
    bool MarkerLinesShown() const;
    // The selected event's start, when the shown file holds it.
    std::optional<double> SelectedEventTime() const;
    // Where the three event marker lines stand.
    double MarkerTime() const { return markerTime_; }
    void PositionMarker(double dateTime);

    // --- the navigator's window ------------------------------------------
    platform::BandSpan Band() const { return band_; }
    void SetBand(platform::BandSpan band);
    // The filter's memory between recomputations (no view shows it).
    TNavigatorState& NavigatorMemory() { return navigator_; }
    const TNavigatorState& NavigatorMemory() const { return navigator_; }

    // --- formats -----------------------------------------------------------
    const std::string& DateFormat() const { return v_.DateFormat; }
    void SetDateFormat(const std::string& dateFormat);
    // The format of the charts' date-time axes and readouts.
    std::string ChartDateTimeFormat() const;
    // A value decimal format changed; `shockLabels` when it is the DBC or the
    // intensity format, which the shock point labels show.
    void NumberFormatChanged(bool shockLabels);

private:
    // The file and its selection as a fresh window has them.
    void Reset();
    void Notify(TStateChanges changes);
    void SetFlags(const TSensorFlags& flags);
    void ForgetFile(TLoadState state, bool loading, const std::string& fileName);

    std::unique_ptr<datafile::TViewerVariables> own_;
    datafile::TViewerVariables& v_;
    std::shared_ptr<TSubscription::Registry> registry_;
    TLoadState loadState_ = TLoadState::Idle;
    std::vector<std::string> sensorNames_;
    std::vector<double> eventDateTimes_;
    platform::BandSpan band_;
    TNavigatorState navigator_;
    double markerTime_ = 0;
    bool selectionMade_ = false;  // an event was selected since the file was shown
    int batchDepth_ = 0;
    bool notifying_ = false;
    TStateChanges pending_;
};

}  // namespace jov::viewer
