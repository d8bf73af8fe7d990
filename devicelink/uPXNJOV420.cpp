/*
 * Turns raw logger words into channel values, shock samples in g and typed state, turns some
 * settings back into words, and derives from version numbers which features a logger has.
 * Environment values take their scale from the channel table or from the gains in MEASUREMENTS.
 * Shock samples are scaled for their sensor and then pass through the internal and the user
 * calibration. These results rest on members filled from outside, so ID, ConfigurationLayout, the
 * gains and the calibration data must be loaded before values are calculated. The static
 * conversions use no model state and can be called at any time.
 */
#include "devicelink/uPXNJOV420.h"

#include <cmath>
#include <string_view>

#include "common/ubJovID.h"
#include "devicelink/uPageInfoPXNJOV420.h"
#include "devicelink/ubMemInfo.h"

namespace jov::devicelink {

namespace {

// One row per logger channel: display name and unit (the data file takes
// its units from here), the factor of raw values when the logger supplies
// no gain and offset, and the display mask.
struct ChannelDesc {
    std::string_view name;
    std::string_view unit;
    double factor;
    std::string_view format;
};

// The row position is the channel number, so a row inserted or moved would rename and rescale the
// channels after it. The twelve rows serve channels 0..11.
constexpr ChannelDesc kChannelDescs[] = {
    {"BAT", "V", 0.0012, "0.0"},     {"T", "°C", 0.1, "0.0"},        {"RH", "%rH", 0.1, "0.0"},
    {"p", "mbar", 0.1, "0"},         {"L", "lux", 8, "0"},           {"L level", "lux", 8, "0"},
    {"Pos x", "g", 0.004, "0.000"},  {"Pos y", "g", 0.004, "0.000"}, {"Pos z", "g", 0.004, "0.000"},
    {"T(RH)", "°C", 0.1, "0.0"},     {"T(p)", "°C", 0.1, "0.0"},     {"Marker", "", 1, "0"},
};
constexpr ChannelDesc kUnknownChannel{"?", "?", 1, ""};

// Accepts any number: outside 0..11 it yields the "?" row with factor 1. Channels 12..15 pass
// isValidChannel and still end up there.
const ChannelDesc& channelDesc(int ch) {
    constexpr int kKnown = static_cast<int>(std::size(kChannelDescs));
    return ch >= 0 && ch < kKnown ? kChannelDescs[ch] : kUnknownChannel;
}

constexpr std::uint8_t kKindADXL345 = 0x20;
constexpr std::uint8_t kRateCodeMask = 0x07;
constexpr std::uint8_t kRateCode6400 = 4;
constexpr double kShockLevelStep = 0.0625;  // g per count
// Compared with "greater than", so a layout word of exactly $0100 still counts as absent.
constexpr std::uint16_t kLayoutPresent = 0x0100;

// Which polynomial of a calibration serves an axis: ADXL345 data use 0..2,
// ADXL372 data at rate code 4 use 6..8, other ADXL372 data 9..11.
int polynomialIndex(int axis, std::uint8_t hinfo) {
    // The sensor bit is tested first because ADXL345 pages ignore the rate code here. For axis 1,
    // page kind $24 gives 1, $04 gives 7 and $03 gives 10.
    if (TJOV420::isShockADXL345(hinfo)) return axis;
    if ((hinfo & kRateCodeMask) == kRateCode6400) return axis + 6;
    return axis + 9;
}

bool bit(std::uint16_t word, int n) { return ((word >> n) & 1u) != 0; }

}  // namespace

// getMemInfo dereferences FMemInfo without a check, so it has to be set here.
TJOV420::TJOV420() { FMemInfo = std::make_unique<TMemInfo4>(); }

TJOV420::~TJOV420() = default;

// The copy constructor is deleted, so the copy starts from default values and copyFrom fills it;
// whatever copyFrom leaves out keeps its default.
std::unique_ptr<TBaseJov> TJOV420::createCopy() const {
    auto copy = std::make_unique<TJOV420>();
    copy->copyFrom(*this);
    return copy;
}

void TJOV420::copyFrom(const TBaseJov& jov) {
    TJov::copyFrom(jov);
    const auto* other = dynamic_cast<const TJOV420*>(&jov);
    // The base part has already been taken over here, so a model of another class still passes on
    // its base data. The list below is kept by hand: a new member is lost in copies until it is
    // added.
    if (other == nullptr || other == this) return;
    ConfigurationLayout = other->ConfigurationLayout;
    CONFIG_TIME = other->CONFIG_TIME;
    Password = other->Password;
    NewPassword = other->NewPassword;
    STATE = other->STATE;
    STATE2 = other->STATE2;
    ERROR = other->ERROR;
    ACCU_CAPACITY = other->ACCU_CAPACITY;
    SHOCK_MODE = other->SHOCK_MODE;
    SHOCK_LEVEL = other->SHOCK_LEVEL;
    SHOCK_RATE = other->SHOCK_RATE;
    REC_START = other->REC_START;
    REC_RATE = other->REC_RATE;
    LIGHT_LEVEL = other->LIGHT_LEVEL;
    MEASUREMENTS = other->MEASUREMENTS;
    TIME_DIFF = other->TIME_DIFF;
    REC_STARTTIME = other->REC_STARTTIME;
    MISSION_TEXT = other->MISSION_TEXT;
    OPERATOR_TEXT = other->OPERATOR_TEXT;
    ALARM_LIMITS = other->ALARM_LIMITS;
    CAL_ENV_USER = other->CAL_ENV_USER;
    CAL_ENV_INT = other->CAL_ENV_INT;
    CAL_SHOCK_USER = other->CAL_SHOCK_USER;
    CAL_SHOCK_INT = other->CAL_SHOCK_INT;
    INFO_RTC_TIME = other->INFO_RTC_TIME;
    INFO_SYS_TIME = other->INFO_SYS_TIME;
    INFO_RTC_STARTTIME = other->INFO_RTC_STARTTIME;
    CHANNELS_MASK_POR = other->CHANNELS_MASK_POR;
    CHANNELS_ERROR = other->CHANNELS_ERROR;
    CHANNELS_ERROR_POR = other->CHANNELS_ERROR_POR;
    REC_CTRL = other->REC_CTRL;
    REC_PAGE = other->REC_PAGE;
    INT1_CHANNELS_MASK = other->INT1_CHANNELS_MASK;
    INT1_SHOCK372_CFG = other->INT1_SHOCK372_CFG;
    HAS_PIN = other->HAS_PIN;
    PIN_LOCKED = other->PIN_LOCKED;
    PIN_SUP = other->PIN_SUP;
}

bool TJOV420::isValidChannel(int ch) const { return ch >= 0 && ch < kChannelCount; }

std::string TJOV420::getChName(int ch) const { return std::string(channelDesc(ch).name); }

std::string TJOV420::getChUnit(int ch) const { return std::string(channelDesc(ch).unit); }

double TJOV420::getChFactor(int ch) const { return channelDesc(ch).factor; }

float TJOV420::getChValue(int ch) const {
    if (!isValidChannel(ch)) return 0;
    return calcChValue(ch, MEASUREMENTS.channels[static_cast<std::size_t>(ch)].raw);
}

std::string TJOV420::getChFormat(int ch) const { return std::string(channelDesc(ch).format); }

TBaseMemInfo& TJOV420::getMemInfo() { return *FMemInfo; }

TBasePageInfoRef TJOV420::getREF_PageInfo() const {
    // The lambda captures nothing, so it stays usable after this model is gone; each call makes a
    // new page info.
    return [] { return std::make_unique<TPageInfoJOV420>(); };
}

bool TJOV420::isKnownVersion(std::uint16_t mclass, std::uint16_t ver_pc) const {
    // High byte 1 and low byte 0..2, that is $0100 to $0102.
    return mclass == common::kClassJOV420 && (ver_pc >> 8) == 1 && (ver_pc & 0xFF) <= 2;
}

std::string TJOV420::getTypeStr() const { return ID.MCLASS == common::kClassJOV420 ? "JOV420" : "?"; }

std::string TJOV420::getTestStr() const { return {}; }

// Up to protocol 1.00 the table factor applies: raw 235 on channel 1 gives 23.5 °C. Above it a
// fitted channel uses its own gain and offset, and a channel not fitted returns the raw number
// unscaled.
float TJOV420::calcChValue(int ch, std::int16_t value) const {
    if (!isValidChannel(ch)) return 0;
    if (!isChannelCalculationAvailable()) return static_cast<float>(value * getChFactor(ch));
    const TMeasurementChannel& channel = MEASUREMENTS.channels[static_cast<std::size_t>(ch)];
    if (channel.bEnabled) {
        return static_cast<float>(static_cast<double>(channel.gain) * value + static_cast<double>(channel.offset));
    }
    return static_cast<float>(value);
}

float TJOV420::calcShockValue(int ch, std::uint8_t hinfo, std::int16_t value) const {
    // Also keeps the polynomial index within the array: axis 2 plus 9 is 11, the last of the
    // twelve entries.
    if (ch < 0 || ch > 2) return 0;
    // Bit 0 marks the x word in ADXL372 streams; it is not part of the value.
    const auto word = static_cast<std::int16_t>(static_cast<std::uint16_t>(value) & 0xFFFEu);
    // Scaling must come first, because the polynomials work on g and not on counts. An ADXL372
    // word $0641 loses bit 0, becomes 1600 and gives 10 g. The user polynomial then works on the
    // result of the internal one, so the two cannot be swapped.
    float result = isShockADXL345(hinfo) ? calcShockADXL345(word) : calcShockADXL372(word);
    const int index = polynomialIndex(ch, hinfo);
    result = applyShockCalibration(CAL_SHOCK_INT, index, result);
    return applyShockCalibration(CAL_SHOCK_USER, index, result);
}

float TJOV420::applyShockCalibration(const TCalShockData& cal, int index, float value) const {
    const TCalShockPolynomial& p = cal.polynomial[static_cast<std::size_t>(index)];
    // Both the whole calibration and this polynomial must be marked present; otherwise the value
    // passes through unchanged.
    if (!cal.bEnabled || !p.flag) return value;
    const double v = value;
    return static_cast<float>(static_cast<double>(p.x2) * v * v + static_cast<double>(p.x1) * v +
                              static_cast<double>(p.x0));
}

float TJOV420::calcShockADXL345(std::int16_t value) { return static_cast<float>(value * 0.004); }

float TJOV420::calcShockADXL372(std::int16_t value) { return static_cast<float>(value / 16.0 * 0.1); }

std::int64_t TJOV420::getShockFrequency(std::uint8_t info) {
    switch (info & kRateCodeMask) {
        case 0: return 400;
        case 1: return 800;
        case 2: return 1600;
        case 3: return 3200;
        // Takes code 4 and also codes 5 to 7.
        default: return 6400;
    }
}

bool TJOV420::isShockADXL345(std::uint8_t info) { return (info & kKindADXL345) != 0; }

// Word bits 0-5 are the first six members; 6, 7, 10 and 11 carry nothing.
TState TJOV420::convertJovToState(std::uint16_t ctrl) {
    struct BitToItem {
        int bit;
        TStateItem item;
    };
    static constexpr BitToItem kUpperBits[] = {
        {8, TStateItem::tSTATE_FORMATTING},     {9, TStateItem::tSTATE_FORMATTED},
        {12, TStateItem::tSTATE_PIN_DEVICE_OK}, {13, TStateItem::tSTATE_PIN_CAL_OK},
        {14, TStateItem::tSTATE_PIN_SHOCK_OK},  {15, TStateItem::tSTATE_FACTORY},
    };
    // The low six bits are taken over by position, so the order of the first six TStateItem
    // members is part of the word format. The upper bits need the table because their positions
    // differ from the member numbers: word bit 9 is member 7. Word $0201 gives tSTATE_POWERUP and
    // tSTATE_FORMATTED.
    TState state = TState::fromBits(static_cast<std::uint16_t>(ctrl & 0x3F));
    for (const auto& row : kUpperBits) {
        if (bit(ctrl, row.bit)) state.include(row.item);
    }
    return state;
}

TState2 TJOV420::convertJovToState2(std::uint16_t ctrl) {
    return TState2::fromBits(static_cast<std::uint8_t>(ctrl & 0x3F));
}

double TJOV420::convertJovToShockLevel(TShockMode, std::uint16_t level) { return level * kShockLevelStep; }

// Halves to even (the default rounding mode). A threshold the logger cannot
// hold is clamped to its range instead of wrapping around.
std::uint16_t TJOV420::convertShockLevelToJov(TShockMode, double level) {
    // 5 g gives 80 counts; 0.15625 g is 2.5 counts and becomes 2.
    const double count = std::nearbyint(level / kShockLevelStep);
    // Written as a negation so that NaN is caught together with zero and negative levels;
    // converting NaN to an integer is undefined.
    if (!(count > 0)) return 0;
    if (count >= 65535.0) return 65535;
    return static_cast<std::uint16_t>(count);
}

double TJOV420::convertJovToLightLevel(std::uint16_t) { return 0; }

std::uint16_t TJOV420::convertLightLevelToJov(double) { return 0; }

TShockCtrl TJOV420::convertJovToShockCtrl(std::uint16_t ctrl) {
    // A four-bit field can hold 0..15 but the enums end at 4, so larger codes fall back to 0. Word
    // $2043 gives 3200 Hz ODR, 3200 Hz bandwidth and low noise. HPF needs no such check, as its
    // two bits match its four members.
    const auto upTo4 = [](unsigned v) { return v <= 4 ? v : 0u; };
    TShockCtrl result;
    result.ODR = static_cast<TShockCtrlODR>(upTo4(ctrl & 0x0Fu));
    result.BW = static_cast<TShockCtrlBW>(upTo4((ctrl >> 4) & 0x0Fu));
    result.HPF = static_cast<TShockCtrlHPF>((ctrl >> 8) & 0x03u);
    result.HPFdisabled = bit(ctrl, 10);
    result.LPFdisabled = bit(ctrl, 11);
    result.FilterSettle16MS = bit(ctrl, 12);
    result.LowNoiseEnabled = bit(ctrl, 13);
    return result;
}

std::uint16_t TJOV420::convertShockCtrlToJov(const TShockCtrl& ctrl) {
    // The enum values go into the word as they are, so their order is part of the format. Bits 14
    // and 15 are always 0, and a word read with them set does not come back identical.
    unsigned word = static_cast<unsigned>(ctrl.ODR) | (static_cast<unsigned>(ctrl.BW) << 4) |
                    (static_cast<unsigned>(ctrl.HPF) << 8);
    if (ctrl.HPFdisabled) word |= 1u << 10;
    if (ctrl.LPFdisabled) word |= 1u << 11;
    if (ctrl.FilterSettle16MS) word |= 1u << 12;
    if (ctrl.LowNoiseEnabled) word |= 1u << 13;
    return static_cast<std::uint16_t>(word);
}

// Every feature needs a PC protocol above 1.00; with the layout check its
// availability word must mark it present as well.
namespace {
bool featureAvailable(std::uint16_t verPC, bool bCheckLayout, std::uint16_t layoutWord) {
    if (verPC <= TJOV420::kVersionPC100) return false;
    // Without the layout check the protocol version alone decides. With it, a layout not yet read
    // holds zeros and the feature counts as absent.
    return !bCheckLayout || layoutWord > kLayoutPresent;
}
}  // namespace

bool TJOV420::isAlarmAvailable(bool bCheckConfigurationLayout) const {
    // Tests the same word as isCalShockUserAvailable, so both give the same answer for the same
    // argument.
    return featureAvailable(ID.VER_PC, bCheckConfigurationLayout, ConfigurationLayout.usr2);
}

bool TJOV420::isCalShockUserAvailable(bool bCheckConfigurationLayout) const {
    return featureAvailable(ID.VER_PC, bCheckConfigurationLayout, ConfigurationLayout.usr2);
}

bool TJOV420::isCalShockIntAvailable(bool bCheckConfigurationLayout) const {
    return featureAvailable(ID.VER_PC, bCheckConfigurationLayout, ConfigurationLayout.int2);
}

bool TJOV420::isCalEnvUserAvailable(bool bCheckConfigurationLayout) const {
    return featureAvailable(ID.VER_PC, bCheckConfigurationLayout, ConfigurationLayout.usr3);
}

bool TJOV420::isCalEnvIntAvailable(bool bCheckConfigurationLayout) const {
    return featureAvailable(ID.VER_PC, bCheckConfigurationLayout, ConfigurationLayout.int3);
}

bool TJOV420::isChannelCalculationAvailable() const { return ID.VER_PC > kVersionPC100; }

bool TJOV420::isShockCalculationAvailable() const {
    return isCalShockUserAvailable(true) || isCalShockIntAvailable(true);
}

// Tests ID.VER, while the other feature checks here use ID.VER_PC; $0102 itself does not qualify.
bool TJOV420::canRead2Pages() const { return ID.VER > 0x0102; }

bool TJOV420::hasLocalStart() const { return ID.VER_PC >= 0x0300; }

bool TJOV420::hasUTC() const { return ID.VER_PC >= 0x0300; }

bool TJOV420::hasJovName() const { return ID.VER_PC > 0x0101; }

}  // namespace jov::devicelink
