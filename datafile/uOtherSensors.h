// Sensor series of a loaded file (temperatures, humidity, light, pressure,
// battery, position): the viewer's sensor list. Each series keeps its times
// and values in two contiguous arrays that grow without copying.
//
// Sensors fed from the same rows have the same times: such series keep one
// array of times between them for as long as their times agree (a logger
// that records every sensor on every row would otherwise store each row's
// time once per sensor). A series whose next times differ takes a copy of
// its own first. Appending to one series may therefore move the times of
// another: nothing may read a sensor list while it is being filled.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "datafile/GrowableArray.h"
#include "datafile/uEvents.h"

namespace jov::datafile {

struct TSensorValue {
    double time = 0;   // milliseconds since the recording start
    float xvalue = 0;  // in the channel's unit
};

// Alarm modes of block 11: 0 none, 1 ">L1", 2 "<L1", 3 ">L1 AND <L2", 4 "<L1 OR >L2".
class TSensor {
public:
    TSensor(int id, std::string name) : ID(id), Name(std::move(name)) {}

    void AddValues(double time, float x);
    // Appends a run of samples at once; both spans are of one length.
    void AddValues(std::span<const double> times, std::span<const float> values);
    // As AddValues; when this series is empty and `timesLike` holds exactly
    // these times, the two keep one array of times.
    void AddValues(std::span<const double> times, std::span<const float> values, const TSensor& timesLike);
    // std::out_of_range outside 0..Count()-1.
    TSensorValue GetItem(int index) const;
    int Count() const { return static_cast<int>(values_.size()); }
    // The first sample's time; 0 when empty.
    double GetStartTime() const { return values_.empty() ? 0.0 : times_->front(); }
    std::span<const double> Times() const;
    std::span<const float> Values() const { return values_; }
    void Compact();
    std::size_t MemoryBytes() const;

    int ID;
    std::string Name;
    int AlarmMode = 0;
    float P1 = 0;
    float P2 = 0;

private:
    // Whether `times` continue the shared times beyond this series' end.
    bool SharedTimesContinueWith(std::span<const double> times) const;
    // This series' times in an array of its own.
    void KeepTimesApart();

    // The first Count() of them are this series' times; more belong to
    // another series sharing the array.
    std::shared_ptr<TGrowableArray<double>> times_;
    TGrowableArray<float> values_;
};

class TSensorList {
public:
    // Appends a sensor with ID = its position and returns it.
    TSensor& Add(std::string name);
    // std::out_of_range outside 0..Count()-1.
    const TSensor& GetItem(int index) const;
    TSensor& GetItem(int index);
    int Count() const { return static_cast<int>(sensors_.size()); }
    std::span<const TSensor> Items() const { return sensors_; }
    // Adds the sample to the last sensor, when there is one.
    void AddValues(double time, float x);
    void NewSensor() { FNewSensor = true; }
    void Clear();
    void Compact();
    std::size_t MemoryBytes() const;

    double StartTime = 0;  // not set by the reader
    std::array<TChannelInfo, 9> ChannelInfo;

private:
    std::vector<TSensor> sensors_;
    bool FNewSensor = false;
};

// The viewer's sensor list.
extern TSensorList SensorList;

}  // namespace jov::datafile
