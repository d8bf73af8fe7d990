// What the simulated logger holds for its command set: configuration,
// texts, channels with raw values, alarm limits, calibrations, clocks,
// state words, PIN and flash memory. SimState carries one SimDevice; the
// handlers of SimCommandSet read and change it.
//
// Texts and signatures are kept as the logger stores them: Windows-1252
// bytes. Times are kept as the logger keeps them: seconds since 2000-01-01
// (configuration, system and calibration times) or calendar bytes (clocks).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jov::testsim {

constexpr int kSimChannels = 16;
constexpr int kSimPolynomials = 12;
constexpr std::size_t kSimTextLength = 24;
constexpr std::size_t kSimPageSize = 264;

// Bits of the state words (1/16) that the simulated logger drives itself.
namespace SimStateBit {
constexpr std::uint16_t Measured = 1u << 5;
constexpr std::uint16_t Formatting = 1u << 8;
constexpr std::uint16_t Formatted = 1u << 9;
constexpr std::uint16_t PinDeviceOk = 1u << 12;  // derived: no PIN, or unlocked
constexpr std::uint16_t Factory = 1u << 15;      // derived: factory mode on
}  // namespace SimStateBit
namespace SimState2Bit {
constexpr std::uint16_t MemEmpty = 1u << 0;
constexpr std::uint16_t RecActive = 1u << 2;
constexpr std::uint16_t RecPrepare = 1u << 3;
constexpr std::uint16_t PinDevice = 1u << 4;  // derived: a PIN is set
constexpr std::uint16_t AckReadout = 1u << 5;
}  // namespace SimState2Bit

// A clock as the logger reports it (12/0, 12/2, 12/3): one byte per field,
// day and month counted from 0, the year from 2000. Any bytes may be held,
// also ones that form no valid date.
struct SimCalendar {
    std::uint8_t second = 0;
    std::uint8_t minute = 0;
    std::uint8_t hour = 0;
    std::uint8_t dayIndex = 0;
    std::uint8_t monthIndex = 0;
    std::uint8_t yearOffset = 0;
    bool operator==(const SimCalendar&) const = default;
};

struct SimAlarm {
    std::uint16_t mode = 0;
    float p1 = 0;
    float p2 = 0;
    bool operator==(const SimAlarm&) const = default;
};

// Section 0: written between its clear (2/17) and its activation (2/16);
// the reading commands answer from the active copy.
struct SimConfiguration {
    std::uint16_t shockMode = 0;
    std::uint16_t shockLimit = 80;  // counts of 0.0625 g
    std::uint16_t sensorsCfg = 0;
    std::uint16_t lightLevel = 0;
    std::uint16_t recCfg = 0;  // start: 1 by time, 2 by key, else immediately
    std::uint16_t recRate = 60;
    std::string missionText = std::string(kSimTextLength, ' ');
    std::string operatorText = std::string(kSimTextLength, ' ');
    std::uint16_t alarmCfg = 0;
    std::uint16_t alarmMask = 0;
    std::array<SimAlarm, kSimChannels> alarms{};
    std::uint32_t configTime = 0xFFFFFFFF;  // all ones: never configured
    bool operator==(const SimConfiguration&) const = default;
};

struct SimCalibrationInfo {
    std::uint16_t cfg = 0;
    std::uint16_t mask = 0;  // channels or polynomials calibrated
    std::uint32_t time = 0;  // seconds since 2000
    std::string sign = "    ";
    std::uint32_t certificate = 0;
    std::uint32_t pin = 0;
};

struct SimEnvCalibration {
    SimCalibrationInfo info;
    std::array<float, kSimChannels> gain{};
    std::array<float, kSimChannels> ofs{};
};

// Coefficients indexed by power: value' = c[2] v^2 + c[1] v + c[0]. The
// coefficient index of the writing commands is the power.
struct SimShockCalibration {
    SimCalibrationInfo info;
    std::array<std::array<float, 3>, kSimPolynomials> coeff = identity();

    static std::array<std::array<float, 3>, kSimPolynomials> identity() {
        std::array<std::array<float, 3>, kSimPolynomials> result{};
        for (auto& polynomial : result) polynomial = {0.0f, 1.0f, 0.0f};
        return result;
    }
};

struct SimDevice {
    // 1/4: configuration word, fitted channels, battery capacity.
    std::uint16_t cfgWord = 0;
    std::uint16_t channelMask = 0x0FFF;
    std::uint16_t accuCapacity = 1000;
    // Live raw values (1/48) and the per-channel conversion (5/1).
    std::array<std::int16_t, kSimChannels> raw{};
    std::array<float, kSimChannels> gain = ones();
    std::array<float, kSimChannels> offset{};
    // 1/17.
    std::uint16_t channelsMaskPor = 0x0FFF;
    std::uint16_t channelsError = 0;
    std::uint16_t channelsErrorPor = 0;
    // 5/0: feature availability words (above $0100: present).
    std::uint16_t usrA = 0, usr0 = 0, usr1 = 0, usr2 = 0, usr3 = 0;
    std::uint16_t int1 = 0, int2 = 0, int3 = 0;

    SimConfiguration config;         // active
    SimConfiguration pendingConfig;  // being written
    bool configOpen = false;         // section 0 cleared and not yet activated

    SimEnvCalibration calEnvUser;
    SimEnvCalibration calEnvInt;
    SimShockCalibration calShockUser;
    SimShockCalibration calShockInt;

    SimCalendar rtc;
    SimCalendar rtcStart;
    SimCalendar recStart;
    std::uint32_t sysTime = 0;  // seconds since 2000

    // Record and page state (1/32, 1/33).
    std::uint8_t recCtrl = 0;
    std::uint16_t recPage = 0;
    std::uint16_t recFormatPage = 0;
    std::uint16_t posShock = 0;
    std::uint16_t posEnv = 0;
    std::uint16_t cancelFormatPage = 0;
    std::uint8_t pageCtrl = 0;
    std::uint8_t pageShock = 0;
    std::uint8_t pageEnv = 0;
    std::uint8_t pageReadPtr = 0;
    std::uint8_t pageWritePtr = 0;

    // Formatting: 2/20 answers formatStartReply (1 = started); each 1/20
    // advances formatStep pages until formatPages, then reports 2.
    std::uint16_t formatStartReply = 1;
    std::uint16_t formatState = 0;
    std::uint16_t formatPages = 100;
    std::uint16_t formatCurrent = 0;
    std::uint16_t formatStep = 50;

    // PIN (section 10). Without a PIN every unlock succeeds.
    std::uint32_t pin = 0;
    std::uint32_t pendingPin = 0;
    bool pinOpen = false;
    bool unlocked = false;
    // A firmware that locks itself when its PIN changes: the next unlock
    // must carry the new PIN.
    bool relockOnNewPin = false;

    std::uint8_t startRecordResult = 1;  // byte 1 of the 2/8 reply
    bool measuring = false;
    std::uint16_t softResetGuard = 0;  // word 2/128 must carry
    int softResets = 0;
    // Changing commands the logger disregarded: locked by a PIN, or a
    // section write outside its open section.
    int ignoredWhileLocked = 0;
    int ignoredOutsideSection = 0;

    // Factory commands (15).
    bool factoryMode = false;
    std::uint16_t factoryGuard = 0;         // word 15/0 must carry to switch factory mode on
    std::uint16_t factorySectionGuard = 0;  // word of 15/6 and 15/7
    int factorySectionCommands = 0;
    std::uint16_t sensorCfg = 0x0FFF;
    std::uint16_t shockCfg0 = 0;
    std::uint16_t shockCfg1 = 0;

    // Flash: page n from byte n x kSimPageSize; bytes beyond read as $FF.
    std::vector<std::uint8_t> flash;

private:
    static std::array<float, kSimChannels> ones() {
        std::array<float, kSimChannels> result{};
        result.fill(1.0f);
        return result;
    }
};

}  // namespace jov::testsim
