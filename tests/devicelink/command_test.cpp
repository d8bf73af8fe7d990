// Basic commands and logger detection against the simulated logger.
#include <gtest/gtest.h>

#include "devicelink/ubCommand.h"
#include "tests/devicelink/LinkHarness.h"

namespace {

using namespace jov;
using namespace jov::linktest;
using devicelink::TCommand;
using devicelink::THREAD_DONE;
using devicelink::THREAD_ERROR;
using devicelink::TPacket;
using testsim::FrameOutcome;
using testsim::ReplyFault;

// The defaults stand for a detection that found nothing, so a run that stops early still compares
// as not found with zeroed class and versions.
struct Detection {
    bool found = false;
    std::uint16_t classId = 0;
    std::uint16_t version = 0;
    std::uint16_t versionPC = 0;
};

class Commands : public LinkTest {
protected:
    // Runs the detection in a transfer; the detection result and the
    // transfer's final message.
    std::pair<Detection, LinkResult> detect(devicelink::TTransferCom::PortOpener opener = {}) {
        // The transfer body writes into this local by reference, which relies on run() returning
        // only after the transfer has ended.
        Detection detection;
        const auto result = run([&](ScriptedTransferCom& t) {
            TCommand command(t);
            detection.found = command.DetectJOV(detection.classId, detection.version, detection.versionPC);
        }, std::move(opener));
        return {detection, result};
    }

    // Echo requests the logger saw.
    std::size_t echoes() const {
        std::size_t count = 0;
        // Byte 0 of a request is the command number with bit 7 set, so the echo, command 0, shows
        // as 0x80. Repeated tries of one echo count separately.
        for (const auto& frame : sim.frames()) count += frame.bytes[0] == 0x80 ? 1 : 0;
        return count;
    }
};

TEST_F(Commands, DetectionWakesEchoesAndReadsTheClass) {
    const auto [detection, result] = detect();
    EXPECT_EQ(result.kind, THREAD_DONE);
    EXPECT_TRUE(detection.found);
    EXPECT_EQ(detection.classId, 26151);
    EXPECT_EQ(detection.version, 0x0102);
    EXPECT_EQ(detection.versionPC, 0x0102);
    const auto frames = sim.frames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].outcome, FrameOutcome::WakeUp);
    EXPECT_EQ(frames[1].outcome, FrameOutcome::WakeUp);
    EXPECT_EQ(frames[2].bytes[0], 0x80);
    EXPECT_EQ(frames[3].bytes[0], 0x81);
    EXPECT_EQ(frames[3].bytes[1], 0);
    // The class reply of a JOV420 with firmware and PC protocol 1.02.
    const std::vector<std::uint8_t> data(frames[3].reply.begin() + 1, frames[3].reply.end() - 1);
    // The slice drops the reply's first and last byte. What remains is the high byte of the
    // protocol version, the class 0x6627 (26151), the firmware version 0x0102, and last the low
    // byte of the protocol version.
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0x01, 0x66, 0x27, 0x01, 0x02, 0x02}));
}

TEST_F(Commands, ClassQueryDecodesBigEndianWordsAndTheSplitProtocolVersion) {
    // Values with unequal bytes, such as 0x1234, 0xABCD and 0xFE03, show up swapped words or a
    // protocol version whose two halves are joined the wrong way round.
    const struct {
        std::uint16_t classId, version, versionPC;
    } rows[] = {{26151, 0x0102, 0x0102}, {0x1234, 0xABCD, 0x0100}, {0xFFFF, 0x0001, 0xFE03}, {1, 0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.classId);
        sim.updateState([&](testsim::SimState& s) {
            s.classId = row.classId;
            s.version = row.version;
            s.versionPC = row.versionPC;
        });
        std::uint16_t classId = 0, version = 0, versionPC = 0;
        const auto result = run([&](ScriptedTransferCom& t) {
            TCommand command(t);
            command.GetClass(classId, version, versionPC);
        });
        EXPECT_EQ(result.kind, THREAD_DONE);
        EXPECT_EQ(classId, row.classId);
        EXPECT_EQ(version, row.version);
        EXPECT_EQ(versionPC, row.versionPC);
    }
}

// Faults are used up one per reply, so four of them spoil the first four echoes and the fifth
// succeeds. Detection gives up after five, which is why five faults end in not found and still
// only five echoes.
TEST_F(Commands, AWrongEchoAnswerMakesDetectionTryTheNextEcho) {
    const struct {
        const char* name;
        std::vector<ReplyFault> faults;
        bool found;
        std::size_t echoes;
    } rows[] = {
        {"a byte not incremented", {ReplyFault::BadData}, true, 2},
        {"the reply of command 1", {ReplyFault::WrongCommand}, true, 2},
        {"success on the fifth echo", std::vector(4, ReplyFault::BadData), true, 5},
        {"five wrong answers", std::vector(5, ReplyFault::BadData), false, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The simulator keeps its frames from one run to the next, and the counts below must cover
        // this row alone.
        sim.clearFrames();
        for (auto fault : row.faults) sim.queueReplyFaults({fault});
        const auto [detection, result] = detect();
        EXPECT_EQ(result.kind, THREAD_DONE);
        EXPECT_EQ(detection.found, row.found);
        EXPECT_EQ(echoes(), row.echoes);
        // A wrong answer is a valid frame: no retry, no wake-ups beyond the first two.
        EXPECT_EQ(countFrames(FrameOutcome::WakeUp), 2u);
        // The class is read only after a correct echo.
        EXPECT_EQ(sim.frames().back().bytes[0], row.found ? 0x81 : 0x80);
    }
}

// Silence is handled differently from a wrong answer. The exchange repeats the same echo up to its
// own limit, and detection then stops without starting a second echo. The transfer still ends
// normally, because a missing logger is a result and not an error.
TEST_F(Commands, NoLoggerMeansNotDetectedAfterOneUnansweredEcho) {
    readTimeout = 5ms;
    sim.setFaults({.silent = true});
    const auto [detection, result] = detect();
    EXPECT_EQ(result.kind, THREAD_DONE);
    EXPECT_FALSE(detection.found);
    EXPECT_EQ(echoes(), std::size_t(devicelink::TTransferCom::kMaxExchangeAttempts));
}

TEST_F(Commands, AFailingPortMeansNotDetected) {
    auto line = std::make_shared<testsim::FakeLine>();
    // Here the write itself fails, not the reply, and detection must turn that into false as well.
    line->failWrite = true;
    const auto [detection, result] = detect(fakeOpener(line));
    EXPECT_EQ(result.kind, THREAD_DONE);
    EXPECT_FALSE(detection.found);
}

TEST_F(Commands, CancelDuringDetectionIsCode3NotFalse) {
    readTimeout = 50ms;
    sim.setFaults({.silent = true});
    // Declared before start() because the body keeps a reference to it until finish() returns.
    Detection detection;
    start(sim.portPath(), [&](ScriptedTransferCom& t) {
        TCommand command(t);
        detection.found = command.DetectJOV(detection.classId, detection.version, detection.versionPC);
    });
    ASSERT_TRUE(sim.waitForFrames(3, 10s));  // two wake-ups and the first echo
    EXPECT_TRUE(controller.cancelTransfer());
    const auto result = finish();
    EXPECT_EQ(result.kind, THREAD_ERROR);
    EXPECT_EQ(result.value, common::JovCode::Cancelled);
}

// Echo() reports both kinds of wrong answer as false and does not end the transfer, so the loop
// reaches the third, correct reply.
TEST_F(Commands, EchoIsTrueOnlyForTheRightAnswer) {
    sim.queueReplyFaults({ReplyFault::BadData, ReplyFault::WrongCommand});
    std::vector<bool> answers;
    const auto result = run([&](ScriptedTransferCom& t) {
        TCommand command(t);
        for (int i = 0; i < 3; ++i) answers.push_back(command.Echo());
    });
    EXPECT_EQ(result.kind, THREAD_DONE);
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true}));
}

// The same fault that Echo() turns into false ends the transfer with an error when it hits the
// class query.
TEST_F(Commands, AReplyToAnotherCommandRaisesCode106) {
    sim.queueReplyFaults({ReplyFault::WrongCommand});
    const auto result = run([](ScriptedTransferCom& t) {
        TCommand command(t);
        std::uint16_t classId, version, versionPC;
        command.GetClass(classId, version, versionPC);
    });
    EXPECT_EQ(result.kind, THREAD_ERROR);
    EXPECT_EQ(result.value, common::JovCode::WrongCommand);
}

// TxCommand does not wait for an answer: one wake-up and the request make two frames, with no
// repeat although nothing came back. Command 2 goes out as 0x82, and the 3 in byte 2 arrives as
// the simulator's baud index.
TEST_F(Commands, TxCommandSetsBit7AndReadsNothing) {
    const auto result = run([](ScriptedTransferCom& t) {
        TCommand command(t);
        TPacket request(8);
        request.SetByte(1, 32);
        request.SetByte(2, 3);
        command.Reset();
        command.TxCommand(2, request);
    });
    EXPECT_EQ(result.kind, THREAD_DONE);
    const auto frames = sim.frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].outcome, FrameOutcome::WakeUp);
    EXPECT_EQ(frames[1].bytes[0], 0x82);
    EXPECT_EQ(frames[1].outcome, FrameOutcome::NoReply);
    EXPECT_EQ(sim.state().baudIndex, 3);
}

TEST_F(Commands, PageFrameIsSizedAndItsBytesStartAfterTheCommand) {
    const auto result = run([](ScriptedTransferCom& t) {
        TCommand command(t);
        for (int size : {10, 266, 530}) {
            command.setMemoryPageSize(size);
            // Byte 0 of the frame holds the command, so the page view is one byte shorter than the
            // frame: 266 gives 265.
            EXPECT_EQ(command.getMemoryPagePointer().size(), std::size_t(size - 1));
        }
    });
    EXPECT_EQ(result.kind, THREAD_DONE);
}

}  // namespace
