// Time as a dependency: code that waits or reads the time takes a Clock, so
// tests run against FakeClock and never wait real seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/datetime.h"

namespace jov::platform {

class Clock {
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    // Monotonic time for time-outs and pacing.
    virtual TimePoint steadyNow() = 0;
    // The local wall clock as a naive local TDateTime.
    virtual TDateTime localNow() = 0;
    virtual void sleepFor(Duration duration) = 0;
};

// The machine's clocks; stateless, so one instance serves every thread.
class SystemClock final : public Clock {
public:
    static SystemClock& instance();
    TimePoint steadyNow() override;
    TDateTime localNow() override;
    void sleepFor(Duration duration) override;
};

// A clock that only moves when told to; sleepFor advances it at once and
// records the total slept, so tests can check waits without waiting.
class FakeClock final : public Clock {
public:
    explicit FakeClock(TDateTime localStart = 36526.0 /* 2000-01-01 */);
    TimePoint steadyNow() override;
    TDateTime localNow() override;
    void sleepFor(Duration duration) override;

    void advance(Duration duration);
    Duration totalSlept() const;

private:
    mutable std::mutex mutex_;  // guards every field below
    Duration elapsed_{};
    Duration slept_{};
    TDateTime localStart_;
};

// Time since the last Restart on a clock, in whole milliseconds. Started
// when made. The clock must outlive the stopwatch.
class Stopwatch {
public:
    explicit Stopwatch(Clock& clock) : clock_(&clock), start_(clock.steadyNow()) {}
    void Restart() { start_ = clock_->steadyNow(); }
    std::int64_t ElapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock_->steadyNow() - start_).count();
    }

private:
    Clock* clock_;
    Clock::TimePoint start_;
};

}  // namespace jov::platform
