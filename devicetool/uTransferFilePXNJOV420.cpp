/*
 * Writes the logger's own part of a data file: the header, an optional block of alarm limits, then
 * the mission data, all to the same FDat. saveHeader sets that order and takes its values from the
 * model the controller holds. The model is fetched first, so a missing or different model throws
 * before saveHeader writes anything. The mission data is also kept in the model, so a later call
 * starts from the values of the last one.
 */
#include "devicetool/uTransferFilePXNJOV420.h"

#include <bit>
#include <stdexcept>
#include <string_view>

#include "common/ucConvert.h"
#include "common/ucJovDateTime.h"
#include "datafile/uDataFileFormat.h"
#include "datafile/uMissionData.h"
#include "platform/format.h"

namespace jov::devicetool {
namespace {

using devicelink::TJOV420;
using devicelink::TRecStart;
using devicelink::TShockMode;

// Alarm entries exist for environment channels 0..14 (sources 10..24).
constexpr std::uint32_t kAlarmChannels = 15;
constexpr int kHumidityChannel = 2;

constexpr std::uint16_t kRecCtrl = 128;
constexpr std::uint16_t kRecStopMode = 1;
// This mask keeps bit 7 (0x0080) of the other one and adds bits 0, 5 and 8.
constexpr std::uint16_t kStdMaskWithHumidity = 0x01A1;
constexpr std::uint16_t kStdMaskWithoutHumidity = 0x0080;

// Seconds per shock sample when the model has no rate of its own.
double defaultShockRate(TShockMode mode) {
    // The periods equal 6400, 3200 and 1600 samples per second. Both ADXL345 modes leave the
    // switch and share the last value with a mode outside the enum.
    switch (mode) {
        case TShockMode::tSHOCKMODE_ADXL372_HI: return 0.00015625;
        case TShockMode::tSHOCKMODE_ADXL372_LO: return 0.0003125;
        case TShockMode::tSHOCKMODE_ADXL345_1:
        case TShockMode::tSHOCKMODE_ADXL345_2: break;
    }
    return 0.000625;
}

std::uint16_t recStartMode(TRecStart start) {
    switch (start) {
        case TRecStart::tRECSTART_IMMEDIATELY: return 1;
        case TRecStart::tRECSTART_BY_TIME: return 2;
        case TRecStart::tRECSTART_BY_KEY: return 3;
    }
    return 0;
}

// The single nearest to value; out of range gives an infinity, never
// undefined behaviour.
float toSingle(double value) { return std::bit_cast<float>(devicelink::SingleBitsOfDouble(value)); }

}  // namespace

TJOV420& TTransferFileJOV420::jov() const {
    // The pointer cast gives null for a null model as well as for another type, so each case ends
    // in the same exception.
    auto* model = Controller() != nullptr ? dynamic_cast<TJOV420*>(Controller()->getJov()) : nullptr;
    if (model == nullptr) throw std::runtime_error("Invalid class typecast: logger model");
    return *model;
}

bool TTransferFileJOV420::HasChannelLimits(const TJOV420& jov) {
    return jov.isAlarmAvailable(true) && jov.ALARM_LIMITS.bEnabled;
}

void TTransferFileJOV420::saveHeader(std::int64_t StartTime, const std::string& /*sFilename*/) {
    TJOV420& model = jov();
    TTransferFile::saveHeader(StartTime, std::string(datafile::kCreatorDashboard));
    if (HasChannelLimits(model)) writeChannelLimits(model);
    model.MissionData = MakeMissionData(model, StartTime);
    datafile::WriteMissionData(model.MissionData, *FDat);
}

void TTransferFileJOV420::writeChannelLimits(const TJOV420& model) {
    datafile::TDataFile& dat = *FDat;
    dat.NewBlock(datafile::BlockTypeWord(datafile::TDataBlockType::tDBT_CHANNEL_LIMITS));
    // Every saved channel gets an entry of two words and two singles, with zeros if it has no
    // limit, so entries stay in step with the order of saveChannels.
    for (const devicelink::TBufferDataMem* channel : saveChannels()) {
        const std::uint32_t c = channel->Channel();
        devicelink::TAlarmChannel limit;  // mode 0, limits 0
        // The first test keeps the unsigned subtraction from wrapping. With base 10, source 12
        // reads entry 2, while source 25 gives 15 and keeps the zeros.
        if (c >= datafile::kSourceEnvironmentBase && c - datafile::kSourceEnvironmentBase < kAlarmChannels) {
            const auto& entry = model.ALARM_LIMITS.channels[c - datafile::kSourceEnvironmentBase];
            if (entry.flag) limit = entry;
        }
        dat.WriteWord(limit.flag ? limit.mode : 0);
        dat.WriteWord(0);
        dat.WriteSingle(limit.flag ? limit.p1 : 0.0f);
        dat.WriteSingle(limit.flag ? limit.p2 : 0.0f);
    }
    dat.WriteBlock();
}

datafile::TMissionData TTransferFileJOV420::MakeMissionData(const TJOV420& jov, std::int64_t StartTime) {
    // Starts from a copy, so fields not set below keep the model's values.
    datafile::TMissionData data = jov.MissionData;
    const platform::TDateTime start = common::kDateTime2000 + common::TicksToDays(StartTime);
    data.bValidStartTime = true;
    data.StartTime = start;
    data.version = 0;
    data.sJovType = std::string(datafile::kJovType420);
    // High byte, then low byte, without padding: 0x0102 becomes "1.2".
    data.sJovVersion = std::to_string(jov.ID.VER >> 8) + "." + std::to_string(jov.ID.VER & 0xFF);
    data.sID = std::to_string(jov.SN) + "-" + platform::FormatDateTime("YYYY-MM-DD-HH-NN-SS", start);
    data.sTitle = jov.MISSION_TEXT;
    data.sOperator = jov.OPERATOR_TEXT;
    data.rec_starttime = start;
    data.rec_endtime = 0;
    data.rec_ctrl = kRecCtrl;
    data.options = 0;
    data.rec_startmode = recStartMode(jov.REC_START);
    data.rtc_starttime = jov.REC_START == TRecStart::tRECSTART_BY_TIME ? jov.REC_STARTTIME.time : 0.0;
    data.rec_stopmode = kRecStopMode;
    data.rtc_stoptime = 0;
    data.adxl_level_on = toSingle(jov.SHOCK_LEVEL);
    data.adxl_level_off = data.adxl_level_on;
    // A rate of zero or less counts as not set: with ADXL372_LO the file then gets 0.0003125.
    data.rec_fast_rate = jov.SHOCK_RATE > 0 ? jov.SHOCK_RATE : defaultShockRate(jov.SHOCK_MODE);
    data.buffer_pre_cnts = 0;
    data.buffer_post_cnts = 0;
    data.rec_std_mask = jov.MEASUREMENTS.channels[kHumidityChannel].bEnabled ? kStdMaskWithHumidity
                                                                              : kStdMaskWithoutHumidity;
    data.tb_meas_rate = jov.REC_RATE;
    data.bValid = true;
    return data;
}

}  // namespace jov::devicetool
