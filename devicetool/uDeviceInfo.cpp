/*
 * Turns the state held in a logger model into display strings, colours and icon flags, without
 * changing the model. DeviceInfoOf collects the texts, and StateLookOf takes that result as well
 * as the model because it reuses the configuration time text, so the information has to be built
 * first. The sensor icons and the environment rows come from a separate walk over the enabled
 * channels, matched by channel name. Nothing is kept between calls, so a changed model shows only
 * after the functions are called again.
 */
#include "devicetool/uDeviceInfo.h"

#include "common/ucConvert.h"
#include "platform/format.h"

namespace jov::devicetool {
namespace {

using devicelink::TJOV420;
using S = devicelink::TStateItem;
using S2 = devicelink::TState2Item;

const char* YesNo(bool yes) { return yes ? "Yes" : "No"; }

std::string FormatText(const TJOV420& jov) {
    // The two flags are read together because both can be set at once; that combination must be
    // tested first, or it would show as "In Progress".
    const bool formatting = jov.STATE.contains(S::tSTATE_FORMATTING);
    const bool formatted = jov.STATE.contains(S::tSTATE_FORMATTED);
    if (formatting && formatted) return "State Unknown";
    if (formatting) return "In Progress";
    if (formatted) return "Succesful";
    return "Waiting";
}

std::string RecordText(const TJOV420& jov) {
    // Active is tested before prepare, so a logger with both flags set shows "Active". StateLookOf
    // gives recording the same priority.
    if (jov.STATE2.contains(S2::tSTATE2_REC_ACTIVE)) return "Active";
    if (jov.STATE2.contains(S2::tSTATE2_REC_PREPARE)) return "Standby";
    return "Inactive";
}

std::string ShockModeText(devicelink::TShockMode mode) {
    switch (mode) {
        case devicelink::TShockMode::tSHOCKMODE_ADXL345_1:
            return "+/- 15g, 1600 Hz";
        case devicelink::TShockMode::tSHOCKMODE_ADXL372_HI:
            return "+/- 100g, 6400 Hz";
        case devicelink::TShockMode::tSHOCKMODE_ADXL372_LO:
            return "+/- 100g, 3200 Hz";
        default:
            return "Unknown";
    }
}

std::string StartText(const TJOV420& jov) {
    switch (jov.REC_START) {
        case devicelink::TRecStart::tRECSTART_IMMEDIATELY:
            return "Immediately";
        case devicelink::TRecStart::tRECSTART_BY_TIME:
            return "At " + DateTimeText(jov.REC_STARTTIME.time);
        // Catches the push-button start and also any start value not handled above.
        default:
            return "Start by push-button";
    }
}

}  // namespace

std::string PinAccessText(bool pinSet, bool unlocked) {
    if (!pinSet) return "No";
    return unlocked ? "Allowed" : "Forbidden";
}

std::string DateTimeText(double dateTime) { return platform::FormatDateTime("ddddd tt", dateTime); }

TDeviceInfo DeviceInfoOf(const TJOV420& jov) {
    TDeviceInfo info;
    info.DType = jov.getTypeStr();
    info.Version = common::VersionToStr(jov.ID.VER);
    info.SN = platform::IntToStr(jov.SN);
    if (jov.TIME_DIFF.bValid) {
        info.RTCTime = "Valid";
        // The difference is held in days, so 86400 converts it to seconds: 0.0005 days is 43.2,
        // shown as "43 s".
        info.TimeDeviation = platform::FormatFloat("0", jov.TIME_DIFF.time * 86400.0) + " s";
    } else {
        info.RTCTime = "Invalid";
        info.TimeDeviation = "Invalid";
    }
    // Validity comes from INFO_SYS_TIME here, not from TIME_DIFF, so this text can be "Invalid"
    // while the clock shows "Valid".
    info.ConfTime = jov.INFO_SYS_TIME.bValid ? DateTimeText(jov.CONFIG_TIME) : std::string("Invalid");
    info.Mission = jov.MISSION_TEXT;
    info.MOperator = jov.OPERATOR_TEXT;
    info.PowerUp = YesNo(jov.STATE.contains(S::tSTATE_POWERUP));
    info.Alarm = YesNo(jov.STATE.contains(S::tSTATE_ALARM));
    info.Format = FormatText(jov);
    info.DRecord = RecordText(jov);
    info.IsReadout = YesNo(jov.STATE2.contains(S2::tSTATE2_ACK_READOUT));
    // Whether a PIN exists is read from STATE2, but whether the logger is unlocked from STATE.
    info.WAPin =
        PinAccessText(jov.STATE2.contains(S2::tSTATE2_PIN_DEVICE), jov.STATE.contains(S::tSTATE_PIN_DEVICE_OK));
    info.SMode = ShockModeText(jov.SHOCK_MODE);
    info.Thershold = platform::FloatToStr(jov.SHOCK_LEVEL);
    // Only 600 has its own wording; a rate of 60 gives "Every 60 s".
    info.Rate = jov.REC_RATE == 600 ? std::string("Every 10 minutes") : "Every " + platform::IntToStr(jov.REC_RATE) + " s";
    info.Start = StartText(jov);
    info.Errors = platform::IntToStr(jov.ERROR);
    return info;
}

TStateLook StateLookOf(const TJOV420& jov, const TDeviceInfo& info) {
    TStateLook look;
    const bool recording = jov.STATE2.contains(S2::tSTATE2_REC_ACTIVE);
    const bool waiting = jov.STATE2.contains(S2::tSTATE2_REC_PREPARE);
    // Waiting for the start counts as active too, so the reset at the end spares a logger in
    // standby.
    look.active = recording || waiting;
    switch (jov.REC_START) {
        // An immediate start has no standby look: it is set to green "Active" at once, and the
        // reset below corrects that for an idle logger. The operator label shows the configuration
        // time and keeps its default black.
        case devicelink::TRecStart::tRECSTART_IMMEDIATELY:
            look.missionOperator = info.ConfTime;
            look.activeText = "Active";
            look.activeColour = TStateColour::Green;
            break;
        case devicelink::TRecStart::tRECSTART_BY_TIME:
        case devicelink::TRecStart::tRECSTART_BY_KEY:
            look.missionOperator = jov.REC_START == devicelink::TRecStart::tRECSTART_BY_TIME
                                       ? "Start at " + DateTimeText(jov.REC_STARTTIME.time)
                                       : std::string("Start by push-button");
            if (recording) {
                look.activeText = "Active";
                look.activeColour = look.missionOperatorColour = TStateColour::Green;
            } else if (waiting) {
                look.activeText = "Standby";
                look.activeColour = look.missionOperatorColour = TStateColour::Orange;
            }
            break;
    }
    // Runs after the switch because the immediate case sets "Active" unconditionally. Only the
    // colours and the state text are reset; the start text in missionOperator stays.
    if (!look.active) {
        look.missionOperatorColour = TStateColour::Black;
        look.activeText = "Inactive";
        look.activeColour = TStateColour::Black;
    }
    return look;
}

void SensorIconsOf(const TJOV420& jov, TTileLook& look) {
    // Clears just the four sensor flags, so a reused look loses icons of channels since disabled
    // while its other fields stay untouched.
    look.sensorT = look.sensorRH = look.sensorP = look.sensorL = false;
    for (int ch = 0; ch < devicelink::kChannelCount; ++ch) {
        if (!jov.MEASUREMENTS.channels[static_cast<std::size_t>(ch)].bEnabled) continue;
        const std::string name = jov.getChName(ch);
        // A combined sensor's temperature channel does not always light the temperature icon:
        // "T(RH)" does, whereas "T(p)" lights the pressure icon below.
        if (name == "T" || name == "T(RH)") look.sensorT = true;
        if (name == "L") look.sensorL = true;
        if (name == "RH") look.sensorRH = true;
        if (name == "p" || name == "T(p)") look.sensorP = true;
    }
}

bool BatteryChargedOf(const TJOV420& jov) { return !jov.STATE.contains(S::tSTATE_CHARGING); }

std::vector<TEnvironmentRow> EnvironmentOf(const TJOV420& jov) {
    // Names must match exactly. "T(p)" is not listed, so that channel gets no row although it
    // lights the pressure icon.
    static const char* const kShown[] = {"Pos x", "Pos y", "Pos z", "BAT", "T", "T(RH)", "RH", "p", "L"};
    std::vector<TEnvironmentRow> rows;
    for (int ch = 0; ch < devicelink::kChannelCount; ++ch) {
        if (!jov.MEASUREMENTS.channels[static_cast<std::size_t>(ch)].bEnabled) continue;
        const std::string name = jov.getChName(ch);
        for (const char* shown : kShown) {
            // The listed names are all different, so a channel adds at most one row, and rows
            // follow channel order rather than the order of the list.
            if (name == shown) rows.push_back({name, jov.getChValueStr(ch) + " " + jov.getChUnit(ch)});
        }
    }
    return rows;
}

}  // namespace jov::devicetool
