// Shock events of a loaded file: the viewer's event list and its samples.
//
// Samples are kept compactly: one contiguous array per event of 16-byte
// records (time offset from the event's first sample as a single, then x, y,
// z). Events are short bursts (at most 25000 samples, a few seconds), so the
// offset keeps the time to a small fraction of a logger tick; the first
// sample's time is kept exactly.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jov::datafile {

// One shock sample as the viewer reads it.
struct TEventValue {
    double time = 0;  // milliseconds since the recording start
    float xvalue = 0;  // g
    float yvalue = 0;
    float zvalue = 0;
};

// One shock sample as stored.
struct TEventSample {
    float offset;  // milliseconds after the event's first sample
    float xvalue;
    float yvalue;
    float zvalue;
};
static_assert(sizeof(TEventSample) == 16);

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
    std::string_view MaxAxis() const { return MaxAxisText(FMaxAxis); }
    TMaxAxis MaxAxisCode() const { return FMaxAxis; }
    // Releases spare capacity once the event is complete.
    void Compact() { samples_.shrink_to_fit(); }
    std::size_t MemoryBytes() const { return sizeof(*this) + samples_.capacity() * sizeof(TEventSample); }

    int ID;
    float Max = 0;

private:
    void UpdateMax(float value, TMaxAxis positive, TMaxAxis negative);

    double startTime_ = 0;
    std::vector<TEventSample> samples_;
    TMaxAxis FMaxAxis = TMaxAxis::None;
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
