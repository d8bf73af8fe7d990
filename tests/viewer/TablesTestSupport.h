// Event and sensor lists made in memory, for the tests of the tables and
// what works on them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datafile/uEvents.h"
#include "datafile/uMissionData.h"
#include "datafile/uOtherSensors.h"
#include "viewer/uJovTables.h"

namespace jov::viewer {

using datafile::TEventList;
using datafile::TMissionData;
using datafile::TSensorList;

struct Lists {
    TEventList events;
    TSensorList sensors;
    TMissionData mission;

    Lists() { events.StartTime = 45000.0; }
    // An event of two samples 1 ms apart at `g` on z: intensity g - 1.
    Lists& Event(double startMs, float g) {
        events.NewEvent();
        events.AddValues(startMs, 0, 0, g);
        events.AddValues(startMs + 1, 0, 0, g);
        return *this;
    }
    Lists& Sensor(const std::string& name, const std::vector<std::pair<double, float>>& samples) {
        datafile::TSensor& sensor = sensors.Add(name);
        for (const auto& [t, v] : samples) sensor.AddValues(t, v);
        return *this;
    }
    // The shock series' x values: each event's start date-time.
    std::vector<double> EventDateTimes() const {
        std::vector<double> x;
        for (const auto& event : events.Items()) x.push_back(SampleDateTime(events.StartTime, event.GetStartTime()));
        return x;
    }
    std::vector<double> SensorDateTimes(int index) const {
        std::vector<double> x;
        for (double t : sensors.GetItem(index).Times()) x.push_back(SampleDateTime(events.StartTime, t));
        return x;
    }
    TJovTablesResult Load(TJovTables& tables, TJovTablesOptions options = {}) {
        return LoadJovFileData(tables, {events, sensors, mission}, options);
    }
};


// Values of one field down the current view.
inline std::vector<std::optional<double>> Column(const platform::MemTable& table, std::string_view field) {
    std::vector<std::optional<double>> values;
    const int f = table.FieldByName(field);
    for (std::size_t i = 0; i < table.RecordCount(); ++i) values.push_back(table.NumberAt(table.ViewRow(i), f));
    return values;
}

}  // namespace jov::viewer
