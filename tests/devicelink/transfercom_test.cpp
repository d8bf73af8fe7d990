// The link layer against the simulated logger on a real pseudo-terminal, and
// against an in-memory port where a serial call has to fail.
#include <gtest/gtest.h>

#include "common/ucCheck.h"
#include "tests/devicelink/LinkHarness.h"

namespace {

using namespace jov;
using namespace jov::linktest;
using devicelink::THREAD_DONE;
using devicelink::THREAD_ERROR;
using devicelink::TPacket;
using devicelink::TTransferCom;
using testsim::FrameOutcome;
using testsim::ReplyFault;

constexpr auto WakeUp = FrameOutcome::WakeUp;
constexpr auto Replied = FrameOutcome::Replied;
constexpr auto NoReply = FrameOutcome::NoReply;
constexpr auto Faulted = FrameOutcome::Faulted;
constexpr auto WrongSpeed = FrameOutcome::WrongSpeed;

using LinkLayer = LinkTest;

TEST_F(LinkLayer, ExchangeSealsTheRequestAndReturnsTheReply) {
    std::vector<std::uint8_t> sent;
    const auto result = run([&](ScriptedTransferCom& t) {
        auto request = EchoRequest();
        TPacket reply(8);
        t.txRxPacket(request, reply);
        // Copied after the exchange because txRxPacket writes the checksum into the request
        // itself, and inside the lambda because the request is gone once the work returns.
        sent.assign(request.bytes().begin(), request.bytes().end());
        EXPECT_EQ(reply.GetByte(0), 0);
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(reply.GetByte(i), request.GetByte(i) + 1);
    });
    EXPECT_EQ(result.kind, THREAD_DONE);
    EXPECT_FALSE(result.portLeftOpen);
    ASSERT_EQ(sent.size(), 8u);
    // The last of the eight bytes is the checksum over the seven before it.
    EXPECT_EQ(sent[7], common::CalcCrc8(std::span(sent).first(7)));
    const auto frames = sim.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, sent);
    EXPECT_EQ(frames[0].outcome, Replied);
    EXPECT_EQ(openedBauds, std::vector<int>{9600});
}

TEST_F(LinkLayer, EveryInvalidReplyIsRetriedAfterTwoWakeUps) {
    // Late goes last: its stale reply arrives while later rows may run.
    const struct {
        const char* name;
        ReplyFault fault;
    } rows[] = {
        {"no reply", ReplyFault::Drop},          {"wrong CRC", ReplyFault::CorruptCrc},
        {"all zero bytes", ReplyFault::AllZero}, {"one byte short", ReplyFault::Short},
        {"too late", ReplyFault::Late},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one simulator, so frames of earlier rows would otherwise show up in this
        // row's sequence.
        sim.clearFrames();
        sim.queueReplyFaults({row.fault});
        const auto result = run(ExchangeEcho);
        EXPECT_EQ(result.kind, THREAD_DONE);
        // The one queued fault spoils the first reply only. The request is then repeated after two
        // wake-ups, and the second reply ends the call.
        EXPECT_EQ(sim.outcomes(), (std::vector{Faulted, WakeUp, WakeUp, Replied}));
    }
}

TEST_F(LinkLayer, EachFailureOfACallGetsItsOwnWakeUps) {
    sim.queueReplyFaults({ReplyFault::Drop, ReplyFault::CorruptCrc});
    EXPECT_EQ(run(ExchangeEcho).kind, THREAD_DONE);
    // Two failures in one call give 2 * 3 frames, a request and two wake-ups each time, and then
    // the answered request: seven in all.
    EXPECT_EQ(sim.outcomes(), (std::vector{Faulted, WakeUp, WakeUp, Faulted, WakeUp, WakeUp, Replied}));
    EXPECT_EQ(clock.totalSlept(), 0ms);  // at 9600 baud there is no fallback wait
}

TEST_F(LinkLayer, ALoggerDroppingEverySecondReplyCostsOneRetryPerDrop) {
    sim.setFaults({.dropEveryNth = 2});
    EXPECT_EQ(run([](ScriptedTransferCom& t) {
                  for (int i = 0; i < 3; ++i) ExchangeEcho(t);
              }).kind,
              THREAD_DONE);
    // Only requests count towards the drop, not wake-ups. Three calls need five requests: the
    // first is answered, the second dropped, the third answered as its retry, the fourth dropped
    // and the fifth answered.
    EXPECT_EQ(sim.outcomes(),
              (std::vector{Replied, Faulted, WakeUp, WakeUp, Replied, Faulted, WakeUp, WakeUp, Replied}));
}

TEST_F(LinkLayer, ASilentLoggerEndsTheCallWithCode12AfterTheBound) {
    // No reply ever comes, so each attempt runs into this timeout; a short one keeps the whole
    // series brief.
    readTimeout = 5ms;
    sim.setFaults({.silent = true});
    const auto result = run(ExchangeEcho);
    EXPECT_EQ(result.kind, THREAD_ERROR);
    EXPECT_EQ(result.value, devicelink::kCodeNoAnswer);
    EXPECT_FALSE(result.portLeftOpen);
    EXPECT_EQ(countFrames(Faulted), std::size_t(TTransferCom::kMaxExchangeAttempts));
    // Wake-ups follow every failure but the last, which gives up at once.
    EXPECT_EQ(countFrames(WakeUp), std::size_t(2 * (TTransferCom::kMaxExchangeAttempts - 1)));
}

TEST_F(LinkLayer, AtAHighRateTheFourthFailureFallsBackOnceAndWaits) {
    readTimeout = 5ms;
    sim.setFaults({.silent = true});
    const auto result = run([](ScriptedTransferCom& t) {
        t.changeBaudrate(5, true);
        ExchangeEcho(t);
    });
    EXPECT_EQ(result.value, devicelink::kCodeNoAnswer);
    // Opened at 9600, switched to 230400, fell back to 9600 once.
    EXPECT_EQ(openedBauds, (std::vector<int>{9600, 230400, 9600}));
    // 10 + 100 ms per reopen, 2 s for the one fallback.
    EXPECT_EQ(clock.totalSlept(), 110ms + 110ms + 2000ms);
    const auto frames = sim.frames();
    // Fifteen frames reach as far as the first request after the fallback: the switch (1), three
    // failures with their wake-ups (9), the fourth failure (1), the command back to 9600 (1), two
    // wake-ups (2) and the request (1).
    ASSERT_GE(frames.size(), 15u);
    EXPECT_EQ(frames[0].bytes[1], 32);  // the switch to index 5
    EXPECT_EQ(frames[0].bytes[2], 5);
    for (int failure = 0; failure < 3; ++failure) {
        SCOPED_TRACE(failure);
        // Each failed round takes three frames after the switch in frame 0, so the requests sit at
        // 1, 4 and 7, and the fourth at 10.
        const auto base = std::size_t(1 + 3 * failure);
        EXPECT_EQ(frames[base].outcome, Faulted);
        // Faulted at this rate, and not WrongSpeed, shows that the silent logger did follow the
        // switch.
        EXPECT_EQ(frames[base].lineBaud, 230400);
        EXPECT_EQ(frames[base + 1].outcome, WakeUp);
        EXPECT_EQ(frames[base + 2].outcome, WakeUp);
    }
    // Fourth failure: 2/32 00 at the high rate, then wake-ups at 9600.
    EXPECT_EQ(frames[10].outcome, Faulted);
    EXPECT_EQ(frames[11].bytes[1], 32);
    EXPECT_EQ(frames[11].bytes[2], 0);
    // The command has to leave at the old rate, because the logger listens there until it has
    // acted on it. The port is reopened at 9600 only afterwards.
    EXPECT_EQ(frames[11].lineBaud, 230400);
    EXPECT_EQ(frames[12].outcome, WakeUp);
    EXPECT_EQ(frames[12].lineBaud, 9600);
}

TEST_F(LinkLayer, FallsBackTo9600AndReturnsToTheTargetAfterTheNextSuccess) {
    // The logger misses the switch to 230400 and keeps listening at 9600.
    sim.setFaults({.ignoreBaudCommands = 1});
    // No valid index is -1, so a value the work never reached cannot pass for a result.
    int activeAfterFallback = -1;
    int targetAfterFallback = -1;
    int activeAtEnd = -1;
    const auto result = run([&](ScriptedTransferCom& t) {
        t.changeBaudrate(5, true);
        ExchangeEcho(t);
        activeAfterFallback = t.activeBaudIndex();
        // The fallback lowers the active rate but keeps the target, which is how the next call
        // knows where to return.
        targetAfterFallback = t.targetBaudIndex();
        ExchangeEcho(t);
        activeAtEnd = t.activeBaudIndex();
    });
    EXPECT_EQ(result.kind, THREAD_DONE);
    EXPECT_EQ(activeAfterFallback, 0);
    EXPECT_EQ(targetAfterFallback, 5);
    EXPECT_EQ(activeAtEnd, 5);
    EXPECT_EQ(openedBauds, (std::vector<int>{9600, 230400, 9600, 230400}));
    // Three reopens at 110 ms and a single fallback wait of 2 s make 2330 ms; returning to the
    // target costs a reopen but no such wait.
    EXPECT_EQ(clock.totalSlept(), 110ms + (110ms + 2000ms) + 110ms);

    std::vector<std::pair<FrameOutcome, int>> expected{{Faulted, 9600}};  // the missed switch
    for (int failure = 0; failure < 3; ++failure) {
        // A request and its two wake-ups. The logger still listens at 9600, so at 230400 it can
        // read none of them.
        expected.insert(expected.end(), {{WrongSpeed, 230400}, {WrongSpeed, 230400}, {WrongSpeed, 230400}});
    }
    // The logger ignores one baud command only, and the first switch used that up, so the later
    // 2/32 05 takes effect. That 2/32 00 goes unheard does no harm, as the logger never left 9600.
    expected.insert(expected.end(), {
        {WrongSpeed, 230400},  // fourth failed request
        {WrongSpeed, 230400},  // 2/32 00, unheard
        {WakeUp, 9600}, {WakeUp, 9600},
        {Replied, 9600},       // the request at the fallback rate
        {NoReply, 9600},       // next call: 2/32 05 first
        {Replied, 230400},     // then its request at the target rate
    });
    std::vector<std::pair<FrameOutcome, int>> seen;
    for (const auto& frame : sim.frames()) seen.emplace_back(frame.outcome, frame.lineBaud);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(sim.state().baudIndex, 5);
}

TEST_F(LinkLayer, AFailedReopenMakesTheNextExchangeFailWithCode5) {
    auto opener = simOpener();
    const auto result = run([](ScriptedTransferCom& t) {
        t.changeBaudrate(5, true);
        ExchangeEcho(t);
    }, [&](const std::string& name, int baud, std::uint8_t mode) -> devicelink::TComHandle {
        // Refuses the high rate alone: the first open at 9600 still succeeds and the work gets to
        // run.
        if (baud == 230400) return nullptr;
        return opener(name, baud, mode);
    });
    EXPECT_EQ(result.kind, THREAD_ERROR);
    // A reopen that fails in mid-transfer counts as a serial failure, unlike a first open that
    // fails, which gives PortOpen.
    EXPECT_EQ(result.value, common::JovCode::PortIo);
}

TEST_F(LinkLayer, ARequestShorterThanEightBytesIsRefused) {
    for (bool withReply : {true, false}) {
        SCOPED_TRACE(withReply);
        const auto result = run([&](ScriptedTransferCom& t) {
            // One byte below the minimum of eight. Both the call with a reply and the one without
            // must refuse it.
            TPacket request(7);
            TPacket reply(8);
            if (withReply) t.txRxPacket(request, reply);
            else t.txPacket(request);
        });
        EXPECT_EQ(result.kind, THREAD_ERROR);
        // The refusal carries a message but no number, so its code is 0 and only the text tells it
        // apart.
        EXPECT_EQ(result.value, 0);
        EXPECT_EQ(result.lastError, "Length SourcePacket wrong");
    }
    // Checked after both rounds: the length is tested before anything goes out, wake-ups included.
    EXPECT_TRUE(sim.frames().empty());
}

TEST_F(LinkLayer, APortThatCannotBeOpenedGivesCode2) {
    for (const std::string port : {"", "/dev/jov-no-such-port"}) {
        SCOPED_TRACE(port);
        // The list of opened rates carries over between runs, so it is emptied to count this
        // port's opens alone.
        openedBauds.clear();
        start(port, [](ScriptedTransferCom&) { ADD_FAILURE() << "ran without a port"; });
        const auto result = finish();
        EXPECT_EQ(result.kind, THREAD_ERROR);
        EXPECT_EQ(result.value, common::JovCode::PortOpen);
        // An empty name opens nothing.
        EXPECT_EQ(openedBauds.size(), port.empty() ? 0u : 1u);
    }
}

TEST_F(LinkLayer, AFailingSerialCallGivesCode5AtOnceAndClosesThePort) {
    const struct {
        const char* message;
        // Points to the one flag of FakeLine that this row switches on, so a single loop can make
        // a different serial call fail each time.
        bool testsim::FakeLine::*fails;
    } rows[] = {
        {"ClearCommError", &testsim::FakeLine::failClearErrors}, {"PurgeComm", &testsim::FakeLine::failPurge},
        {"WriteFile", &testsim::FakeLine::failWrite},            {"WriteFile <>", &testsim::FakeLine::shortWrite},
        {"ReadFile", &testsim::FakeLine::failRead},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        // A new line per row starts with its flags and counters fresh. The test keeps its own
        // reference, so it can still read the counters after the transfer has closed the port.
        auto line = std::make_shared<testsim::FakeLine>();
        (*line).*row.fails = true;
        const auto result = run(ExchangeEcho, fakeOpener(line));
        EXPECT_EQ(result.kind, THREAD_ERROR);
        EXPECT_EQ(result.value, common::JovCode::PortIo);
        EXPECT_EQ(result.lastError, row.message);
        EXPECT_EQ(line->closes, 1);
        EXPECT_FALSE(result.portLeftOpen);
        // A call that fails before the write leaves nothing here, and a later one leaves one
        // entry. An invalid reply would be retried; a failed serial call is not.
        EXPECT_LE(line->written.size(), 1u);  // never retried
    }
}

TEST_F(LinkLayer, ALoggerThatHangsUpGivesCode5) {
    const auto result = run([&](ScriptedTransferCom& t) {
        ExchangeEcho(t);
        // Hanging up between two exchanges shows that the port worked first. The second exchange
        // must then report a serial failure and not the code for a missing answer.
        sim.hangUp();
        ExchangeEcho(t);
    });
    EXPECT_EQ(result.kind, THREAD_ERROR);
    EXPECT_EQ(result.value, common::JovCode::PortIo);
    EXPECT_FALSE(result.portLeftOpen);
}

TEST_F(LinkLayer, CancelEndsASilentExchangeWithCode3) {
    // Longer than in the other silent tests, so that attempts are still left when the cancel
    // arrives.
    readTimeout = 50ms;
    sim.setFaults({.silent = true});
    start(sim.portPath(), ExchangeEcho);
    // Once the first frame is in, the exchange is known to be under way and the cancel interrupts
    // it rather than the start.
    ASSERT_TRUE(sim.waitForFrames(1, 10s));
    EXPECT_TRUE(controller.cancelTransfer());
    const auto result = finish();
    EXPECT_EQ(result.kind, THREAD_ERROR);
    EXPECT_EQ(result.value, common::JovCode::Cancelled);
    EXPECT_FALSE(result.portLeftOpen);
    // Fewer requests than the bound: the cancel ended the call, not the attempts running out.
    EXPECT_LT(countFrames(Faulted), std::size_t(TTransferCom::kMaxExchangeAttempts));
}

TEST_F(LinkLayer, TheOpenPortIsHeldExclusively) {
    bool secondOpenFailed = false;
    const auto result = run([&](ScriptedTransferCom& t) {
        ExchangeEcho(t);
        // Tried from inside the work, while the transfer still holds the port; after run returns
        // the port is closed and the same call has to succeed.
        secondOpenFailed = devicelink::OpenComPort(sim.portPath(), 9600, 1, clock) == nullptr;
    });
    EXPECT_EQ(result.kind, THREAD_DONE);
    EXPECT_TRUE(secondOpenFailed);
    // Closed with the transfer: open again.
    auto port = devicelink::OpenComPort(sim.portPath(), 9600, 1, clock);
    EXPECT_NE(port, nullptr);
}

}  // namespace
