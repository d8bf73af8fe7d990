// Shock events of a loaded file: the viewer's event list and its samples.
//
// Samples are kept compactly: one contiguous array per event of x, y, z
// (12 bytes). The logger samples a shock at a fixed rate, so an event's times
// are normally its first time plus a whole number of logger ticks (1/1024 ms)
// per sample: then only that step is kept, and every time comes back within
// a nanosecond of the file's value. An event whose times do not follow one
// step keeps every time exactly in a second array (8 more bytes a sample).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/GrowableArray.h"

namespace jov::datafile {

// One shock sample as the viewer reads it.
struct TEventValue {
    double time = 0;  // milliseconds since the recording start
    float xvalue = 0;  // g
    float yvalue = 0;
    float zvalue = 0;
};

// The values of one shock sample as stored.
struct TEventSample {
    float xvalue;
    float yvalue;
    float zvalue;
};
static_assert(sizeof(TEventSample) == 12);

// The statistics of a complete event, kept so that the tables, charts and
// exports do not walk its samples again (uTChartTools computes and reads
// them). The duration holds for the thresholds it was computed with.
struct TKeptEventStatistics {
    bool kept = false;
    double durationOn = 0;   // g
    double durationOff = 0;  // g
    double duration = 0;     // ms
    double intensity = 0;    // g*ms
};

// Which axis and sign gave an event's largest absolute value.
enum class TMaxAxis : std::uint8_t { None, XPos, XNeg, YPos, YNeg, ZPos, ZNeg };
// "None", "X-pos", "X-neg", "Y-pos", "Y-neg", "Z-pos", "Z-neg".
std::string_view MaxAxisText(TMaxAxis axis);

struct TChannelInfo {
    std::string name;
};

class TEvent {
public:
    explicit TEvent(int id) : ID(id) {}

    // Appends a sample and updates Max and MaxAxis (x, then y, then z; a
    // tie keeps the earlier axis).
    void AddValues(double time, float x, float y, float z);
    // std::out_of_range outside 0..Count()-1.
    TEventValue GetItem(int index) const;
    int Count() const { return static_cast<int>(samples_.size()); }
    // The first sample's time; 0 for an empty event.
    double GetStartTime() const { return startTime_; }
    std::span<const TEventSample> Samples() const { return samples_; }
    // Milliseconds from the first sample to sample `index` (no range check).
    double OffsetAt(std::size_t index) const;
    // Whether the times follow one step (no per-sample times kept).
    bool HasRegularTimes() const { return times_.empty(); }
    std::string_view MaxAxis() const { return MaxAxisText(FMaxAxis); }
    TMaxAxis MaxAxisCode() const { return FMaxAxis; }
    // Room for this many samples, taken before they arrive.
    void Reserve(std::size_t samples) { samples_.reserve(samples); }
    // Releases spare capacity once the event is complete.
    void Compact();
    // Statistics stored with the samples; adding a sample drops them.
    const TKeptEventStatistics& KeptStatistics() const { return kept_; }
    void KeepStatistics(const TKeptEventStatistics& statistics) { kept_ = statistics; }
    std::size_t MemoryBytes() const;

    int ID;
    float Max = 0;

private:
    void UpdateMax(float value, TMaxAxis positive, TMaxAxis negative);
    bool FollowsStep(double time) const;
    double RegularTime(std::size_t index) const;
    void KeepTimesExplicitly();

    double startTime_ = 0;
    std::int64_t stepTicks_ = 0;  // regular step; 0 before the second sample
    TGrowableArray<TEventSample> samples_;
    TGrowableArray<double> times_;  // every time, once the steps are irregular
    TMaxAxis FMaxAxis = TMaxAxis::None;
    TKeptEventStatistics kept_;
};

class TEventList {
public:
    // The next sample starts a new event.
    void NewEvent() { FNewEvent = true; }
    // Starts the requested new event (ID = its position), then adds the sample
    // to the last event; dropped when there is no event.
    void AddValues(double time, float x, float y, float z);
    // std::out_of_range outside 0..Count()-1.
    const TEvent& GetItem(int index) const;
    TEvent& GetItem(int index);
    int Count() const { return static_cast<int>(events_.size()); }
    std::span<const TEvent> Items() const { return events_; }
    // Samples of the last event; 0 without events.
    int LastEventCount() const { return events_.empty() ? 0 : events_.back().Count(); }
    // Frees every event and forgets a pending new-event request.
    void Clear();
    // Releases spare capacity after a load.
    void Compact();
    std::size_t MemoryBytes() const;

    double StartTime = 0;  // recording start, days since 1899-12-30
    bool ValidCreator = false;
    std::array<TChannelInfo, 3> ChannelInfo;

private:
    std::vector<TEvent> events_;
    bool FNewEvent = false;
};

// The viewer's event list.
extern TEventList EventList;

}  // namespace jov::datafile
