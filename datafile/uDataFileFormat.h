// The logger data file (".j420") on top of the block container: the block
// types and the channels the device tool writes and the viewer reads.
//
// Write order: 0 (container header), 20, 1, 2, 3, 5, 6, 7, [11], 27, 8...
//   1  creator:        String name, Word major, Word minor
//   2  start time:     Double, days since 2000-01-01 00:00 (local)
//   3  channel source: per channel String "JOV<serial>"
//   5  channel params: per channel Word 10, Word 10
//   6  channel names:  per channel String
//   7  channel units:  per channel String (empty allowed)
//   8  records:        rows of Double days since block 2, then one Single per
//                      channel (raw bits; $FFFFFFFF no value, $FFFFFFFE event break)
//  11  channel limits: per channel Word mode, Word 0, Single L1, Single L2
//  20  creator text:   String name, String version text
//  27  mission data:   the fields of TMissionData (uMissionData.h)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace jov::datafile {

enum class TDataBlockType : std::uint16_t {
    tDBT_HEADER = 0,
    tDBT_CREATOR = 1,
    tDBT_STARTTIME = 2,
    tDBT_CHANNEL_SOURCE = 3,
    tDBT_CHANNEL_PARAM = 5,
    tDBT_CHANNEL_NAME = 6,
    tDBT_CHANNEL_UNIT = 7,
    tDBT_RECORDS = 8,
    tDBT_CHANNEL_LIMITS = 11,
    tDBT_CREATOR_VERSION = 20,
    tDBT_MISSION = 27,
};

constexpr std::uint16_t BlockTypeWord(TDataBlockType type) { return static_cast<std::uint16_t>(type); }

// The creator name the device tool writes, and the names the viewer accepts.
inline constexpr std::string_view kCreatorDashboard = "jov420_Dashboard.exe";
inline constexpr std::string_view kCreatorReader310 = "jov310_reader.exe";
bool IsAcceptedCreator(std::string_view name);

// The only logger type the viewer accepts in the mission data.
inline constexpr std::string_view kJovType420 = "JOV420";

// The writer closes a record block as soon as its payload passes this size,
// so a row is never split and a block stays far below 65535 bytes.
constexpr std::size_t kRecordBlockCloseBytes = 10000;

// Bytes of one record row for a channel count: Double time, Single per channel.
constexpr std::size_t RecordRowBytes(std::size_t channelCount) { return 8 + 4 * channelCount; }

// Bytes of one entry of block 11.
constexpr std::size_t kChannelLimitBytes = 12;

// Sample times of the logger: ticks of 1/1024000 s since 2000-01-01 00:00.
constexpr double kTicksPerSecond = 1024000.0;

// Channel sources: 0..5 shock side, 10 + d environment channel d, 100 state.
struct TChannelDesc {
    std::uint16_t source;
    std::string_view name;
    std::string_view unit;  // UTF-8; "°C" is stored as B0 43
};

constexpr std::uint16_t kSourceEnvironmentBase = 10;
constexpr std::uint16_t kSourceState = 100;

// Name and unit of a channel source; environment channels outside the
// table are "?" without unit.
TChannelDesc ChannelDescOfSource(std::uint16_t source);
// Every named channel of the table, in source order.
std::span<const TChannelDesc> KnownChannels();

}  // namespace jov::datafile
