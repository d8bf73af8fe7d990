#include "datafile/uEvents.h"

#include <cmath>
#include <stdexcept>

namespace jov::datafile {

TEventList EventList;

std::string_view MaxAxisText(TMaxAxis axis) {
    switch (axis) {
        case TMaxAxis::XPos: return "X-pos";
        case TMaxAxis::XNeg: return "X-neg";
        case TMaxAxis::YPos: return "Y-pos";
        case TMaxAxis::YNeg: return "Y-neg";
        case TMaxAxis::ZPos: return "Z-pos";
        case TMaxAxis::ZNeg: return "Z-neg";
        case TMaxAxis::None: break;
    }
    return "None";
}

namespace {

constexpr double kTicksPerMs = 1024.0;

// How far a time may lie from its place on the step and still count as on
// it: far below a tick, and above the rounding of the file's day values.
bool CloseEnough(double time, double expected) {
    return std::fabs(time - expected) <= 1e-6 + 1e-15 * std::fabs(time);
}

}  // namespace

double TEvent::RegularTime(std::size_t index) const {
    return startTime_ + static_cast<double>(static_cast<std::int64_t>(index) * stepTicks_) / kTicksPerMs;
}

bool TEvent::FollowsStep(double time) const {
    const std::size_t index = samples_.size();
    if (index != 1) {
        // Past 2^31 samples the product could overflow; no event gets there.
        return index < (1u << 31) && CloseEnough(time, RegularTime(index));
    }
    // The second sample sets the step: a whole number of ticks. Also rejects
    // NaN and a step that cannot be a logger rate.
    const double ticks = (time - startTime_) * kTicksPerMs;
    if (!(ticks >= 0.5 && ticks < 1e9)) return false;
    const auto step = static_cast<std::int64_t>(std::llround(ticks));
    return CloseEnough(time, startTime_ + static_cast<double>(step) / kTicksPerMs);
}

void TEvent::KeepTimesExplicitly() {
    times_.reserve(samples_.capacity());
    for (std::size_t i = 0; i < samples_.size(); ++i) times_.push_back(i == 0 ? startTime_ : RegularTime(i));
}

void TEvent::AddValues(double time, float x, float y, float z) {
    kept_.kept = false;
    if (samples_.empty()) {
        startTime_ = time;
    } else if (!times_.empty()) {
        times_.push_back(time);
    } else if (FollowsStep(time)) {
        if (samples_.size() == 1) stepTicks_ = std::llround((time - startTime_) * kTicksPerMs);
    } else {
        KeepTimesExplicitly();
        times_.push_back(time);
    }
    samples_.push_back(TEventSample{x, y, z});
    UpdateMax(x, TMaxAxis::XPos, TMaxAxis::XNeg);
    UpdateMax(y, TMaxAxis::YPos, TMaxAxis::YNeg);
    UpdateMax(z, TMaxAxis::ZPos, TMaxAxis::ZNeg);
}

void TEvent::UpdateMax(float value, TMaxAxis positive, TMaxAxis negative) {
    const float magnitude = std::fabs(value);
    if (magnitude > Max) {
        Max = magnitude;
        FMaxAxis = value < 0 ? negative : positive;
    }
}

TEventValue TEvent::GetItem(int index) const {
    if (index < 0 || index >= Count()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
    const auto at = static_cast<std::size_t>(index);
    const TEventSample& sample = samples_[at];
    const double time = times_.empty() ? (at == 0 ? startTime_ : RegularTime(at)) : times_[at];
    return TEventValue{time, sample.xvalue, sample.yvalue, sample.zvalue};
}

double TEvent::OffsetAt(std::size_t index) const {
    if (!times_.empty()) return times_[index] - times_[0];
    return static_cast<double>(static_cast<std::int64_t>(index) * stepTicks_) / kTicksPerMs;
}

void TEvent::Compact() {
    samples_.shrink_to_fit();
    times_.shrink_to_fit();
}

std::size_t TEvent::MemoryBytes() const {
    return sizeof(*this) + samples_.capacity() * sizeof(TEventSample) + times_.capacity() * sizeof(double);
}

void TEventList::AddValues(double time, float x, float y, float z) {
    if (FNewEvent) {
        FNewEvent = false;
        // The events of one file are much alike: room for as many samples
        // as the last one had spares the copies of growing step by step.
        std::size_t expected = 0;
        if (!events_.empty()) {
            events_.back().Compact();
            expected = static_cast<std::size_t>(events_.back().Count());
        }
        events_.emplace_back(Count()).Reserve(expected);
    }
    if (!events_.empty()) events_.back().AddValues(time, x, y, z);
}

const TEvent& TEventList::GetItem(int index) const {
    if (index < 0 || index >= Count()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
    return events_[static_cast<std::size_t>(index)];
}

TEvent& TEventList::GetItem(int index) {
    return const_cast<TEvent&>(static_cast<const TEventList&>(*this).GetItem(index));
}

void TEventList::Clear() {
    events_.clear();
    events_.shrink_to_fit();
    FNewEvent = false;
}

void TEventList::Compact() {
    for (auto& event : events_) event.Compact();
    events_.shrink_to_fit();
}

std::size_t TEventList::MemoryBytes() const {
    std::size_t bytes = sizeof(*this) + (events_.capacity() - events_.size()) * sizeof(TEvent);
    for (const auto& event : events_) bytes += event.MemoryBytes();
    return bytes;
}

}  // namespace jov::datafile
