/*
 * Checks elapsed milliseconds against a clock moved by hand, so the expected values are exact.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace jov::platform {
namespace {

using namespace std::chrono_literals;

TEST(Stopwatch, CountsFromItsStartAndFromEachRestart) {
    FakeClock clock;
    Stopwatch watch(clock);
    EXPECT_EQ(watch.ElapsedMs(), 0);
    clock.advance(60s);
    EXPECT_EQ(watch.ElapsedMs(), 60000);
    clock.advance(1ms);
    EXPECT_EQ(watch.ElapsedMs(), 60001);
    watch.Restart();
    EXPECT_EQ(watch.ElapsedMs(), 0);
    clock.advance(1500us);
    // 1500 us is 1.5 ms; the fraction is dropped, not rounded up to 2.
    EXPECT_EQ(watch.ElapsedMs(), 1);
}

}  // namespace
}  // namespace jov::platform
