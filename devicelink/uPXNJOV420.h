// TJOV420: everything the device tool knows about one JOV420 shock logger:
// identity, state, configuration, measured channel values, alarm limits,
// calibration data, the running state of the page decoder and the mission
// data written into data files. It also owns the channel table and every
// conversion from raw logger words to physical values.
//
// Byte order is not this class's business: callers hand over words already
// assembled from their frames (environment values little-endian, ADXL372
// shock words big-endian on the page). The conversions work on the values.
//
// No lock guards a model: one transfer thread at a time fills a controller's
// models, the UI thread reads them after the transfer's final message.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "datafile/uMissionData.h"
#include "devicelink/TSmallSet.h"
#include "devicelink/ubJOV.h"

namespace jov::devicelink {

// Shock sensor and range: ADXL345 +-15 g, ADXL372 +-100 g at the high or low
// sample rate.
enum class TShockMode : std::uint8_t { tSHOCKMODE_ADXL345_1, tSHOCKMODE_ADXL345_2, tSHOCKMODE_ADXL372_HI, tSHOCKMODE_ADXL372_LO };
enum class TRecStart : std::uint8_t { tRECSTART_IMMEDIATELY, tRECSTART_BY_TIME, tRECSTART_BY_KEY };

enum class TStateItem : std::uint8_t {
    tSTATE_POWERUP,
    tSTATE_ALARM,
    tSTATE_ACOK,
    tSTATE_CHARGING,
    tSTATE_RECV,
    tSTATE_MEASURED,
    tSTATE_FORMATTING,
    tSTATE_FORMATTED,
    tSTATE_PIN_DEVICE_OK,
    tSTATE_PIN_CAL_OK,
    tSTATE_PIN_SHOCK_OK,
    tSTATE_FACTORY,
};
using TState = TSmallSet<TStateItem, std::uint16_t>;

enum class TState2Item : std::uint8_t {
    tSTATE2_MEM_EMPTY,
    tSTATE2_MEM_FULL,
    tSTATE2_REC_ACTIVE,
    tSTATE2_REC_PREPARE,
    tSTATE2_PIN_DEVICE,
    tSTATE2_ACK_READOUT,
};
using TState2 = TSmallSet<TState2Item, std::uint8_t>;

enum class TShockCtrlODR : std::uint8_t { tODR_400HZ, tODR_800HZ, tODR_1600HZ, tODR_3200HZ, tODR_6400HZ };
enum class TShockCtrlBW : std::uint8_t { tBW_200HZ, tBW_400HZ, tBW_800HZ, tBW_1600HZ, tBW_3200HZ };
enum class TShockCtrlHPF : std::uint8_t { tHPF_0, tHPF_1, tHPF_2, tHPF_3 };
enum class TCalWriteMode : std::uint8_t { tCWM_UNCHANGED, tCWM_CLEAR, tCWM_SET, tCWM_PIN };

struct TShockCtrl {
    TShockCtrlODR ODR = TShockCtrlODR::tODR_400HZ;
    TShockCtrlBW BW = TShockCtrlBW::tBW_200HZ;
    TShockCtrlHPF HPF = TShockCtrlHPF::tHPF_0;
    bool HPFdisabled = false;
    bool LPFdisabled = false;
    bool FilterSettle16MS = false;
    bool LowNoiseEnabled = false;
    bool operator==(const TShockCtrl&) const = default;
};

// A date-time (days since 1899-12-30, local time) that may be missing.
struct TTime {
    bool bValid = false;
    double time = 0;
    bool operator==(const TTime&) const = default;
};

// Feature availability words; a word above $0100 marks the feature present.
struct TConfigurationLayout {
    std::uint16_t int1 = 0;
    std::uint16_t int2 = 0;  // internal shock calibration
    std::uint16_t int3 = 0;  // internal environment calibration
    std::uint16_t usrA = 0;
    std::uint16_t usr0 = 0;
    std::uint16_t usr1 = 0;
    std::uint16_t usr2 = 0;  // user shock calibration and alarm limits
    std::uint16_t usr3 = 0;  // user environment calibration
    bool operator==(const TConfigurationLayout&) const = default;
};

constexpr int kChannelCount = 16;
constexpr int kPolynomialCount = 12;

struct TMeasurementChannel {
    bool bEnabled = false;  // fitted: its bit is set in the logger's channel mask
    std::int16_t raw = 0;   // last measured raw value
    float gain = 1;
    float offset = 0;
    bool operator==(const TMeasurementChannel&) const = default;
};
struct TMeasurementData {
    std::array<TMeasurementChannel, kChannelCount> channels{};
    bool operator==(const TMeasurementData&) const = default;
};

struct TAlarmChannel {
    bool flag = false;       // limit active for this channel
    std::uint16_t mode = 0;  // 1-based alarm mode
    float p1 = 0;            // limit values in the channel's unit
    float p2 = 0;
    bool operator==(const TAlarmChannel&) const = default;
};
struct TAlarmLimits {
    bool bEnabled = false;  // the logger holds an alarm configuration
    std::uint16_t cfg = 0;  // configuration word sent with the alarm mask
    std::array<TAlarmChannel, kChannelCount> channels{};
    bool operator==(const TAlarmLimits&) const = default;
};

struct TCalInfo {
    TCalWriteMode CalWriteMode = TCalWriteMode::tCWM_UNCHANGED;
    std::uint16_t cfg = 0;  // calibration mask word
    std::uint32_t PIN = 0;
    double time = 0;   // calibration date-time
    std::string sign;  // four-character signature
    std::uint32_t certificate = 0;
    bool operator==(const TCalInfo&) const = default;
};

struct TCalEnvChannel {
    bool flag = false;
    float gain = 0;
    float ofs = 0;
    bool operator==(const TCalEnvChannel&) const = default;
};
struct TCalEnvData {
    bool bEnabled = false;
    TCalInfo info;
    std::array<TCalEnvChannel, kChannelCount> channels{};
    bool operator==(const TCalEnvData&) const = default;
};

// value' = x2 * v^2 + x1 * v + x0; the identity when the logger supplies none.
struct TCalShockPolynomial {
    bool flag = false;
    float x2 = 0;
    float x1 = 1;
    float x0 = 0;
    bool operator==(const TCalShockPolynomial&) const = default;
};
struct TCalShockData {
    bool bEnabled = false;
    TCalInfo info;
    std::array<TCalShockPolynomial, kPolynomialCount> polynomial{};
    bool operator==(const TCalShockData&) const = default;
};

class TJOV420 : public TJov {
public:
    static constexpr std::uint16_t kVersionPC100 = 0x0100;

    TJOV420();
    ~TJOV420() override;
    TJOV420(const TJOV420&) = delete;
    TJOV420& operator=(const TJOV420&) = delete;

    // A new model filled by copyFrom(*this); the caller owns it.
    std::unique_ptr<TBaseJov> createCopy() const override;
    // The identity and geometry, then everything a transfer learns from the
    // logger (when jov is a TJOV420). Not copied: the decoder state,
    // MissionData and the record and page state fields (TEST_*).
    void copyFrom(const TBaseJov& jov) override;
    bool isValidChannel(int ch) const override;
    std::string getChName(int ch) const override;
    std::string getChUnit(int ch) const override;
    // calcChValue of the channel's last raw value; 0 outside 0..15.
    float getChValue(int ch) const override;
    TBaseMemInfo& getMemInfo() override;
    TBasePageInfoRef getREF_PageInfo() const override;
    bool isKnownVersion(std::uint16_t mclass, std::uint16_t ver_pc) const override;
    std::string getTypeStr() const override;
    std::string getTestStr() const override;
    // Environment value of a raw word, in the channel's unit.
    virtual float calcChValue(int ch, std::int16_t value) const;
    // Shock sample of axis ch (0..2) in g, calibrated; hinfo is the page kind.
    virtual float calcShockValue(int ch, std::uint8_t hinfo, std::int16_t value) const;

    double getChFactor(int ch) const;
    // Display mask of the channel's values; empty for a channel without a
    // table entry.
    std::string getChFormat(int ch) const;
    // getChValue formatted with the channel's mask and the process's format
    // settings; "?" for a channel without a table entry.
    std::string getChValueStr(int ch) const;
    std::string getUnit() const { return {}; }

    static float calcShockADXL345(std::int16_t value);
    static float calcShockADXL372(std::int16_t value);
    // Sample rate in Hz of ADXL372 data by bits 0-2 of the page kind.
    static std::int64_t getShockFrequency(std::uint8_t info);
    static bool isShockADXL345(std::uint8_t info);

    static TState convertJovToState(std::uint16_t ctrl);
    static TState2 convertJovToState2(std::uint16_t ctrl);
    // The logger counts the threshold in 0.0625 g; the mode changes nothing.
    static double convertJovToShockLevel(TShockMode mode, std::uint16_t level);
    static std::uint16_t convertShockLevelToJov(TShockMode mode, double level);
    // The light threshold is not used: both directions yield 0.
    static double convertJovToLightLevel(std::uint16_t level);
    static std::uint16_t convertLightLevelToJov(double level);
    static TShockCtrl convertJovToShockCtrl(std::uint16_t ctrl);
    static std::uint16_t convertShockCtrlToJov(const TShockCtrl& ctrl);

    bool isAlarmAvailable(bool bCheckConfigurationLayout) const;
    bool isCalShockUserAvailable(bool bCheckConfigurationLayout) const;
    bool isCalShockIntAvailable(bool bCheckConfigurationLayout) const;
    bool isCalEnvUserAvailable(bool bCheckConfigurationLayout) const;
    bool isCalEnvIntAvailable(bool bCheckConfigurationLayout) const;
    bool isChannelCalculationAvailable() const;
    bool isShockCalculationAvailable() const;
    // The readout may fetch two consecutive pages in one request.
    bool canRead2Pages() const;
    bool hasLocalStart() const;
    bool hasUTC() const;
    bool hasJovName() const;

    double CONFIG_TIME = 0;
    TConfigurationLayout ConfigurationLayout;
    std::uint32_t Password = 0;     // PIN that unlocks the logger (0 = none)
    std::uint32_t NewPassword = 0;  // PIN for the next PIN write (0 removes it)
    bool HAS_PIN = false;
    bool PIN_LOCKED = false;
    bool PIN_SUP = false;
    TState STATE;
    TState2 STATE2;
    std::uint16_t ERROR = 0;
    std::uint16_t ACCU_CAPACITY = 0;
    TShockMode SHOCK_MODE = TShockMode::tSHOCKMODE_ADXL345_1;
    double SHOCK_LEVEL = 0;  // g
    double SHOCK_RATE = 0;   // seconds per shock sample of the event being decoded
    TRecStart REC_START = TRecStart::tRECSTART_IMMEDIATELY;
    std::uint16_t REC_RATE = 0;  // seconds
    float LIGHT_LEVEL = 0;
    TMeasurementData MEASUREMENTS;
    TTime TIME_DIFF;  // PC clock minus logger clock, days
    TTime REC_STARTTIME;
    std::string MISSION_TEXT;
    std::string OPERATOR_TEXT;
    TAlarmLimits ALARM_LIMITS;
    TCalEnvData CAL_ENV_USER;
    TCalEnvData CAL_ENV_INT;
    TCalShockData CAL_SHOCK_USER;
    TCalShockData CAL_SHOCK_INT;
    TTime INFO_RTC_TIME;
    TTime INFO_SYS_TIME;
    TTime INFO_RTC_STARTTIME;
    std::uint16_t CHANNELS_MASK_POR = 0;
    std::uint16_t CHANNELS_ERROR = 0;
    std::uint16_t CHANNELS_ERROR_POR = 0;
    std::uint8_t REC_CTRL = 0;
    std::uint16_t REC_PAGE = 0;

    // Running state of the page decoder, meaningful during one readout.
    // Times are ticks of 1/1024000 s since 2000-01-01.
    int SYNC = 0;  // 0 no event open, 1 waiting for ADXL372 sync, 2 synchronised
    std::int64_t TIME_SHOCK = 0;
    std::int64_t TIME_ENV = 0;
    int POS = 0;  // axis 0..2 inside an ADXL372 triple
    int ST = 0;
    std::int64_t DT = 0;  // ticks per shock sample
    int SHOCKS = 0;
    int SHOCK_PAGE = 0;
    bool WAIT_FOR_SYNC = false;
    std::uint8_t REC_INFO = 0;  // page kind of the event's first page
    std::uint16_t REC_X = 0;
    std::uint16_t REC_Y = 0;
    std::uint16_t REC_Z = 0;

    std::uint16_t INT1_CHANNELS_MASK = 0;
    std::array<std::uint16_t, 2> INT1_SHOCK372_CFG{};

    // The mission data block of the data file, filled by the file writer.
    datafile::TMissionData MissionData;

    // Record and page state of the logger (device state sequence).
    std::uint8_t TEST_REC_CTRL = 0;
    std::uint16_t TEST_REC_PAGE = 0;
    std::uint16_t TEST_REC_FORMATPAGE = 0;
    std::uint16_t TEST_POS_SHOCK = 0;
    std::uint16_t TEST_POS_ENV = 0;
    std::uint16_t TEST_CANCEL_FORMATPAGE = 0;
    std::uint8_t TEST_PAGE_CTRL = 0;
    std::uint8_t TEST_PAGE_SHOCK = 0;
    std::uint8_t TEST_PAGE_ENV = 0;
    std::uint8_t TEST_PAGE_READ_PTR = 0;
    std::uint8_t TEST_PAGE_WRITE_PTR = 0;

private:
    float applyShockCalibration(const TCalShockData& cal, int index, float value) const;
};

}  // namespace jov::devicelink
