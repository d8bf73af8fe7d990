// The fast rounding of FloatToStr and SingleToStr against the exact decimal
// expansion over 10 million values each (a mix of random bit patterns,
// decimal fractions, halves and neighbours of powers of ten), with the time
// per value of both paths. Exit code 1 on the first differing text.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/format.h"
#include "tests/platform/FormatSamples.h"

namespace {

using Clock = std::chrono::steady_clock;

double NanosecondsPer(Clock::duration elapsed, int count) {
    return std::chrono::duration<double, std::nano>(elapsed).count() / count;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::stoi(argv[1]) : 10000000;
    jov::testing::FormatSampleSource samples(17);
    Clock::duration fast{};
    Clock::duration exact{};
    std::size_t checksum = 0;
    for (int i = 0; i < count; ++i) {
        const double value = samples.nextDouble();
        const float single = samples.nextSingle();
        const auto start = Clock::now();
        const std::string fastDouble = jov::platform::FloatToStr(value);
        const std::string fastSingle = jov::platform::SingleToStr(single);
        const auto middle = Clock::now();
        const std::string exactDouble = jov::platform::FloatToStrExact(value);
        const std::string exactSingle = jov::platform::SingleToStrExact(single);
        exact += Clock::now() - middle;
        fast += middle - start;
        checksum += fastDouble.size() + fastSingle.size();
        if (fastDouble != exactDouble || fastSingle != exactSingle) {
            std::printf("MISMATCH at %d: %a gives %s, exact %s; %a gives %s, exact %s\n", i, value,
                        fastDouble.c_str(), exactDouble.c_str(), static_cast<double>(single), fastSingle.c_str(),
                        exactSingle.c_str());
            return 1;
        }
    }
    std::printf("%d doubles and %d singles: fast and exact texts equal (checksum %zu)\n", count, count, checksum);
    // Random bit patterns far beyond 1E±27 take the exact path on both sides,
    // so these figures are not those of typical values (see bench/viewer).
    std::printf("fast path  %.1f ns per value\nexact path %.1f ns per value\n", NanosecondsPer(fast, 2 * count),
                NanosecondsPer(exact, 2 * count));
    return 0;
}
