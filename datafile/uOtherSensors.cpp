/*
 * Stores each sensor's samples as a value array plus a time array that several sensors may share.
 * The first sharer to receive a run appends its times, and the others then add only their values
 * as long as their times match bit by bit. A series whose times differ first copies its own part.
 * Throughout, the time array is at least as long as each sharer's value array.
 */
#include "datafile/uOtherSensors.h"

#include <cstring>
#include <stdexcept>

namespace jov::datafile {

TSensorList SensorList;

namespace {

[[noreturn]] void ThrowIndexError(int index) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

void TSensor::AddValues(double time, float x) { AddValues({&time, 1}, {&x, 1}); }

bool TSensor::SharedTimesContinueWith(std::span<const double> times) const {
    // The difference is how far the shared array is ahead: with 10 times and 8 values it is 2, so
    // a run of 3 does not fit and the series gets its own array, even if the first two times
    // match.
    const std::size_t count = values_.size();
    // Compared bit by bit: 0 and -0 are different times to keep.
    return times_->size() - count >= times.size() &&
           std::memcmp(times_->data() + count, times.data(), times.size_bytes()) == 0;
}

void TSensor::KeepTimesApart() {
    auto own = std::make_shared<TGrowableArray<double>>();
    // Times() still views the old array here, so the copy must be complete before times_ is
    // replaced. Only this series' first Count() times are copied.
    own->append(Times());
    times_ = std::move(own);
}

void TSensor::AddValues(std::span<const double> times, std::span<const float> values) {
    if (times.size() != values.size()) throw std::invalid_argument("sensor samples: times and values differ in count");
    if (!times_) {
        times_ = std::make_shared<TGrowableArray<double>>();
    } else if (times_->size() != values_.size()) {
        // Another series sharing the times has gone ahead.
        if (SharedTimesContinueWith(times)) {
            // The times are already in the array; appending them again would shift every later
            // sample's time.
            values_.append(values);
            return;
        }
        KeepTimesApart();
    }
    // Both arrays are of equal length here, so the new times line up with the new values. Other
    // sharers now lag behind until their own run arrives.
    times_->append(times);
    values_.append(values);
}

void TSensor::AddValues(std::span<const double> times, std::span<const float> values, const TSensor& timesLike) {
    // Sharing starts only on an empty series and an array of exactly this length, because values
    // are matched to times from index 0.
    if (values_.empty() && &timesLike != this && timesLike.times_ && times.size() == values.size() &&
        timesLike.times_->size() == times.size() &&
        std::memcmp(timesLike.times_->data(), times.data(), times.size_bytes()) == 0) {
        times_ = timesLike.times_;
        values_.append(values);
        return;
    }
    AddValues(times, values);
}

std::span<const double> TSensor::Times() const {
    if (!times_) return {};
    // Cut to this series' own count, as the array may already hold times another sharer added.
    return {times_->data(), values_.size()};
}

TSensorValue TSensor::GetItem(int index) const {
    if (index < 0 || index >= Count()) ThrowIndexError(index);
    const auto at = static_cast<std::size_t>(index);
    // The range check also covers times_: a series with values always has a time array.
    return TSensorValue{(*times_)[at], values_[at]};
}

void TSensor::Compact() {
    // A shared array keeps every sharer's times: its own size stays.
    if (times_) times_->shrink_to_fit();
    values_.shrink_to_fit();
}

std::size_t TSensor::MemoryBytes() const {
    // Shared times count with each sharer in proportion.
    const std::size_t timesBytes =
        times_ ? times_->capacity() * sizeof(double) / static_cast<std::size_t>(times_.use_count()) : 0;
    return sizeof(*this) + Name.capacity() + timesBytes + values_.capacity() * sizeof(float);
}

TSensor& TSensorList::Add(std::string name) {
    // Count() is read before the insertion, so the first sensor gets ID 0. A later Add may
    // reallocate the vector and leave earlier returned references dangling.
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
    // Only unused slots are added here, since each sensor counts its own object size.
    std::size_t bytes = sizeof(*this) + (sensors_.capacity() - sensors_.size()) * sizeof(TSensor);
    for (const auto& sensor : sensors_) bytes += sensor.MemoryBytes();
    return bytes;
}

}  // namespace jov::datafile
