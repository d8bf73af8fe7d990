#include <gtest/gtest.h>

#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "platform/format.h"
#include "viewer/ViewerProcess.h"

namespace jov::viewer {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The environment's locale as Qt installs it (the tests run under
// de_DE.UTF-8, whose decimal separator is ","), put back afterwards.
class EnvironmentLocale {
public:
    EnvironmentLocale() : previous_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, ""); }
    ~EnvironmentLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    EnvironmentLocale(const EnvironmentLocale&) = delete;
    EnvironmentLocale& operator=(const EnvironmentLocale&) = delete;

private:
    std::string previous_;
};

TEST(ViewerProcess, NumbersUseThePointUnderTheEnvironmentLocale) {
    const EnvironmentLocale locale;
    if (std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
        std::printf("note: the environment's locale has no decimal comma; de_DE.UTF-8 not installed?\n");
    }
    SetUpViewerProcess();
    EXPECT_EQ(platform::FormatFloat("0.00", 1.5), "1.50");
    EXPECT_EQ(platform::FormatFloat("#,##0.00", 1234567.5), "1,234,567.50");
    EXPECT_EQ(platform::FloatToStr(0.25), "0.25");
}

TEST(ViewerProcess, DivisionByZeroAndLogOfZeroGiveInfinities) {
    const EnvironmentLocale locale;
    // A trap switched on before start-up (by a library, say) must not survive it.
    feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
    SetUpViewerProcess();
    ASSERT_EQ(fegetexcept(), 0);

    volatile double zero = 0.0;
    volatile double huge = std::numeric_limits<double>::max();
    EXPECT_EQ(1.0 / zero, kInf);
    EXPECT_EQ(-1.0 / zero, -kInf);
    EXPECT_EQ(std::log(zero), -kInf);
    EXPECT_TRUE(std::isnan(zero / zero));
    EXPECT_TRUE(std::isnan(std::sqrt(-1.0 + zero)));
    EXPECT_EQ(huge * 2.0, kInf);
}

}  // namespace
}  // namespace jov::viewer
