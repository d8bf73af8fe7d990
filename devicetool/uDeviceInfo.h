// What a logger tile shows, made from the logger's model (TJOV420): the
// device information texts, the state and start texts with their colours,
// the sensor icons and the environment values.
#pragma once

#include <string>
#include <vector>

#include "devicelink/uPXNJOV420.h"
#include "devicetool/uDeviceTasks.h"

namespace jov::devicetool {

// The display texts of a logger.
struct TDeviceInfo {
    std::string DType, Version, SN, RTCTime, TimeDeviation, ConfTime, Mission, MOperator, PowerUp, Alarm, Format,
        DRecord, IsReadout, WAPin, Errors, SMode, Thershold, Rate, Start;
};

// The tile's own labels and pictures besides the device information.
struct TTileLook {
    std::string activeText;  // lblActive
    TStateColour activeColour = TStateColour::Black;
    std::string missionTitle;
    std::string missionOperator;
    TStateColour missionOperatorColour = TStateColour::Black;
    TStateColour numberColour = TStateColour::Black;  // PosNo and SerNum: orange once started
    bool batteryCharged = false;
    bool sensorT = false, sensorRH = false, sensorP = false, sensorL = false;
    bool detailsVisible = false;  // shock icon, online button, lock, battery and data pictures
};

// The device information of view 2 (and of a PIN-locked logger).
TDeviceInfo DeviceInfoOf(const devicelink::TJOV420& jov);
// "Write access by PIN": "No" without a PIN, else "Allowed" when the logger
// is unlocked and "Forbidden" when not.
std::string PinAccessText(bool pinSet, bool unlocked);
// The state and start texts: lblActive, MissionOperator and their colours;
// `active` is the logger recording or waiting for its start.
struct TStateLook {
    std::string activeText;
    TStateColour activeColour = TStateColour::Black;
    std::string missionOperator;
    TStateColour missionOperatorColour = TStateColour::Black;
    bool active = false;
};
TStateLook StateLookOf(const devicelink::TJOV420& jov, const TDeviceInfo& info);
// The sensor icons of the enabled channels.
void SensorIconsOf(const devicelink::TJOV420& jov, TTileLook& look);
bool BatteryChargedOf(const devicelink::TJOV420& jov);

// One shown row of the environment group (view 1).
struct TEnvironmentRow {
    std::string channel;  // "Pos x", "BAT", "T", "T(RH)", "RH", "p", "L"
    std::string value;    // value + " " + unit
};
// The rows of the enabled channels that the group shows, by channel number.
std::vector<TEnvironmentRow> EnvironmentOf(const devicelink::TJOV420& jov);

// Date and time as the tile shows them (short date, long time).
std::string DateTimeText(double dateTime);

}  // namespace jov::devicetool
