// TCommandJOV420: the JOV420 logger's command set, one method per command,
// named F<command>_<sub>[_<variant>]_<action>. Each method clears the request
// frame, fills sub-command and parameters, exchanges it through the transfer
// and decodes the reply into its out-parameters. Retries and frame checks
// belong to the link layer, the command-byte check to TCommand::TransferCommand;
// no method retries or validates values itself.
//
// Request (8 bytes): 0 command | $80; 1 sub-command; 2..6 parameters (0 where
// a command sets none); 7 CRC-8.
// Reply: 8 bytes (command, six data bytes, CRC-8); command 5 answers 14 bytes
// (twelve data bytes); command 11 answers the page bytes asked for plus two.
// The replies of commands 2, 4 and 13 carry nothing the tool evaluates.
//
// Byte order: words (Wb), dwords (Db) and singles (Sb, IEEE bit pattern) at
// frame byte b travel least significant byte first. The class query of the
// base class is big-endian; the calendar differs between reading and writing
// (see the calendar helpers below).
//
// Times: "seconds-2000" is a Cardinal of seconds since 2000-01-01 00:00 local
// time; date-times are TDateTime (days since 1899-12-30, local time).
//
// Texts: the model holds UTF-8; the logger stores Windows-1252 bytes, four
// characters per write frame and twelve per read block. Characters outside
// Windows-1252 are written as "?".
//
// The command-15 (factory) methods exist only in the 32-bit x86 build;
// nothing calls them.
#pragma once

#include <cstdint>
#include <string>

#include "devicelink/ubCommand.h"
#include "platform/datetime.h"

namespace jov::devicelink {

using platform::TDateTime;

// Guard words the firmware compares before it obeys a soft reset (2/128),
// the factory mode (15/0) or a factory section command (15/6, 15/7). They
// travel as a word in request bytes 3..4. Their values are not known to us:
// the firmware's values belong here; 0 until then.
struct TCommandGuardWords {
    static constexpr std::uint16_t SoftReset = 0;
    static constexpr std::uint16_t FactoryMode = 0;
    static constexpr std::uint16_t FactorySection = 0;
};

class TCommandJOV420 : public TCommand {
public:
    // Length of the logger's mission and operator texts, and of one read block.
    static constexpr int kTextLength = 24;
    static constexpr int kTextBlockLength = 12;
    static constexpr int kTextFrameChars = 4;
    // Reply length of the block reads of command 5.
    static constexpr int kBlockReplyLength = 14;
    // Sections of 2/16 and 2/17.
    static constexpr std::uint8_t kSectionConfiguration = 0;
    static constexpr std::uint8_t kSectionPin = 10;

    using TCommand::TCommand;

    // Command 1: readings.
    void F1_2_getMaxBaudrate(std::uint8_t& BaudRate);
    // 24-bit serial number in bytes 1..3; byte 4 is ignored.
    void F1_3_getSN(std::uint32_t& SN);
    void F1_4_getCfg(std::uint16_t& cfg, std::uint16_t& channel_mask, std::uint16_t& accu);
    void F1_16_getState(std::uint16_t& state, std::uint16_t& state2, std::uint16_t& error);
    void F1_17_getChannelState(std::uint16_t& mask, std::uint16_t& error, std::uint16_t& error_after_POR);
    // state 1 running, 2 finished.
    void F1_20_getFormatState(std::uint16_t& state, std::uint16_t& pages, std::uint16_t& current_page);
    void F1_32_0_getRecordState(std::uint8_t& ctrl, std::uint16_t& page, std::uint16_t& formatpage);
    void F1_32_2_getRecordState(std::uint16_t& pos_shock, std::uint16_t& pos_env, std::uint16_t& cancel_formatpage);
    void F1_33_0_getPageState(std::uint8_t& ctrl, std::uint8_t& buffer_shock, std::uint8_t& buffer_env,
                              std::uint8_t& read_ptr, std::uint8_t& write_ptr);
    // Raw values of three channels, signed.
    void F1_48_getMeasurementValues(std::uint8_t ch0, std::uint8_t ch1, std::uint8_t ch2, std::int16_t& value1,
                                    std::int16_t& value2, std::int16_t& value3);

    // Command 2: actions.
    void F2_2_signal();
    void F2_6_startMeasurement();
    void F2_8_startRecord(std::uint8_t& res);
    void F2_9_stopRecord();
    // The outcome is read back with F1_16_getState.
    void F2_10_unlockPassword(std::uint8_t pwd_type, std::uint32_t pwd);
    void F2_11_ackRecordReadout();
    // Commits a section after writing (kSectionConfiguration, kSectionPin).
    void F2_16_activateSection(std::uint8_t section);
    // Clears a section before writing.
    void F2_17_clearSection(std::uint8_t section);
    // state 1 = started.
    void F2_20_startFormat(std::uint16_t& state);
    // 0 removes the PIN.
    void F2_30_setPassword(std::uint32_t pwd);
    // No reply; built in its own frame because it runs inside an exchange
    // (the link layer's baud change) while FPacketTx holds that request.
    void F2_32_setBaudrate(std::uint8_t idxBaudrate);
    // No reply: the firmware restarts.
    void F2_128_callSoftReset();

    // Command 3: configuration readings (values at bytes 3..6).
    void F3_0_getShockCfg(std::uint16_t& mode, std::uint16_t& limit);
    void F3_1_getSensorsCfg(std::uint16_t& cfg, std::uint16_t& light_level);
    void F3_2_getRecCfg(std::uint16_t& cfg, std::uint16_t& rate);
    void F3_30_getAlarmCfgMask(std::uint16_t& cfg, std::uint16_t& mask);
    void F3_40_0_getCalEnvCfgMask(std::uint16_t& cfg, std::uint16_t& mask);
    void F3_40_1_getIntCalEnvCfgMask(std::uint16_t& cfg, std::uint16_t& mask);
    void F3_50_0_getCalShockCfgMask(std::uint16_t& cfg, std::uint16_t& mask);
    void F3_50_1_getIntCalShockCfgMask(std::uint16_t& cfg, std::uint16_t& mask);
    // A logger never configured answers all ones, read as 2000-01-01 00:00.
    void F3_200_getConfigurationTime(TDateTime& time);

    // Command 4: configuration writes.
    void F4_0_setShockCfg(std::uint16_t mode, std::uint16_t limit);
    void F4_1_setSensorsCfg(std::uint16_t cfg, std::uint16_t light_level);
    void F4_2_setRecCfg(std::uint16_t cfg, std::uint16_t rate);
    // The first four characters of `text` (padded with spaces) at text
    // address addr.
    void F4_20_setMissionText(std::uint8_t addr, const std::string& text);
    void F4_21_setOperatorText(std::uint8_t addr, const std::string& text);
    void F4_30_setAlarmCfgMask(std::uint16_t cfg, std::uint16_t mask);
    void F4_31_setAlarmMode(std::uint8_t channel, std::uint16_t mode);
    void F4_32_setAlarmP1(std::uint8_t channel, float value);
    void F4_33_setAlarmP2(std::uint8_t channel, float value);
    void F4_40_0_setCalEnvCfgMask(std::uint16_t cfg, std::uint16_t mask);
    void F4_40_1_setCalEnvTime(TDateTime time);
    void F4_40_2_setCalEnvSign(const std::string& sign);
    void F4_40_3_setCalEnvCertificate(std::uint32_t certificate);
    void F4_40_4_setCalEnvPIN(std::uint32_t pin);
    void F4_41_setCalEnvGain(std::uint8_t channel, float gain);
    void F4_42_setCalEnvOfs(std::uint8_t channel, float ofs);
    void F4_50_0_setCalShockCfgMask(std::uint16_t cfg, std::uint16_t mask);
    void F4_50_1_setCalShockTime(TDateTime time);
    void F4_50_2_setCalShockSign(const std::string& sign);
    void F4_50_3_setCalShockCertificate(std::uint32_t certificate);
    void F4_50_4_setCalShockPIN(std::uint32_t pin);
    // Selector byte: polynomial in bits 2..7, coefficient index (coeff and 3)
    // in bits 0..1.
    void F4_51_setCalShockCoeff(std::uint8_t polynomial, std::uint8_t coeff, float value);
    void F4_200_setConfigurationTime(TDateTime time);

    // Command 5: block readings (14-byte replies).
    void F5_0_0_readConfigurationLayout(std::uint16_t& usrA, std::uint16_t& usr0, std::uint16_t& usr1,
                                        std::uint16_t& usr2, std::uint16_t& usr3);
    void F5_0_1_readIntConfigurationLayout(std::uint16_t& int1, std::uint16_t& int2, std::uint16_t& int3);
    void F5_1_getGainOfsEnv(std::uint8_t channel, float& gain, float& ofs);
    // Twelve characters from text address addr, untrimmed.
    void F5_20_getMissionText(std::uint8_t addr, std::string& text);
    void F5_21_getOperatorText(std::uint8_t addr, std::string& text);
    void F5_30_getAlarmValues(std::uint8_t channel, std::uint16_t& mode, float& p1, float& p2);
    void F5_40_0_getCalGainOfsEnv(std::uint8_t channel, float& gain, float& ofs);
    void F5_40_1_getIntCalGainOfsEnv(std::uint8_t channel, float& gain, float& ofs);
    // idx: 0 user environment, 1 user shock, 2 internal environment,
    // 3 internal shock.
    void F5_41_getCalInfo(std::uint8_t idx, TDateTime& time, std::string& sign, std::uint32_t& certificate);
    void F5_50_0_getCalShockCoeff(std::uint8_t polynomial, float& x2, float& x1, float& x0);
    void F5_50_1_getIntCalShockCoeff(std::uint8_t polynomial, float& x2, float& x1, float& x0);

    // Command 11: reads FPacketPage's length - 2 memory bytes from the start
    // of the page into FPacketPage (size it with setMemoryPageSize first).
    void F11_0_readFlashPage(int Page);

    // Command 12: clock readings. The calendar readings return false and
    // the value 0 when the logger's fields form no valid date and time.
    bool F12_0_getRtcTime(TDateTime& rtc_time);
    // Seconds-2000 system time; always true.
    bool F12_1_getSysTime(TDateTime& time);
    bool F12_2_getRtcStartTime(TDateTime& rtc_time);
    bool F12_3_getRecStartTime(TDateTime& rtc_time);

    // Command 13: clock writes (milliseconds are dropped).
    void F13_0_setRtcTime(TDateTime rtc_time);
    void F13_2_setRtcStartTime(TDateTime rtc_time);
    // The logger has no stop time: sends nothing.
    void F13_4_setRtcStopTime(TDateTime rtc_time);

#if defined(__i386__)
    // Command 15: factory commands.
    void F15_0_activateFactoryMode();
    void F15_0_deactivateFactoryMode();
    void F15_5_setSN(std::uint32_t sn);
    void F15_6_activateSection(std::uint8_t section);
    void F15_7_clearSection(std::uint8_t section);
    void F15_16_getSensorCfg(std::uint16_t& mask);
    void F15_17_setSensorCfg(std::uint16_t mask);
    void F15_18_getShockCfg(std::uint16_t& cfg0, std::uint16_t& cfg1);
    void F15_19_setShockCfg(std::uint16_t cfg0, std::uint16_t cfg1);
    void F15_34_0_setIntCalEnvCfgMask(std::uint16_t cfg, std::uint16_t mask);
    void F15_34_1_setIntCalEnvTime(TDateTime time);
    void F15_34_2_setIntCalEnvSign(const std::string& sign);
    void F15_34_3_setIntCalEnvCertificate(std::uint32_t certificate);
    void F15_34_16_setIntCalShockCfgMask(std::uint16_t cfg, std::uint16_t mask);
    void F15_34_17_setIntCalShockTime(TDateTime time);
    void F15_34_18_setIntCalShockSign(const std::string& sign);
    void F15_34_19_setIntCalShockCertificate(std::uint32_t certificate);
    void F15_35_setIntCalEnvGain(std::uint8_t channel, float gain);
    void F15_36_setIntCalEnvOfs(std::uint8_t channel, float ofs);
    void F15_37_setIntCalShockCoeff(std::uint8_t polynomial, std::uint8_t coeff, float ofs);
#endif

    // Whole texts as the device operations move them. Writing sends six
    // frames, text addresses 0, 4, ..., 20, with characters addr+1..addr+4
    // of the text (24 in all, blanks after its end). Reading joins the blocks
    // at addresses 0 and 12 and trims characters of codes 0..32 from both ends.
    void writeMissionText(const std::string& text);
    void writeOperatorText(const std::string& text);
    std::string readMissionText();
    std::string readOperatorText();

private:
    // FPacketTx cleared, with the sub-command and byte 2 set.
    TPacket& request(std::uint8_t sub, std::uint8_t byte2 = 0);
    // Sends FPacketTx as `command`; the 8-byte reply.
    const TPacket& exchange(std::uint8_t command);
    // Sends FPacketTx as command 5; the 14-byte reply.
    const TPacket& exchangeBlock();

    void readWords135(std::uint8_t command, std::uint8_t sub, std::uint8_t byte2, std::uint16_t& w1, std::uint16_t& w3,
                      std::uint16_t& w5);
    void readWords35(std::uint8_t command, std::uint8_t sub, std::uint8_t byte2, std::uint16_t& w3, std::uint16_t& w5);
    void writeWords35(std::uint8_t command, std::uint8_t sub, std::uint8_t byte2, std::uint16_t w3, std::uint16_t w5);
    void writeDWord3(std::uint8_t command, std::uint8_t sub, std::uint8_t byte2, std::uint32_t value);
    void writeSingle3(std::uint8_t command, std::uint8_t sub, std::uint8_t byte2, float value);
    void writeTime3(std::uint8_t command, std::uint8_t sub, std::uint8_t byte2, TDateTime time);
    void writeText4(std::uint8_t command, std::uint8_t sub, std::uint8_t byte2, const std::string& text);
    // Two singles at reply bytes 1 and 5 of a block read.
    void readSingles15(std::uint8_t sub, std::uint8_t byte2, std::uint8_t byte3, float& s1, float& s5);
    void readCoefficients(std::uint8_t polynomial, std::uint8_t variant, float& x2, float& x1, float& x0);
    void readTextBlock(std::uint8_t sub, std::uint8_t addr, std::string& text);
    void writeTextFrames(std::uint8_t sub, const std::string& text);
    std::string readText(std::uint8_t sub);
    bool readCalendar(std::uint8_t sub, TDateTime& value);
    void writeCalendar(std::uint8_t sub, TDateTime value);
};

}  // namespace jov::devicelink
