// The logger command set against the simulated logger on a pseudo-terminal:
// what the tool writes ends up in the logger, what the logger holds reads
// back into the tool's values, and the logger's PIN, sections and state
// words behave as the device operations expect.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "devicelink/uCommandPXNJOV420.h"
#include "platform/datetime.h"
#include "tests/devicelink/LinkHarness.h"
#include "tests/sim/SimCommandSet.h"

namespace {

using namespace jov;
using namespace jov::linktest;
using devicelink::TCommandJOV420;
using devicelink::THREAD_DONE;
using platform::EncodeDateTime;
using platform::TDateTime;
using testsim::SimRequest;
using testsim::SimState;

// Bit 12 (0x1000) of the first state word from F1_16_getState. It is set once the right PIN has
// been given, and clear after a restart with a PIN set or after a wrong PIN.
constexpr std::uint16_t kPinDeviceOk = 1u << 12;

// Every withCommands call is a transfer of its own with a fresh command object, while the
// simulated logger keeps its state for the whole test. A value written in one call and read in a
// later one has therefore come from the logger, not from a copy in the command object.
class CommandSetOnSim : public LinkTest {
protected:
    // Runs `body` with a command object in a transfer on the simulated
    // logger; expects the transfer to end normally.
    void withCommands(const std::function<void(TCommandJOV420&)>& body) {
        const auto result = run([&](ScriptedTransferCom& t) {
            TCommandJOV420 command(t);
            body(command);
        });
        // A failed ASSERT returns from this helper only. The calling test is marked as failed but
        // runs on, which is why the tests give their result variables a start value.
        ASSERT_EQ(result.kind, THREAD_DONE) << result.lastError;
    }

    std::uint16_t stateWord() {
        std::uint16_t state = 0, state2 = 0, error = 0;
        withCommands([&](TCommandJOV420& c) { c.F1_16_getState(state, state2, error); });
        return state;
    }
};

TEST_F(CommandSetOnSim, AConfigurationWrittenInItsSectionReadsBack) {
    withCommands([](TCommandJOV420& c) {
        c.F2_10_unlockPassword(0, 0);
        // Clearing a section also opens it. A write sent earlier is ignored, and what is written
        // from here on counts only once F2_16_activateSection closes the sequence, so the order
        // unlock, clear, write, activate must be kept.
        c.F2_17_clearSection(TCommandJOV420::kSectionConfiguration);
        c.F4_2_setRecCfg(1, 300);
        c.F4_0_setShockCfg(2, 80);
        c.F4_1_setSensorsCfg(0, 0);
        c.writeMissionText("Transport M\u00FCnchen");
        c.writeOperatorText("J. Doe");
        c.F4_31_setAlarmMode(1, 2);
        c.F4_32_setAlarmP1(1, -5.5f);
        c.F4_33_setAlarmP2(1, 30.0f);
        c.F4_30_setAlarmCfgMask(1, 0x0002);
        c.F4_200_setConfigurationTime(EncodeDateTime(2026, 1, 2, 3, 4, 45));
        c.F2_16_activateSection(TCommandJOV420::kSectionConfiguration);
    });
    std::uint16_t recCfg = 0, rate = 0, mode = 0, limit = 0, alarmCfg = 0, alarmMask = 0, alarmMode = 0;
    float p1 = 0, p2 = 0;
    TDateTime configTime = 0;
    std::string mission, operatorName;
    withCommands([&](TCommandJOV420& c) {
        c.F3_2_getRecCfg(recCfg, rate);
        c.F3_0_getShockCfg(mode, limit);
        mission = c.readMissionText();
        operatorName = c.readOperatorText();
        c.F3_30_getAlarmCfgMask(alarmCfg, alarmMask);
        c.F5_30_getAlarmValues(1, alarmMode, p1, p2);
        c.F3_200_getConfigurationTime(configTime);
    });
    EXPECT_EQ(recCfg, 1);
    EXPECT_EQ(rate, 300);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(limit, 80);
    EXPECT_EQ(mission, "Transport M\u00FCnchen");
    EXPECT_EQ(operatorName, "J. Doe");
    EXPECT_EQ(alarmCfg, 1);
    EXPECT_EQ(alarmMask, 2);
    EXPECT_EQ(alarmMode, 2);
    EXPECT_EQ(p1, -5.5f);
    EXPECT_EQ(p2, 30.0f);
    EXPECT_DOUBLE_EQ(configTime, EncodeDateTime(2026, 1, 2, 3, 4, 45));
    // The logger stores one byte per character, so the u-umlaut is the single byte FC. The text
    // has 17 characters and is filled with 7 spaces to 24; readMissionText takes the filling off
    // again, as the comparison above shows.
    EXPECT_EQ(sim.state().device.config.missionText, "Transport M\xFCnchen" + std::string(7, ' '));  // 24 bytes
}

TEST_F(CommandSetOnSim, ConfigurationWritesOutsideTheirSectionChangeNothing) {
    withCommands([](TCommandJOV420& c) {
        c.F2_10_unlockPassword(0, 0);
        c.F4_2_setRecCfg(2, 5);
        c.F2_17_clearSection(TCommandJOV420::kSectionConfiguration);
        c.F4_0_setShockCfg(3, 1);  // written but never activated
    });
    const auto device = sim.state().device;
    EXPECT_EQ(device.config, testsim::SimConfiguration{});
    // Only the setRecCfg call came before its section was opened. The shock write went into the
    // open section, so it is not counted here, but without an activation it does not reach the
    // configuration either.
    EXPECT_EQ(device.ignoredOutsideSection, 1);
}

TEST_F(CommandSetOnSim, APinLocksTheLoggerUntilTheRightPinUnlocksIt) {
    // Being constexpr, the value can be used in a lambda that captures nothing, as the first one
    // below does.
    constexpr std::uint32_t kPin = 4711;
    withCommands([](TCommandJOV420& c) {
        c.F2_10_unlockPassword(0, 0);
        c.F2_17_clearSection(TCommandJOV420::kSectionPin);
        c.F2_30_setPassword(kPin);
        c.F2_16_activateSection(TCommandJOV420::kSectionPin);
        c.F2_128_callSoftReset();  // the restart forgets the unlock
    });
    EXPECT_EQ(sim.state().device.pin, kPin);
    EXPECT_EQ(sim.state().device.softResets, 1);
    EXPECT_EQ(stateWord() & kPinDeviceOk, 0);

    // Locked: a configuration write is answered but disregarded.
    withCommands([](TCommandJOV420& c) {
        c.F2_10_unlockPassword(0, 1234);
        c.F2_17_clearSection(TCommandJOV420::kSectionConfiguration);
    });
    EXPECT_FALSE(sim.state().device.configOpen);
    // The one ignored request is the clearSection; the unlock with the wrong PIN is not counted.
    // Both were still answered, or the transfer would not have ended normally.
    EXPECT_EQ(sim.state().device.ignoredWhileLocked, 1);
    EXPECT_EQ(stateWord() & kPinDeviceOk, 0);

    std::uint16_t state = 0, state2 = 0, error = 0;
    // Unlock and state read share one transfer, so the check does not depend on an unlock lasting
    // into the next one.
    withCommands([&](TCommandJOV420& c) {
        c.F2_10_unlockPassword(0, kPin);
        c.F1_16_getState(state, state2, error);
    });
    EXPECT_NE(state & kPinDeviceOk, 0);
    EXPECT_NE(state2 & testsim::SimState2Bit::PinDevice, 0);  // a PIN is set
}

TEST_F(CommandSetOnSim, ClocksWrittenPackedReadBackAsCalendars) {
    const TDateTime now = EncodeDateTime(2026, 1, 2, 3, 4, 45);
    const TDateTime start = EncodeDateTime(2026, 2, 28, 23, 59, 58);
    TDateTime rtc = 0, rtcStart = 0, recStart = 0;
    bool rtcOk = false, startOk = false, recOk = false;
    std::uint8_t res = 0;
    withCommands([&](TCommandJOV420& c) {
        c.F2_10_unlockPassword(0, 0);
        c.F2_17_clearSection(TCommandJOV420::kSectionConfiguration);
        c.F4_2_setRecCfg(1, 60);  // start by time
        c.F2_16_activateSection(TCommandJOV420::kSectionConfiguration);
        // The clock writes come after the section was activated and still take effect: they need
        // the unlock but no open section.
        c.F13_0_setRtcTime(now);
        c.F13_2_setRtcStartTime(start);
        c.F2_8_startRecord(res);
        rtcOk = c.F12_0_getRtcTime(rtc);
        startOk = c.F12_2_getRtcStartTime(rtcStart);
        recOk = c.F12_3_getRecStartTime(recStart);
    });
    EXPECT_TRUE(rtcOk && startOk && recOk);
    EXPECT_DOUBLE_EQ(rtc, now);
    EXPECT_DOUBLE_EQ(rtcStart, start);
    // The reported record start is the programmed 28 February, not the logger's present time of 2
    // January, because recording configuration 1 starts by time.
    EXPECT_DOUBLE_EQ(recStart, start);
    EXPECT_EQ(res, 1);
    EXPECT_NE(sim.state().state2 & testsim::SimState2Bit::RecPrepare, 0);
}

TEST_F(CommandSetOnSim, AnInvalidLoggerClockReadsAsFalseAndZero) {
    // Day and month are stored counting from 0, so 30 and 1 mean the 31st of the second month, a
    // date that no calendar has.
    sim.updateState([](SimState& s) { s.device.rtc = {0, 0, 0, 30, 1, 26}; });  // 31 February
    // Both results start with values the test does not expect, so the 0 and the false must come
    // from the call itself.
    TDateTime rtc = -1;
    bool ok = true;
    withCommands([&](TCommandJOV420& c) { ok = c.F12_0_getRtcTime(rtc); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(rtc, 0);
}

TEST_F(CommandSetOnSim, LiveValuesAndChannelDataReadBack) {
    sim.updateState([](SimState& s) {
        // The negative entries show that the 16-bit words keep their sign on the way back. Only
        // the first 12 of the 16 values are read below.
        s.device.raw = {3300, 235, -1, 10132, 0, 0, 250, -250, 0, 0, 0, 1, 0, 0, 0, 0};
        s.device.channelMask = 0x0FFF;
        s.device.accuCapacity = 2600;
        s.device.gain[1] = 0.1f;
        s.device.offset[1] = -0.5f;
    });
    std::int16_t values[12] = {};
    std::uint16_t cfg = 0, mask = 0, accu = 0;
    float gain = 0, offset = 0;
    withCommands([&](TCommandJOV420& c) {
        c.F1_4_getCfg(cfg, mask, accu);
        c.F5_1_getGainOfsEnv(1, gain, offset);
        c.F2_6_startMeasurement();
        // Each request returns three channels, so ch runs through 0, 3, 6 and 9 and four requests
        // fill all 12 values.
        for (std::uint8_t ch = 0; ch < 12; ch += 3) {
            c.F1_48_getMeasurementValues(ch, ch + 1, ch + 2, values[ch], values[ch + 1], values[ch + 2]);
        }
    });
    EXPECT_EQ(mask, 0x0FFF);
    EXPECT_EQ(accu, 2600);
    // The comparison is exact on purpose: 0.1 has no exact binary form, so the same 32-bit float
    // has to come back, not merely a close one.
    EXPECT_EQ(gain, 0.1f);
    EXPECT_EQ(offset, -0.5f);
    const std::int16_t expected[12] = {3300, 235, -1, 10132, 0, 0, 250, -250, 0, 0, 0, 1};
    for (int ch = 0; ch < 12; ++ch) EXPECT_EQ(values[ch], expected[ch]) << "channel " << ch;
    // Nothing in the test stops the measurement, so the flag outlasts the transfer that set it.
    EXPECT_TRUE(sim.state().device.measuring);
}

TEST_F(CommandSetOnSim, CalibrationsReadBack) {
    sim.updateState([](SimState& s) {
        auto& env = s.device.calEnvInt;
        env.info = {.cfg = 1, .mask = 0x0006, .time = 86401, .sign = "QA\xC4Z", .certificate = 77, .pin = 0};
        env.gain[2] = 1.25f;
        env.ofs[2] = -3.0f;
        auto& shock = s.device.calShockUser;
        // 0x0800 is bit 11, the channel whose coefficients are set on the next line.
        shock.info.mask = 0x0800;
        shock.coeff[11] = {0.5f, 1.0f, 0.001f};  // x0, x1, x2
    });
    std::uint16_t cfg = 0, mask = 0;
    float gain = 0, ofs = 0, x2 = 0, x1 = 0, x0 = 0, ix2 = 0, ix1 = 0, ix0 = 0;
    TDateTime time = 0;
    std::string sign;
    std::uint32_t certificate = 0;
    withCommands([&](TCommandJOV420& c) {
        c.F3_40_1_getIntCalEnvCfgMask(cfg, mask);
        c.F5_40_1_getIntCalGainOfsEnv(2, gain, ofs);
        c.F5_41_getCalInfo(2, time, sign, certificate);
        // The call hands the coefficients out from the highest power down, while the logger's
        // array holds them from x0 up. Swapping the arguments would still compile, as all three
        // are floats.
        c.F5_50_0_getCalShockCoeff(11, x2, x1, x0);
        c.F5_50_1_getIntCalShockCoeff(11, ix2, ix1, ix0);
    });
    EXPECT_EQ(cfg, 1);
    EXPECT_EQ(mask, 6);
    EXPECT_EQ(gain, 1.25f);
    EXPECT_EQ(ofs, -3.0f);
    // The logger counts seconds from the start of 2000: 86401 is one day of 86400 seconds plus 1,
    // hence 2 January at 00:00:01.
    EXPECT_DOUBLE_EQ(time, EncodeDateTime(2000, 1, 2, 0, 0, 1));
    EXPECT_EQ(sign, "QA\u00C4Z");
    EXPECT_EQ(certificate, 77u);
    EXPECT_EQ(x2, 0.001f);
    EXPECT_EQ(x1, 1.0f);
    EXPECT_EQ(x0, 0.5f);
    EXPECT_EQ(ix2, 0.0f);  // an internal polynomial never written is the identity
    EXPECT_EQ(ix1, 1.0f);
    EXPECT_EQ(ix0, 0.0f);
}

TEST_F(CommandSetOnSim, UserCalibrationWritesReachTheLogger) {
    withCommands([](TCommandJOV420& c) {
        c.F2_10_unlockPassword(0, 0);
        // Calibration writes act directly after the unlock; unlike the configuration they have no
        // section to clear and activate.
        c.F4_40_0_setCalEnvCfgMask(1, 0x0003);
        c.F4_40_2_setCalEnvSign("AB");
        c.F4_41_setCalEnvGain(1, 2.0f);
        c.F4_50_1_setCalShockTime(EncodeDateTime(2000, 1, 2, 0, 0, 1));
        c.F4_51_setCalShockCoeff(4, 2, 0.25f);
    });
    const auto device = sim.state().device;
    EXPECT_EQ(device.calEnvUser.info.mask, 3);
    // The sign is a field of four characters, so a shorter one is filled with spaces.
    EXPECT_EQ(device.calEnvUser.info.sign, "AB  ");
    EXPECT_EQ(device.calEnvUser.gain[1], 2.0f);
    EXPECT_EQ(device.calShockUser.info.time, 86401u);
    // The arguments 4 and 2 are the channel and the power, so 0.25 lands in the x2 coefficient of
    // channel 4.
    EXPECT_EQ(device.calShockUser.coeff[4][2], 0.25f);
}

TEST_F(CommandSetOnSim, FlashPagesReadFromTheImage) {
    sim.updateState([](SimState& s) {
        s.device.flash.resize(2 * testsim::kSimPageSize);
        // The pattern repeats after 256 bytes but a page has 264, so page 1 starts with 264 * 7
        // modulo 256 = 56 where page 0 starts with 0. A read from the wrong page therefore shows.
        for (std::size_t i = 0; i < s.device.flash.size(); ++i) s.device.flash[i] = static_cast<std::uint8_t>(i * 7);
    });
    std::vector<std::uint8_t> header, pages, erased;
    withCommands([&](TCommandJOV420& c) {
        // The size counts two bytes more than the data, so 10 asks for 8 bytes of the page. The
        // range handed back still has one byte behind the data, which end() - 1 leaves out.
        c.setMemoryPageSize(10);
        c.F11_0_readFlashPage(1);
        auto bytes = c.getMemoryPagePointer();
        header.assign(bytes.begin(), bytes.end() - 1);
        // Room for two whole pages: a single read starting at page 0 runs on into page 1 and
        // returns the full image of 528 bytes.
        c.setMemoryPageSize(2 * 264 + 2);
        c.F11_0_readFlashPage(0);
        bytes = c.getMemoryPagePointer();
        pages.assign(bytes.begin(), bytes.end() - 1);
        // Page 5 lies beyond the two pages of the image and reads as FF throughout, like erased
        // flash.
        c.F11_0_readFlashPage(5);
        bytes = c.getMemoryPagePointer();
        erased.assign(bytes.begin(), bytes.end() - 1);
    });
    const auto& flash = sim.state().device.flash;
    EXPECT_EQ(header, std::vector<std::uint8_t>(flash.begin() + 264, flash.begin() + 272));
    EXPECT_EQ(pages, flash);
    EXPECT_EQ(erased, std::vector<std::uint8_t>(528, 0xFF));
}

TEST_F(CommandSetOnSim, FormattingRunsUntilTheLoggerReportsFinished) {
    sim.updateState([](SimState& s) {
        s.device.formatPages = 300;
        s.device.formatStep = 100;
    });
    std::uint16_t started = 0;
    std::vector<std::uint16_t> progress;
    withCommands([&](TCommandJOV420& c) {
        c.F2_10_unlockPassword(0, 0);
        c.F2_20_startFormat(started);
        // The limit of 10 polls makes a format that never finishes fail the test instead of
        // hanging it. Each poll moves the logger on by 100 of 300 pages, and the third reports
        // both page 300 and state 2, so progress ends with three entries.
        for (int poll = 0; poll < 10; ++poll) {
            std::uint16_t state = 0, pages = 0, current = 0;
            c.F1_20_getFormatState(state, pages, current);
            progress.push_back(current);
            if (state == 2) break;
        }
    });
    EXPECT_EQ(started, 1);
    EXPECT_EQ(progress, (std::vector<std::uint16_t>{100, 200, 300}));
    EXPECT_NE(sim.state().state & testsim::SimStateBit::Formatted, 0);
}

TEST_F(CommandSetOnSim, TheLoggerKeepsTheSequenceOfRequests) {
    withCommands([](TCommandJOV420& c) {
        c.F2_2_signal();
        std::uint16_t a = 0, b = 0, d = 0;
        c.F1_16_getState(a, b, d);
        std::uint8_t ctrl = 0;
        c.F1_32_0_getRecordState(ctrl, a, b);
        c.F1_32_2_getRecordState(a, b, d);
        c.F2_32_setBaudrate(0);
    });
    ASSERT_TRUE(sim.waitForFrames(5, 1s));
    // Each entry holds the command, the sub-command and one further number, which is what tells
    // the two record state requests (1, 32) apart.
    const std::vector<SimRequest> expected{{2, 2, 0}, {1, 16, 0}, {1, 32, 0}, {1, 32, 2}, {2, 32, 0}};
    EXPECT_EQ(testsim::ReceivedRequests(sim.frames()), expected);
}

// Command 15 has no tool method in a 64-bit build; the logger's side is
// checked through its handlers.
TEST(SimCommandSet, FactoryCommandsActOnlyInFactoryMode) {
    const auto handlers = testsim::CommandSetCommands();
    // Calls the matching handler directly, with no link in between. The request is filled with
    // zeros to 8 bytes, and the top bit of its first byte is masked off for the search, so 0x8F
    // finds command 15.
    const auto send = [&](SimState& state, std::vector<std::uint8_t> request) {
        request.resize(8, 0);
        for (const auto& entry : handlers) {
            if (entry.command == (request[0] & 0x7F) && entry.sub == request[1]) return entry.handler(state, request);
        }
        ADD_FAILURE() << "no handler";
        return testsim::SimReplyData{};
    };
    SimState state;
    state.device.factoryGuard = 0xA55A;
    send(state, {0x8F, 17, 0, 0x03, 0x00});
    EXPECT_EQ(state.device.sensorCfg, 0x0FFF);  // not in factory mode: unchanged

    // The word travels low byte first: 5A A5 is 0xA55A, equal to the guard set above, and so
    // switches factory mode on.
    send(state, {0x8F, 0, 0, 0x5A, 0xA5});
    EXPECT_TRUE(state.device.factoryMode);
    EXPECT_NE(testsim::ReportedState(state) & testsim::SimStateBit::Factory, 0);
    send(state, {0x8F, 17, 0, 0x03, 0x00});
    // Low byte first, 01 02 03 00 is 0x00030201 = 3 * 65536 + 2 * 256 + 1 = 197121.
    send(state, {0x8F, 5, 0, 0x01, 0x02, 0x03, 0x00});
    send(state, {0x8F, 34, 18, 'S', 'I', 'G', 'N'});
    // The third byte packs the channel above the two lowest bits and the power in them: (2 << 2) |
    // 1 = 9 is x1 of channel 2. The bytes after it are the float 0x3FC00000, which is 1.5.
    send(state, {0x8F, 37, (2 << 2) | 1, 0x00, 0x00, 0xC0, 0x3F});
    EXPECT_EQ(state.device.sensorCfg, 3);
    EXPECT_EQ(state.serialNumber, 197121u);
    EXPECT_EQ(state.device.calShockInt.info.sign, "SIGN");
    EXPECT_EQ(state.device.calShockInt.coeff[2][1], 1.5f);
    const auto reply = send(state, {0x8F, 16});
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[2], 3);  // mask W3: data bytes 2..3

    // A word that differs from the guard ends factory mode.
    send(state, {0x8F, 0, 0, 0, 0});
    EXPECT_FALSE(state.device.factoryMode);
}

}  // namespace
