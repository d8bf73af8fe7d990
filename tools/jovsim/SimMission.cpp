/*
 * Builds repeatable recordings and puts them into a simulated logger. BuildMissionPages writes
 * environment pages from ReadingAt and places shock events from ShockSamples between them;
 * LoadMission turns the pages into flash and sets the logger's state to match. The page builder
 * and MissionLoggerState share the gains and the reading interval, so the raw words convert back
 * to the values they came from. The two other loaders leave a record without samples or an empty
 * memory.
 */
#include "tools/jovsim/SimMission.h"

#include <cmath>
#include <numbers>

#include "common/ucConvert.h"
#include "devicelink/uPXNJOV420.h"
#include "platform/datetime.h"
#include "tests/sim/SimMemory.h"

namespace jov::simmission {
namespace {

// Logger channels of the environment records: BAT, T, RH, p.
constexpr int kChannels = 4;
constexpr std::uint16_t kChannelMask = 0x000F;
// Powers of two, so every value survives the raw words exactly.
constexpr float kGains[kChannels] = {1.0f / 1024, 1.0f / 64, 1.0f / 32, 1.0f / 8};
// Spaces the readings, times the page headers and goes into recRate; ReadingAt assumes the same
// minute when it divides by 60.
constexpr std::uint16_t kSecondsPerReading = 60;

// A model with the scale factors the simulated logger reports, so the page
// builder turns values into the raw words the tool will convert back.
void SetScale(devicelink::TJOV420& model) {
    model.ID.VER_PC = 0x0102;
    for (int ch = 0; ch < kChannels; ++ch) {
        auto& channel = model.MEASUREMENTS.channels[static_cast<std::size_t>(ch)];
        channel.bEnabled = true;
        channel.gain = kGains[ch];
        channel.offset = 0;
    }
}

// A decaying oscillation on all three axes, on whole 0.2 g steps (exact for
// both shock sensors).
std::vector<fixtures::ShockTriple> ShockSamples(double peak, std::size_t count) {
    std::vector<fixtures::ShockTriple> samples;
    samples.reserve(count);
    // For example, 1.13 g is 5.65 steps, rounded to 6, which gives 1.2 g.
    const auto quantise = [](double g) { return std::round(g / 0.2) * 0.2; };
    for (std::size_t i = 0; i < count; ++i) {
        // The decay runs from 1 to about 0.05 (e^-3) whatever the count. A cycle takes 12 samples,
        // so with peak 8 and 300 samples x starts at 0 and reaches 7.8 at i = 3, while z swings
        // around 1 g at half that rate.
        const double decay = std::exp(-3.0 * static_cast<double>(i) / static_cast<double>(count));
        const double phase = 2 * std::numbers::pi * static_cast<double>(i) / 12.0;
        samples.push_back({quantise(peak * decay * std::sin(phase)), quantise(0.5 * peak * decay * std::cos(phase)),
                           quantise(1.0 + 0.3 * peak * decay * std::sin(phase / 2))});
    }
    return samples;
}

fixtures::EnvironmentPage EnvironmentPageOf(const devicelink::TJOV420& model, const MissionSpec& mission,
                                            int first, int count) {
    fixtures::EnvironmentPage page;
    // A page starting at reading 100 is stamped 6000 s after the mission start. The record number
    // below restarts at 0 on each page, while ReadingAt gets the mission-wide index, so the curves
    // run on across pages.
    page.header.time = mission.startSeconds + static_cast<std::uint32_t>(first) * kSecondsPerReading;
    page.mask = kChannelMask;
    for (int i = 0; i < count; ++i) {
        const Reading r = ReadingAt(first + i);
        page.records.push_back({kSecondsPerReading, static_cast<std::uint16_t>(i),
                                {fixtures::EnvironmentRaw(model, 0, r.bat), fixtures::EnvironmentRaw(model, 1, r.t),
                                 fixtures::EnvironmentRaw(model, 2, r.rh), fixtures::EnvironmentRaw(model, 3, r.p)}});
    }
    return page;
}

}  // namespace

MissionSpec DefaultMission() {
    MissionSpec mission;
    mission.startSeconds =
        static_cast<std::uint32_t>(common::DateTimeToSec2000(platform::EncodeDateTime(2026, 11, 30, 8, 0, 0)));
    // Must stay in ascending order of the first value, the second within the mission, because
    // BuildMissionPages goes through the list once.
    mission.events = {
        {1500, true, 3.0, 42},   {3700, false, 8.0, 300}, {6100, true, 5.0, 42},
        {8300, false, 12.0, 600}, {10900, false, 4.0, 150}, {13100, true, 2.4, 42},
    };
    return mission;
}

Reading ReadingAt(int i) {
    // Reading 90 is 1.5 hours in, a quarter of the six-hour cycle, so T is 24.0 and RH 48.0. T
    // stays within 18 to 24 and RH within 38 to 58, inside the alarm limits set in
    // MissionLoggerState.
    const double hours = i / 60.0;
    const double day = 2 * std::numbers::pi * hours / 6.0;
    return {3.6 - 0.01 * hours, 21.0 + 3.0 * std::sin(day), 48.0 + 10.0 * std::cos(day),
            1013.0 + 2.0 * std::sin(day / 2)};
}

testsim::SimState MissionLoggerState(std::uint32_t serialNumber, const std::string& name) {
    testsim::SimState state;
    state.version = 0x0103;  // reads page pairs
    state.versionPC = 0x0102;
    state.serialNumber = serialNumber;
    state.name = name;
    auto& d = state.device;
    for (int ch = 0; ch < kChannels; ++ch) d.gain[static_cast<std::size_t>(ch)] = kGains[ch];
    d.usr2 = 0x0101;  // the alarm configuration is present
    d.config.recRate = kSecondsPerReading;
    d.config.alarmCfg = 1;
    // Bits 1 and 2 match the indices of the two alarms entries filled below.
    d.config.alarmMask = 0x0006;           // T and RH
    d.config.alarms[1] = {1, 30.0f, 0.0f};  // T above 30 °C
    d.config.alarms[2] = {3, 20.0f, 80.0f};
    return state;
}

std::vector<fixtures::LoggerPage> BuildMissionPages(const MissionSpec& mission) {
    devicelink::TJOV420 model;
    SetScale(model);
    fixtures::RecordBuilder record(0);
    std::size_t nextEvent = 0;
    for (int first = 0; first < mission.readings; first += mission.readingsPerPage) {
        // The last page takes what is left: 250 readings at 100 a page give 100, 100 and 50.
        // readingsPerPage must be above 0, as the loop advances by it.
        const int count = std::min(mission.readingsPerPage, mission.readings - first);
        record.environment(EnvironmentPageOf(model, mission, first, count));
        // With 100 readings a page the first page ends at second 6000: events at 1500 and 3700
        // follow it, and one at 6100 waits for the next. An event at or past the end of the last
        // page is not written.
        const std::uint32_t pageEnd = static_cast<std::uint32_t>(first + count) * kSecondsPerReading;
        // Events that happened while this page filled follow it, as the
        // logger writes a shock's pages when the shock is over.
        while (nextEvent < mission.events.size() && mission.events[nextEvent].second < pageEnd) {
            const auto& eventSpec = mission.events[nextEvent++];
            fixtures::ShockEvent event;
            event.time = mission.startSeconds + eventSpec.second;
            event.adxl345 = eventSpec.adxl345;
            event.rate = fixtures::ADXL372Rate::Hz1600;
            event.samples = ShockSamples(eventSpec.peak, eventSpec.samples);
            record.shockEvent(event);
        }
    }
    return record.pages();
}

void LoadMission(testsim::SimLogger& logger, const MissionSpec& mission) {
    const auto pages = BuildMissionPages(mission);
    const auto image = fixtures::MemoryImage(pages);
    // Flash, last page index and flags change in one update; 10 pages give recPage 9.
    logger.updateState([&](testsim::SimState& s) {
        s.device.flash = image;
        s.device.recPage = static_cast<std::uint16_t>(pages.size() - 1);
        s.state2 = static_cast<std::uint16_t>(s.state2 & ~(testsim::SimState2Bit::MemEmpty |
                                                           testsim::SimState2Bit::RecActive |
                                                           testsim::SimState2Bit::AckReadout));
    });
}

void LoadRecordWithoutSamples(testsim::SimLogger& logger, const MissionSpec& mission) {
    constexpr std::uint32_t kHeaderPages = 2;
    testsim::SimMemoryImage image(kHeaderPages);
    image.writeRecord(0, kHeaderPages, mission.startSeconds);
    testsim::LoadMemory(logger, image);
    logger.updateState([](testsim::SimState& s) {
        s.state2 = static_cast<std::uint16_t>(s.state2 & ~(testsim::SimState2Bit::MemEmpty |
                                                           testsim::SimState2Bit::RecActive |
                                                           testsim::SimState2Bit::AckReadout));
    });
}

void LoadEmptyMemory(testsim::SimLogger& logger) {
    logger.updateState([](testsim::SimState& s) {
        s.device.flash.clear();
        s.device.recPage = 0;
        // Sets this one bit and leaves the others as they were.
        s.state2 = static_cast<std::uint16_t>(s.state2 | testsim::SimState2Bit::MemEmpty);
    });
}

}  // namespace jov::simmission
