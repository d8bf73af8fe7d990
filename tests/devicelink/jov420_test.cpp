/*
 * Checks the JOV420 model by itself, without a port or a simulated logger: raw samples to physical
 * values, device words to sets and records, features that depend on versions, and copying of the
 * model. The conversions read state held in the model, so a test first sets the versions, channel
 * gains or calibration blocks and then converts. Most tests walk a table of rows and trace the
 * row, so a failure names its case. The copy tests share one helper that fills a model and one
 * that compares two models, and these must cover the same fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "common/ubJovID.h"
#include "devicelink/ubMemInfo.h"
#include "devicelink/ubPageInfo.h"
#include "devicelink/uPXNJOV420.h"

namespace {

using namespace jov::devicelink;
using jov::common::kClassJOV420;


// The protocol version comes first and the firmware version second, and the two are easy to swap
// since both are plain words. Most tests vary only the protocol version and leave the firmware at
// 1.02.
void setVersions(TJOV420& jov, std::uint16_t verPC, std::uint16_t ver = 0x0102) {
    jov.ID.MCLASS = kClassJOV420;
    jov.ID.VER = ver;
    jov.ID.VER_PC = verPC;
}

// Valid and named are different things. Channels 12 to 15 lie inside the table and count as valid,
// yet they return the same placeholders as 16 and -1, which are outside it.
TEST(JOV420, ChannelTable) {
    struct Row {
        int ch;
        const char* name;
        const char* unit;
        double factor;
        const char* format;
    };
    // The degree sign is written as its two UTF-8 bytes, and the C stands in a literal of its own.
    // Joined to the escape, the C would be read as a further hex digit of \xB0.
    const Row rows[] = {
        {0, "BAT", "V", 0.0012, "0.0"},     {1, "T", "\xC2\xB0" "C", 0.1, "0.0"},
        {2, "RH", "%rH", 0.1, "0.0"},       {3, "p", "mbar", 0.1, "0"},
        {4, "L", "lux", 8, "0"},            {5, "L level", "lux", 8, "0"},
        {6, "Pos x", "g", 0.004, "0.000"},  {7, "Pos y", "g", 0.004, "0.000"},
        {8, "Pos z", "g", 0.004, "0.000"},  {9, "T(RH)", "\xC2\xB0" "C", 0.1, "0.0"},
        {10, "T(p)", "\xC2\xB0" "C", 0.1, "0.0"}, {11, "Marker", "", 1, "0"},
        {12, "?", "?", 1, ""},              {15, "?", "?", 1, ""},
        {16, "?", "?", 1, ""},              {-1, "?", "?", 1, ""},
    };
    const TJOV420 jov;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ch);
        EXPECT_EQ(jov.getChName(row.ch), row.name);
        EXPECT_EQ(jov.getChUnit(row.ch), row.unit);
        EXPECT_EQ(jov.getChFactor(row.ch), row.factor);
        EXPECT_EQ(jov.getChFormat(row.ch), row.format);
    }
    EXPECT_TRUE(jov.isValidChannel(0));
    EXPECT_TRUE(jov.isValidChannel(15));
    EXPECT_FALSE(jov.isValidChannel(16));
    EXPECT_FALSE(jov.isValidChannel(-1));
}

// At protocol 1.00 the value is raw times the fixed channel factor, and gain, offset and the
// fitted flag have no effect: 235 * 0.1 = 23.5. From 1.01 a fitted channel gives raw * gain +
// offset, so -100 * 0.5 - 10 = -60, and a channel that is not fitted gives the raw number without
// the factor.
TEST(JOV420, EnvironmentValues) {
    struct Row {
        const char* name;
        std::uint16_t verPC;
        int ch;
        std::int16_t raw;
        bool fitted;
        float gain;
        float offset;
        float expected;
    };
    const Row rows[] = {
        {"factor at 1.00", 0x0100, 1, 235, true, 1, 0, 23.5f},
        {"factor ignores gain at 1.00", 0x0100, 1, 235, true, 2, 5, 23.5f},
        {"battery factor", 0x0100, 0, 3000, false, 1, 0, 3.6f},
        {"negative light", 0x0100, 4, -3, false, 1, 0, -24.0f},
        {"unknown channel factor 1", 0x0100, 13, 7, false, 1, 0, 7.0f},
        {"gain and offset at 1.01", 0x0101, 1, 235, true, 1, 0, 235.0f},
        {"gain and offset applied", 0x0101, 2, -100, true, 0.5f, -10, -60.0f},
        {"not fitted gives raw", 0x0101, 1, 235, false, 0.5f, -10, 235.0f},
        {"extreme raw", 0x0102, 3, -32768, true, 0.1f, 0, static_cast<float>(static_cast<double>(0.1f) * -32768)},
        {"channel 16", 0x0101, 16, 235, true, 1, 0, 0.0f},
        {"channel -1", 0x0100, -1, 235, true, 1, 0, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TJOV420 jov;
        setVersions(jov, row.verPC);
        // Channels 16 and -1 have no array element to fill, so those rows are checked only through
        // calcChValue, which must return 0 for them.
        if (row.ch >= 0 && row.ch < kChannelCount) {
            auto& channel = jov.MEASUREMENTS.channels[static_cast<std::size_t>(row.ch)];
            channel.bEnabled = row.fitted;
            channel.gain = row.gain;
            channel.offset = row.offset;
            channel.raw = row.raw;
            // getChValue converts the raw value stored in the model, while calcChValue takes it as
            // an argument. Both must agree for the same channel.
            EXPECT_EQ(jov.getChValue(row.ch), row.expected);
        }
        EXPECT_EQ(jov.calcChValue(row.ch, row.raw), row.expected);
    }
}

TEST(JOV420, ChannelValueOutsideTheTableIsZero) {
    TJOV420 jov;
    EXPECT_EQ(jov.getChValue(16), 0.0f);
    EXPECT_EQ(jov.getChValue(-1), 0.0f);
    EXPECT_EQ(jov.getChValue(1000), 0.0f);
}

// Bit 5 of info selects the sensor. ADXL345 counts are divided by 250 and ADXL372 counts by 160,
// after bit 0 is cleared: 251 becomes 250 and gives 1.0 g, and 0x0321 (801) becomes 800 and gives
// 5.0 g. Left in place, that bit would give 1.004 and 5.00625, which the comparison would reject.
// An axis outside 0 to 2 gives 0.
TEST(JOV420, ShockSamplesBeforeCalibration) {
    struct Row {
        const char* name;
        int axis;
        std::uint8_t info;
        std::int16_t raw;
        float expected;
    };
    const Row rows[] = {
        {"ADXL345 bit 0 cleared", 1, 0x20, 251, 1.0f},
        {"ADXL345 negative", 0, 0x20, -250, -1.0f},
        {"ADXL345 ignores rate bits", 2, 0x27, 250, 1.0f},
        {"ADXL372 6400 Hz", 1, 0x04, 0x0321, 5.0f},
        {"ADXL372 x marker", 0, 0x00, 0x0321, 5.0f},
        {"ADXL372 negative", 2, 0x01, static_cast<std::int16_t>(0xFCE0), -5.0f},
        {"ADXL372 fraction", 0, 0x02, 8, 0.05f},
        {"ADXL372 most negative", 0, 0x03, -32768, -204.8f},
        {"axis 3", 3, 0x20, 250, 0.0f},
        {"axis -1", -1, 0x00, 800, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TJOV420 jov;
        EXPECT_FLOAT_EQ(jov.calcShockValue(row.axis, row.info, row.raw), row.expected);
    }
}

// Each polynomial adds its index to the value, so the result names the
// polynomial that was applied.
TEST(JOV420, ShockPolynomialSelection) {
    // ADXL345 samples use polynomials 0 to 2 by axis, whatever the rate code. ADXL372 samples use
    // 6 to 8 at rate code 4 and 9 to 11 at the other codes tested. Code 5 belongs to the second
    // group although getShockFrequency reports 6400 Hz for it too.
    struct Row {
        const char* name;
        int axis;
        std::uint8_t info;
        int polynomial;
    };
    const Row rows[] = {
        {"ADXL345 x", 0, 0x20, 0},      {"ADXL345 z at code 4", 2, 0x24, 2},
        {"ADXL372 6400 Hz y", 1, 0x04, 7}, {"ADXL372 400 Hz x", 0, 0x00, 9},
        {"ADXL372 3200 Hz z", 2, 0x03, 11}, {"ADXL372 code 5 y", 1, 0x05, 10},
        {"continuation bit kept out", 1, 0x44, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TJOV420 jov;
        jov.CAL_SHOCK_INT.bEnabled = true;
        for (int i = 0; i < kPolynomialCount; ++i) {
            // The fields are the flag, then the factors of v squared and v, then the constant.
            // Each polynomial therefore returns v plus 100 times its index, steps wide enough to
            // tell apart: ADXL372 axis 1 at code 4 gives 5 + 700 = 705.
            jov.CAL_SHOCK_INT.polynomial[static_cast<std::size_t>(i)] = {true, 0, 1, static_cast<float>(100 * i)};
        }
        // A fresh model has calibration switched off, so it supplies the value before any
        // polynomial.
        const float uncalibrated = TJOV420().calcShockValue(row.axis, row.info, 0x0321);
        EXPECT_FLOAT_EQ(jov.calcShockValue(row.axis, row.info, 0x0321), uncalibrated + 100.0f * row.polynomial);
    }
}

TEST(JOV420, ShockCalibrationAppliesInternalThenUser) {
    TJOV420 jov;
    // Axis 1, ADXL372 at 6400 Hz: 5.0 g before calibration, polynomial 7.
    jov.CAL_SHOCK_INT.bEnabled = true;
    jov.CAL_SHOCK_INT.polynomial[7] = {true, 0, 2, 1};  // 2v + 1
    jov.CAL_SHOCK_USER.bEnabled = true;
    jov.CAL_SHOCK_USER.polynomial[7] = {true, 0.5f, 0, 0};  // v^2 / 2
    // The order of the two stages matters. Internal first gives 2 * 5 + 1 = 11 and then 121 / 2 =
    // 60.5, whereas user first would give 12.5 and then 26.
    EXPECT_FLOAT_EQ(jov.calcShockValue(1, 0x04, 0x0321), 60.5f);  // (2*5+1)^2/2

    struct Row {
        const char* name;
        bool intEnabled;
        bool intFlag;
        bool userEnabled;
        bool userFlag;
        float expected;
    };
    // A stage takes part only when its block is enabled and the flag of the chosen polynomial is
    // set as well. The rows switch off one or the other, and a stage left out passes the value on
    // unchanged.
    const Row rows[] = {
        {"none", false, true, false, true, 5.0f},
        {"internal only", true, true, false, true, 11.0f},
        {"user only", false, true, true, true, 12.5f},
        {"flags off", true, false, true, false, 5.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        jov.CAL_SHOCK_INT.bEnabled = row.intEnabled;
        jov.CAL_SHOCK_INT.polynomial[7].flag = row.intFlag;
        jov.CAL_SHOCK_USER.bEnabled = row.userEnabled;
        jov.CAL_SHOCK_USER.polynomial[7].flag = row.userFlag;
        EXPECT_FLOAT_EQ(jov.calcShockValue(1, 0x04, 0x0321), row.expected);
    }
}

// Page words reach the conversions in two byte orders: environment values
// and ADXL345 samples little-endian, ADXL372 samples big-endian.
TEST(JOV420, PageWordsInTheirByteOrder) {
    // TPageInfo cannot be created while readData is unimplemented. The empty body is enough
    // because setLink supplies the bytes and no controller is read.
    class Reader : public TPageInfo {
    public:
        void readData(TBaseController&, int) override {}
    };
    // Three words that are read in turn, so the order of the checks below matters: EB 00 is 235
    // low byte first, FB 00 is 251 low byte first, and 03 21 is 0x0321 high byte first.
    const std::uint8_t bytes[] = {0xEB, 0x00, 0xFB, 0x00, 0x03, 0x21};
    Reader page;
    page.setLink(0, bytes);
    TJOV420 jov;
    setVersions(jov, 0x0100);
    EXPECT_FLOAT_EQ(jov.calcChValue(1, static_cast<std::int16_t>(page.ReadWordLH())), 23.5f);
    EXPECT_FLOAT_EQ(jov.calcShockValue(1, 0x20, static_cast<std::int16_t>(page.ReadWordLH())), 1.0f);
    EXPECT_FLOAT_EQ(jov.calcShockValue(1, 0x04, static_cast<std::int16_t>(page.ReadWordHL())), 5.0f);
}

// The defaults have to leave a value as it is: 0 * v * v + 1 * v + 0 is v, and gain 1 with offset
// 0 gives the raw number back. A calibration that was not filled in thus changes nothing.
TEST(JOV420, PolynomialDefaultIsIdentity) {
    const TCalShockPolynomial p;
    EXPECT_FALSE(p.flag);
    EXPECT_EQ(p.x2, 0.0f);
    EXPECT_EQ(p.x1, 1.0f);
    EXPECT_EQ(p.x0, 0.0f);
    const TMeasurementChannel channel;
    EXPECT_EQ(channel.gain, 1.0f);
    EXPECT_EQ(channel.offset, 0.0f);
}

TEST(JOV420, ShockFrequencyAndSensor) {
    // Codes 5 to 7 report the same frequency as code 4.
    const std::int64_t expected[] = {400, 800, 1600, 3200, 6400, 6400, 6400, 6400};
    for (std::uint8_t code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(TJOV420::getShockFrequency(code), expected[code]);
        // With the upper five bits set as well, the result must stay the same: only the low three
        // bits carry the rate code.
        EXPECT_EQ(TJOV420::getShockFrequency(static_cast<std::uint8_t>(0xF8 | code)), expected[code]);
    }
    EXPECT_TRUE(TJOV420::isShockADXL345(0x20));
    // Bit 5 alone decides. 0xFF has it set among all the others, and 0xDF has every bit except
    // that one.
    EXPECT_TRUE(TJOV420::isShockADXL345(0xFF));
    EXPECT_FALSE(TJOV420::isShockADXL345(0xDF));
}

TEST(JOV420, ShockThresholdCounts) {
    struct Row {
        const char* name;
        double level;
        std::uint16_t count;
    };
    const Row rows[] = {
        {"5 g", 5.0, 80},          {"zero", 0.0, 0},
        {"half rounds to even down", 0.03125, 0}, {"half rounds to even up", 0.09375, 2},
        {"just below a half", 0.0312, 0}, {"largest", 4095.9375, 65535},
        {"too large clamps", 1e9, 65535}, {"negative clamps", -5.0, 0},
        {"not a number", std::nan(""), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TJOV420::convertShockLevelToJov(TShockMode::tSHOCKMODE_ADXL372_HI, row.level), row.count);
    }
    // The way back divides by 16, with the same scale for both sensors' modes: 80 / 16 = 5 g.
    EXPECT_EQ(TJOV420::convertJovToShockLevel(TShockMode::tSHOCKMODE_ADXL345_1, 80), 5.0);
    EXPECT_EQ(TJOV420::convertJovToShockLevel(TShockMode::tSHOCKMODE_ADXL372_LO, 65535), 4095.9375);
    // The light conversions return 0 in both directions here, even for inputs that are not zero.
    EXPECT_EQ(TJOV420::convertJovToLightLevel(1234), 0.0);
    EXPECT_EQ(TJOV420::convertLightLevelToJov(99.0), 0);
}

TEST(JOV420, StateWords) {
    struct Row {
        int bit;
        TStateItem item;
    };
    const Row rows[] = {
        {0, TStateItem::tSTATE_POWERUP},        {1, TStateItem::tSTATE_ALARM},
        {2, TStateItem::tSTATE_ACOK},           {3, TStateItem::tSTATE_CHARGING},
        {4, TStateItem::tSTATE_RECV},           {5, TStateItem::tSTATE_MEASURED},
        {8, TStateItem::tSTATE_FORMATTING},     {9, TStateItem::tSTATE_FORMATTED},
        {12, TStateItem::tSTATE_PIN_DEVICE_OK}, {13, TStateItem::tSTATE_PIN_CAL_OK},
        {14, TStateItem::tSTATE_PIN_SHOCK_OK},  {15, TStateItem::tSTATE_FACTORY},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bit);
        const TState state = TJOV420::convertJovToState(static_cast<std::uint16_t>(1u << row.bit));
        EXPECT_EQ(state, TState{row.item});
    }
    // These four bits of the device word have no state item and must be dropped without a trace.
    for (int ignored : {6, 7, 10, 11}) {
        SCOPED_TRACE(ignored);
        EXPECT_TRUE(TJOV420::convertJovToState(static_cast<std::uint16_t>(1u << ignored)).empty());
    }
    // The set numbers its items without the gaps in the device word. Sixteen set bits therefore
    // leave twelve items, which fill bits 0 to 11.
    EXPECT_EQ(TJOV420::convertJovToState(0xFFFF).bits(), 0x0FFF);

    EXPECT_EQ(TJOV420::convertJovToState2(0x0001), TState2{TState2Item::tSTATE2_MEM_EMPTY});
    // 0x0024 is bits 2 and 5.
    EXPECT_EQ(TJOV420::convertJovToState2(0x0024),
              (TState2{TState2Item::tSTATE2_REC_ACTIVE, TState2Item::tSTATE2_ACK_READOUT}));
    // Bits 6 to 15 of the second state word are ignored.
    EXPECT_EQ(TJOV420::convertJovToState2(0xFFC0), TState2{});
}

// The low hex digit holds the ODR code, the next one the BW code, bits 8 and 9 the HPF code, and
// bits 10 to 13 the four flags. So 0x0612 reads as ODR code 2, BW code 1, HPF code 2 and bit 10,
// HPFdisabled.
TEST(JOV420, ShockControlWord) {
    const TShockCtrl all{TShockCtrlODR::tODR_6400HZ, TShockCtrlBW::tBW_1600HZ, TShockCtrlHPF::tHPF_3, true, true,
                         true, true};
    EXPECT_EQ(TJOV420::convertShockCtrlToJov(all), 0x3F34);
    EXPECT_EQ(TJOV420::convertJovToShockCtrl(0x3F34), all);
    // Codes above 4 become 0; bits 14-15 carry nothing.
    const TShockCtrl fallback = TJOV420::convertJovToShockCtrl(0xC0F5);
    EXPECT_EQ(fallback, TShockCtrl{});
    const TShockCtrl hpfOnly = TJOV420::convertJovToShockCtrl(0x0612);
    EXPECT_EQ(hpfOnly.ODR, TShockCtrlODR::tODR_1600HZ);
    EXPECT_EQ(hpfOnly.BW, TShockCtrlBW::tBW_400HZ);
    EXPECT_EQ(hpfOnly.HPF, TShockCtrlHPF::tHPF_2);
    EXPECT_TRUE(hpfOnly.HPFdisabled);
    EXPECT_FALSE(hpfOnly.LPFdisabled);
}

// The type name depends on the class alone. A known version needs class 26151 together with a
// protocol version from 1.00 to 1.02, so 0x00FF and 0x0103 just miss the range on either side.
TEST(JOV420, TypeAndVersions) {
    TJOV420 jov;
    jov.ID.MCLASS = 26150;
    EXPECT_EQ(jov.getTypeStr(), "?");
    jov.ID.MCLASS = 26151;
    EXPECT_EQ(jov.getTypeStr(), "JOV420");
    EXPECT_EQ(jov.getTestStr(), "");

    struct Row {
        std::uint16_t mclass;
        std::uint16_t verPC;
        bool known;
    };
    const Row rows[] = {
        {26151, 0x0100, true},  {26151, 0x0101, true},  {26151, 0x0102, true}, {26151, 0x0103, false},
        {26151, 0x00FF, false}, {26151, 0x0200, false}, {26151, 0x0000, false}, {26150, 0x0101, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.mclass << " " << row.verPC);
        EXPECT_EQ(jov.isKnownVersion(row.mclass, row.verPC), row.known);
    }
}

// With the layout check, a feature needs a protocol version above 1.00 and also a layout word
// above 0x0100. The first row has large words but the old protocol, the third has the newer
// protocol but words exactly at the limit, and both yield nothing.
TEST(JOV420, Availability) {
    struct Row {
        const char* name;
        std::uint16_t verPC;
        std::uint16_t usr2, int2, usr3, int3;
        bool alarm, shockUser, shockInt, envUser, envInt, shockCalc;
    };
    const Row rows[] = {
        {"1.00 has nothing", 0x0100, 0x0200, 0x0200, 0x0200, 0x0200, false, false, false, false, false, false},
        {"1.01 without layout", 0x0101, 0, 0, 0, 0, false, false, false, false, false, false},
        {"layout word $0100 is not above", 0x0101, 0x0100, 0x0100, 0x0100, 0x0100, false, false, false, false, false,
         false},
        {"user words", 0x0101, 0x0101, 0, 0x0101, 0, true, true, false, true, false, true},
        {"internal words", 0x0102, 0, 0x0101, 0, 0x0101, false, false, true, false, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TJOV420 jov;
        setVersions(jov, row.verPC);
        jov.ConfigurationLayout.usr2 = row.usr2;
        jov.ConfigurationLayout.int2 = row.int2;
        jov.ConfigurationLayout.usr3 = row.usr3;
        jov.ConfigurationLayout.int3 = row.int3;
        EXPECT_EQ(jov.isAlarmAvailable(true), row.alarm);
        EXPECT_EQ(jov.isCalShockUserAvailable(true), row.shockUser);
        EXPECT_EQ(jov.isCalShockIntAvailable(true), row.shockInt);
        EXPECT_EQ(jov.isCalEnvUserAvailable(true), row.envUser);
        EXPECT_EQ(jov.isCalEnvIntAvailable(true), row.envInt);
        // This query takes no layout argument. It is true as soon as either the user or the
        // internal shock calibration is available.
        EXPECT_EQ(jov.isShockCalculationAvailable(), row.shockCalc);
        // Without the layout check only the protocol version counts.
        const bool above100 = row.verPC > 0x0100;
        EXPECT_EQ(jov.isAlarmAvailable(false), above100);
        EXPECT_EQ(jov.isCalShockUserAvailable(false), above100);
        EXPECT_EQ(jov.isCalShockIntAvailable(false), above100);
        EXPECT_EQ(jov.isCalEnvUserAvailable(false), above100);
        EXPECT_EQ(jov.isCalEnvIntAvailable(false), above100);
        EXPECT_EQ(jov.isChannelCalculationAvailable(), above100);
    }
}

// The firmware stays at 1.03 between the second and third step, so the local start appears because
// of the protocol version alone.
TEST(JOV420, FirmwareAndProtocolFeatures) {
    TJOV420 jov;
    setVersions(jov, 0x0101, 0x0102);
    EXPECT_FALSE(jov.canRead2Pages());
    EXPECT_FALSE(jov.hasJovName());
    EXPECT_FALSE(jov.hasUTC());
    setVersions(jov, 0x0102, 0x0103);
    EXPECT_TRUE(jov.canRead2Pages());
    EXPECT_TRUE(jov.hasJovName());
    EXPECT_FALSE(jov.hasLocalStart());
    setVersions(jov, 0x0300, 0x0103);
    EXPECT_TRUE(jov.hasLocalStart());
    EXPECT_TRUE(jov.hasUTC());
    EXPECT_EQ(jov.getUnit(), "");
}

TEST(JOV420, OwnsTheJOV420Geometry) {
    TJOV420 jov;
    TBaseMemInfo& geometry = jov.getMemInfo();
    // The accessor returns the base type, so the cast is what proves that the model created the
    // geometry of its own device.
    EXPECT_NE(dynamic_cast<TMemInfo4*>(&geometry), nullptr);
    EXPECT_EQ(geometry.getEndPageNo(), 32767u);
}

// A model whose every copied field differs from a default model.
void fillCopiedFields(TJOV420& jov) {
    setVersions(jov, 0x0102, 0x0103);
    jov.SN = 197121;
    jov.getMemInfo().setLastPageNo(4321);
    jov.ConfigurationLayout.usr2 = 0x0101;
    jov.ConfigurationLayout.int1 = 7;
    jov.CONFIG_TIME = 46000.5;
    jov.Password = 1234;
    jov.NewPassword = 5678;
    jov.STATE = TState{TStateItem::tSTATE_ALARM};
    jov.STATE2 = TState2{TState2Item::tSTATE2_MEM_FULL};
    jov.ERROR = 3;
    jov.ACCU_CAPACITY = 90;
    jov.SHOCK_MODE = TShockMode::tSHOCKMODE_ADXL372_LO;
    jov.SHOCK_LEVEL = 5;
    jov.SHOCK_RATE = 1.0 / 6400;
    jov.REC_START = TRecStart::tRECSTART_BY_KEY;
    jov.REC_RATE = 60;
    jov.LIGHT_LEVEL = 1;
    jov.MEASUREMENTS.channels[3] = {true, -5, 0.5f, 2};
    jov.TIME_DIFF = {true, 0.01};
    jov.REC_STARTTIME = {true, 46001};
    jov.MISSION_TEXT = "Mission";
    jov.OPERATOR_TEXT = "Operator";
    jov.ALARM_LIMITS.bEnabled = true;
    jov.ALARM_LIMITS.cfg = 1;
    jov.ALARM_LIMITS.channels[1] = {true, 2, -10, 40};
    jov.CAL_ENV_USER.bEnabled = true;
    jov.CAL_ENV_USER.info.sign = "ABCD";
    jov.CAL_ENV_USER.channels[2] = {true, 1.5f, 0.25f};
    jov.CAL_ENV_INT.info.certificate = 99;
    jov.CAL_SHOCK_USER.info.CalWriteMode = TCalWriteMode::tCWM_PIN;
    jov.CAL_SHOCK_USER.polynomial[4] = {true, 1, 2, 3};
    jov.CAL_SHOCK_INT.bEnabled = true;
    jov.CAL_SHOCK_INT.info.time = 45000;
    jov.INFO_RTC_TIME = {true, 1};
    jov.INFO_SYS_TIME = {true, 2};
    jov.INFO_RTC_STARTTIME = {true, 3};
    jov.CHANNELS_MASK_POR = 0x0FFF;
    jov.CHANNELS_ERROR = 4;
    jov.CHANNELS_ERROR_POR = 5;
    jov.REC_CTRL = 6;
    jov.REC_PAGE = 7;
    jov.INT1_CHANNELS_MASK = 8;
    jov.INT1_SHOCK372_CFG = {9, 10};
    jov.HAS_PIN = true;
    jov.PIN_LOCKED = true;
    jov.PIN_SUP = true;
}

// The fields are compared one at a time so that a failure names the one that differs. b is not
// const because getMemInfo() is not callable on a const model, and for a the const is cast away
// just to read the page number.
void expectCopiedFieldsEqual(const TJOV420& a, TJOV420& b) {
    EXPECT_EQ(a.ID, b.ID);
    EXPECT_EQ(a.SN, b.SN);
    EXPECT_EQ(const_cast<TJOV420&>(a).getMemInfo().getLastPageNo(), b.getMemInfo().getLastPageNo());
    EXPECT_EQ(a.ConfigurationLayout, b.ConfigurationLayout);
    EXPECT_EQ(a.CONFIG_TIME, b.CONFIG_TIME);
    EXPECT_EQ(a.Password, b.Password);
    EXPECT_EQ(a.NewPassword, b.NewPassword);
    EXPECT_EQ(a.STATE, b.STATE);
    EXPECT_EQ(a.STATE2, b.STATE2);
    EXPECT_EQ(a.ERROR, b.ERROR);
    EXPECT_EQ(a.ACCU_CAPACITY, b.ACCU_CAPACITY);
    EXPECT_EQ(a.SHOCK_MODE, b.SHOCK_MODE);
    EXPECT_EQ(a.SHOCK_LEVEL, b.SHOCK_LEVEL);
    EXPECT_EQ(a.SHOCK_RATE, b.SHOCK_RATE);
    EXPECT_EQ(a.REC_START, b.REC_START);
    EXPECT_EQ(a.REC_RATE, b.REC_RATE);
    EXPECT_EQ(a.LIGHT_LEVEL, b.LIGHT_LEVEL);
    EXPECT_EQ(a.MEASUREMENTS, b.MEASUREMENTS);
    EXPECT_EQ(a.TIME_DIFF, b.TIME_DIFF);
    EXPECT_EQ(a.REC_STARTTIME, b.REC_STARTTIME);
    EXPECT_EQ(a.MISSION_TEXT, b.MISSION_TEXT);
    EXPECT_EQ(a.OPERATOR_TEXT, b.OPERATOR_TEXT);
    EXPECT_EQ(a.ALARM_LIMITS, b.ALARM_LIMITS);
    EXPECT_EQ(a.CAL_ENV_USER, b.CAL_ENV_USER);
    EXPECT_EQ(a.CAL_ENV_INT, b.CAL_ENV_INT);
    EXPECT_EQ(a.CAL_SHOCK_USER, b.CAL_SHOCK_USER);
    EXPECT_EQ(a.CAL_SHOCK_INT, b.CAL_SHOCK_INT);
    EXPECT_EQ(a.INFO_RTC_TIME, b.INFO_RTC_TIME);
    EXPECT_EQ(a.INFO_SYS_TIME, b.INFO_SYS_TIME);
    EXPECT_EQ(a.INFO_RTC_STARTTIME, b.INFO_RTC_STARTTIME);
    EXPECT_EQ(a.CHANNELS_MASK_POR, b.CHANNELS_MASK_POR);
    EXPECT_EQ(a.CHANNELS_ERROR, b.CHANNELS_ERROR);
    EXPECT_EQ(a.CHANNELS_ERROR_POR, b.CHANNELS_ERROR_POR);
    EXPECT_EQ(a.REC_CTRL, b.REC_CTRL);
    EXPECT_EQ(a.REC_PAGE, b.REC_PAGE);
    EXPECT_EQ(a.INT1_CHANNELS_MASK, b.INT1_CHANNELS_MASK);
    EXPECT_EQ(a.INT1_SHOCK372_CFG, b.INT1_SHOCK372_CFG);
    EXPECT_EQ(a.HAS_PIN, b.HAS_PIN);
    EXPECT_EQ(a.PIN_LOCKED, b.PIN_LOCKED);
    EXPECT_EQ(a.PIN_SUP, b.PIN_SUP);
}

TEST(JOV420, CopyFromCopiesTheConfiguration) {
    TJOV420 source;
    fillCopiedFields(source);
    TJOV420 target;
    target.copyFrom(source);
    expectCopiedFieldsEqual(source, target);

    // A deep copy: changing the source afterwards leaves the copy alone.
    source.CAL_ENV_USER.info.sign = "WXYZ";
    // The last page number lives in the geometry object, so this shows that the copy has its own
    // geometry and does not share the source's.
    source.getMemInfo().setLastPageNo(1);
    EXPECT_EQ(target.CAL_ENV_USER.info.sign, "ABCD");
    EXPECT_EQ(target.getMemInfo().getLastPageNo(), 4321u);
}

// The target gets non-default values and the source keeps defaults or gets different ones. Either
// way, a field copied by mistake changes the target and is noticed.
TEST(JOV420, CopyFromLeavesDecoderAndRecordStateAlone) {
    TJOV420 source;
    fillCopiedFields(source);
    source.SYNC = 2;
    source.TIME_SHOCK = 111;
    source.TEST_REC_CTRL = 1;
    source.TEST_PAGE_WRITE_PTR = 1;
    source.MissionData.sTitle = "source";
    source.MissionData.bValid = true;

    TJOV420 target;
    target.SYNC = 1;
    target.TIME_SHOCK = 5;
    target.TIME_ENV = 6;
    target.POS = 2;
    target.ST = 1;
    target.DT = 160;
    target.SHOCKS = 3;
    target.SHOCK_PAGE = 4;
    target.WAIT_FOR_SYNC = true;
    target.REC_INFO = 0x44;
    target.REC_X = 1;
    target.REC_Y = 2;
    target.REC_Z = 3;
    target.TEST_REC_CTRL = 9;
    target.TEST_REC_PAGE = 10;
    target.TEST_REC_FORMATPAGE = 11;
    target.TEST_POS_SHOCK = 12;
    target.TEST_POS_ENV = 13;
    target.TEST_CANCEL_FORMATPAGE = 14;
    target.TEST_PAGE_CTRL = 15;
    target.TEST_PAGE_SHOCK = 16;
    target.TEST_PAGE_ENV = 17;
    target.TEST_PAGE_READ_PTR = 18;
    target.TEST_PAGE_WRITE_PTR = 19;
    target.MissionData.sTitle = "target";
    target.MissionData.rec_fast_rate = 0.5;

    target.copyFrom(source);
    EXPECT_EQ(target.MissionData.sTitle, "target");
    // The source has bValid set, so false here shows that the mission record was not touched.
    EXPECT_FALSE(target.MissionData.bValid);
    EXPECT_EQ(target.MissionData.rec_fast_rate, 0.5);
    EXPECT_EQ(target.SYNC, 1);
    EXPECT_EQ(target.TIME_SHOCK, 5);
    EXPECT_EQ(target.TIME_ENV, 6);
    EXPECT_EQ(target.POS, 2);
    EXPECT_EQ(target.ST, 1);
    EXPECT_EQ(target.DT, 160);
    EXPECT_EQ(target.SHOCKS, 3);
    EXPECT_EQ(target.SHOCK_PAGE, 4);
    EXPECT_TRUE(target.WAIT_FOR_SYNC);
    EXPECT_EQ(target.REC_INFO, 0x44);
    EXPECT_EQ(target.REC_X, 1);
    EXPECT_EQ(target.REC_Y, 2);
    EXPECT_EQ(target.REC_Z, 3);
    EXPECT_EQ(target.TEST_REC_CTRL, 9);
    EXPECT_EQ(target.TEST_REC_PAGE, 10);
    EXPECT_EQ(target.TEST_REC_FORMATPAGE, 11);
    EXPECT_EQ(target.TEST_POS_SHOCK, 12);
    EXPECT_EQ(target.TEST_POS_ENV, 13);
    EXPECT_EQ(target.TEST_CANCEL_FORMATPAGE, 14);
    EXPECT_EQ(target.TEST_PAGE_CTRL, 15);
    EXPECT_EQ(target.TEST_PAGE_SHOCK, 16);
    EXPECT_EQ(target.TEST_PAGE_ENV, 17);
    EXPECT_EQ(target.TEST_PAGE_READ_PTR, 18);
    EXPECT_EQ(target.TEST_PAGE_WRITE_PTR, 19);
}

TEST(JOV420, CreateCopyIsAnOwnedJOV420) {
    TJOV420 source;
    fillCopiedFields(source);
    std::unique_ptr<TBaseJov> copy = source.createCopy();
    auto* jov = dynamic_cast<TJOV420*>(copy.get());
    ASSERT_NE(jov, nullptr);
    ASSERT_NE(jov, &source);
    expectCopiedFieldsEqual(source, *jov);
    // Two models sharing one geometry would pass the comparison above, so the addresses are
    // checked as well.
    EXPECT_NE(&jov->getMemInfo(), &source.getMemInfo());
}

// Copying a model onto itself must not clear a field before it is read. The result is compared
// with a second model filled in the same way, because comparing jov with itself would prove
// nothing.
TEST(JOV420, CopyFromItselfKeepsEverything) {
    TJOV420 jov;
    fillCopiedFields(jov);
    jov.copyFrom(jov);
    TJOV420 reference;
    fillCopiedFields(reference);
    expectCopiedFieldsEqual(reference, jov);
}

}  // namespace
