// The clocks of the viewer start bench's processes: the parent's time right
// before its fork and the child's time at main, both on the monotonic clock,
// handed on through the environment.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace jov::bench {

inline constexpr const char* kForkedAtVariable = "JOV_BENCH_FORKED_AT_NS";
inline constexpr const char* kMainAtVariable = "JOV_BENCH_MAIN_AT_NS";

inline std::int64_t MonotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The nanoseconds in `variable`, or `fallback` when it is not set.
inline std::int64_t NanosecondsIn(const char* variable, std::int64_t fallback) {
    const char* text = std::getenv(variable);
    return text ? std::atoll(text) : fallback;
}

// Milliseconds from `from` to `to`.
inline double MillisecondsBetween(std::int64_t from, std::int64_t to) { return static_cast<double>(to - from) / 1e6; }

}  // namespace jov::bench
