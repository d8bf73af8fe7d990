/*
 * Maps a channel's source number to its name and unit through one constant table, and checks
 * creator names by exact match.
 */
#include "datafile/uDataFileFormat.h"

#include <array>

namespace jov::datafile {
namespace {

// Position is not the source number: numbering jumps from 5 to 10 and from 21 to 100, so source 10
// sits at index 6.
constexpr std::array kChannels{
    TChannelDesc{0, "ACC x", "g"},
    TChannelDesc{1, "ACC y", "g"},
    TChannelDesc{2, "ACC z", "g"},
    TChannelDesc{3, "ADXL372", ""},
    TChannelDesc{4, "Sync", ""},
    TChannelDesc{5, "Error", ""},
    TChannelDesc{10, "BAT", "V"},
    TChannelDesc{11, "T", "°C"},
    TChannelDesc{12, "RH", "%rH"},
    TChannelDesc{13, "p", "mbar"},
    TChannelDesc{14, "L", "lux"},
    TChannelDesc{15, "L level", "lux"},
    TChannelDesc{16, "Pos x", "g"},
    TChannelDesc{17, "Pos y", "g"},
    TChannelDesc{18, "Pos z", "g"},
    TChannelDesc{19, "T(RH)", "°C"},
    TChannelDesc{20, "T(p)", "°C"},
    TChannelDesc{21, "Marker", ""},
    TChannelDesc{100, "state", ""},
};

}  // namespace

bool IsAcceptedCreator(std::string_view name) {
    return name == kCreatorDashboard || name == kCreatorReader310;
}

TChannelDesc ChannelDescOfSource(std::uint16_t source) {
    for (const auto& channel : kChannels) {
        if (channel.source == source) return channel;
    }
    // Reached only when the table has no entry: 22 to 25 give "?", while 6 or 26 fall through to
    // an empty name.
    if (source >= kSourceEnvironmentBase && source < kSourceEnvironmentBase + 16) {
        return TChannelDesc{source, "?", ""};
    }
    return TChannelDesc{source, "", ""};
}

std::span<const TChannelDesc> KnownChannels() { return kChannels; }

}  // namespace jov::datafile
