/*
 * Turns each numbered logger command into a request frame, sends it and unpacks the reply into the
 * caller's variables. Nearly all methods start with request, which refills the shared FPacketTx,
 * and then call exchange or exchangeBlock, which leave the reply in the members FPacketRx or
 * FPacketRxN. As these packets are reused, values have to be copied out of a reply before the next
 * exchange. Small helpers named after byte positions cover the recurring layouts, and the text
 * helpers cut long texts into frames and join them again.
 */
#include "devicelink/uCommandPXNJOV420.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "common/ucConvert.h"
#include "platform/cp1252.h"

namespace jov::devicelink {

namespace {

// Command numbers.
constexpr std::uint8_t kCmdRead = 1;
constexpr std::uint8_t kCmdAction = 2;
constexpr std::uint8_t kCmdGetConfig = 3;
constexpr std::uint8_t kCmdSetConfig = 4;
constexpr std::uint8_t kCmdReadBlock = 5;
constexpr std::uint8_t kCmdReadFlash = 11;
constexpr std::uint8_t kCmdGetClock = 12;
constexpr std::uint8_t kCmdSetClock = 13;
// Used only by the command 15 methods, which are compiled just where __i386__ is defined; on other
// targets the attribute keeps the compiler from warning about an unused constant.
[[maybe_unused]] constexpr std::uint8_t kCmdFactory = 15;

// Byte 2 of commands whose sub-command has variants.
constexpr std::uint8_t kUser = 0;
// Tells internal from user data when reading, in byte 2 or byte 3 depending on the command. In the
// calibration writes of command 4 the same byte 2 value 1 means kCalTime instead, so the two
// groups of constants must not be mixed.
constexpr std::uint8_t kInternal = 1;
constexpr std::uint8_t kCalCfgMask = 0;
constexpr std::uint8_t kCalTime = 1;
constexpr std::uint8_t kCalSign = 2;
constexpr std::uint8_t kCalCertificate = 3;
constexpr std::uint8_t kCalPin = 4;

// A configuration time the logger never had reads as all ones.
constexpr std::uint32_t kNoConfigurationTime = 0xFFFFFFFF;

// Reinterprets the 32 bits as a float without converting the number: 0x3F800000 gives 1.0, not
// 1065353216.
float getSingle(const TPacket& packet, int address) { return std::bit_cast<float>(packet.GetDWordLH(address)); }

void setSingle(TPacket& packet, int address, float value) {
    packet.SetDWordLH(address, std::bit_cast<std::uint32_t>(value));
}

// Seconds since 2000 as the logger's 32-bit count (clamped, so a time past
// its range does not wrap to an early date).
std::uint32_t toSec2000(TDateTime time) {
    const std::int64_t seconds = common::DateTimeToSec2000(time);
    // The minimum is taken in 64 bits, before narrowing. The cast alone would keep the low 32
    // bits, so 4294967296 seconds would turn into 0.
    return static_cast<std::uint32_t>(std::min<std::int64_t>(seconds, std::numeric_limits<std::uint32_t>::max()));
}

// The text as the logger stores it: one Windows-1252 byte per character,
// "?" for characters outside that code page.
std::string toLoggerText(const std::string& text) { return platform::Utf8ToCp1252(text, '?'); }

// Selector byte of a shock coefficient: polynomial in bits 2..7, index in 0..1.
std::uint8_t coefficientSelector(std::uint8_t polynomial, std::uint8_t coeff) {
    // Polynomial 5 with coefficient 2 gives (5 << 2) | 2 = 22. Only six bits are left for the
    // polynomial, so it must stay within 0..63; of coeff just the low two bits count.
    return static_cast<std::uint8_t>((polynomial << 2) | (coeff & 3));
}

// Cuts spaces, zero bytes and other control characters from both ends and leaves those inside the
// text alone. The unsigned cast matters where char is signed: UTF-8 bytes above 127 would
// otherwise compare as negative and be cut. If nothing is worth keeping, first is the end and last
// the beginning, hence the first < last test.
std::string trimControls(const std::string& text) {
    const auto keep = [](char c) { return static_cast<unsigned char>(c) > 32; };
    const auto first = std::find_if(text.begin(), text.end(), keep);
    const auto last = std::find_if(text.rbegin(), text.rend(), keep).base();
    return first < last ? std::string(first, last) : std::string();
}

}  // namespace

// ---------------------------------------------------------------- helpers

TPacket& TCommandJOV420::request(std::uint8_t sub, std::uint8_t byte2) {
    // Clearing comes before any field is set, so callers must add their own fields after this
    // call, not before it. The returned reference is FPacketTx itself, which lets them chain the
    // next setter.
    FPacketTx.Clear();
    FPacketTx.SetByte(1, sub);
    FPacketTx.SetByte(2, byte2);
    return FPacketTx;
}

// The result refers to FPacketRx, not to a copy; the next exchange overwrites it.
const TPacket& TCommandJOV420::exchange(std::uint8_t command) {
    TransferCommand(command, FPacketTx, FPacketRx);
    return FPacketRx;
}

const TPacket& TCommandJOV420::exchangeBlock() {
    // The size is set anew before every block transfer, so the offsets read by the callers do not
    // depend on what the packet was used for before.
    FPacketRxN.setSize(kBlockReplyLength);
    TransferCommand(kCmdReadBlock, FPacketTx, FPacketRxN);
    return FPacketRxN;
}

// Covers replies made of three words in bytes 1..6. Callers with single-byte fields in that area
// read the reply themselves.
void TCommandJOV420::readWords135(std::uint8_t command, std::uint8_t sub, std::uint8_t byte2, std::uint16_t& w1,
                                  std::uint16_t& w3, std::uint16_t& w5) {
    request(sub, byte2);
    const TPacket& reply = exchange(command);
    w1 = reply.GetWordLH(1);
    w3 = reply.GetWordLH(3);
    w5 = reply.GetWordLH(5);
}

// For replies whose values begin at byte 3; bytes 1 and 2 are not looked at.
void TCommandJOV420::readWords35(std::uint8_t command, std::uint8_t sub, std::uint8_t byte2, std::uint16_t& w3,
                                 std::uint16_t& w5) {
    request(sub, byte2);
    const TPacket& reply = exchange(command);
    w3 = reply.GetWordLH(3);
    w5 = reply.GetWordLH(5);
}

// The counterpart of readWords35, with the values at the same offsets. The reply is awaited but
// its content is not evaluated.
void TCommandJOV420::writeWords35(std::uint8_t command, std::uint8_t sub, std::uint8_t byte2, std::uint16_t w3,
                                  std::uint16_t w5) {
    request(sub, byte2).SetWordLH(3, w3);
    FPacketTx.SetWordLH(5, w5);
    exchange(command);
}

// The value fills bytes 3..6, the same room that writeWords35 gives to its two words.
void TCommandJOV420::writeDWord3(std::uint8_t command, std::uint8_t sub, std::uint8_t byte2, std::uint32_t value) {
    request(sub, byte2).SetDWordLH(3, value);
    exchange(command);
}

void TCommandJOV420::writeSingle3(std::uint8_t command, std::uint8_t sub, std::uint8_t byte2, float value) {
    setSingle(request(sub, byte2), 3, value);
    exchange(command);
}

// Sends whole seconds since 2000, so fractions of a second are not kept.
void TCommandJOV420::writeTime3(std::uint8_t command, std::uint8_t sub, std::uint8_t byte2, TDateTime time) {
    writeDWord3(command, sub, byte2, toSec2000(time));
}

void TCommandJOV420::writeText4(std::uint8_t command, std::uint8_t sub, std::uint8_t byte2, const std::string& text) {
    // Appending a full frame of spaces guarantees the loop below kTextFrameChars bytes even for an
    // empty text. Shorter texts end up padded with blanks, longer ones are cut to the frame.
    const std::string bytes = toLoggerText(text) + std::string(kTextFrameChars, ' ');
    TPacket& frame = request(sub, byte2);
    for (int i = 0; i < kTextFrameChars; ++i)
        frame.SetByte(3 + i, static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]));
    exchange(command);
}

// Byte 3 of the request is a further selector here, next to the one in byte 2. The two floats come
// back in bytes 1..4 and 5..8.
void TCommandJOV420::readSingles15(std::uint8_t sub, std::uint8_t byte2, std::uint8_t byte3, float& s1, float& s5) {
    request(sub, byte2).SetByte(3, byte3);
    const TPacket& reply = exchangeBlock();
    s1 = getSingle(reply, 1);
    s5 = getSingle(reply, 5);
}

// Byte 2 carries the plain polynomial number, not the packed form of coefficientSelector, because
// one reply brings all three coefficients, highest power first. Writing them takes one command per
// coefficient.
void TCommandJOV420::readCoefficients(std::uint8_t polynomial, std::uint8_t variant, float& x2, float& x1, float& x0) {
    request(50, polynomial).SetByte(3, variant);
    const TPacket& reply = exchangeBlock();
    x2 = getSingle(reply, 1);
    x1 = getSingle(reply, 5);
    x0 = getSingle(reply, 9);
}

// Returns the block as it stands, padding included; only readText trims. After the conversion to
// UTF-8 the string can be longer than kTextBlockLength bytes, so it must not be used to work out
// addresses.
void TCommandJOV420::readTextBlock(std::uint8_t sub, std::uint8_t addr, std::string& text) {
    request(sub, addr);
    const TPacket& reply = exchangeBlock();
    std::string bytes(kTextBlockLength, '\0');
    for (int i = 0; i < kTextBlockLength; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(reply.GetByte(1 + i));
    text = platform::Cp1252ToUtf8(bytes);
}

void TCommandJOV420::writeTextFrames(std::uint8_t sub, const std::string& text) {
    // Sliced in the logger's code page, where every character is one byte.
    const std::string bytes = toLoggerText(text);
    // Runs over the whole field whatever the text's length, so the blanks of later frames replace
    // what a longer, earlier text left there. Text beyond the last frame is dropped.
    for (int addr = 0; addr < kTextLength; addr += kTextFrameChars) {
        // Keeps the start within the string, since substr throws when it lies past the end. With 5
        // bytes of text and addr 8, first becomes 5, the slice is empty and writeText4 sends only
        // blanks.
        const std::size_t first = std::min(static_cast<std::size_t>(addr), bytes.size());
        // The slice goes back to UTF-8 because writeText4 expects that and converts to the
        // logger's code page itself.
        writeText4(kCmdSetConfig, sub, static_cast<std::uint8_t>(addr),
                   platform::Cp1252ToUtf8(bytes.substr(first, kTextFrameChars)));
    }
}

std::string TCommandJOV420::readText(std::uint8_t sub) {
    std::string first;
    std::string second;
    readTextBlock(sub, 0, first);
    readTextBlock(sub, kTextBlockLength, second);
    // Trimming waits until both blocks are joined; done per block, it would swallow a space that
    // falls on the seam between them.
    return trimControls(first + second);
}

// Calendar read: byte 1 second, 2 minute, 3 hour, 4 day - 1, 5 month - 1,
// 6 year - 2000.
bool TCommandJOV420::readCalendar(std::uint8_t sub, TDateTime& value) {
    request(sub);
    const TPacket& reply = exchange(kCmdGetClock);
    TDateTime date = 0;
    TDateTime time = 0;
    // Set before the checks, so a failed read leaves 0 and not the caller's former value.
    value = 0;
    // Bytes 6, 5 and 4 holding 24, 1 and 28 stand for 29 February 2024. With 23 in byte 6 that day
    // does not exist, and the method returns false.
    if (!platform::TryEncodeDate(2000 + reply.GetByte(6), reply.GetByte(5) + 1, reply.GetByte(4) + 1, date))
        return false;
    if (!platform::TryEncodeTime(reply.GetByte(3), reply.GetByte(2), reply.GetByte(1), 0, time)) return false;
    value = date + time;
    return true;
}

// Calendar written: byte 2 minute; 3 hour in bits 0..4 with second bits
// 0..2 in bits 5..7; 4 day - 1 in bits 0..4 with second bits 3..5 in bits
// 5..7; 5 month - 1; 6 year - 2000 (low 8 bits). Milliseconds are dropped.
void TCommandJOV420::writeCalendar(std::uint8_t sub, TDateTime value) {
    platform::DateTimeFields fields;
    // A value that cannot be split into fields is replaced by the start of 2000, and the command
    // is still sent.
    if (!platform::DecodeDateTime(value, fields)) platform::DecodeDateTime(common::kDateTime2000, fields);
    // Byte 2 is data in this command, not a variant, and is overwritten with the minute next.
    TPacket& frame = request(sub);
    frame.SetByte(2, static_cast<std::uint8_t>(fields.minute));
    // Byte 1 holds the sub-command, which leaves five bytes for six fields, so the seconds are
    // spread over the spare top bits of hour and day. For 13:45:37, second 37 is binary 100101:
    // its low bits 101 give 5 << 5 = 160, and with hour 13 the byte is 173.
    frame.SetByte(3, static_cast<std::uint8_t>((fields.hour & 0x1F) | ((fields.second & 0x07) << 5)));
    // Takes the upper three second bits: 37 >> 3 = 4 gives 128, and on the 29th the day part is
    // 28, so the byte is 156.
    frame.SetByte(4, static_cast<std::uint8_t>(((fields.day - 1) & 0x1F) | (((fields.second >> 3) & 0x07) << 5)));
    frame.SetByte(5, static_cast<std::uint8_t>(fields.month - 1));
    // One byte covers the years 2000 to 2255, the same span readCalendar can return.
    frame.SetByte(6, static_cast<std::uint8_t>((fields.year - 2000) & 0xFF));
    exchange(kCmdSetClock);
}

// ---------------------------------------------------------------- command 1

void TCommandJOV420::F1_2_getMaxBaudrate(std::uint8_t& BaudRate) {
    request(2);
    BaudRate = exchange(kCmdRead).GetByte(3);
}

void TCommandJOV420::F1_3_getSN(std::uint32_t& SN) {
    request(3);
    // Only the low 24 bits count as the serial number; the top byte of the double word is masked
    // off.
    SN = exchange(kCmdRead).GetDWordLH(1) & 0x00FFFFFF;
}

void TCommandJOV420::F1_4_getCfg(std::uint16_t& cfg, std::uint16_t& channel_mask, std::uint16_t& accu) {
    readWords135(kCmdRead, 4, 0, cfg, channel_mask, accu);
}

void TCommandJOV420::F1_16_getState(std::uint16_t& state, std::uint16_t& state2, std::uint16_t& error) {
    readWords135(kCmdRead, 16, 0, state, state2, error);
}

void TCommandJOV420::F1_17_getChannelState(std::uint16_t& mask, std::uint16_t& error, std::uint16_t& error_after_POR) {
    readWords135(kCmdRead, 17, 0, mask, error, error_after_POR);
}

void TCommandJOV420::F1_20_getFormatState(std::uint16_t& state, std::uint16_t& pages, std::uint16_t& current_page) {
    readWords135(kCmdRead, 20, 0, state, pages, current_page);
}

// Unlike variant 2 of the same sub-command, this reply starts with a single byte, so readWords135
// does not fit and byte 2 is skipped.
void TCommandJOV420::F1_32_0_getRecordState(std::uint8_t& ctrl, std::uint16_t& page, std::uint16_t& formatpage) {
    request(32, 0);
    const TPacket& reply = exchange(kCmdRead);
    ctrl = reply.GetByte(1);
    page = reply.GetWordLH(3);
    formatpage = reply.GetWordLH(5);
}

void TCommandJOV420::F1_32_2_getRecordState(std::uint16_t& pos_shock, std::uint16_t& pos_env,
                                            std::uint16_t& cancel_formatpage) {
    readWords135(kCmdRead, 32, 2, pos_shock, pos_env, cancel_formatpage);
}

void TCommandJOV420::F1_33_0_getPageState(std::uint8_t& ctrl, std::uint8_t& buffer_shock, std::uint8_t& buffer_env,
                                          std::uint8_t& read_ptr, std::uint8_t& write_ptr) {
    request(33, 0);
    const TPacket& reply = exchange(kCmdRead);
    ctrl = reply.GetByte(1);
    buffer_shock = reply.GetByte(2);
    buffer_env = reply.GetByte(3);
    read_ptr = reply.GetByte(4);
    write_ptr = reply.GetByte(5);
}

// Asks for three channels at once, in request bytes 2..4, and gets their values back in the same
// order.
void TCommandJOV420::F1_48_getMeasurementValues(std::uint8_t ch0, std::uint8_t ch1, std::uint8_t ch2,
                                                std::int16_t& value1, std::int16_t& value2, std::int16_t& value3) {
    request(48, ch0).SetByte(3, ch1);
    FPacketTx.SetByte(4, ch2);
    const TPacket& reply = exchange(kCmdRead);
    // The cast restores the sign of the raw word: 0xFFFF becomes -1, not 65535.
    value1 = static_cast<std::int16_t>(reply.GetWordLH(1));
    value2 = static_cast<std::int16_t>(reply.GetWordLH(3));
    value3 = static_cast<std::int16_t>(reply.GetWordLH(5));
}

// ---------------------------------------------------------------- command 2

void TCommandJOV420::F2_2_signal() {
    request(2);
    exchange(kCmdAction);
}

void TCommandJOV420::F2_6_startMeasurement() {
    request(6);
    exchange(kCmdAction);
}

// Hands on the logger's answer byte without judging it, so the caller has to check res to learn
// the outcome.
void TCommandJOV420::F2_8_startRecord(std::uint8_t& res) {
    request(8);
    res = exchange(kCmdAction).GetByte(1);
}

void TCommandJOV420::F2_9_stopRecord() {
    request(9);
    exchange(kCmdAction);
}

// The password type travels in byte 2 and the password in bytes 3..6; F2_30_setPassword uses the
// same layout with byte 2 fixed at 0.
void TCommandJOV420::F2_10_unlockPassword(std::uint8_t pwd_type, std::uint32_t pwd) {
    writeDWord3(kCmdAction, 10, pwd_type, pwd);
}

void TCommandJOV420::F2_11_ackRecordReadout() {
    request(11);
    exchange(kCmdAction);
}

void TCommandJOV420::F2_16_activateSection(std::uint8_t section) {
    request(16, section);
    exchange(kCmdAction);
}

void TCommandJOV420::F2_17_clearSection(std::uint8_t section) {
    request(17, section);
    exchange(kCmdAction);
}

void TCommandJOV420::F2_20_startFormat(std::uint16_t& state) {
    request(20);
    state = exchange(kCmdAction).GetWordLH(1);
}

void TCommandJOV420::F2_30_setPassword(std::uint32_t pwd) { writeDWord3(kCmdAction, 30, 0, pwd); }

// Builds the frame in a packet of its own, leaving FPacketTx untouched, and sends it with
// TxCommand. No reply is taken here, so returning does not confirm the new rate.
void TCommandJOV420::F2_32_setBaudrate(std::uint8_t idxBaudrate) {
    FPacketChangeBaudrate.Clear();
    FPacketChangeBaudrate.SetByte(1, 32);
    FPacketChangeBaudrate.SetByte(2, idxBaudrate);
    TxCommand(kCmdAction, FPacketChangeBaudrate);
}

// The guard word goes into bytes 3 and 4. As with the baud rate, the frame is sent without
// collecting a reply.
void TCommandJOV420::F2_128_callSoftReset() {
    request(128).SetWordLH(3, TCommandGuardWords::SoftReset);
    TxCommand(kCmdAction, FPacketTx);
}

// ---------------------------------------------------------------- command 3

void TCommandJOV420::F3_0_getShockCfg(std::uint16_t& mode, std::uint16_t& limit) {
    readWords35(kCmdGetConfig, 0, 0, mode, limit);
}

void TCommandJOV420::F3_1_getSensorsCfg(std::uint16_t& cfg, std::uint16_t& light_level) {
    readWords35(kCmdGetConfig, 1, 0, cfg, light_level);
}

void TCommandJOV420::F3_2_getRecCfg(std::uint16_t& cfg, std::uint16_t& rate) {
    readWords35(kCmdGetConfig, 2, 0, cfg, rate);
}

void TCommandJOV420::F3_30_getAlarmCfgMask(std::uint16_t& cfg, std::uint16_t& mask) {
    readWords35(kCmdGetConfig, 30, 0, cfg, mask);
}

// Byte 2 chooses between user and internal calibration. The user pair is written by
// F4_40_0_setCalEnvCfgMask, the internal one by a command 15 method.
void TCommandJOV420::F3_40_0_getCalEnvCfgMask(std::uint16_t& cfg, std::uint16_t& mask) {
    readWords35(kCmdGetConfig, 40, kUser, cfg, mask);
}

void TCommandJOV420::F3_40_1_getIntCalEnvCfgMask(std::uint16_t& cfg, std::uint16_t& mask) {
    readWords35(kCmdGetConfig, 40, kInternal, cfg, mask);
}

void TCommandJOV420::F3_50_0_getCalShockCfgMask(std::uint16_t& cfg, std::uint16_t& mask) {
    readWords35(kCmdGetConfig, 50, kUser, cfg, mask);
}

void TCommandJOV420::F3_50_1_getIntCalShockCfgMask(std::uint16_t& cfg, std::uint16_t& mask) {
    readWords35(kCmdGetConfig, 50, kInternal, cfg, mask);
}

void TCommandJOV420::F3_200_getConfigurationTime(TDateTime& time) {
    request(200);
    std::uint32_t seconds = exchange(kCmdGetConfig).GetDWordLH(3);
    // Without this the all-ones mark would be taken for a real count and shown as a date in 2136.
    // Zero seconds, the start of the count, stands for "never configured" instead.
    if (seconds == kNoConfigurationTime) seconds = 0;
    time = common::Sec2000ToDateTime(seconds);
}

// ---------------------------------------------------------------- command 4

void TCommandJOV420::F4_0_setShockCfg(std::uint16_t mode, std::uint16_t limit) {
    writeWords35(kCmdSetConfig, 0, 0, mode, limit);
}

void TCommandJOV420::F4_1_setSensorsCfg(std::uint16_t cfg, std::uint16_t light_level) {
    writeWords35(kCmdSetConfig, 1, 0, cfg, light_level);
}

void TCommandJOV420::F4_2_setRecCfg(std::uint16_t cfg, std::uint16_t rate) {
    writeWords35(kCmdSetConfig, 2, 0, cfg, rate);
}

// Sends a single frame at character position addr, and text beyond it is cut. Use writeMissionText
// for a whole text.
void TCommandJOV420::F4_20_setMissionText(std::uint8_t addr, const std::string& text) {
    writeText4(kCmdSetConfig, 20, addr, text);
}

void TCommandJOV420::F4_21_setOperatorText(std::uint8_t addr, const std::string& text) {
    writeText4(kCmdSetConfig, 21, addr, text);
}

void TCommandJOV420::F4_30_setAlarmCfgMask(std::uint16_t cfg, std::uint16_t mask) {
    writeWords35(kCmdSetConfig, 30, 0, cfg, mask);
}

// Mode and the two parameters of an alarm channel are written by three separate commands, while
// F5_30_getAlarmValues fetches them together.
void TCommandJOV420::F4_31_setAlarmMode(std::uint8_t channel, std::uint16_t mode) {
    request(31, channel).SetWordLH(3, mode);
    exchange(kCmdSetConfig);
}

void TCommandJOV420::F4_32_setAlarmP1(std::uint8_t channel, float value) {
    writeSingle3(kCmdSetConfig, 32, channel, value);
}

void TCommandJOV420::F4_33_setAlarmP2(std::uint8_t channel, float value) {
    writeSingle3(kCmdSetConfig, 33, channel, value);
}

// In sub-commands 40 and 50 of this command, byte 2 names the item written: 0 configuration and
// mask, 1 time, 2 sign, 3 certificate, 4 PIN. The value always starts at byte 3, whatever its
// type.
void TCommandJOV420::F4_40_0_setCalEnvCfgMask(std::uint16_t cfg, std::uint16_t mask) {
    writeWords35(kCmdSetConfig, 40, kCalCfgMask, cfg, mask);
}

void TCommandJOV420::F4_40_1_setCalEnvTime(TDateTime time) { writeTime3(kCmdSetConfig, 40, kCalTime, time); }

void TCommandJOV420::F4_40_2_setCalEnvSign(const std::string& sign) { writeText4(kCmdSetConfig, 40, kCalSign, sign); }

void TCommandJOV420::F4_40_3_setCalEnvCertificate(std::uint32_t certificate) {
    writeDWord3(kCmdSetConfig, 40, kCalCertificate, certificate);
}

void TCommandJOV420::F4_40_4_setCalEnvPIN(std::uint32_t pin) { writeDWord3(kCmdSetConfig, 40, kCalPin, pin); }

void TCommandJOV420::F4_41_setCalEnvGain(std::uint8_t channel, float gain) {
    writeSingle3(kCmdSetConfig, 41, channel, gain);
}

void TCommandJOV420::F4_42_setCalEnvOfs(std::uint8_t channel, float ofs) {
    writeSingle3(kCmdSetConfig, 42, channel, ofs);
}

void TCommandJOV420::F4_50_0_setCalShockCfgMask(std::uint16_t cfg, std::uint16_t mask) {
    writeWords35(kCmdSetConfig, 50, kCalCfgMask, cfg, mask);
}

void TCommandJOV420::F4_50_1_setCalShockTime(TDateTime time) { writeTime3(kCmdSetConfig, 50, kCalTime, time); }

void TCommandJOV420::F4_50_2_setCalShockSign(const std::string& sign) { writeText4(kCmdSetConfig, 50, kCalSign, sign); }

void TCommandJOV420::F4_50_3_setCalShockCertificate(std::uint32_t certificate) {
    writeDWord3(kCmdSetConfig, 50, kCalCertificate, certificate);
}

void TCommandJOV420::F4_50_4_setCalShockPIN(std::uint32_t pin) { writeDWord3(kCmdSetConfig, 50, kCalPin, pin); }

// Writes one coefficient per call, with polynomial and index packed into byte 2: polynomial 1,
// index 2 is sent as 6.
void TCommandJOV420::F4_51_setCalShockCoeff(std::uint8_t polynomial, std::uint8_t coeff, float value) {
    writeSingle3(kCmdSetConfig, 51, coefficientSelector(polynomial, coeff), value);
}

void TCommandJOV420::F4_200_setConfigurationTime(TDateTime time) { writeTime3(kCmdSetConfig, 200, 0, time); }

// ---------------------------------------------------------------- command 5

void TCommandJOV420::F5_0_0_readConfigurationLayout(std::uint16_t& usrA, std::uint16_t& usr0, std::uint16_t& usr1,
                                                    std::uint16_t& usr2, std::uint16_t& usr3) {
    request(0, kUser);
    const TPacket& reply = exchangeBlock();
    usrA = reply.GetWordLH(1);
    usr0 = reply.GetWordLH(3);
    usr1 = reply.GetWordLH(5);
    usr2 = reply.GetWordLH(7);
    usr3 = reply.GetWordLH(9);
}

// The internal words start at byte 5; the first two words of the reply are left unread.
void TCommandJOV420::F5_0_1_readIntConfigurationLayout(std::uint16_t& int1, std::uint16_t& int2, std::uint16_t& int3) {
    request(0, kInternal);
    const TPacket& reply = exchangeBlock();
    int1 = reply.GetWordLH(5);
    int2 = reply.GetWordLH(7);
    int3 = reply.GetWordLH(9);
}

void TCommandJOV420::F5_1_getGainOfsEnv(std::uint8_t channel, float& gain, float& ofs) {
    readSingles15(1, channel, 0, gain, ofs);
}

void TCommandJOV420::F5_20_getMissionText(std::uint8_t addr, std::string& text) { readTextBlock(20, addr, text); }

void TCommandJOV420::F5_21_getOperatorText(std::uint8_t addr, std::string& text) { readTextBlock(21, addr, text); }

// The mode is a word at byte 1, yet p1 starts at byte 5: bytes 3 and 4 are skipped.
void TCommandJOV420::F5_30_getAlarmValues(std::uint8_t channel, std::uint16_t& mode, float& p1, float& p2) {
    request(30, channel);
    const TPacket& reply = exchangeBlock();
    mode = reply.GetWordLH(1);
    p1 = getSingle(reply, 5);
    p2 = getSingle(reply, 9);
}

// The channel occupies byte 2 here, so the choice between user and internal moves to byte 3,
// unlike in the command 3 queries for the same sub-command number.
void TCommandJOV420::F5_40_0_getCalGainOfsEnv(std::uint8_t channel, float& gain, float& ofs) {
    readSingles15(40, channel, kUser, gain, ofs);
}

void TCommandJOV420::F5_40_1_getIntCalGainOfsEnv(std::uint8_t channel, float& gain, float& ofs) {
    readSingles15(40, channel, kInternal, gain, ofs);
}

// One block holds the time in bytes 1..4, four sign characters in 5..8 and the certificate in
// 9..12. The sign is not trimmed, so padding blanks reach the caller.
void TCommandJOV420::F5_41_getCalInfo(std::uint8_t idx, TDateTime& time, std::string& sign,
                                      std::uint32_t& certificate) {
    request(41, idx);
    const TPacket& reply = exchangeBlock();
    time = common::Sec2000ToDateTime(reply.GetDWordLH(1));
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(reply.GetByte(5 + i));
    sign = platform::Cp1252ToUtf8(bytes);
    certificate = reply.GetDWordLH(9);
}

void TCommandJOV420::F5_50_0_getCalShockCoeff(std::uint8_t polynomial, float& x2, float& x1, float& x0) {
    readCoefficients(polynomial, kUser, x2, x1, x0);
}

void TCommandJOV420::F5_50_1_getIntCalShockCoeff(std::uint8_t polynomial, float& x2, float& x1, float& x0) {
    readCoefficients(polynomial, kInternal, x2, x1, x0);
}

// ---------------------------------------------------------------- command 11

void TCommandJOV420::F11_0_readFlashPage(int Page) {
    TPacket& frame = request(0);
    // Only the low 16 bits of Page are sent, so page numbers must stay within 0..65535.
    frame.SetWordLH(3, static_cast<std::uint16_t>(Page));
    // The length asked for follows from the current size of FPacketPage less 2, so that packet
    // must be sized before the call. The lower bound of 0 matters for a tiny packet: size 0 would
    // give -2, which as a 16-bit word is 65534.
    frame.SetWordLH(5, static_cast<std::uint16_t>(std::max(FPacketPage.Size() - 2, 0)));
    // The page is received straight into FPacketPage and stays there until the packet is used
    // again.
    TransferCommand(kCmdReadFlash, FPacketTx, FPacketPage);
}

// ---------------------------------------------------------------- commands 12, 13

bool TCommandJOV420::F12_0_getRtcTime(TDateTime& rtc_time) { return readCalendar(0, rtc_time); }

// This clock answers with a count of seconds, not with calendar bytes. There is no date to reject,
// so the result is always true, unlike the calendar reads beside it.
bool TCommandJOV420::F12_1_getSysTime(TDateTime& time) {
    request(1);
    time = common::Sec2000ToDateTime(exchange(kCmdGetClock).GetDWordLH(1));
    return true;
}

bool TCommandJOV420::F12_2_getRtcStartTime(TDateTime& rtc_time) { return readCalendar(2, rtc_time); }

// Shares the calendar layout of sub-commands 0 and 2, but has no matching setter among the command
// 13 methods.
bool TCommandJOV420::F12_3_getRecStartTime(TDateTime& rtc_time) { return readCalendar(3, rtc_time); }

void TCommandJOV420::F13_0_setRtcTime(TDateTime rtc_time) { writeCalendar(0, rtc_time); }

void TCommandJOV420::F13_2_setRtcStartTime(TDateTime rtc_time) { writeCalendar(2, rtc_time); }

void TCommandJOV420::F13_4_setRtcStopTime(TDateTime) {}

// ---------------------------------------------------------------- whole texts

void TCommandJOV420::writeMissionText(const std::string& text) { writeTextFrames(20, text); }

void TCommandJOV420::writeOperatorText(const std::string& text) { writeTextFrames(21, text); }

// Reads with the block command under the same sub-command number that writeMissionText uses for
// configuration frames.
std::string TCommandJOV420::readMissionText() { return readText(20); }

std::string TCommandJOV420::readOperatorText() { return readText(21); }

// ---------------------------------------------------------------- command 15

#if defined(__i386__)

namespace {
constexpr std::uint8_t kIntCalEnv = 0;     // byte 2 base of the internal environment calibration
constexpr std::uint8_t kIntCalShock = 16;  // byte 2 base of the internal shock calibration
}  // namespace

// The guard word in bytes 3 and 4 switches the mode on; the same frame with 0 in that place
// switches it off.
void TCommandJOV420::F15_0_activateFactoryMode() {
    request(0).SetWordLH(3, TCommandGuardWords::FactoryMode);
    exchange(kCmdFactory);
}

void TCommandJOV420::F15_0_deactivateFactoryMode() {
    request(0).SetWordLH(3, 0);
    exchange(kCmdFactory);
}

void TCommandJOV420::F15_5_setSN(std::uint32_t sn) { writeDWord3(kCmdFactory, 5, 0, sn); }

// Carries a guard word besides the section number, which the section methods of command 2 do not.
void TCommandJOV420::F15_6_activateSection(std::uint8_t section) {
    request(6, section).SetWordLH(3, TCommandGuardWords::FactorySection);
    exchange(kCmdFactory);
}

void TCommandJOV420::F15_7_clearSection(std::uint8_t section) {
    request(7, section).SetWordLH(3, TCommandGuardWords::FactorySection);
    exchange(kCmdFactory);
}

void TCommandJOV420::F15_16_getSensorCfg(std::uint16_t& mask) {
    request(16);
    mask = exchange(kCmdFactory).GetWordLH(3);
}

void TCommandJOV420::F15_17_setSensorCfg(std::uint16_t mask) {
    request(17).SetWordLH(3, mask);
    exchange(kCmdFactory);
}

void TCommandJOV420::F15_18_getShockCfg(std::uint16_t& cfg0, std::uint16_t& cfg1) {
    readWords35(kCmdFactory, 18, 0, cfg0, cfg1);
}

void TCommandJOV420::F15_19_setShockCfg(std::uint16_t cfg0, std::uint16_t cfg1) {
    writeWords35(kCmdFactory, 19, 0, cfg0, cfg1);
}

void TCommandJOV420::F15_34_0_setIntCalEnvCfgMask(std::uint16_t cfg, std::uint16_t mask) {
    writeWords35(kCmdFactory, 34, kIntCalEnv + kCalCfgMask, cfg, mask);
}

void TCommandJOV420::F15_34_1_setIntCalEnvTime(TDateTime time) {
    writeTime3(kCmdFactory, 34, kIntCalEnv + kCalTime, time);
}

void TCommandJOV420::F15_34_2_setIntCalEnvSign(const std::string& sign) {
    writeText4(kCmdFactory, 34, kIntCalEnv + kCalSign, sign);
}

void TCommandJOV420::F15_34_3_setIntCalEnvCertificate(std::uint32_t certificate) {
    writeDWord3(kCmdFactory, 34, kIntCalEnv + kCalCertificate, certificate);
}

// Adding the base to the item number gives byte 2: 16 + 0 here, up to 16 + 3 = 19 for the
// certificate. The environment items use base 0 and stay at 0..3, so both groups share sub-command
// 34 without overlapping.
void TCommandJOV420::F15_34_16_setIntCalShockCfgMask(std::uint16_t cfg, std::uint16_t mask) {
    writeWords35(kCmdFactory, 34, kIntCalShock + kCalCfgMask, cfg, mask);
}

void TCommandJOV420::F15_34_17_setIntCalShockTime(TDateTime time) {
    writeTime3(kCmdFactory, 34, kIntCalShock + kCalTime, time);
}

void TCommandJOV420::F15_34_18_setIntCalShockSign(const std::string& sign) {
    writeText4(kCmdFactory, 34, kIntCalShock + kCalSign, sign);
}

void TCommandJOV420::F15_34_19_setIntCalShockCertificate(std::uint32_t certificate) {
    writeDWord3(kCmdFactory, 34, kIntCalShock + kCalCertificate, certificate);
}

void TCommandJOV420::F15_35_setIntCalEnvGain(std::uint8_t channel, float gain) {
    writeSingle3(kCmdFactory, 35, channel, gain);
}

void TCommandJOV420::F15_36_setIntCalEnvOfs(std::uint8_t channel, float ofs) {
    writeSingle3(kCmdFactory, 36, channel, ofs);
}

// Packs its selector as F4_51_setCalShockCoeff does; ofs is the coefficient's value, sent as a
// float in bytes 3..6.
void TCommandJOV420::F15_37_setIntCalShockCoeff(std::uint8_t polynomial, std::uint8_t coeff, float ofs) {
    writeSingle3(kCmdFactory, 37, coefficientSelector(polynomial, coeff), ofs);
}

#endif  // defined(__i386__)

}  // namespace jov::devicelink
