// The device operations against the simulated logger: the session each
// operation runs (the requests the logger received, in order), what ends in
// the models, and the PIN, version and serial number cases.
#include <gtest/gtest.h>

#include "tests/devicelink/OpsHarness.h"

namespace {

using namespace jov;
using namespace jov::opstest;
using devicelink::MasterPIN;
using devicelink::THREAD_DONE;
using devicelink::THREAD_ERROR;
using devicelink::TRecStart;
using devicelink::TShockMode;
using devicelink::TState2Item;
using devicelink::TStateItem;
namespace JovCode = common::JovCode;
namespace SimState2Bit = testsim::SimState2Bit;

// Request rows of the session steps.
const std::vector<R> kDetect{{0, 0x11, 0x22}, {1, 0, 0}};
// One unlock attempt: 2/10 is followed by 1/16, the same state request that kDeviceState and the
// readout acknowledgement use. A session refused for a wrong PIN stops right after these two rows,
// so tests can count attempts by counting repetitions of this list.
const std::vector<R> kUnlock{{2, 10, 0}, {1, 16, 0}};
const std::vector<R> kSerial{{1, 3, 0}};
// The state block runs before and after the configuration read in operation 1. In operations 3 and
// 6 it runs between the PIN write and the configuration write, where a running mission or a locked
// logger ends the session.
const std::vector<R> kDeviceState{{2, 2, 0}, {1, 16, 0}, {1, 17, 0}, {1, 32, 0}, {1, 32, 2}, {1, 33, 0}};
const std::vector<R> kEndSession{{1, 0, 0}};
// The PIN request 2/30 sits between 2/17 and 2/16, both carrying 10. WriteConfigRequests uses the
// same pair around its own rows, but with 0.
const std::vector<R> kWritePin{{2, 17, 10}, {2, 30, 0}, {2, 16, 10}};

// Channels 0..11 fitted, PC protocol 1.02, no calibration or alarm
// configuration: the configuration read of the default logger.
std::vector<R> ReadConfigRequests() {
    // The rows 5/0, 5/1 and 3/30 depend on the PC protocol version: with version 1.00 they must be
    // absent, as ProtocolVersion100ReadsNoLayoutAndNoGains checks.
    std::vector<R> rows{{5, 0, 0}, {5, 0, 1}, {1, 4, 0}, {3, 2, 0}, {12, 0, 0}, {12, 1, 0}, {12, 3, 0}, {12, 2, 0}, {3, 0, 0}};
    // One request per fitted channel, so a simulated logger with another set of channels would
    // need another list here.
    for (std::uint8_t n = 0; n < 12; ++n) rows.push_back({5, 1, n});
    rows.insert(rows.end(), {{3, 1, 0}, {5, 20, 0}, {5, 20, 12}, {5, 21, 0}, {5, 21, 12}, {3, 30, 0}});
    return rows;
}

// After one 2/6 request the values are fetched from 0, 3, 6 and 9, a step of three that covers the
// twelve fitted channels in four requests.
const std::vector<R> kMeasurements{{2, 6, 0}, {1, 48, 0}, {1, 48, 3}, {1, 48, 6}, {1, 48, 9}};

// A configuration write with start immediately and no alarm limits, at the
// fake clock's midnight (minute byte 0).
std::vector<R> WriteConfigRequests() {
    // The order matters because the list is compared row by row with what the logger received. The
    // 2/17 and 2/16 rows with 0 must enclose the 4/x and 13/0 writes.
    std::vector<R> rows{{2, 17, 0}, {4, 2, 0}, {13, 0, 0}, {4, 0, 0}, {4, 1, 0}};
    for (std::uint8_t sub : {20, 21}) {
        // Addresses run 0, 4, 8, 12, 16, 20, so each of the two subs takes six writes, whereas
        // reading them back takes two requests at 0 and 12. The cast is needed because addr + 4 is
        // computed as int.
        for (std::uint8_t addr = 0; addr < 24; addr = static_cast<std::uint8_t>(addr + 4)) rows.push_back({4, sub, addr});
    }
    rows.insert(rows.end(), {{4, 30, 0}, {4, 200, 0}, {2, 16, 0}, {2, 128, 0}, {2, 10, 0}});
    return rows;
}

// Fixture for the tests below. The harness supplies the simulated logger, the controller with its
// two models, the fake clock and the scripted dialogs. runOp runs one operation by its number and
// returns its final message kind, value and progress.
class Operations : public OpsTest {
protected:
    // MasterPIN is shared by the whole process, so a test that sets it to 1111 would change the
    // unlock attempts of later tests if it were not put back to 0.
    void TearDown() override { MasterPIN.store(0); }
};

TEST_F(Operations, ReadConfigurationRunsItsSessionAndFillsBothModels) {
    // The raw settings are chosen so that the conversion shows: padded texts must arrive trimmed,
    // and a shock limit of 80 must become 5.0 g, which is 16 steps per g. StartingAMission checks
    // the opposite direction with 2.5 g and 40.
    changeSim([](testsim::SimState& s) {
        s.device.config.missionText = "  Transport Hamburg    \0";
        s.device.config.operatorText = "J. Doe                  ";
        s.device.config.shockLimit = 80;
        s.device.config.shockMode = 2;
        s.device.config.recCfg = 2;
        s.device.config.recRate = 300;
        s.device.raw[1] = 235;
        s.state2 = SimState2Bit::RecActive;
    });
    const auto result = runOp(1);
    ASSERT_EQ(result.kind, THREAD_DONE) << result.value << " " << result.lastError;
    EXPECT_EQ(result.value, 1);
    // The complete session in order. The state block appears twice, on both sides of the
    // configuration read, and the measurement requests come last.
    EXPECT_EQ(requests(), Concat({kDetect, kSerial, {{3, 200, 0}}, kDeviceState, ReadConfigRequests(), kDeviceState,
                                  kMeasurements}));
    // The configuration must end in both models, so each check runs on both. Channels 11 and 12
    // are the two sides of the fitted range 0..11.
    for (auto* m : {&controller.model(), &controller.work()}) {
        EXPECT_EQ(m->SN, 421337u);
        EXPECT_EQ(m->ID.MCLASS, 26151);
        EXPECT_EQ(m->ID.VER, 0x0103);
        EXPECT_EQ(m->MISSION_TEXT, "Transport Hamburg");
        EXPECT_EQ(m->OPERATOR_TEXT, "J. Doe");
        EXPECT_EQ(m->SHOCK_MODE, TShockMode::tSHOCKMODE_ADXL372_HI);
        EXPECT_DOUBLE_EQ(m->SHOCK_LEVEL, 5.0);
        EXPECT_EQ(m->REC_START, TRecStart::tRECSTART_BY_KEY);
        EXPECT_EQ(m->REC_RATE, 300);
        EXPECT_TRUE(m->STATE2.contains(TState2Item::tSTATE2_REC_ACTIVE));
        EXPECT_TRUE(m->MEASUREMENTS.channels[11].bEnabled);
        EXPECT_FALSE(m->MEASUREMENTS.channels[12].bEnabled);
    }
    // The live values stay in the work model.
    EXPECT_EQ(controller.work().MEASUREMENTS.channels[1].raw, 235);
    EXPECT_EQ(controller.model().MEASUREMENTS.channels[1].raw, 0);
    // The wait is counted by the fake clock, so the test itself does not spend that second.
    EXPECT_EQ(clock.totalSlept(), 1000ms);  // the measurement wait
}

TEST_F(Operations, ProtocolVersion100ReadsNoLayoutAndNoGains) {
    changeSim([](testsim::SimState& s) { s.versionPC = 0x0100; });
    ASSERT_EQ(runOp(1).kind, THREAD_DONE);
    // Looks through the whole session instead of comparing a full list, so the test stays valid if
    // unrelated requests of a version 1.00 session change.
    for (const auto& row : requests()) {
        EXPECT_FALSE(row.command == 5 && (row.sub == 0 || row.sub == 1)) << "5/" << int(row.sub);
        EXPECT_FALSE(row.command == 3 && row.sub == 30) << "alarm read on PC protocol 1.00";
    }
    // With no layout read, the model must hold the default-constructed layout and nothing from
    // another source.
    EXPECT_EQ(controller.work().ConfigurationLayout, devicelink::TConfigurationLayout{});
}

TEST_F(Operations, ClockDifferenceIsKeptOnlyBelowOneDay) {
    const struct {
        const char* name;
        std::uint8_t second, minute, dayIndex;
        bool valid;
        double days;
    } rows[] = {
        // The fake clock stands at 2024-08-22 00:00:00 (36526 + 9000 days).
        {"30 s behind", 30, 59, 20, true, 30.0 / 86400},
        {"two days off", 0, 0, 19, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The fields are second, minute, hour, day, month and year, with day and month counted
        // from 0. {30, 59, 23, 20, 7, 24} is therefore 21 August 2024, 23:59:30, which is 30
        // seconds before the fake clock. The second row gives 20 August, 23:00:00, which is 25
        // hours before it and so beyond the one-day limit.
        changeSim([&](testsim::SimState& s) {
            s.device.rtc = {row.second, row.minute, 23, row.dayIndex, 7, 24};
        });
        ASSERT_EQ(runOp(1).kind, THREAD_DONE);
        const auto& diff = controller.work().TIME_DIFF;
        EXPECT_EQ(diff.bValid, row.valid);
        // The difference is in days, positive when the logger is behind: 30 s is 30 / 86400, about
        // 0.000347. For a rejected difference just the valid flag is checked.
        if (row.valid) {
            EXPECT_NEAR(diff.time, row.days, 1e-9);
        }
        // The logger's own time stays valid in both rows, even where the difference is discarded.
        EXPECT_TRUE(controller.work().INFO_RTC_TIME.bValid);
    }
}

TEST_F(Operations, AnAlarmWordNeverWrittenLeavesTheLimitsDisabled) {
    // The mask has two bits set on purpose: 0xFFFF in the configuration word must win over it, and
    // the limits must not be requested with 5/30 either.
    changeSim([](testsim::SimState& s) {
        s.device.config.alarmCfg = 0xFFFF;
        s.device.config.alarmMask = 0x0003;
    });
    ASSERT_EQ(runOp(1).kind, THREAD_DONE);
    EXPECT_FALSE(controller.work().ALARM_LIMITS.bEnabled);
    for (const auto& row : requests()) EXPECT_FALSE(row.command == 5 && row.sub == 30);
}

TEST_F(Operations, AnUnknownProtocolVersionEndsAfterTheClassQuery) {
    // Version 1.03 is one above the 1.02 that the default logger reports. The session must end
    // with the two detection rows, before any request whose meaning could depend on the version.
    changeSim([](testsim::SimState& s) { s.versionPC = 0x0103; });
    const auto result = runOp(1);
    EXPECT_EQ(result.kind, THREAD_ERROR);
    EXPECT_EQ(result.value, JovCode::UnknownVersion);
    EXPECT_EQ(requests(), kDetect);
}

TEST_F(Operations, NoLoggerIsAnErrorNotASuccess) {
    // Every unanswered echo has to run into its timeout, so a short one keeps the test quick.
    readTimeout = 5ms;
    sim.setFaults({.silent = true});
    const auto result = runOp(12);
    EXPECT_EQ(result.kind, THREAD_ERROR);
    EXPECT_EQ(result.value, JovCode::NoModules);
    for (const auto& row : requests()) EXPECT_EQ(row.command, 0) << "only echoes";
}

TEST_F(Operations, OperationsWithoutWorkAfterDetectionEndDone) {
    // The frame log keeps growing across operations, so it is cleared before each run. Otherwise
    // the second pass would see the detection rows twice.
    for (int op : {9, 10, 14}) {
        SCOPED_TRACE(op);
        sim.clearFrames();
        const auto result = runOp(op);
        EXPECT_EQ(result.kind, THREAD_DONE);
        EXPECT_EQ(result.value, op);
        EXPECT_EQ(requests(), kDetect);
    }
    const auto unknown = runOp(2);
    EXPECT_EQ(unknown.kind, THREAD_ERROR);
    EXPECT_EQ(unknown.value, JovCode::Other);
}

// ----------------------------------------------------------------- PIN

TEST_F(Operations, PinStatusOfTheThreeKindsOfLogger) {
    // The three rows differ in how the logger's PIN relates to this value: none set, equal to it,
    // or different from it.
    MasterPIN.store(1111);
    const struct {
        const char* name;
        std::uint32_t pin;
        bool hasPin, locked;
        std::uint32_t password;
        std::vector<R> pinRequests;
    } rows[] = {
        {"no PIN", 0, false, false, 0, Concat({kUnlock})},
        {"the master PIN", 1111, true, false, 1111, Concat({kUnlock, kUnlock})},
        {"another PIN (the password kept)", 4711, true, true, 7, Concat({kUnlock, kUnlock})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        changeSim([&](testsim::SimState& s) {
            s.device.pin = row.pin;
            s.device.unlocked = false;
        });
        // The value 7 is a marker: it must be replaced by 0 or 1111 when the logger opens, and
        // must survive when it stays locked.
        controller.work().Password = 7;
        sim.clearFrames();
        const auto result = runOp(15);
        ASSERT_EQ(result.kind, THREAD_DONE);
        const auto& w = controller.work();
        EXPECT_TRUE(w.PIN_SUP);
        EXPECT_EQ(w.HAS_PIN, row.hasPin);
        EXPECT_EQ(w.PIN_LOCKED, row.locked);
        EXPECT_EQ(w.Password, row.password);
        const auto all = requests();
        // Compares just the last rows of the session, as many as the table expects. The iterator
        // arithmetic relies on the session being at least that long.
        const std::vector<R> tail(all.end() - static_cast<std::ptrdiff_t>(row.pinRequests.size()), all.end());
        EXPECT_EQ(tail, row.pinRequests);
    }
}

TEST_F(Operations, ARejectedPasswordFailsAtTheFirstUnlockWithoutClosingExchange) {
    // The models are filled while the logger has no PIN. The PIN is set afterwards, so the
    // operations start from a valid configuration and fail on the password alone.
    readConfiguration();
    changeSim([](testsim::SimState& s) {
        s.device.pin = 4711;
        s.device.unlocked = false;
    });
    controller.model().Password = 1234;
    for (int op : {3, 4, 7, 11, 12, 13}) {
        SCOPED_TRACE(op);
        sim.clearFrames();
        const auto result = runOp(op);
        EXPECT_EQ(result.kind, THREAD_ERROR);
        EXPECT_EQ(result.value, JovCode::WrongPin);
        // The session stops before the serial number is read and without kEndSession. Compare
        // AnotherLoggerOnThePortIsRefusedWithTheClosingExchange, where the logger was unlocked
        // first and the closing row is sent.
        EXPECT_EQ(requests(), Concat({kDetect, kUnlock}));
    }
}

TEST_F(Operations, TheUnlockPromptAcceptsTheRightPinAtTheThirdAttempt) {
    MasterPIN.store(1111);
    changeSim([](testsim::SimState& s) {
        s.device.pin = 4711;
        s.device.unlocked = false;
    });
    // Operation 15 has to run first, because it finds the logger locked and records that in the
    // work model. Operation 16 then asks for the PIN.
    ASSERT_EQ(runOp(15).kind, THREAD_DONE);
    ASSERT_TRUE(controller.work().PIN_LOCKED);
    dialogs.script({"1234", "not a number", "4711"});
    sim.clearFrames();
    const auto result = runOp(16);
    EXPECT_EQ(result.kind, THREAD_DONE);
    EXPECT_FALSE(controller.work().PIN_LOCKED);
    EXPECT_EQ(controller.work().Password, 4711u);
    EXPECT_TRUE(controller.work().STATE.contains(TStateItem::tSTATE_PIN_DEVICE_OK));
    // Two answers that are numbers: two unlock attempts; the other costs no frame.
    EXPECT_EQ(requests(), Concat({kDetect, kUnlock, kUnlock}));
    const auto questions = dialogs.questions();
    ASSERT_EQ(questions.size(), 3u);
    // The first question carries the master PIN 1111 set above. Later questions differ in their
    // prompt, which reports the wrong PIN after a rejected number and after text that is no number
    // alike.
    EXPECT_EQ(questions[0], (platform::TextQuery{"Unlock Device", "Please enter PIN:", "1111", true}));
    EXPECT_EQ(questions[1].prompt, "Wrong PIN! Please try again:");
    EXPECT_EQ(questions[2].prompt, "Wrong PIN! Please try again:");
}

// A PIN is a whole number from 0 to 2147483647. Any other answer is
// answered as a wrong PIN and never reaches the logger: no frame, so nothing
// wrapped into 32 bits is ever sent.
TEST_F(Operations, TheUnlockPromptSendsOnlyPinsInRange) {
    // The refused rows sit around the edges: 2147483648 and $80000000 are one above the maximum,
    // and 4294967291 is 2^32 - 5, which would become the same 32 bits as -5. The $ prefix marks
    // hexadecimal, so $7FFFFFFF is the maximum itself.
    const struct {
        const char* answer;
        std::optional<std::uint32_t> sent;
    } rows[] = {
        {"-5", std::nullopt},
        {"-0x1", std::nullopt},
        {"$FFFFFFFF", std::nullopt},
        {"$80000000", std::nullopt},
        {"2147483648", std::nullopt},
        {"4294967291", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"12 34", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"0", 0u},
        {"2147483647", 2147483647u},
        {"$7FFFFFFF", 2147483647u},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer);
        changeSim([](testsim::SimState& s) {
            s.device.pin = 4711;
            s.device.unlocked = false;
        });
        ASSERT_EQ(runOp(15).kind, THREAD_DONE);
        // Set after operation 15, so that the value 1 tells whether operation 16 stored the
        // answer.
        controller.work().Password = 1;
        // Questions pile up over the rows, so the count before the run is the index of this row's
        // first question.
        const std::size_t asked = dialogs.questions().size();
        // The second, empty answer cancels the repeated prompt. Each of these PINs is wrong for a
        // logger with 4711, so without it the prompt would go on asking.
        dialogs.script({row.answer, std::nullopt});
        sim.clearFrames();
        EXPECT_EQ(runOp(16).kind, THREAD_DONE);
        EXPECT_TRUE(controller.work().PIN_LOCKED);
        const auto questions = dialogs.questions();
        ASSERT_EQ(questions.size(), asked + 2);
        EXPECT_EQ(questions[asked + 1].prompt, "Wrong PIN! Please try again:");
        if (row.sent) {
            EXPECT_EQ(requests(), Concat({kDetect, kUnlock}));
            // A PIN that was sent stays in Password even though the logger refused it.
            EXPECT_EQ(controller.work().Password, *row.sent);
        } else {
            EXPECT_EQ(requests(), kDetect) << "an answer that is no PIN costs no frame";
            EXPECT_EQ(controller.work().Password, 1u);
        }
    }
}

TEST_F(Operations, ACancelledPromptLeavesTheLoggerLockedAndEndsDone) {
    changeSim([](testsim::SimState& s) {
        s.device.pin = 4711;
        s.device.unlocked = false;
    });
    ASSERT_EQ(runOp(15).kind, THREAD_DONE);
    // Cancelling is no error: the operation ends done after a single question and sends no unlock
    // request.
    dialogs.script({std::nullopt});
    sim.clearFrames();
    const auto result = runOp(16);
    EXPECT_EQ(result.kind, THREAD_DONE);
    EXPECT_TRUE(controller.work().PIN_LOCKED);
    EXPECT_EQ(requests(), kDetect);
    EXPECT_EQ(dialogs.questions().size(), 1u);
}

TEST_F(Operations, WritingTheWorkModelsPinSetsAndRemovesIt) {
    readConfiguration();
    // A reference to the live work model, so the checks below see what the operation wrote into
    // it. Operation 17 takes NewPassword from here, while operation 13 takes it from the device
    // model.
    auto& w = controller.work();
    w.NewPassword = 4711;
    ASSERT_EQ(runOp(17).kind, THREAD_DONE);
    // The list holds one session only, although readConfiguration ran a session before: that
    // helper leaves the frame log empty.
    EXPECT_EQ(requests(), Concat({kDetect, kUnlock, kSerial, kWritePin, kEndSession}));
    EXPECT_EQ(sim.state().device.pin, 4711u);
    EXPECT_TRUE(w.HAS_PIN);
    EXPECT_EQ(w.Password, 4711u);

    // Zero stands for no PIN. Writing it clears the PIN on the logger, and HAS_PIN, PIN_LOCKED and
    // Password in the model follow.
    w.NewPassword = 0;
    ASSERT_EQ(runOp(17).kind, THREAD_DONE);
    EXPECT_EQ(sim.state().device.pin, 0u);
    EXPECT_FALSE(w.HAS_PIN);
    EXPECT_FALSE(w.PIN_LOCKED);
    EXPECT_EQ(w.Password, 0u);
}

// ----------------------------------------------------------------- writes

TEST_F(Operations, StartingAMissionWritesTheConfigurationAndStarts) {
    readConfiguration();
    auto& m = controller.model();
    // Exactly 24 characters, the full length of the field, so a text cut short or ended early
    // would show in the comparison. The operator text is shorter and covers the padding.
    m.MISSION_TEXT = "Mission text of 24 chars";
    m.OPERATOR_TEXT = "Operator";
    m.SHOCK_LEVEL = 2.5;
    m.REC_START = TRecStart::tRECSTART_IMMEDIATELY;
    const auto result = runOp(3);
    ASSERT_EQ(result.kind, THREAD_DONE) << result.value << " " << result.lastError;
    // Before the configuration come the PIN write and a fresh state read. After it the logger is
    // unlocked again, and then 2/8 starts the mission.
    EXPECT_EQ(requests(), Concat({kDetect, kUnlock, kSerial, kWritePin, kDeviceState, WriteConfigRequests(), kUnlock,
                                  {{2, 8, 0}}, kEndSession}));
    const auto state = sim.state();
    EXPECT_EQ(state.device.config.missionText, "Mission text of 24 chars");
    // 2.5 g times 16 steps per g gives 40.
    EXPECT_EQ(state.device.config.shockLimit, 40);
    EXPECT_EQ(state.device.softResets, 1);
    EXPECT_NE(state.state2 & SimState2Bit::RecActive, 0);
    EXPECT_EQ(clock.totalSlept(), 1000ms + 1000ms);  // measurement wait of op 1, soft-reset wait

    // The texts read back unchanged.
    ASSERT_EQ(runOp(1).kind, THREAD_DONE);
    EXPECT_EQ(controller.work().MISSION_TEXT, "Mission text of 24 chars");
    EXPECT_EQ(controller.work().OPERATOR_TEXT, "Operator");
}

// The PIN goes first; the running mission then refuses the configuration:
// the new PIN is on the logger, its configuration unchanged.
TEST_F(Operations, ARunningMissionRefusesTheConfigurationAfterThePinWrite) {
    readConfiguration();
    // A mission that is only prepared counts as running here, so RecPrepare without RecActive is
    // enough for the refusal.
    changeSim([](testsim::SimState& s) { s.state2 = SimState2Bit::RecPrepare; });
    // A copy taken before the runs, so the comparison afterwards covers every configuration field
    // at once.
    const testsim::SimConfiguration before = sim.state().device.config;
    controller.model().NewPassword = 4711;
    for (int op : {3, 6}) {
        SCOPED_TRACE(op);
        sim.clearFrames();
        const auto result = runOp(op);
        EXPECT_EQ(result.kind, THREAD_ERROR);
        EXPECT_EQ(result.value, JovCode::RecordActive);
        EXPECT_EQ(requests(), Concat({kDetect, kUnlock, kSerial, kWritePin, kDeviceState, kEndSession}));
        EXPECT_EQ(sim.state().device.pin, 4711u);
        EXPECT_EQ(sim.state().device.config, before);
        EXPECT_EQ(sim.state().device.softResets, 0);
    }
}

// A logger that locks itself when its PIN changes: the configuration write
// checks the state read after the PIN write and refuses with code 31,
// instead of sending a configuration the logger disregards and starting
// the mission as if it had taken it.
TEST_F(Operations, TheConfigurationWriteChecksTheStateAfterThePinWrite) {
    readConfiguration();
    changeSim([](testsim::SimState& s) { s.device.relockOnNewPin = true; });
    const testsim::SimConfiguration before = sim.state().device.config;
    auto& m = controller.model();
    m.NewPassword = 4711;
    m.MISSION_TEXT = "Never arrives";
    for (int op : {3, 6}) {
        SCOPED_TRACE(op);
        sim.clearFrames();
        // The first pass leaves PIN 4711 on a locked logger. Without this reset the second pass
        // would already fail at the unlock and not reach the PIN write.
        changeSim([](testsim::SimState& s) {
            s.device.pin = 0;
            s.device.unlocked = false;
        });
        m.Password = 0;
        const auto result = runOp(op);
        EXPECT_EQ(result.kind, THREAD_ERROR);
        EXPECT_EQ(result.value, JovCode::WrongPin);
        // The refusal has the same code as a wrong password but comes later in the session, so
        // here the closing row is expected.
        EXPECT_EQ(requests(), Concat({kDetect, kUnlock, kSerial, kWritePin, kDeviceState, kEndSession}));
        const auto state = sim.state();
        EXPECT_EQ(state.device.pin, 4711u);
        EXPECT_EQ(state.device.config, before);
        EXPECT_EQ(state.device.ignoredWhileLocked, 0) << "nothing was sent to the locked logger";
        EXPECT_EQ(state.state2 & (SimState2Bit::RecActive | SimState2Bit::RecPrepare), 0);
    }
}

TEST_F(Operations, AnotherLoggerOnThePortIsRefusedWithTheClosingExchange) {
    readConfiguration();
    // The models still hold 421337 from the configuration read, so the serial number check finds a
    // mismatch. It comes after the unlock and before anything that changes the logger.
    changeSim([](testsim::SimState& s) { s.serialNumber = 999; });
    for (int op : {3, 4, 6, 7, 11, 12, 13, 17, 18}) {
        SCOPED_TRACE(op);
        sim.clearFrames();
        const auto result = runOp(op);
        EXPECT_EQ(result.kind, THREAD_ERROR);
        EXPECT_EQ(result.value, JovCode::OtherSerial);
        EXPECT_EQ(requests(), Concat({kDetect, kUnlock, kSerial, kEndSession}));
    }
}

TEST_F(Operations, StopAndPinWriteOfTheDeviceModel) {
    readConfiguration();
    changeSim([](testsim::SimState& s) { s.state2 = SimState2Bit::RecActive; });
    ASSERT_EQ(runOp(4).kind, THREAD_DONE);
    EXPECT_EQ(requests(), Concat({kDetect, kUnlock, kSerial, {{2, 9, 0}}, kEndSession}));
    EXPECT_EQ(sim.state().state2 & SimState2Bit::RecActive, 0);

    sim.clearFrames();
    controller.model().NewPassword = 2222;
    // The PIN comes from the device model here, and the session has the same rows as operation 17.
    ASSERT_EQ(runOp(13).kind, THREAD_DONE);
    EXPECT_EQ(requests(), Concat({kDetect, kUnlock, kSerial, kWritePin, kEndSession}));
    EXPECT_EQ(sim.state().device.pin, 2222u);
}

TEST_F(Operations, FormattingPollsUntilFinished) {
    readConfiguration();
    changeSim([](testsim::SimState& s) {
        s.device.formatPages = 100;
        s.device.formatStep = 30;
    });
    const auto result = runOp(7);
    ASSERT_EQ(result.kind, THREAD_DONE) << result.value;
    // With steps of 30 out of 100 pages the first three polls report 30, 60 and 90. The fourth
    // finds the work finished and adds no progress entry, which is why four 1/20 rows face three
    // values.
    EXPECT_EQ(result.progress, (std::vector{30, 60, 90}));
    EXPECT_EQ(requests(), Concat({kDetect, kUnlock, kSerial, {{2, 20, 0}, {1, 20, 0}, {1, 20, 0}, {1, 20, 0}, {1, 20, 0}},
                                  kEndSession}));
}

TEST_F(Operations, FormattingFailuresAreCode41WithTheClosingExchange) {
    readConfiguration();
    // Not started: the start reply is not 1.
    changeSim([](testsim::SimState& s) { s.device.formatStartReply = 0; });
    auto result = runOp(7);
    EXPECT_EQ(result.kind, THREAD_ERROR);
    EXPECT_EQ(result.value, JovCode::FormatFailed);
    EXPECT_EQ(requests(), Concat({kDetect, kUnlock, kSerial, {{2, 20, 0}}, kEndSession}));

    // Running, but without a page count no progress can be computed.
    changeSim([](testsim::SimState& s) { s.device.formatStartReply = 1; });
    // Replaces the simulator's answer to the poll: the first byte 1 means still running, the rest
    // is zero. A percentage would need a division by the page count, so the operation must give up
    // after this one poll.
    sim.setHandler(1, 20, [](testsim::SimState&, std::span<const std::uint8_t>) -> testsim::SimReplyData {
        return std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0};
    });
    sim.clearFrames();
    result = runOp(7);
    EXPECT_EQ(result.kind, THREAD_ERROR);
    EXPECT_EQ(result.value, JovCode::FormatFailed);
    EXPECT_TRUE(result.progress.empty());
    EXPECT_EQ(requests(), Concat({kDetect, kUnlock, kSerial, {{2, 20, 0}, {1, 20, 0}}, kEndSession}));
}

TEST_F(Operations, FormattingGivesUpAfter200Seconds) {
    readConfiguration();
    changeSim([](testsim::SimState& s) {
        s.device.formatPages = 100;
        s.device.formatStep = 0;  // never advances
    });
    const auto result = runOp(7);
    EXPECT_EQ(result.kind, THREAD_ERROR);
    EXPECT_EQ(result.value, JovCode::FormatFailed);
    std::size_t polls = 0;
    for (const auto& row : requests()) polls += row.command == 1 && row.sub == 20 ? 1 : 0;
    // 200 polls for 200 seconds means one poll per second of the fake clock, so the limit can be
    // reached without real waiting.
    EXPECT_EQ(polls, 200u);
}

// ----------------------------------------------------------------- readout acknowledgement

TEST_F(Operations, TheReadoutIsAcknowledgedOnlyByItsOwnOperation) {
    const struct {
        const char* name;
        std::uint16_t firmware;
        bool alreadyAcknowledged;
        bool sends;
    } rows[] = {
        {"firmware 1.02", 0x0102, false, false},
        {"firmware 1.03", 0x0103, false, true},
        {"already acknowledged", 0x0103, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The firmware version is set before readConfiguration, so the models and the logger agree
        // on it when operation 18 runs. Assigning the whole state word also removes the
        // acknowledgement bit of an earlier row.
        changeSim([&](testsim::SimState& s) {
            s.version = row.firmware;
            s.state2 = row.alreadyAcknowledged ? SimState2Bit::AckReadout : 0;
        });
        readConfiguration();
        const auto result = runOp(18);
        ASSERT_EQ(result.kind, THREAD_DONE);
        // The state is read in all three rows, since it shows whether the readout was acknowledged
        // before. The request 2/11 follows only from firmware 1.03 on and only if the bit is still
        // clear.
        auto expected = Concat({kDetect, kUnlock, kSerial, {{1, 16, 0}}});
        if (row.sends) expected.push_back({2, 11, 0});
        expected.push_back({1, 0, 0});
        EXPECT_EQ(requests(), expected);
        EXPECT_EQ((sim.state().state2 & SimState2Bit::AckReadout) != 0, row.sends || row.alreadyAcknowledged);
    }
}

}  // namespace
