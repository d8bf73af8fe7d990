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

void TEvent::AddValues(double time, float x, float y, float z) {
    if (samples_.empty()) startTime_ = time;
    samples_.push_back(TEventSample{static_cast<float>(time - startTime_), x, y, z});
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
    const TEventSample& sample = samples_[static_cast<std::size_t>(index)];
    return TEventValue{startTime_ + sample.offset, sample.xvalue, sample.yvalue, sample.zvalue};
}

void TEventList::AddValues(double time, float x, float y, float z) {
    if (FNewEvent) {
        FNewEvent = false;
        if (!events_.empty()) events_.back().Compact();
        events_.emplace_back(Count());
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
