// The logger data file reader (the viewer's load) fed with arbitrary
// decompressed content: the input is compressed into a valid zlib stream
// first, so the fuzzer works on blocks, channel names, records and mission
// data instead of on deflate (the container targets cover that).
#include <zlib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/ucExceptions.h"
#include "datafile/uDataFile1V0.h"
#include "datafile/uReadFileThread.h"
#include "tests/fuzz/FuzzSupport.h"

using jov::fuzz::Check;

namespace {

// Small enough that a file of many records ends quickly as too large.
constexpr std::uint64_t kFuzzLoadLimit = 8u << 20;
// "Temperature", "Temperature RH", "Temperature p", "RH", "L", "Pressure",
// "Battery", "A1", "A2", "A3".
constexpr int kSensorNames = 10;

struct Model {
    jov::datafile::TEventList eventList;
    jov::datafile::TSensorList sensorList;
    jov::datafile::TMissionData missionData;
    jov::datafile::TLoadedChannels channels;
};

// What a load leaves, whether it ended early or not.
void CheckModel(const Model& model) {
    for (int i = 0; i < model.eventList.Count(); ++i) {
        // The reader stops at the first event that passes the limit.
        Check(model.eventList.GetItem(i).Count() <= jov::datafile::kMaxEventSamples + 1, "event past the limit");
    }
    // Memory bounds: no more events than a logger memory can produce (the
    // first one past it ends the load), no sensor series twice.
    Check(model.eventList.Count() <= jov::datafile::kMaxFileEvents + 1, "more events than the bound");
    Check(model.sensorList.Count() <= kSensorNames, "a sensor series twice");
    const int sensors = model.sensorList.Count();
    const auto& c = model.channels;
    for (const int index : {c.TemperatureIndex, c.RHIndex, c.LightIndex, c.PressureIndex, c.BatteryIndex, c.A1Index,
                            c.A2Index, c.A3Index}) {
        // 0 is also the value of a sensor the file does not have.
        Check(index == 0 || (index > 0 && index < sensors), "channel index names no sensor");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> stream(compressBound(static_cast<uLong>(size)));
    uLongf streamSize = static_cast<uLongf>(stream.size());
    Check(compress2(stream.data(), &streamSize, data, static_cast<uLong>(size), 1) == Z_OK, "compress2");
    stream.resize(streamSize);
    const jov::fuzz::MemoryFile file(stream);

    Model model;
    const jov::datafile::TReadFileModel target{model.eventList, model.sensorList, model.missionData, model.channels};
    const std::atomic<bool> terminated{false};
    int lastBlockCount = 0;
    const auto onRecordBlock = [&](int count) {
        Check(count == lastBlockCount + 1, "record blocks counted out of order");
        lastBlockCount = count;
    };
    jov::datafile::TReadFileOptions options;
    options.loadLimitBytes = kFuzzLoadLimit;
    try {
        jov::datafile::ReadDataFile(file.Path(), target, terminated, onRecordBlock, options);
    } catch (const jov::common::EJov& error) {
        const auto code = error.iException;
        Check(code == jov::common::JovCode::FileOpen || code == jov::common::JovCode::FileDamaged,
              "load failed with an unexpected code");
    } catch (const jov::datafile::EReadError&) {
        // A block shorter than its contents.
    }
    CheckModel(model);
    return 0;
}
