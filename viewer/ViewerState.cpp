/*
 * Keeps the viewer's shared state and tells subscribers about changes in rounds. A setter with
 * news for the views stores its values first and then calls Notify, which adds the change bits to
 * a pending set; the set goes out at once unless a batch is open or a round is running. The
 * listeners sit in a registry that subscriptions reach through weak pointers, so a subscription
 * may outlive the state. A load goes from LoadStarted through BuildStarted to ShowFile or
 * LoadEnded, and the answers about the selection depend on that load state.
 */
#include "viewer/ViewerState.h"

#include <algorithm>

#include "viewer/ChartReadouts.h"
#include "viewer/ChartVisibility.h"
#include "viewer/NavigatorBand.h"
#include "viewer/ViewRules.h"

namespace jov::viewer {

// The listeners by subscription id; a removed one leaves an empty slot until
// no round of notifications runs.
struct TViewerState::TSubscription::Registry {
    std::vector<std::pair<std::size_t, TListener>> listeners;
    // Starts at 1, so the id 0 of a default subscription matches no listener.
    std::size_t nextId = 1;
    bool notifying = false;

    // During a round the slot is only emptied: erasing it would shift later listeners down and the
    // index loop in Notify would skip one. Notify compacts the list afterwards.
    void Remove(std::size_t id) {
        for (auto& [each, listener] : listeners) {
            if (each == id) listener = nullptr;
        }
        if (!notifying) Compact();
    }
    void Compact() {
        std::erase_if(listeners, [](const auto& entry) { return !entry.second; });
    }
};

// Removes the listener held so far before taking over the other one; simply overwriting the
// members would leave it registered with nothing to remove it.
TViewerState::TSubscription& TViewerState::TSubscription::operator=(TSubscription&& other) noexcept {
    if (this != &other) {
        if (const auto registry = registry_.lock()) registry->Remove(id_);
        registry_ = std::move(other.registry_);
        id_ = other.id_;
        other.registry_.reset();
    }
    return *this;
}

// The lock fails for a default or moved-from subscription and after the state is gone, and then
// there is nothing to remove.
TViewerState::TSubscription::~TSubscription() {
    if (const auto registry = registry_.lock()) registry->Remove(id_);
}

TViewerState::TBatch::TBatch(TViewerState& state) : state_(state) { ++state_.batchDepth_; }

TViewerState::TBatch::~TBatch() {
    // The empty set adds no change and only releases what is pending. A batch with SelectEvent and
    // SetBand thus gives one round carrying both sets of bits, and a batch without changes gives
    // none.
    if (--state_.batchDepth_ == 0) state_.Notify({});
}

// own_ is declared before v_ in the class, so the object exists when the reference is bound to it.
// Swapping the two members would break this.
TViewerState::TViewerState()
    : own_(std::make_unique<datafile::TViewerVariables>()),
      v_(*own_),
      registry_(std::make_shared<TSubscription::Registry>()) {}

TViewerState::TViewerState(datafile::TViewerVariables& variables)
    : v_(variables), registry_(std::make_shared<TSubscription::Registry>()) {
    Reset();
}

TViewerState::~TViewerState() = default;

// Assigns through the reference, so the caller's variables are overwritten. It notifies nobody; it
// runs in the constructor, before anyone can subscribe.
void TViewerState::Reset() {
    v_ = datafile::TViewerVariables{};
    loadState_ = TLoadState::Idle;
    sensorNames_.clear();
    eventDateTimes_.clear();
    band_ = {};
    navigator_.ResetForLoad();
    markerTime_ = 0;
    selectionMade_ = false;
}

// The caller must keep the returned object, because its destruction removes the listener again.
TViewerState::TSubscription TViewerState::Subscribe(TListener listener) {
    const std::size_t id = registry_->nextId++;
    registry_->listeners.emplace_back(id, std::move(listener));
    return TSubscription(registry_, id);
}

// A round tells every listener of the time; what they change meanwhile
// makes the next round.
void TViewerState::Notify(TStateChanges changes) {
    // Merged before the early return, so a change made in a batch or by a listener is kept for
    // later.
    pending_ |= changes;
    if (batchDepth_ > 0 || notifying_ || pending_.Empty()) return;
    notifying_ = true;
    registry_->notifying = true;
    while (!pending_.Empty()) {
        // The pending set is emptied before the calls, so what remains after them is new. A
        // listener that answers each round with another change would keep this loop running.
        const TStateChanges round = pending_;
        pending_ = {};
        // By index: a listener may subscribe another one meanwhile.
        for (std::size_t i = 0; i < registry_->listeners.size(); ++i) {
            // Works on a copy: a listener may subscribe another, which can reallocate the vector,
            // or remove itself, which clears the slot while it is still running.
            const TListener listener = registry_->listeners[i].second;
            if (listener) listener(round);
        }
    }
    registry_->notifying = false;
    registry_->Compact();
    notifying_ = false;
}

// --- the load --------------------------------------------------------------

// The facts of the file shown last go; the selection's index stays, but no
// event counts as selected until one is.
void TViewerState::ForgetFile(TLoadState state, bool loading, const std::string& fileName) {
    loadState_ = state;
    v_.IsLoading = loading;
    v_.CurrentFileName = fileName;
    v_.Channels = {};
    SetFlags({});
    sensorNames_.clear();
    eventDateTimes_.clear();
    selectionMade_ = false;
    Notify(TStateChange::Loading);
}

void TViewerState::LoadStarted(const std::string& fileName) { ForgetFile(TLoadState::Reading, true, fileName); }

// Tells no listener; IsLoading stays true from LoadStarted until ShowFile or LoadEnded.
void TViewerState::BuildStarted() { loadState_ = TLoadState::Building; }

// Everything is in place before the single Notify, so listeners can read any part of the new file.
// The selected index may still be an old one, but with selectionMade_ false it yields no time
// until SelectEvent is called.
void TViewerState::ShowFile(TShownFile file) {
    loadState_ = TLoadState::Shown;
    v_.IsLoading = false;
    v_.CurrentFileName = std::move(file.FileName);
    v_.Channels = file.Channels;
    SetFlags(file.Flags);
    v_.MaxIntensityEvent = file.MaxIntensityEvent;
    v_.NoShockChannels = file.NoShockChannels;
    v_.A1Name = file.ANames[0];
    v_.A2Name = file.ANames[1];
    v_.A3Name = file.ANames[2];
    v_.A4Name = file.ANames[3];
    v_.FirstShockView = true;
    sensorNames_ = std::move(file.SensorNames);
    eventDateTimes_ = std::move(file.EventDateTimes);
    selectionMade_ = false;
    band_ = file.Band;
    navigator_.ResetForLoad();
    Notify(TStateChange::Loading | TStateChange::File | TStateChange::Band);
}

void TViewerState::LoadEnded() { ForgetFile(TLoadState::Idle, false, "None"); }

// --- the shown file --------------------------------------------------------

void TViewerState::SetFlags(const TSensorFlags& flags) { v_.Sensors = flags; }

TSensorFlags TViewerState::Flags() const {
    TSensorFlags flags;
    // Copies only the base part that the shared variables hold; anything TSensorFlags adds keeps
    // its initial value.
    static_cast<datafile::TSensorPresence&>(flags) = v_.Sensors;
    return flags;
}

bool TViewerState::Has(TSensorItem item) const {
    const SensorInfo& info = SensorInfoOf(item);
    // An item whose table entry has no presence flag counts as absent; the null test must come
    // before the member access.
    return info.present && v_.Sensors.*info.present;
}

// The qualifier is needed because this method hides the free function of the same name.
bool TViewerState::SensorsViewAvailable() const { return viewer::SensorsViewAvailable(sensorNames_); }

bool TViewerState::ShockViewAvailable() const { return FileShown() && !v_.NoShockChannels; }

bool TViewerState::AssignmentButtonEnabled(TSensorItem item) const { return item == TSensorItem::None || Has(item); }

bool TViewerState::AnyPresent(std::span<const TSensorItem> items) const {
    return std::any_of(items.begin(), items.end(), [this](TSensorItem item) { return Has(item); });
}

bool TViewerState::TakeFirstShockView() {
    const bool first = v_.FirstShockView;
    v_.FirstShockView = false;
    return first;
}

// --- selection, filter and marker lines --------------------------------------

void TViewerState::SelectEvent(int index) {
    v_.Selection.SelectedEvent = index;
    v_.Selection.RestoreSelection = false;
    selectionMade_ = true;
    TStateChanges changes = TStateChange::Selection | TStateChange::Filter;
    if (const auto time = SelectedEventTime()) {
        markerTime_ = *time;
        changes |= TStateChange::Marker;
    }
    Notify(changes);
}

void TViewerState::SetEventIds(TWindowEventIds ids) {
    v_.EventIds = std::move(ids);
    Notify(TStateChange::Filter);
}

void TViewerState::SetFilterActive(bool active) {
    v_.Selection.FilterActive = active;
    Notify(TStateChange::Filter);
}

// Stored without a notification, unlike the setters around it.
void TViewerState::SetEventBeforeFilter(int event) { v_.Selection.EventBeforeFilter = event; }

void TViewerState::SetRestoreSelection(bool restore) {
    v_.Selection.RestoreSelection = restore;
    Notify(TStateChange::Filter);
}

bool TViewerState::FilterHolds(int id) const { return IntArrayContains(v_.EventIds.FilterEventIDs, id); }

bool TViewerState::SelectionHidden() const {
    return viewer::SelectionHidden({v_.Selection.RestoreSelection, v_.Selection.FilterActive,
                                    v_.EventIds.FilterEventIDs.empty()});
}

bool TViewerState::SelectionShown() const {
    return SelectedEventTime().has_value() && !v_.Selection.RestoreSelection;
}

bool TViewerState::MarkerLinesShown() const { return SelectionShown() && !SelectionHidden(); }

std::optional<double> TViewerState::SelectedEventTime() const {
    const int index = v_.Selection.SelectedEvent;
    // Holds back the time while a load runs or before a selection is made, even if the index fits,
    // and keeps the access below within the list.
    if (!selectionMade_ || loadState_ != TLoadState::Shown || index < 0 || index >= EventCount()) return std::nullopt;
    return eventDateTimes_[static_cast<std::size_t>(index)];
}

void TViewerState::PositionMarker(double dateTime) {
    markerTime_ = dateTime;
    Notify(TStateChange::Marker);
}

// --- the navigator's window ----------------------------------------------------

// Also the same band again: every band operation shows it anew (a zoomed
// chart returns to it).
void TViewerState::SetBand(platform::BandSpan band) {
    band_ = band;
    Notify(TStateChange::Band);
}

// --- formats -----------------------------------------------------------------------

void TViewerState::SetDateFormat(const std::string& dateFormat) {
    v_.DateFormat = dateFormat;
    Notify(TStateChange::DateFormat);
}

std::string TViewerState::ChartDateTimeFormat() const { return viewer::ChartDateTimeFormat(v_.DateFormat); }

// The formats are not kept here; this only passes the news on. Both bits go out in the same round.
void TViewerState::NumberFormatChanged(bool shockLabels) {
    TStateChanges changes = TStateChange::NumberFormat;
    if (shockLabels) changes |= TStateChange::ShockLabels;
    Notify(changes);
}

}  // namespace jov::viewer
