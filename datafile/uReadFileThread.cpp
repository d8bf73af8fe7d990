#include "datafile/uReadFileThread.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ucConvert.h"
#include "common/ucExceptions.h"
#include "common/ucMisc.h"
#include "datafile/uDataFileFormat.h"
#include "datafile/uTChartTools.h"
#include "platform/datetime.h"
#include "platform/format.h"

namespace jov::datafile {
namespace {

using common::EJov;

// Channels the viewer understands, each with one column position per load.
enum class TChannelKind {
    AccX, AccY, AccZ,
    Temperature, TemperatureRH, TemperatureP,
    RH, Light, Pressure, Battery, PosX, PosY, PosZ,
};
constexpr std::size_t kChannelKinds = 13;

struct TChannelNameRule {
    std::string_view channelName;  // name in block 6
    TChannelKind kind;
    std::string_view sensorName;   // empty: no sensor (the acceleration axes)
    int TLoadedChannels::*indexVariable;
};

constexpr std::array kChannelNameRules{
    TChannelNameRule{"ACC x", TChannelKind::AccX, "", nullptr},
    TChannelNameRule{"ACC y", TChannelKind::AccY, "", nullptr},
    TChannelNameRule{"ACC z", TChannelKind::AccZ, "", nullptr},
    TChannelNameRule{"T", TChannelKind::Temperature, "Temperature", &TLoadedChannels::TemperatureIndex},
    TChannelNameRule{"T(RH)", TChannelKind::TemperatureRH, "Temperature RH", nullptr},
    TChannelNameRule{"T(p)", TChannelKind::TemperatureP, "Temperature p", nullptr},
    TChannelNameRule{"RH", TChannelKind::RH, "RH", &TLoadedChannels::RHIndex},
    TChannelNameRule{"L", TChannelKind::Light, "L", &TLoadedChannels::LightIndex},
    TChannelNameRule{"p", TChannelKind::Pressure, "Pressure", &TLoadedChannels::PressureIndex},
    TChannelNameRule{"BAT", TChannelKind::Battery, "Battery", &TLoadedChannels::BatteryIndex},
    TChannelNameRule{"Pos x", TChannelKind::PosX, "A1", &TLoadedChannels::A1Index},
    TChannelNameRule{"Pos y", TChannelKind::PosY, "A2", &TLoadedChannels::A2Index},
    TChannelNameRule{"Pos z", TChannelKind::PosZ, "A3", &TLoadedChannels::A3Index},
};

// The channel whose column feeds a sensor of this name.
std::optional<TChannelKind> KindOfSensorName(std::string_view sensorName) {
    for (const auto& rule : kChannelNameRules) {
        if (!rule.sensorName.empty() && rule.sensorName == sensorName) return rule.kind;
    }
    return std::nullopt;
}

// Block 11 entries reach these sensors only, tested in this order; the
// battery and the temperatures of the humidity and pressure sensors get none.
constexpr std::array kLimitKinds{
    TChannelKind::Temperature, TChannelKind::RH, TChannelKind::Pressure, TChannelKind::Light,
    TChannelKind::PosX, TChannelKind::PosY, TChannelKind::PosZ,
};

// The two markers are the two highest patterns.
constexpr std::uint32_t kLowestMarkerBits = common::SingleEventBreakBits;
static_assert(common::SingleNoValueBits == kLowestMarkerBits + 1 && common::SingleNoValueBits == 0xFFFFFFFFu);

std::uint32_t BitsAt(std::span<const std::uint8_t> row, int column) {
    std::uint32_t bits;
    std::memcpy(&bits, row.data() + 4 * static_cast<std::size_t>(column), 4);
    return bits;
}

// Sensor values go into their series a batch of rows at a time, one sensor
// after the other. Appending each row's values as the row comes writes to
// the ends of twenty arrays in turn (a time and a value per sensor), whose
// ends lie at the same place within their pages and so compete for the same
// few cache lines; with sensor values on every row this cost a load more
// than all the rest of the interpreting. A batch is small enough to stay in
// the cache while each sensor takes its column out of it.
constexpr std::size_t kSensorBatchRows = 256;

// Walks the blocks of one file and fills the model.
class TRecordReader {
public:
    TRecordReader(const TReadFileModel& model, const std::atomic<bool>& terminated,
                  const std::function<void(int)>& onRecordBlock)
        : model_(model), terminated_(terminated), onRecordBlock_(onRecordBlock) {
        columns_.fill(-1);
        sensorOfKind_.fill(-1);
    }

    void ReadBlocks(TDataFile& file);

private:
    // False when the load must stop (an event grew too long).
    bool ReadBlockContents(TDataFile& file);
    void ReadCreator(TDataFile& file);
    void ReadStartTime(TDataFile& file);
    void ReadChannelNames(TDataFile& file);
    void ApplyChannelName(std::string_view name, int column);
    bool ReadRecords(TDataFile& file);
    struct TSensorFeed {
        TSensor* sensor;
        int column;
    };
    std::vector<TSensorFeed> SensorFeeds();
    // Whether any sensor has a value in the row.
    static bool HasSensorValue(std::span<const TSensorFeed> feeds, std::span<const std::uint8_t> row);
    void AddBatchToSensors(std::span<const TSensorFeed> feeds);
    bool AddRowToEvents(std::span<const std::uint8_t> row, double ms);
    void ReadChannelLimits(TDataFile& file);
    void ReadMission(TDataFile& file);
    int ColumnOf(TChannelKind kind) const { return columns_[static_cast<std::size_t>(kind)]; }
    std::uint32_t AxisBits(std::span<const std::uint8_t> row, TChannelKind kind) const;

    const TReadFileModel& model_;
    const std::atomic<bool>& terminated_;
    const std::function<void(int)>& onRecordBlock_;
    std::array<int, kChannelKinds> columns_;
    std::array<int, kChannelKinds> sensorOfKind_;
    int columnCount_ = 0;
    int recordBlocks_ = 0;
    bool firstRecordBlock_ = true;
    // The rows with sensor values waiting to go in (their values and
    // times), then one sensor's samples of them on their way in.
    std::array<const std::uint8_t*, kSensorBatchRows> batchRows_;
    std::array<double, kSensorBatchRows> batchMs_;
    std::size_t batchSize_ = 0;
    std::array<double, kSensorBatchRows> sampleMs_;
    std::array<float, kSensorBatchRows> sampleValues_;
};

void TRecordReader::ReadBlocks(TDataFile& file) {
    while (file.ReadBlock()) {
        if (terminated_.load(std::memory_order_relaxed)) throw EJov(common::JovCode::Cancelled);
        if (!ReadBlockContents(file)) return;
    }
    switch (file.LastReadStatus()) {
        case TBlockReadStatus::EndOfData:
            return;
        case TBlockReadStatus::TooLarge:
            throw EJov(common::JovCode::FileDamaged, "decompressed data larger than the load limit");
        default:
            throw EJov(common::JovCode::FileDamaged, "damaged or incomplete file: " + file.LastReadError());
    }
}

bool TRecordReader::ReadBlockContents(TDataFile& file) {
    switch (static_cast<TDataBlockType>(file.BlockType())) {
        case TDataBlockType::tDBT_CREATOR: ReadCreator(file); break;
        case TDataBlockType::tDBT_STARTTIME: ReadStartTime(file); break;
        case TDataBlockType::tDBT_CHANNEL_NAME: ReadChannelNames(file); break;
        case TDataBlockType::tDBT_RECORDS: return ReadRecords(file);
        case TDataBlockType::tDBT_CHANNEL_LIMITS: ReadChannelLimits(file); break;
        case TDataBlockType::tDBT_MISSION: ReadMission(file); break;
        default: break;
    }
    return true;
}

void TRecordReader::ReadCreator(TDataFile& file) {
    // A later block of another name does not take the acceptance back.
    if (IsAcceptedCreator(file.ReadString())) model_.eventList.ValidCreator = true;
}

// Every date the viewer shows is the start time plus an offset; a start the
// date formatters cannot show would give every row and every event a date
// of nothing (or of 1899), so such a file counts as damaged.
void TRecordReader::ReadStartTime(TDataFile& file) {
    const double days = file.ReadDouble();
    const double startTime = common::kDateTime2000 + days;
    platform::DateTimeFields fields;
    if (platform::DecodeDateTime(startTime, fields)) {
        model_.eventList.StartTime = startTime;
        return;
    }
    std::string reason;
    if (std::isnan(days)) {
        reason = "start time is not a number";
    } else if (std::isinf(days)) {
        reason = "start time is infinite";
    } else {
        reason = "start time " + platform::FloatToStr(days) +
                 " days after 2000-01-01 lies outside the dates 0001-01-01 to 9999-12-31";
    }
    throw EJov(common::JovCode::FileDamaged, reason);
}

void TRecordReader::ReadChannelNames(TDataFile& file) {
    // The positions of an earlier name list belong to its rows, not to these.
    columns_.fill(-1);
    int column = 0;
    while (file.BlockPos() + 1 < file.BlockSize()) {
        ApplyChannelName(file.ReadString(), column);
        ++column;
    }
    columnCount_ = column;
}

void TRecordReader::ApplyChannelName(std::string_view name, int column) {
    for (const auto& rule : kChannelNameRules) {
        if (rule.channelName != name) continue;
        const auto kind = static_cast<std::size_t>(rule.kind);
        columns_[kind] = column;
        switch (rule.kind) {
            case TChannelKind::AccX: model_.channels.HasAccX = true; break;
            case TChannelKind::AccY: model_.channels.HasAccY = true; break;
            case TChannelKind::AccZ: model_.channels.HasAccZ = true; break;
            default: {
                // A second series fed from the same values would only
                // multiply the memory a row costs.
                if (sensorOfKind_[kind] >= 0) {
                    throw EJov(common::JovCode::FileDamaged, "channel \"" + std::string(name) + "\" named twice");
                }
                model_.sensorList.Add(std::string(rule.sensorName));
                sensorOfKind_[kind] = model_.sensorList.Count() - 1;
                if (rule.indexVariable) model_.channels.*rule.indexVariable = sensorOfKind_[kind];
                break;
            }
        }
        return;
    }
}

// An axis without a column in this file counts as "no value".
std::uint32_t TRecordReader::AxisBits(std::span<const std::uint8_t> row, TChannelKind kind) const {
    const int column = ColumnOf(kind);
    if (column < 0 || column >= columnCount_) return common::SingleNoValueBits;
    return BitsAt(row, column);
}

bool TRecordReader::ReadRecords(TDataFile& file) {
    ++recordBlocks_;
    if (onRecordBlock_) onRecordBlock_(recordBlocks_);
    if (firstRecordBlock_) {
        firstRecordBlock_ = false;
        model_.eventList.NewEvent();
    }
    const std::vector<TSensorFeed> feeds = SensorFeeds();
    // Rows are taken straight from the block's bytes; a row that does not
    // fit fails as reading it value by value would.
    const auto rows = file.BlockBytes().subspan(file.BlockPos());
    const std::size_t valueBytes = 4 * static_cast<std::size_t>(columnCount_);
    std::size_t at = 0;
    bool keepGoing = true;
    try {
        while (at + 1 < rows.size()) {
            if (rows.size() - at < 8) throw EReadError("Stream read error");
            double days;
            std::memcpy(&days, rows.data() + at, 8);
            if (!IsValidDayCount(days)) break;  // the rest of this block is dropped
            at += 8;
            if (rows.size() - at < valueBytes) throw EReadError("Stream read error");
            const auto row = rows.subspan(at, valueBytes);
            at += valueBytes;
            const double ms = days * platform::kMsPerDay;
            if (!AddRowToEvents(row, ms)) {
                keepGoing = false;
                break;
            }
            // A row's sensor values count once its event sample has.
            if (!HasSensorValue(feeds, row)) continue;
            batchRows_[batchSize_] = row.data();
            batchMs_[batchSize_] = ms;
            if (++batchSize_ == kSensorBatchRows) AddBatchToSensors(feeds);
        }
    } catch (...) {
        // The rows before the failing one keep their sensor values.
        AddBatchToSensors(feeds);
        throw;
    }
    AddBatchToSensors(feeds);
    file.ReadBytes(std::min(at, rows.size()));
    return keepGoing;
}

// Most rows are shock rows with no sensor value: one look at all the sensor
// columns together (both markers are at the top of the range) passes them by.
bool TRecordReader::HasSensorValue(std::span<const TSensorFeed> feeds, std::span<const std::uint8_t> row) {
    std::uint32_t lowest = common::SingleNoValueBits;
    for (const auto& feed : feeds) lowest = std::min(lowest, BitsAt(row, feed.column));
    return lowest < kLowestMarkerBits;
}

// Hands each sensor its samples of the batch's rows and empties the batch.
void TRecordReader::AddBatchToSensors(std::span<const TSensorFeed> feeds) {
    const std::size_t rows = std::exchange(batchSize_, 0);
    const TSensor* previous = nullptr;
    for (const auto& feed : feeds) {
        std::size_t samples = 0;
        const std::size_t offset = 4 * static_cast<std::size_t>(feed.column);
        for (std::size_t r = 0; r < rows; ++r) {
            std::uint32_t bits;
            std::memcpy(&bits, batchRows_[r] + offset, 4);
            if (ClassifySample(bits) != 0) continue;
            sampleMs_[samples] = batchMs_[r];
            sampleValues_[samples] = std::bit_cast<float>(bits);
            ++samples;
        }
        if (samples > 0) {
            const std::span<const double> times(sampleMs_.data(), samples);
            const std::span<const float> values(sampleValues_.data(), samples);
            // Sensors starting on the same rows keep one array of times.
            if (previous) {
                feed.sensor->AddValues(times, values, *previous);
            } else {
                feed.sensor->AddValues(times, values);
            }
        }
        previous = feed.sensor;
    }
}

// Which column feeds which sensor, in sensor list order.
std::vector<TRecordReader::TSensorFeed> TRecordReader::SensorFeeds() {
    std::vector<TSensorFeed> feeds;
    for (int index = 0; index < model_.sensorList.Count(); ++index) {
        TSensor& sensor = model_.sensorList.GetItem(index);
        const auto kind = KindOfSensorName(sensor.Name);
        if (!kind) continue;
        const int column = ColumnOf(*kind);
        if (column >= 0 && column < columnCount_) feeds.push_back({&sensor, column});
    }
    return feeds;
}

// A break on any axis starts a new event; three ordinary values make a
// sample. False when the last event has grown past the limit.
bool TRecordReader::AddRowToEvents(std::span<const std::uint8_t> row, double ms) {
    const std::uint32_t x = AxisBits(row, TChannelKind::AccX);
    const std::uint32_t y = AxisBits(row, TChannelKind::AccY);
    const std::uint32_t z = AxisBits(row, TChannelKind::AccZ);
    const int cx = ClassifySample(x), cy = ClassifySample(y), cz = ClassifySample(z);
    TEventList& events = model_.eventList;
    if (cx == 2 || cy == 2 || cz == 2) {
        events.NewEvent();
    } else if (cx == 0 && cy == 0 && cz == 0) {
        const int eventsBefore = events.Count();
        events.AddValues(ms, std::bit_cast<float>(x), std::bit_cast<float>(y), std::bit_cast<float>(z));
        // A new event completes the one before: its statistics are worked
        // out now, while the file is still being inflated.
        if (events.Count() > eventsBefore && eventsBefore > 0) {
            KeepEventStatistics(events.GetItem(eventsBefore - 1), model_.missionData);
        }
        if (events.Count() > kMaxFileEvents) {
            throw EJov(common::JovCode::FileDamaged, "more events than a logger memory can produce");
        }
        return events.LastEventCount() <= kMaxEventSamples;
    }
    return true;
}

void TRecordReader::ReadChannelLimits(TDataFile& file) {
    int column = 0;
    while (file.BlockPos() + 1 < file.BlockSize()) {
        const std::uint16_t mode = file.ReadWord();
        file.ReadWord();
        const float p1 = file.ReadSingle();
        const float p2 = file.ReadSingle();
        for (const TChannelKind kind : kLimitKinds) {
            if (ColumnOf(kind) != column) continue;
            const int sensorIndex = sensorOfKind_[static_cast<std::size_t>(kind)];
            if (sensorIndex >= 0 && sensorIndex < model_.sensorList.Count()) {
                TSensor& sensor = model_.sensorList.GetItem(sensorIndex);
                sensor.AlarmMode = mode;
                sensor.P1 = p1;
                sensor.P2 = p2;
            }
            break;
        }
        ++column;
    }
}

void TRecordReader::ReadMission(TDataFile& file) {
    ReadMissionData(model_.missionData, file);
    if (model_.missionData.sJovType != kJovType420) model_.eventList.ValidCreator = false;
}

// Opens the container and checks its leading block. Null: a well-formed
// container that is not ours (the caller reports a rejected file).
std::unique_ptr<TDataFile> OpenChecked(const std::string& fileName, const TReadFileOptions& options) {
    std::unique_ptr<TDataFile> file;
    bool loadOk = false;
    try {
        file = TDataFile::CreateLoad(fileName, options.loadLimitBytes);
        loadOk = file->IsLoadOk();
    } catch (const std::exception& error) {
        throw EJov(common::JovCode::FileOpen, error.what());
    }
    if (loadOk) return file;
    const TBlockReadStatus status = file->LastReadStatus();
    if (status == TBlockReadStatus::Ok || status == TBlockReadStatus::EndOfData) return nullptr;
    throw EJov(common::JovCode::FileDamaged, "damaged or incomplete file: " + file->LastReadError());
}

}  // namespace

TReadFileModel TReadFileModel::Globals() {
    return TReadFileModel{EventList, SensorList, MissionData, LoadedChannels};
}

void ReadDataFile(const std::string& fileName, const TReadFileModel& model,
                  const std::atomic<bool>& terminated, const std::function<void(int)>& onRecordBlock,
                  const TReadFileOptions& options) {
    model.eventList.ValidCreator = false;
    // Nothing of an earlier file may survive into this one.
    model.missionData = TMissionData{};
    const auto file = OpenChecked(fileName, options);
    if (!file) return;
    TRecordReader reader(model, terminated, onRecordBlock);
    try {
        reader.ReadBlocks(*file);
    } catch (...) {
        model.eventList.Compact();
        model.sensorList.Compact();
        throw;
    }
    if (model.eventList.Count() > 0) {
        KeepEventStatistics(model.eventList.GetItem(model.eventList.Count() - 1), model.missionData);
    }
    model.eventList.Compact();
    model.sensorList.Compact();
}

TReadFileThread::TReadFileThread(platform::WindowHandle hWindow, std::string InFile,
                                 TReadFileModel model, TReadFileOptions options)
    : FhWindow(hWindow), FInFile(std::move(InFile)), model_(model), options_(options) {
    thread_ = std::thread([this] { Execute(); });
}

TReadFileThread::~TReadFileThread() {
    Terminate();
    WaitFor();
}

void TReadFileThread::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

void TReadFileThread::AttachWindow(platform::WindowHandle hWindow) {
    const std::lock_guard lock(windowMutex_);
    if (FhWindow != platform::kNoWindow || hWindow == platform::kNoWindow) return;
    FhWindow = hWindow;
    if (!held_.empty()) platform::PostMessages(FhWindow, held_);
    held_.clear();
}

void TReadFileThread::Post(std::vector<platform::Message> messages) {
    const std::lock_guard lock(windowMutex_);
    if (FhWindow == platform::kNoWindow) {
        held_.insert(held_.end(), messages.begin(), messages.end());
        return;
    }
    platform::PostMessages(FhWindow, messages);
}

void TReadFileThread::PostProgressUpTo(int progress) {
    std::vector<platform::Message> burst;
    for (int value = postedProgress_ + 1; value <= progress; ++value) {
        burst.push_back(platform::Message{platform::kNoWindow, WM_READFILE, THREAD_PROGRESS, value});
    }
    if (!burst.empty()) Post(std::move(burst));
    postedProgress_ = std::max(postedProgress_, progress);
}

void TReadFileThread::Execute() {
    FProgress = 0;
    auto onRecordBlock = [this](int blocks) {
        FProgress = blocks;
        if (FProgress - postedProgress_ >= kProgressBurst) PostProgressUpTo(FProgress);
    };
    const auto failure =
        common::RunWorker([&] { ReadDataFile(FInFile, model_, terminated_, onRecordBlock, options_); });
    PostProgressUpTo(FProgress);
    if (!failure) {
        Post({platform::Message{platform::kNoWindow, WM_READFILE, THREAD_DONE, 0}});
        return;
    }
    // Kept before the post: the owner reads it after the final message.
    FErrorText = failure->text;
    Post({platform::Message{platform::kNoWindow, WM_READFILE, THREAD_ERROR, failure->code}});
}

}  // namespace jov::datafile
