// Values that exercise the rounding of the general number format: random bit
// patterns (doubles and singles), decimal fractions, exact halves at the
// 7th and 15th digit, and neighbours of powers of ten. Shared by the format
// test and the 10-million-value check in bench/platform.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

namespace jov::testing {

class FormatSampleSource {
public:
    explicit FormatSampleSource(std::uint64_t seed) : random_(seed) {}

    // The next double of the mix; every value is finite.
    double nextDouble() {
        switch (kind_++ % 6) {
            case 0: return finite(std::bit_cast<double>(random_()));
            case 1: return static_cast<double>(nextSingle());
            case 2: return static_cast<double>(static_cast<std::int64_t>(random_() % 2000000000) - 1000000000) /
                           std::pow(10.0, static_cast<double>(random_() % 12));
            case 3: {  // a half at the 15th significant digit (exact where the double holds it)
                const double whole = static_cast<double>(random_() % 100000000000000ULL + 100000000000000ULL);
                return (whole + 0.5) * std::pow(10.0, static_cast<double>(static_cast<int>(random_() % 40) - 30));
            }
            case 4: {  // next to a power of ten
                const double power = std::pow(10.0, static_cast<double>(static_cast<int>(random_() % 60) - 30));
                const int steps = static_cast<int>(random_() % 5) - 2;
                return std::nextafter(power, steps < 0 ? 0.0 : 1e300) * (random_() % 2 ? 1 : -1);
            }
            default: return std::ldexp(static_cast<double>(random_() >> 11), static_cast<int>(random_() % 120) - 80);
        }
    }

    // The next single: random bits, decimal fractions, halves at the 7th digit.
    float nextSingle() {
        switch (singleKind_++ % 3) {
            case 0: {
                float value = std::bit_cast<float>(static_cast<std::uint32_t>(random_()));
                while (!std::isfinite(value)) value = std::bit_cast<float>(static_cast<std::uint32_t>(random_()));
                return value;
            }
            case 1:
                return static_cast<float>(static_cast<std::int64_t>(random_() % 2000000) - 1000000) /
                       static_cast<float>(std::pow(10.0, static_cast<double>(random_() % 8)));
            default: {  // 1234567.5-like: exact halves of a single
                const auto whole = static_cast<float>(random_() % 9000000 + 1000000);
                return std::ldexp(whole + 0.5f, static_cast<int>(random_() % 20) - 10);
            }
        }
    }

private:
    double finite(double value) {
        while (!std::isfinite(value)) value = std::bit_cast<double>(random_());
        return value;
    }

    std::mt19937_64 random_;
    unsigned kind_ = 0;
    unsigned singleKind_ = 0;
};

}  // namespace jov::testing
