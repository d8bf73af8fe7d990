/*
 * Carries out the commands of a simulated logger. CommandSetCommands() ties command and subcommand
 * numbers to handlers; a handler reads its request by frame byte, works on the shared SimState and
 * returns the reply data, or std::nullopt for no reply. Changes pass through whenUnlocked(),
 * intoSection() or inFactoryMode(), and a refused change is answered like an accepted one.
 * Configuration and PIN are written in order: clearSection() opens a pending copy, the set
 * commands fill it, activateSection() puts it into force.
 */
#include "tests/sim/SimCommandSet.h"

#include <algorithm>
#include <bit>
#include <string>
#include <string_view>

namespace jov::testsim {
namespace {

using Request = std::span<const std::uint8_t>;
using Data = std::vector<std::uint8_t>;

constexpr std::size_t kReplyData = 6;   // 8-byte replies
constexpr std::size_t kBlockData = 12;  // 14-byte replies of command 5
constexpr std::uint8_t kSectionConfiguration = 0;
constexpr std::uint8_t kSectionPin = 10;
constexpr std::uint16_t kFormatRunning = 1;
constexpr std::uint16_t kFormatFinished = 2;

// Request fields by frame byte, least significant byte first.
std::uint16_t word(Request r, std::size_t at) { return static_cast<std::uint16_t>(r[at] | (r[at + 1] << 8)); }
std::uint32_t dword(Request r, std::size_t at) {
    return static_cast<std::uint32_t>(word(r, at)) | (static_cast<std::uint32_t>(word(r, at + 2)) << 16);
}
// Takes the 32 bits as they are, without converting a number: 0x3F800000 becomes 1.0.
float single(Request r, std::size_t at) { return std::bit_cast<float>(dword(r, at)); }
// Frame bytes 3 to 6, so always four characters, zero bytes included.
std::string text4(Request r) { return std::string(r.begin() + 3, r.begin() + 7); }

// Reply data addressed by frame byte (byte 1 is the first data byte).
class Reply {
public:
    // Starts with all bytes zero, so whatever a handler does not set is sent as 0.
    explicit Reply(std::size_t dataBytes = kReplyData) : data_(dataBytes, 0) {}
    Reply& byte(std::size_t at, std::uint8_t value) {
        // at() throws std::out_of_range for a position behind the data, and also for byte 0, where
        // at - 1 wraps around. A wrong position in a handler thus shows up at once.
        data_.at(at - 1) = value;
        return *this;
    }
    Reply& word(std::size_t at, std::uint16_t value) {
        // Low byte first: 0x1234 at byte 3 puts 0x34 into byte 3 and 0x12 into byte 4.
        return byte(at, static_cast<std::uint8_t>(value)).byte(at + 1, static_cast<std::uint8_t>(value >> 8));
    }
    Reply& dword(std::size_t at, std::uint32_t value) {
        return word(at, static_cast<std::uint16_t>(value)).word(at + 2, static_cast<std::uint16_t>(value >> 16));
    }
    Reply& single(std::size_t at, float value) { return dword(at, std::bit_cast<std::uint32_t>(value)); }
    Reply& text(std::size_t at, std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) byte(at + i, static_cast<std::uint8_t>(bytes[i]));
        return *this;
    }
    // Implicit, so that a handler can return a chain of setters directly as its reply.
    operator SimReplyData() const { return data_; }

private:
    Data data_;
};

// The plain acknowledgement: six zero bytes.
SimReplyData done() { return Reply(); }

// A PIN of 0 means that none is set, and such a logger counts as unlocked whatever the flag says.
bool pinOk(const SimDevice& device) { return device.pin == 0 || device.unlocked; }

// Runs a changing command only when the logger is unlocked; either way the
// logger answers.
template <typename Change>
SimReplyData whenUnlocked(SimState& state, Change change) {
    if (pinOk(state.device)) {
        change(state.device);
    } else {
        // The reply does not show the refusal, so this counter is how a test learns of it.
        ++state.device.ignoredWhileLocked;
    }
    return done();
}

// A configuration write: into the open section 0 of an unlocked logger.
template <typename Change>
SimReplyData intoSection(SimState& state, Change change) {
    return whenUnlocked(state, [&](SimDevice& device) {
        if (device.configOpen) {
            // Goes into the pending copy; the read commands go on showing the old configuration
            // until the section is activated.
            change(device.pendingConfig);
        } else {
            // Reached only when unlocked: a write to a locked logger counts as ignoredWhileLocked
            // and not here as well.
            ++device.ignoredOutsideSection;
        }
    });
}

// A factory write: only in factory mode.
template <typename Change>
SimReplyData inFactoryMode(SimState& state, Change change) {
    // Neither the PIN nor a counter is involved; outside factory mode the write is dropped and
    // answered all the same.
    if (state.device.factoryMode) change(state.device);
    return done();
}

// Overwrites in place and never lengthens the stored text. With 8 characters stored, four written
// at address 6 change positions 6 and 7, and the other two are dropped.
void putText(std::string& stored, std::size_t addr, const std::string& chars) {
    for (std::size_t i = 0; i < chars.size() && addr + i < stored.size(); ++i) stored[addr + i] = chars[i];
}

// Always 12 characters, with blanks for what lies beyond the end: of a text of 40 characters,
// address 36 gives the last 4 and 8 blanks.
std::string textBlock(const std::string& stored, std::size_t addr) {
    std::string block(kBlockData, ' ');
    for (std::size_t i = 0; i < kBlockData && addr + i < stored.size(); ++i) block[i] = stored[addr + i];
    return block;
}

// ---------------------------------------------------------------- command 1

SimReplyData maxBaudrate(SimState& s, Request) { return Reply().byte(3, static_cast<std::uint8_t>(s.maxBaudIndex)); }

SimReplyData cfg(SimState& s, Request) {
    return Reply().word(1, s.device.cfgWord).word(3, s.device.channelMask).word(5, s.device.accuCapacity);
}

SimReplyData deviceState(SimState& s, Request) {
    // The two state words go through ReportedState() and ReportedState2(), which add the bits that
    // follow from PIN and factory mode.
    return Reply().word(1, ReportedState(s)).word(3, ReportedState2(s)).word(5, s.error);
}

SimReplyData channelState(SimState& s, Request) {
    const auto& d = s.device;
    return Reply().word(1, d.channelsMaskPor).word(3, d.channelsError).word(5, d.channelsErrorPor);
}

SimReplyData formatState(SimState& s, Request) {
    auto& d = s.device;
    // Formatting advances by being asked about: each query while it runs adds one step. With 100
    // pages and a step of 40 the replies show 40, 80 and 100, and the last one already reports it
    // finished.
    if (d.formatState == kFormatRunning) {
        // The sum is formed as int and capped before it is narrowed, so a large step cannot wrap
        // around or pass the page count.
        d.formatCurrent = static_cast<std::uint16_t>(std::min<int>(d.formatCurrent + d.formatStep, d.formatPages));
        if (d.formatCurrent >= d.formatPages) {
            d.formatState = kFormatFinished;
            // Completion changes everything together: one state bit replaces the other, the memory
            // counts as empty and the flash image is dropped, so later page reads give erased
            // bytes.
            s.state = static_cast<std::uint16_t>((s.state & ~SimStateBit::Formatting) | SimStateBit::Formatted);
            s.state2 |= SimState2Bit::MemEmpty;
            d.flash.clear();
        }
    }
    return Reply().word(1, d.formatState).word(3, d.formatPages).word(5, d.formatCurrent);
}

SimReplyData recordState(SimState& s, Request r) {
    const auto& d = s.device;
    // Request byte 2 picks the reply: 2 asks for the positions, any other value for the control
    // byte and pages.
    if (r[2] == 2) return Reply().word(1, d.posShock).word(3, d.posEnv).word(5, d.cancelFormatPage);
    return Reply().byte(1, d.recCtrl).word(3, d.recPage).word(5, d.recFormatPage);
}

SimReplyData pageState(SimState& s, Request) {
    const auto& d = s.device;
    return Reply()
        .byte(1, d.pageCtrl)
        .byte(2, d.pageShock)
        .byte(3, d.pageEnv)
        .byte(4, d.pageReadPtr)
        .byte(5, d.pageWritePtr);
}

SimReplyData measurementValues(SimState& s, Request r) {
    const auto value = [&](std::uint8_t ch) {
        // A channel number out of range reads as 0, so a request can leave some of its three
        // places unused.
        return ch < kSimChannels ? static_cast<std::uint16_t>(s.device.raw[ch]) : std::uint16_t{0};
    };
    return Reply().word(1, value(r[2])).word(3, value(r[3])).word(5, value(r[4]));
}

// ---------------------------------------------------------------- command 2

SimReplyData signal(SimState&, Request) { return done(); }

SimReplyData startMeasurement(SimState& s, Request) {
    s.device.measuring = true;
    s.state |= SimStateBit::Measured;
    return done();
}

SimReplyData startRecord(SimState& s, Request) {
    // The result of whenUnlocked() is not used, because this command has a reply of its own.
    whenUnlocked(s, [&](SimDevice& d) {
        // The low two bits of the active configuration choose the start: 1 and 2 wait, 0 and 3
        // record at once. A recCfg of 5 gives 5 & 3 = 1 and waits.
        const int start = d.config.recCfg & 3;
        const bool waits = start == 1 || start == 2;
        // Both recording bits are cleared before one is set, so a start leaves exactly one of
        // them. A new recording also takes back the readout acknowledgement and the empty memory.
        s.state2 &= static_cast<std::uint16_t>(
            ~(SimState2Bit::AckReadout | SimState2Bit::MemEmpty | SimState2Bit::RecActive | SimState2Bit::RecPrepare));
        s.state2 |= waits ? SimState2Bit::RecPrepare : SimState2Bit::RecActive;
        // Start 1 notes the programmed start time; the others note the present clock, including 2,
        // which is still waiting.
        d.recStart = start == 1 ? d.rtcStart : d.rtc;
    });
    // Sent for a locked logger too; the value is set by the test and does not depend on what
    // happened above.
    return Reply().byte(1, s.device.startRecordResult);
}

SimReplyData stopRecord(SimState& s, Request) {
    return whenUnlocked(s, [&](SimDevice&) {
        s.state2 &= static_cast<std::uint16_t>(~(SimState2Bit::RecActive | SimState2Bit::RecPrepare));
    });
}

SimReplyData unlockPassword(SimState& s, Request r) {
    auto& d = s.device;
    // Assigned, not just set: a wrong PIN locks a logger that was unlocked before. With no PIN
    // stored, any number unlocks it.
    d.unlocked = d.pin == 0 || dword(r, 3) == d.pin;
    return done();
}

SimReplyData ackReadout(SimState& s, Request) {
    return whenUnlocked(s, [&](SimDevice&) { s.state2 |= SimState2Bit::AckReadout; });
}

SimReplyData activateSection(SimState& s, Request r) {
    return whenUnlocked(s, [&](SimDevice& d) {
        // Activating a section that was not opened changes nothing and is not counted.
        if (r[2] == kSectionConfiguration && d.configOpen) {
            d.config = d.pendingConfig;
            d.configOpen = false;
        } else if (r[2] == kSectionPin && d.pinOpen) {
            // Compared before the old PIN is overwritten, since afterwards the two would always be
            // equal. Where relockOnNewPin is off, an unlocked logger stays unlocked under its new
            // PIN.
            if (d.relockOnNewPin && d.pendingPin != d.pin) d.unlocked = false;
            // If the old PIN was 0 and the unlocked flag is not set, the logger is locked from
            // here on.
            d.pin = d.pendingPin;
            d.pinOpen = false;
        }
    });
}

SimReplyData clearSection(SimState& s, Request r) {
    return whenUnlocked(s, [&](SimDevice& d) {
        if (r[2] == kSectionConfiguration) {
            // Starts from a default configuration and not from the active one, so a field that is
            // not written before activation ends up with its default. Clearing again discards what
            // was written so far.
            d.pendingConfig = SimConfiguration{};
            d.configOpen = true;
        } else if (r[2] == kSectionPin) {
            // Activating straight after this, without setPassword(), removes the PIN.
            d.pendingPin = 0;
            d.pinOpen = true;
        }
    });
}

SimReplyData startFormat(SimState& s, Request) {
    auto& d = s.device;
    if (!pinOk(d)) {
        ++d.ignoredWhileLocked;
        // A locked logger replies with zeros and not with formatStartReply.
        return Reply();
    }
    // A test can set another reply value: it is sent as it is, and no formatting starts.
    if (d.formatStartReply == kFormatRunning) {
        d.formatState = kFormatRunning;
        // The count starts at zero here and moves with the formatState() queries.
        d.formatCurrent = 0;
        s.state = static_cast<std::uint16_t>((s.state | SimStateBit::Formatting) & ~SimStateBit::Formatted);
    }
    return Reply().word(1, d.formatStartReply);
}

SimReplyData setPassword(SimState& s, Request r) {
    return whenUnlocked(s, [&](SimDevice& d) {
        if (d.pinOpen) {
            // Takes effect with activateSection(); until then the old PIN is the one that unlocks.
            d.pendingPin = dword(r, 3);
        } else {
            ++d.ignoredOutsideSection;
        }
    });
}

// No reply: the firmware restarts and forgets the unlock.
SimReplyData softReset(SimState& s, Request r) {
    auto& d = s.device;
    // The guard word must match for the reset to happen, but the reply stays out in both cases.
    // Closing the sections means that writes begun before the reset cannot be activated; they have
    // to start again with clearSection().
    if (word(r, 3) == d.softResetGuard) {
        ++d.softResets;
        d.unlocked = false;
        d.measuring = false;
        d.configOpen = false;
        d.pinOpen = false;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- command 3

SimReplyData words35(std::uint16_t w3, std::uint16_t w5) { return Reply().word(3, w3).word(5, w5); }

SimReplyData shockCfg(SimState& s, Request) { return words35(s.device.config.shockMode, s.device.config.shockLimit); }
SimReplyData sensorsCfg(SimState& s, Request) {
    return words35(s.device.config.sensorsCfg, s.device.config.lightLevel);
}
SimReplyData recCfg(SimState& s, Request) { return words35(s.device.config.recCfg, s.device.config.recRate); }
SimReplyData alarmCfgMask(SimState& s, Request) { return words35(s.device.config.alarmCfg, s.device.config.alarmMask); }

// Variant 0 is the user calibration, any other value the internal one. The reference leads into
// the device itself.
SimCalibrationInfo& envInfo(SimDevice& d, std::uint8_t variant) {
    return variant == 0 ? d.calEnvUser.info : d.calEnvInt.info;
}
SimCalibrationInfo& shockInfo(SimDevice& d, std::uint8_t variant) {
    return variant == 0 ? d.calShockUser.info : d.calShockInt.info;
}

SimReplyData calEnvCfgMask(SimState& s, Request r) {
    const auto& info = envInfo(s.device, r[2]);
    return words35(info.cfg, info.mask);
}

SimReplyData calShockCfgMask(SimState& s, Request r) {
    const auto& info = shockInfo(s.device, r[2]);
    return words35(info.cfg, info.mask);
}

SimReplyData configurationTime(SimState& s, Request) { return Reply().dword(3, s.device.config.configTime); }

// ---------------------------------------------------------------- command 4

SimReplyData setShockCfg(SimState& s, Request r) {
    // Both words of a command are written together; the same holds for the sensor, recording and
    // alarm mask writes below.
    return intoSection(s, [&](SimConfiguration& c) {
        c.shockMode = word(r, 3);
        c.shockLimit = word(r, 5);
    });
}

SimReplyData setSensorsCfg(SimState& s, Request r) {
    return intoSection(s, [&](SimConfiguration& c) {
        c.sensorsCfg = word(r, 3);
        c.lightLevel = word(r, 5);
    });
}

SimReplyData setRecCfg(SimState& s, Request r) {
    return intoSection(s, [&](SimConfiguration& c) {
        c.recCfg = word(r, 3);
        c.recRate = word(r, 5);
    });
}

SimReplyData setMissionText(SimState& s, Request r) {
    // Request byte 2 is the character address and each command carries four characters, so a text
    // of 8 takes two commands, at 0 and 4.
    return intoSection(s, [&](SimConfiguration& c) { putText(c.missionText, r[2], text4(r)); });
}

SimReplyData setOperatorText(SimState& s, Request r) {
    return intoSection(s, [&](SimConfiguration& c) { putText(c.operatorText, r[2], text4(r)); });
}

SimReplyData setAlarmCfgMask(SimState& s, Request r) {
    return intoSection(s, [&](SimConfiguration& c) {
        c.alarmCfg = word(r, 3);
        c.alarmMask = word(r, 5);
    });
}

// Alarm mode (31), first (32) and second (33) parameter of channel byte 2.
SimReplyData setAlarm(SimState& s, Request r) {
    return intoSection(s, [&](SimConfiguration& c) {
        // An unknown channel is dropped without a count, though the logger is unlocked and the
        // section open.
        if (r[2] >= kSimChannels) return;
        auto& alarm = c.alarms[r[2]];
        // One handler serves three subcommands and tells them apart by request byte 1, so each
        // command changes one value and leaves the other two.
        if (r[1] == 31) alarm.mode = word(r, 3);
        if (r[1] == 32) alarm.p1 = single(r, 3);
        if (r[1] == 33) alarm.p2 = single(r, 3);
    });
}

// Byte 2 of a calibration info write: 0 cfg and mask, 1 time, 2 sign,
// 3 certificate, 4 PIN.
void writeCalInfo(SimCalibrationInfo& info, Request r, std::uint8_t field) {
    // The field comes as an argument and not from the request, because factoryCalInfo() shifts its
    // numbers. Unknown fields change nothing.
    switch (field) {
        case 0:
            info.cfg = word(r, 3);
            info.mask = word(r, 5);
            break;
        case 1:
            info.time = dword(r, 3);
            break;
        case 2:
            info.sign = text4(r);
            break;
        case 3:
            info.certificate = dword(r, 3);
            break;
        case 4:
            info.pin = dword(r, 3);
            break;
        default:
            break;
    }
}

SimReplyData setCalEnvInfo(SimState& s, Request r) {
    // Calibration does not go through a section: the PIN is the only gate, and the value is in
    // force at once.
    return whenUnlocked(s, [&](SimDevice& d) { writeCalInfo(d.calEnvUser.info, r, r[2]); });
}

SimReplyData setCalShockInfo(SimState& s, Request r) {
    return whenUnlocked(s, [&](SimDevice& d) { writeCalInfo(d.calShockUser.info, r, r[2]); });
}

// Gain (41) or offset (42) of a user environment calibration channel.
SimReplyData setCalEnvChannel(SimState& s, Request r) {
    return whenUnlocked(s, [&](SimDevice& d) {
        // Checked before the channel is used as an index below.
        if (r[2] >= kSimChannels) return;
        (r[1] == 41 ? d.calEnvUser.gain : d.calEnvUser.ofs)[r[2]] = single(r, 3);
    });
}

// Selector: polynomial in bits 2..7, coefficient (power) in bits 0..1.
void writeCoefficient(SimShockCalibration& cal, Request r) {
    // Selector 14 (binary 1110) means polynomial 14 >> 2 = 3 and power 14 & 3 = 2. Two bits can
    // also hold a power of 3, which has no coefficient and is dropped.
    const std::size_t polynomial = r[2] >> 2;
    const std::size_t power = r[2] & 3;
    if (polynomial < cal.coeff.size() && power < 3) cal.coeff[polynomial][power] = single(r, 3);
}

SimReplyData setCalShockCoeff(SimState& s, Request r) {
    return whenUnlocked(s, [&](SimDevice& d) { writeCoefficient(d.calShockUser, r); });
}

SimReplyData setConfigurationTime(SimState& s, Request r) {
    return intoSection(s, [&](SimConfiguration& c) { c.configTime = dword(r, 3); });
}

// ---------------------------------------------------------------- command 5

SimReplyData configurationLayout(SimState& s, Request r) {
    const auto& d = s.device;
    Reply reply(kBlockData);
    // Byte 2 of 0 asks for the user layout, anything else for the internal one. The latter starts
    // at byte 5 and leaves the first four bytes zero, so that its three words line up with usr1 to
    // usr3.
    if (r[2] == 0) return reply.word(1, d.usrA).word(3, d.usr0).word(5, d.usr1).word(7, d.usr2).word(9, d.usr3);
    return reply.word(5, d.int1).word(7, d.int2).word(9, d.int3);
}

SimReplyData gainOfsEnv(SimState& s, Request r) {
    Reply reply(kBlockData);
    // An unknown channel still gets a reply of full length, filled with zeros.
    if (r[2] < kSimChannels) reply.single(1, s.device.gain[r[2]]).single(5, s.device.offset[r[2]]);
    return reply;
}

SimReplyData missionText(SimState& s, Request r) {
    // Reads the active text, so characters just written appear after activation. Each request
    // fetches 12 characters, where a write carries 4.
    return Reply(kBlockData).text(1, textBlock(s.device.config.missionText, r[2]));
}

SimReplyData operatorText(SimState& s, Request r) {
    return Reply(kBlockData).text(1, textBlock(s.device.config.operatorText, r[2]));
}

SimReplyData alarmValues(SimState& s, Request r) {
    Reply reply(kBlockData);
    if (r[2] >= kSimChannels) return reply;
    const auto& alarm = s.device.config.alarms[r[2]];
    // The mode fills bytes 1 and 2; bytes 3 and 4 stay zero and the two parameters follow from
    // byte 5.
    return reply.word(1, alarm.mode).single(5, alarm.p1).single(9, alarm.p2);
}

SimReplyData calGainOfsEnv(SimState& s, Request r) {
    // Byte 3 picks user or internal here, because byte 2 already holds the channel; the cfg and
    // mask queries of command 3 use byte 2 for it.
    const auto& cal = r[3] == 0 ? s.device.calEnvUser : s.device.calEnvInt;
    Reply reply(kBlockData);
    if (r[2] < kSimChannels) reply.single(1, cal.gain[r[2]]).single(5, cal.ofs[r[2]]);
    return reply;
}

// idx 0 user environment, 1 user shock, 2 internal environment, 3 internal shock.
SimReplyData calInfo(SimState& s, Request r) {
    auto& d = s.device;
    // The order of this array is the numbering of the request, so it must not be rearranged.
    const SimCalibrationInfo* infos[] = {&d.calEnvUser.info, &d.calShockUser.info, &d.calEnvInt.info,
                                         &d.calShockInt.info};
    Reply reply(kBlockData);
    if (r[2] > 3) return reply;
    const auto& info = *infos[r[2]];
    // The sign is brought to exactly four characters, "AB" becoming "AB" and two blanks. It fills
    // bytes 5 to 8, and the certificate follows directly at 9.
    return reply.dword(1, info.time).text(5, (info.sign + "    ").substr(0, 4)).dword(9, info.certificate);
}

SimReplyData calShockCoeff(SimState& s, Request r) {
    const auto& cal = r[3] == 0 ? s.device.calShockUser : s.device.calShockInt;
    Reply reply(kBlockData);
    // Byte 2 is the plain polynomial number here, not the packed selector that writeCoefficient()
    // takes.
    if (r[2] >= cal.coeff.size()) return reply;
    const auto& c = cal.coeff[r[2]];
    // Highest power first: the square term, the linear term, then the constant.
    return reply.single(1, c[2]).single(5, c[1]).single(9, c[0]);
}

// ---------------------------------------------------------------- command 11

// Byte count W5 from the start of page W3; bytes beyond the image are erased.
SimReplyData readFlashPage(SimState& s, Request r) {
    // Widened before multiplying, so a high page number cannot overflow.
    const std::size_t first = static_cast<std::size_t>(word(r, 3)) * kSimPageSize;
    // The reply has the length asked for, whatever the image holds: 0 gives no data, and more than
    // one page runs on into the next. Filling with 0xFF first leaves erased bytes where the image
    // ends.
    Data data(word(r, 5), 0xFF);
    const auto& flash = s.device.flash;
    for (std::size_t i = 0; i < data.size() && first + i < flash.size(); ++i) data[i] = flash[first + i];
    return data;
}

// ---------------------------------------------------------------- commands 12, 13

SimReplyData calendar(const SimCalendar& c) {
    // One byte for each field, unlike the packed form in which a calendar is written.
    return Reply()
        .byte(1, c.second)
        .byte(2, c.minute)
        .byte(3, c.hour)
        .byte(4, c.dayIndex)
        .byte(5, c.monthIndex)
        .byte(6, c.yearOffset);
}

SimReplyData clockReading(SimState& s, Request r) {
    const auto& d = s.device;
    switch (r[1]) {
        case 0:
            return calendar(d.rtc);
        case 1:
            return Reply().dword(1, d.sysTime);
        case 2:
            return calendar(d.rtcStart);
        // The table registers subcommands 0 to 3 for this handler, so 3 is what is left for the
        // default.
        default:  // 3
            return calendar(d.recStart);
    }
}

// The written calendar packs the second into the hour and day bytes.
SimCalendar unpackCalendar(Request r) {
    SimCalendar c;
    c.minute = r[2];
    c.hour = r[3] & 0x1F;
    c.dayIndex = r[4] & 0x1F;
    // The second's low three bits are the top of byte 3, its high three bits the top of byte 4.
    // For 0x6A and 0xA4: the hour is 10, the day index 4, and the second is 3 | (5 << 3) = 43.
    c.second = static_cast<std::uint8_t>((r[3] >> 5) | ((r[4] >> 5) << 3));
    c.monthIndex = r[5];
    c.yearOffset = r[6];
    return c;
}

SimReplyData clockWrite(SimState& s, Request r) {
    // Subcommand 0 sets the clock; 2, the other one registered, sets the start time that
    // startRecord() uses for start 1.
    return whenUnlocked(s, [&](SimDevice& d) { (r[1] == 0 ? d.rtc : d.rtcStart) = unpackCalendar(r); });
}

// ---------------------------------------------------------------- command 15

SimReplyData factoryMode(SimState& s, Request r) {
    auto& d = s.device;
    const std::uint16_t guard = word(r, 3);
    // Zero leaves factory mode, the matching guard enters it, and any other value keeps the mode
    // as it is. The reply is the same each time, so the mode shows only in ReportedState().
    if (guard == 0) {
        d.factoryMode = false;
    } else if (guard == d.factoryGuard) {
        d.factoryMode = true;
    }
    return done();
}

SimReplyData factorySerialNumber(SimState& s, Request r) {
    // The serial number is kept in the SimState itself and not in its device, hence the unused
    // parameter.
    return inFactoryMode(s, [&](SimDevice&) { s.serialNumber = dword(r, 3); });
}

SimReplyData factorySection(SimState& s, Request r) {
    return inFactoryMode(s, [&](SimDevice& d) {
        // Subcommands 6 and 7 both come here and are counted together; apart from the count
        // nothing changes.
        if (word(r, 3) == d.factorySectionGuard) ++d.factorySectionCommands;
    });
}

// Reading needs no factory mode, while the matching write below does.
SimReplyData factorySensorCfg(SimState& s, Request) { return Reply().word(3, s.device.sensorCfg); }

SimReplyData factorySetSensorCfg(SimState& s, Request r) {
    return inFactoryMode(s, [&](SimDevice& d) { d.sensorCfg = word(r, 3); });
}

SimReplyData factoryShockCfg(SimState& s, Request) { return words35(s.device.shockCfg0, s.device.shockCfg1); }

SimReplyData factorySetShockCfg(SimState& s, Request r) {
    return inFactoryMode(s, [&](SimDevice& d) {
        d.shockCfg0 = word(r, 3);
        d.shockCfg1 = word(r, 5);
    });
}

// Byte 2: 0..3 internal environment info, 16..19 internal shock info.
SimReplyData factoryCalInfo(SimState& s, Request r) {
    return inFactoryMode(s, [&](SimDevice& d) {
        // Field 4 of writeCalInfo(), the PIN, cannot be reached from here: the ranges end at 3 and
        // 19. Byte 2 of 18 becomes field 2, the sign of the shock calibration.
        if (r[2] < 4) writeCalInfo(d.calEnvInt.info, r, r[2]);
        if (r[2] >= 16 && r[2] < 20) writeCalInfo(d.calShockInt.info, r, static_cast<std::uint8_t>(r[2] - 16));
    });
}

// Gain (35) or offset (36) of an internal environment calibration channel.
SimReplyData factoryCalEnvChannel(SimState& s, Request r) {
    return inFactoryMode(s, [&](SimDevice& d) {
        // The same limit as for the user channels, checked before the index is used.
        if (r[2] >= kSimChannels) return;
        (r[1] == 35 ? d.calEnvInt.gain : d.calEnvInt.ofs)[r[2]] = single(r, 3);
    });
}

SimReplyData factoryCalShockCoeff(SimState& s, Request r) {
    // Uses the same packed selector as the user coefficients, on the internal set.
    return inFactoryMode(s, [&](SimDevice& d) { writeCoefficient(d.calShockInt, r); });
}

}  // namespace

std::uint16_t ReportedState(const SimState& state) {
    // The two bits are cleared first and then worked out anew, so a value a test left in the
    // stored state cannot contradict the device.
    std::uint16_t word = state.state & static_cast<std::uint16_t>(~(SimStateBit::PinDeviceOk | SimStateBit::Factory));
    if (pinOk(state.device)) word |= SimStateBit::PinDeviceOk;
    if (state.device.factoryMode) word |= SimStateBit::Factory;
    return word;
}

std::uint16_t ReportedState2(const SimState& state) {
    std::uint16_t word = state.state2 & static_cast<std::uint16_t>(~SimState2Bit::PinDevice);
    // Tells that a PIN is set, not that the logger is locked; PinDeviceOk in the first state word
    // tells whether it is open.
    if (state.device.pin != 0) word |= SimState2Bit::PinDevice;
    return word;
}

std::vector<SimRequest> ReceivedRequests(const std::vector<SimFrame>& frames) {
    std::vector<SimRequest> requests;
    for (const auto& frame : frames) {
        // Faulted and unknown requests count as received too, so the list shows what was sent and
        // not what succeeded. The order of the frames is kept.
        const bool request = frame.outcome == FrameOutcome::Replied || frame.outcome == FrameOutcome::NoReply ||
                             frame.outcome == FrameOutcome::Faulted || frame.outcome == FrameOutcome::Unknown;
        // Three bytes are needed for command, subcommand and selector; shorter frames are left
        // out. The top bit of the first byte is masked off, so 0x85 and 0x05 both count as command
        // 5.
        if (request && frame.bytes.size() >= 3) {
            requests.push_back({static_cast<std::uint8_t>(frame.bytes[0] & 0x7F), frame.bytes[1], frame.bytes[2]});
        }
    }
    return requests;
}

// Each entry holds command, subcommand and handler. A handler listed for several subcommands, such
// as setAlarm or clockReading, relies on request byte 1 to tell them apart, so a number changed
// here has to be changed in the handler as well.
std::vector<SimCommandEntry> CommandSetCommands() {
    return {
        {1, 2, maxBaudrate},
        {1, 4, cfg},
        {1, 16, deviceState},
        {1, 17, channelState},
        {1, 20, formatState},
        {1, 32, recordState},
        {1, 33, pageState},
        {1, 48, measurementValues},
        {2, 2, signal},
        {2, 6, startMeasurement},
        {2, 8, startRecord},
        {2, 9, stopRecord},
        {2, 10, unlockPassword},
        {2, 11, ackReadout},
        {2, 16, activateSection},
        {2, 17, clearSection},
        {2, 20, startFormat},
        {2, 30, setPassword},
        {2, 128, softReset},
        {3, 0, shockCfg},
        {3, 1, sensorsCfg},
        {3, 2, recCfg},
        {3, 30, alarmCfgMask},
        {3, 40, calEnvCfgMask},
        {3, 50, calShockCfgMask},
        {3, 200, configurationTime},
        {4, 0, setShockCfg},
        {4, 1, setSensorsCfg},
        {4, 2, setRecCfg},
        {4, 20, setMissionText},
        {4, 21, setOperatorText},
        {4, 30, setAlarmCfgMask},
        {4, 31, setAlarm},
        {4, 32, setAlarm},
        {4, 33, setAlarm},
        {4, 40, setCalEnvInfo},
        {4, 41, setCalEnvChannel},
        {4, 42, setCalEnvChannel},
        {4, 50, setCalShockInfo},
        {4, 51, setCalShockCoeff},
        {4, 200, setConfigurationTime},
        {5, 0, configurationLayout},
        {5, 1, gainOfsEnv},
        {5, 20, missionText},
        {5, 21, operatorText},
        {5, 30, alarmValues},
        {5, 40, calGainOfsEnv},
        {5, 41, calInfo},
        {5, 50, calShockCoeff},
        {11, 0, readFlashPage},
        {12, 0, clockReading},
        {12, 1, clockReading},
        {12, 2, clockReading},
        {12, 3, clockReading},
        {13, 0, clockWrite},
        {13, 2, clockWrite},
        {15, 0, factoryMode},
        {15, 5, factorySerialNumber},
        {15, 6, factorySection},
        {15, 7, factorySection},
        {15, 16, factorySensorCfg},
        {15, 17, factorySetSensorCfg},
        {15, 18, factoryShockCfg},
        {15, 19, factorySetShockCfg},
        {15, 34, factoryCalInfo},
        {15, 35, factoryCalEnvChannel},
        {15, 36, factoryCalEnvChannel},
        {15, 37, factoryCalShockCoeff},
    };
}

}  // namespace jov::testsim
