#include "datafile/uOtherSensors.h"

#include <stdexcept>

namespace jov::datafile {

TSensorList SensorList;

namespace {

[[noreturn]] void ThrowIndexError(int index) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

void TSensor::AddValues(double time, float x) {
    times_.push_back(time);
    values_.push_back(x);
}

void TSensor::AddValues(std::span<const double> times, std::span<const float> values) {
    if (times.size() != values.size()) throw std::invalid_argument("sensor samples: times and values differ in count");
    times_.append(times);
    values_.append(values);
}

TSensorValue TSensor::GetItem(int index) const {
    if (index < 0 || index >= Count()) ThrowIndexError(index);
    const auto at = static_cast<std::size_t>(index);
    return TSensorValue{times_[at], values_[at]};
}

void TSensor::Compact() {
    times_.shrink_to_fit();
    values_.shrink_to_fit();
}

std::size_t TSensor::MemoryBytes() const {
    return sizeof(*this) + Name.capacity() + times_.capacity() * sizeof(double) +
           values_.capacity() * sizeof(float);
}

TSensor& TSensorList::Add(std::string name) {
    return sensors_.emplace_back(Count(), std::move(name));
}

const TSensor& TSensorList::GetItem(int index) const {
    if (index < 0 || index >= Count()) ThrowIndexError(index);
    return sensors_[static_cast<std::size_t>(index)];
}

TSensor& TSensorList::GetItem(int index) {
    return const_cast<TSensor&>(static_cast<const TSensorList&>(*this).GetItem(index));
}

void TSensorList::AddValues(double time, float x) {
    if (!sensors_.empty()) sensors_.back().AddValues(time, x);
}

void TSensorList::Clear() {
    sensors_.clear();
    FNewSensor = false;
}

void TSensorList::Compact() {
    for (auto& sensor : sensors_) sensor.Compact();
}

std::size_t TSensorList::MemoryBytes() const {
    std::size_t bytes = sizeof(*this) + (sensors_.capacity() - sensors_.size()) * sizeof(TSensor);
    for (const auto& sensor : sensors_) bytes += sensor.MemoryBytes();
    return bytes;
}

}  // namespace jov::datafile
