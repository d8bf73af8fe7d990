/*
 * Backs the real clock with the system clocks, and the fake one with a start time plus one elapsed
 * duration, so its steady and local readings move together.
 */
#include "platform/clock.h"

#include <thread>

namespace jov::platform {

SystemClock& SystemClock::instance() {
    static SystemClock clock;
    return clock;
}

Clock::TimePoint SystemClock::steadyNow() { return std::chrono::steady_clock::now(); }

TDateTime SystemClock::localNow() { return NowLocal(); }

void SystemClock::sleepFor(Duration duration) { std::this_thread::sleep_for(duration); }

FakeClock::FakeClock(TDateTime localStart) : localStart_(localStart) {}

Clock::TimePoint FakeClock::steadyNow() {
    std::lock_guard lock(mutex_);
    return TimePoint{} + elapsed_;
}

TDateTime FakeClock::localNow() {
    std::lock_guard lock(mutex_);
    // TDateTime counts days, hence the division: 12 hours elapsed adds 0.5.
    return localStart_ + std::chrono::duration<double>(elapsed_).count() / kSecondsPerDay;
}

void FakeClock::sleepFor(Duration duration) {
    std::lock_guard lock(mutex_);
    elapsed_ += duration;
    // Only sleeps are totalled here; advance moves the time but leaves slept_ alone.
    slept_ += duration;
}

void FakeClock::advance(Duration duration) {
    std::lock_guard lock(mutex_);
    elapsed_ += duration;
}

Clock::Duration FakeClock::totalSlept() const {
    std::lock_guard lock(mutex_);
    return slept_;
}

}  // namespace jov::platform
