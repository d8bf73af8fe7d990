// A simulated JOV420 holding one finished mission, for trying the programs
// without hardware and for whole-flow tests: environment pages of BAT, T,
// RH and p every minute over a few hours, with ADXL345 and ADXL372 shock
// events between them, built by the page builder exactly as a logger
// writes its flash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fixtures/pages/PageBuilder.h"
#include "tests/sim/SimLogger.h"

namespace jov::simmission {

// What the mission holds, as the page builder was told.
struct MissionSpec {
    std::uint32_t startSeconds = 0;  // record start, seconds since 2000
    int readings = 240;              // environment readings, one a minute
    int readingsPerPage = 8;
    struct Event {
        std::uint32_t second;  // since the record start
        bool adxl345;
        double peak;  // g, the largest |value| of its samples
        std::size_t samples;
    };
    std::vector<Event> events;
};

// The default mission: four hours from 2026-11-30 08:00:00, six events.
MissionSpec DefaultMission();

// A logger's identity and line state, with the scale factors and alarm
// limits the mission was recorded with.
testsim::SimState MissionLoggerState(std::uint32_t serialNumber, const std::string& name);

// The pages of the mission's one record.
std::vector<fixtures::LoggerPage> BuildMissionPages(const MissionSpec& mission);

// Environment values of reading i (BAT, T, RH, p), as the pages hold them.
struct Reading {
    double bat, t, rh, p;
};
Reading ReadingAt(int i);

// Puts the finished mission into the logger's flash (record present, not
// acknowledged), or leaves it with an empty memory.
void LoadMission(testsim::SimLogger& logger, const MissionSpec& mission);
void LoadEmptyMemory(testsim::SimLogger& logger);
// Puts one record without a single sample into the flash (not
// acknowledged): its pages carry headers only, as a mission stopped before
// its first reading leaves them. The record starts at the mission's start.
void LoadRecordWithoutSamples(testsim::SimLogger& logger, const MissionSpec& mission);

}  // namespace jov::simmission
