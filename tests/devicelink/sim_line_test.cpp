// The simulated logger's line accounting: a linked port waits, before it
// closes or purges, until the logger has handled every byte the port wrote.
// Transfers on a fake clock rely on it: their waits after a baud command are
// instant, so without it a reopen and purge would discard the command unread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/serial.h"
#include "tests/sim/SimLogger.h"

namespace {

using namespace jov;
using namespace std::chrono_literals;

const std::vector<std::uint8_t> kWakeUp(testsim::SimLogger::kRequestLength, 0);

// A port scan opens the line without linking it; its bytes reach the logger
// but were never announced. They must not count for the next linked port.
TEST(SimLine, ALinkedPortsCloseWaitsForItsOwnBytesAfterAnUnlinkedWriter) {
    testsim::SimLogger sim;
    {
        auto unlinked = platform::OpenSerialPort(sim.portPath());
        ASSERT_TRUE(unlinked);
        std::vector<std::uint8_t> many;
        for (int i = 0; i < 64; ++i) many.insert(many.end(), kWakeUp.begin(), kWakeUp.end());
        ASSERT_EQ(unlinked->write(many), many.size());
        ASSERT_TRUE(sim.waitForFrames(64, 5s));
        unlinked->close();
    }
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        sim.clearFrames();
        auto port = sim.linkPort(platform::OpenSerialPort(sim.portPath()));
        ASSERT_TRUE(port);
        ASSERT_EQ(port->write(kWakeUp), kWakeUp.size());
        ASSERT_TRUE(port->close());
        // Closed only once the logger had the frame: nothing left on its way.
        const auto frames = sim.frames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].outcome, testsim::FrameOutcome::WakeUp);
    }
}

// The same holds for a purge, which would discard bytes still on their way.
TEST(SimLine, ALinkedPortsPurgeWaitsForItsBytes) {
    testsim::SimLogger sim;
    auto port = sim.linkPort(platform::OpenSerialPort(sim.portPath()));
    ASSERT_TRUE(port);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(port->write(kWakeUp), kWakeUp.size());
        ASSERT_TRUE(port->purge());
        EXPECT_EQ(sim.frames().size(), static_cast<std::size_t>(round + 1));
    }
}

}  // namespace
