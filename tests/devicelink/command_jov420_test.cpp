// The logger command set, frame by frame: for every method the exact request
// bytes it sends and what it makes of a given reply. Runs on the real link
// layer over an in-memory port whose reply bytes are scripted.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "common/ucCheck.h"
#include "devicelink/uCommandPXNJOV420.h"
#include "platform/datetime.h"
#include "tests/devicelink/LinkHarness.h"

namespace {

using namespace jov;
using namespace jov::linktest;
using devicelink::TCommandGuardWords;
using devicelink::TCommandJOV420;
using devicelink::THREAD_DONE;
using platform::EncodeDateTime;
using platform::TDateTime;
using Bytes = std::vector<std::uint8_t>;

// Decoded out-parameters as one line of text, so a row states them plainly.
template <typename... Values>
std::string line(const Values&... values) {
    // Each value is streamed with a blank after it. Floats keep the stream's default of six
    // significant digits, so 2.0f prints as "2" and -0.5f as "-0.5", and the expected texts are
    // written that way.
    std::ostringstream out;
    ((out << values << ' '), ...);
    std::string text = out.str();
    // Drops the blank after the last value. The check is needed because pop_back on an empty
    // string is undefined, and line() without arguments gives one.
    if (!text.empty()) text.pop_back();
    return text;
}

// A zero value prints as "0" instead of a date, which is how the rows of failed clock reads
// recognise the cleared result. A value that cannot be decoded prints as "invalid", so it fails
// the comparison rather than stopping the test.
std::string dateText(TDateTime value) {
    if (value == 0) return "0";
    platform::DateTimeFields f;
    if (!platform::DecodeDateTime(value, f)) return "invalid";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second);
    return text;
}

// Two upper-case digits per byte, separated by one blank: the bytes 0x20, 0x04 become "20 04". An
// empty span gives an empty text.
std::string hexText(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (auto b : bytes) {
        // Two digits, the blank and the terminating zero fill the four characters exactly.
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X ", b);
        text += digits;
    }
    if (!text.empty()) text.pop_back();
    return text;
}

// Request bytes 0..6 of each frame; the CRC is added by the test.
using Request = std::initializer_list<std::uint8_t>;
// Reply data bytes (between command byte and CRC); nullopt: no reply read.
using ReplyData = std::optional<Bytes>;

// Six bytes is the data length of the short replies. With the command byte in front and the CRC
// behind, such a reply is 8 bytes long. It is also the default reply of ex(), so a row that names
// no reply still has one waiting on the line.
const Bytes kNothing(6, 0);  // a reply whose data the command ignores

// One request and what the line answers to it. Row names count bytes from the command byte as 0,
// so request[2] is byte 2, while reply data starts at byte 1: data index 2 is byte 3 of the reply.
struct Exchange_row {
    Bytes request;
    // nullopt means that no reply is scripted at all. That differs from kNothing, where a reply
    // arrives and must be read although its content does not matter.
    ReplyData reply;
};

// One test case: a call on the command object, the frames it must exchange in this order, and the
// text its results must render to. An empty exchange list states that the call sends nothing.
struct Golden_row {
    const char* name;
    std::function<std::string(TCommandJOV420&)> call;  // runs the method, renders its results
    std::vector<Exchange_row> exchanges;
    // Empty for methods without out-parameters. For those the sent frames and the fully consumed
    // reply are the whole check.
    std::string decoded;
};

// Takes the bytes by value, so the caller's row stays without its CRC. The CRC covers everything
// before it, and a request of 7 bytes becomes a frame of 8.
Bytes sealed(Bytes bytes) {
    bytes.push_back(common::CalcCrc8(bytes));
    return bytes;
}

// The command byte is part of the checksummed range, so the CRC is added only after the data has
// been appended. The length follows the data: 6, 12 or 528 data bytes give a reply of 8, 14 or 530
// bytes.
Bytes fullReply(std::uint8_t command, const Bytes& data) {
    Bytes reply{command};
    reply.insert(reply.end(), data.begin(), data.end());
    return sealed(reply);
}

// Leaving the second argument out means "answered, content ignored". A command that reads no reply
// must pass std::nullopt, or the default reply would be left on the line and fail the check for
// unread bytes.
Exchange_row ex(Request request, ReplyData reply = kNothing) { return {Bytes(request), std::move(reply)}; }

// Characters from 0x80 up keep their bit pattern in the conversion to std::uint8_t, even where
// char is signed. The Windows-1252 rows depend on this.
Bytes text(const std::string& bytes) { return Bytes(bytes.begin(), bytes.end()); }

// Rows of command 1, which only read. Bytes that a method must skip are filled with conspicuous
// values such as 9 or 0xFF, so reading from the wrong offset changes the decoded text.
std::vector<Golden_row> commandOneRows() {
    using Getter = void (TCommandJOV420::*)(std::uint16_t&, std::uint16_t&, std::uint16_t&);
    // Serves the getters that share the signature of three 16-bit results. Each word gets a
    // variable of its own, so results delivered in the wrong order show up in the text.
    const auto words = [](Getter getter) {
        return [getter](TCommandJOV420& c) {
            std::uint16_t a = 0, b = 0, d = 0;
            (c.*getter)(a, b, d);
            return line(a, b, d);
        };
    };
    // Words arrive low byte first: 0x34, 0x12 is 0x1234 = 4660, and 0xE8, 0x03 is 0x03E8 = 1000.
    // In the state row 0x00, 0x80 gives 32768, which shows that the word is treated as unsigned.
    return {
        {"F1_2 max baud index in byte 3",
         [](TCommandJOV420& c) {
             std::uint8_t b = 0;
             c.F1_2_getMaxBaudrate(b);
             // Without the conversion to int the stream would print the byte as a character
             // instead of a number.
             return line(int(b));
         },
         {ex({0x81, 2, 0, 0, 0, 0, 0}, Bytes{9, 9, 5, 9, 9, 9})},
         "5"},
        {"F1_3 serial number is 24 bits, byte 4 ignored",
         [](TCommandJOV420& c) {
             // Three bytes, low first: 1 + 2 * 256 + 3 * 65536 = 197121. If the 0xFF in byte 4
             // were taken in as the top byte, the result would be far larger.
             std::uint32_t sn = 0;
             c.F1_3_getSN(sn);
             return line(sn);
         },
         {ex({0x81, 3, 0, 0, 0, 0, 0}, Bytes{0x01, 0x02, 0x03, 0xFF, 0, 0})},
         "197121"},
        {"F1_4 cfg, channel mask, accu",
         words(&TCommandJOV420::F1_4_getCfg),
         {ex({0x81, 4, 0, 0, 0, 0, 0}, Bytes{0x34, 0x12, 0xFF, 0x0F, 0xE8, 0x03})},
         "4660 4095 1000"},
        {"F1_16 state, state2, error",
         words(&TCommandJOV420::F1_16_getState),
         {ex({0x81, 16, 0, 0, 0, 0, 0}, Bytes{0x01, 0x10, 0x04, 0x00, 0x00, 0x80})},
         "4097 4 32768"},
        {"F1_17 channel state words",
         words(&TCommandJOV420::F1_17_getChannelState),
         {ex({0x81, 17, 0, 0, 0, 0, 0}, Bytes{1, 0, 2, 0, 3, 0})},
         "1 2 3"},
        {"F1_20 format state, pages, current page",
         words(&TCommandJOV420::F1_20_getFormatState),
         {ex({0x81, 20, 0, 0, 0, 0, 0}, Bytes{1, 0, 0x64, 0, 0x32, 0})},
         "1 100 50"},
        {"F1_32_0 record ctrl byte, page, format page (byte 2 ignored)",
         [](TCommandJOV420& c) {
             // The control byte stands alone in byte 1 and the two words start at byte 3, so this
             // getter cannot use the three-word helper.
             std::uint8_t ctrl = 0;
             std::uint16_t a = 0, b = 0;
             c.F1_32_0_getRecordState(ctrl, a, b);
             return line(int(ctrl), a, b);
         },
         {ex({0x81, 32, 0, 0, 0, 0, 0}, Bytes{0x07, 0xFF, 0x34, 0x12, 0x78, 0x56})},
         "7 4660 22136"},
        {"F1_32_2 positions and cancelled format page",
         words(&TCommandJOV420::F1_32_2_getRecordState),
         {ex({0x81, 32, 2, 0, 0, 0, 0}, Bytes{1, 0, 2, 0, 3, 0})},
         "1 2 3"},
        {"F1_33_0 five page state bytes",
         [](TCommandJOV420& c) {
             std::uint8_t a = 0, b = 0, d = 0, e = 0, f = 0;
             c.F1_33_0_getPageState(a, b, d, e, f);
             return line(int(a), int(b), int(d), int(e), int(f));
         },
         {ex({0x81, 33, 0, 0, 0, 0, 0}, Bytes{1, 2, 3, 4, 5, 0xFF})},
         "1 2 3 4 5"},
        {"F1_48 three signed raw values of the channels asked for",
         [](TCommandJOV420& c) {
             // The channel numbers 3, 4 and 5 go out in request bytes 2 to 4. The results are
             // signed: 0x18, 0xFC is 0xFC18, which is 64536 - 65536 = -1000, while 0xFF, 0x7F is
             // the largest positive value.
             std::int16_t a = 0, b = 0, d = 0;
             c.F1_48_getMeasurementValues(3, 4, 5, a, b, d);
             return line(a, b, d);
         },
         {ex({0x81, 48, 3, 4, 5, 0, 0}, Bytes{0xEB, 0x00, 0x18, 0xFC, 0xFF, 0x7F})},
         "235 -1000 32767"},
    };
}

// Rows of command 2, which trigger actions. Most have no result, so what counts is the request and
// whether the method consumes exactly the reply that is scripted for it.
std::vector<Golden_row> commandTwoRows() {
    // Wraps a call without results so that it fits Golden_row::call, which must return a text. The
    // parameter is generic because each lambda has a type of its own.
    const auto none = [](auto method) {
        return [method](TCommandJOV420& c) {
            method(c);
            return std::string();
        };
    };
    // A PIN is sent as 32 bits, low byte first, from byte 3 on: 1234567 is 0x0012D687 and goes out
    // as 87 D6 12 00. The baud rate and soft reset rows script no reply, so a method that waited
    // for one would find the line empty.
    return {
        {"F2_2 signal", none([](TCommandJOV420& c) { c.F2_2_signal(); }), {ex({0x82, 2, 0, 0, 0, 0, 0})}, ""},
        {"F2_6 start measurement",
         none([](TCommandJOV420& c) { c.F2_6_startMeasurement(); }),
         {ex({0x82, 6, 0, 0, 0, 0, 0})},
         ""},
        {"F2_8 start record, result byte 1",
         [](TCommandJOV420& c) {
             // The result is a single byte, unlike the format start below, which returns a 16-bit
             // word from bytes 1 and 2.
             std::uint8_t res = 0;
             c.F2_8_startRecord(res);
             return line(int(res));
         },
         {ex({0x82, 8, 0, 0, 0, 0, 0}, Bytes{3, 0, 0, 0, 0, 0})},
         "3"},
        {"F2_9 stop record", none([](TCommandJOV420& c) { c.F2_9_stopRecord(); }), {ex({0x82, 9, 0, 0, 0, 0, 0})}, ""},
        {"F2_10 unlock: type in byte 2, PIN as D3",
         none([](TCommandJOV420& c) { c.F2_10_unlockPassword(0, 1234567); }),
         {ex({0x82, 10, 0, 0x87, 0xD6, 0x12, 0x00})},
         ""},
        {"F2_11 acknowledge readout",
         none([](TCommandJOV420& c) { c.F2_11_ackRecordReadout(); }),
         {ex({0x82, 11, 0, 0, 0, 0, 0})},
         ""},
        {"F2_16 activate the PIN section",
         none([](TCommandJOV420& c) { c.F2_16_activateSection(10); }),
         {ex({0x82, 16, 10, 0, 0, 0, 0})},
         ""},
        {"F2_17 clear the configuration section",
         none([](TCommandJOV420& c) { c.F2_17_clearSection(0); }),
         {ex({0x82, 17, 0, 0, 0, 0, 0})},
         ""},
        {"F2_20 start format, state W1",
         [](TCommandJOV420& c) {
             std::uint16_t state = 0;
             c.F2_20_startFormat(state);
             return line(state);
         },
         {ex({0x82, 20, 0, 0, 0, 0, 0}, Bytes{1, 0, 0, 0, 0, 0})},
         "1"},
        {"F2_30 new PIN as D3",
         none([](TCommandJOV420& c) { c.F2_30_setPassword(0xDEADBEEF); }),
         {ex({0x82, 30, 0, 0xEF, 0xBE, 0xAD, 0xDE})},
         ""},
        {"F2_32 baud index without reply",
         none([](TCommandJOV420& c) { c.F2_32_setBaudrate(5); }),
         {ex({0x82, 32, 5, 0, 0, 0, 0}, std::nullopt)},
         ""},
        {"F2_128 soft reset with its guard word, without reply",
         none([](TCommandJOV420& c) { c.F2_128_callSoftReset(); }),
         {ex({0x82, 128, 0, std::uint8_t(TCommandGuardWords::SoftReset & 0xFF),
              std::uint8_t(TCommandGuardWords::SoftReset >> 8), 0, 0},
             std::nullopt)},
         ""},
    };
}

// Rows of command 3, which read the configuration. The values start at byte 3 of the reply, not at
// byte 1 as with most readings of command 1.
std::vector<Golden_row> commandThreeRows() {
    using Getter = void (TCommandJOV420::*)(std::uint16_t&, std::uint16_t&);
    // Serves the getters that return two words, the first from bytes 3 and 4, the second from
    // bytes 5 and 6.
    const auto pair = [](Getter getter) {
        return [getter](TCommandJOV420& c) {
            std::uint16_t a = 0, b = 0;
            (c.*getter)(a, b);
            return line(a, b);
        };
    };
    const auto configTime = [](TCommandJOV420& c) {
        // Starts at -1, so a getter that leaves its argument untouched cannot match an expected
        // date by accident.
        TDateTime t = -1;
        c.F3_200_getConfigurationTime(t);
        return dateText(t);
    };
    // The first word is 0x0201 = 513 and the second 0x0403 = 1027. A getter that started at byte 1
    // would return 0xEEEE = 61166 instead.
    const Bytes words{0xEE, 0xEE, 0x01, 0x02, 0x03, 0x04};  // bytes 1..2 not evaluated
    // Times are seconds since the start of 2000. 0x01E2934D is 31626061: the 366 days of 2000 take
    // 31622400 seconds, and the remaining 3661 are 01:01:01 on the first day of 2001. All ones
    // does not count as a number of seconds here and gives the start of 2000.
    return {
        {"F3_0 shock mode and limit",
         pair(&TCommandJOV420::F3_0_getShockCfg),
         {ex({0x83, 0, 0, 0, 0, 0, 0}, Bytes{0, 0, 2, 0, 0x50, 0})},
         "2 80"},
        {"F3_1 sensors cfg and light level",
         pair(&TCommandJOV420::F3_1_getSensorsCfg),
         {ex({0x83, 1, 0, 0, 0, 0, 0}, words)},
         "513 1027"},
        {"F3_2 record start and rate",
         pair(&TCommandJOV420::F3_2_getRecCfg),
         {ex({0x83, 2, 0, 0, 0, 0, 0}, Bytes{0, 0, 1, 0, 0x3C, 0})},
         "1 60"},
        {"F3_30 alarm cfg and mask",
         pair(&TCommandJOV420::F3_30_getAlarmCfgMask),
         {ex({0x83, 30, 0, 0, 0, 0, 0}, words)},
         "513 1027"},
        {"F3_40_0 user environment calibration",
         pair(&TCommandJOV420::F3_40_0_getCalEnvCfgMask),
         {ex({0x83, 40, 0, 0, 0, 0, 0}, words)},
         "513 1027"},
        {"F3_40_1 internal environment calibration",
         pair(&TCommandJOV420::F3_40_1_getIntCalEnvCfgMask),
         {ex({0x83, 40, 1, 0, 0, 0, 0}, words)},
         "513 1027"},
        {"F3_50_0 user shock calibration",
         pair(&TCommandJOV420::F3_50_0_getCalShockCfgMask),
         {ex({0x83, 50, 0, 0, 0, 0, 0}, words)},
         "513 1027"},
        {"F3_50_1 internal shock calibration",
         pair(&TCommandJOV420::F3_50_1_getIntCalShockCfgMask),
         {ex({0x83, 50, 1, 0, 0, 0, 0}, words)},
         "513 1027"},
        {"F3_200 configuration time D3",
         configTime,
         {ex({0x83, 200, 0, 0, 0, 0, 0}, Bytes{0, 0, 0x4D, 0x93, 0xE2, 0x01})},
         "2001-01-01 01:01:01"},
        {"F3_200 all ones reads as the start of 2000",
         configTime,
         {ex({0x83, 200, 0, 0, 0, 0, 0}, Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
         "2000-01-01 00:00:00"},
    };
}

// Six text frames at addresses 0, 4, ..., 20 with the given bytes, blanks
// after their end.
std::vector<Exchange_row> textFrames(std::uint8_t sub, const std::string& bytes) {
    // Appending 24 blanks before cutting handles both cases in one step: "ABCDE" is filled up to
    // 24 bytes, and a text of 30 loses its last six. Every substr(addr, 4) below therefore returns
    // four characters. The argument holds the bytes as sent, already in Windows-1252, not UTF-8.
    const std::string bytes24 = (bytes + std::string(24, ' ')).substr(0, 24);
    std::vector<Exchange_row> frames;
    for (std::uint8_t addr = 0; addr < 24; addr += 4) {
        const auto chars = bytes24.substr(addr, 4);
        // Each frame has the default reply, since the command is expected to read an answer after
        // every four characters and not just after the last.
        frames.push_back(ex({0x84, sub, addr, std::uint8_t(chars[0]), std::uint8_t(chars[1]), std::uint8_t(chars[2]),
                             std::uint8_t(chars[3])}));
    }
    return frames;
}

// Rows of command 4, which write the configuration. Byte 2 holds an address, a channel or a
// sub-function, and the value takes bytes 3 to 6: two words, a 32-bit number, a single float or
// four characters, with numbers low byte first.
std::vector<Golden_row> commandFourRows() {
    // Unlike the helper for command 2, this one takes a std::function. Its signature fixes the
    // argument type, which lets the rows pass short generic lambdas with auto&.
    const auto call = [](std::function<void(TCommandJOV420&)> method) {
        return [method](TCommandJOV420& c) {
            method(c);
            return std::string();
        };
    };
    // One day of 86400 seconds plus one. Sent low byte first this is 81 51 01 00, four bytes of
    // which the first three differ, so a wrong byte order is noticed.
    const TDateTime day2 = EncodeDateTime(2000, 1, 2, 0, 0, 1);  // 86401 s = $00015181
    // The selector of F4_51 is polynomial * 4 + coefficient: 11 and 2 give 46 = 0x2E, while 1 and
    // 7 give 4 + (7 & 3) = 7, so a large coefficient index cannot spill into the polynomial bits.
    // Times outside the 32-bit range of seconds are clamped, not wrapped: 1999 becomes 0 and 2200
    // becomes 0xFFFFFFFF.
    return {
        {"F4_0 shock mode and limit",
         call([](auto& c) { c.F4_0_setShockCfg(2, 80); }),
         {ex({0x84, 0, 0, 2, 0, 0x50, 0})},
         ""},
        {"F4_1 sensors cfg and light level",
         call([](auto& c) { c.F4_1_setSensorsCfg(0x1234, 0x5678); }),
         {ex({0x84, 1, 0, 0x34, 0x12, 0x78, 0x56})},
         ""},
        {"F4_2 record start and rate",
         call([](auto& c) { c.F4_2_setRecCfg(1, 60); }),
         {ex({0x84, 2, 0, 1, 0, 0x3C, 0})},
         ""},
        {"F4_20 first four characters at the address",
         call([](auto& c) { c.F4_20_setMissionText(4, "ABCDE"); }),
         {ex({0x84, 20, 4, 'A', 'B', 'C', 'D'})},
         ""},
        {"F4_20 a short text is padded with blanks",
         call([](auto& c) { c.F4_20_setMissionText(20, "E"); }),
         {ex({0x84, 20, 20, 'E', ' ', ' ', ' '})},
         ""},
        {"F4_21 Windows-1252 bytes, '?' for characters outside it",
         call([](auto& c) { c.F4_21_setOperatorText(8, "\u20AC\u03A9\u00E9x"); }),
         {ex({0x84, 21, 8, 0x80, '?', 0xE9, 'x'})},
         ""},
        {"mission text ABCDE: ABCD, E and four blank frames", call([](auto& c) { c.writeMissionText("ABCDE"); }),
         textFrames(20, "ABCDE"), ""},
        {"mission text of 30 characters sends its first 24",
         call([](auto& c) { c.writeMissionText("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"); }),
         textFrames(20, "ABCDEFGHIJKLMNOPQRSTUVWX"), ""},
        {"operator text counts characters, not UTF-8 bytes",
         call([](auto& c) { c.writeOperatorText("M\u00FCller \u0141 \u20AC"); }), textFrames(21, "M\xFCller ? \x80"),
         ""},
        {"F4_30 alarm cfg and mask",
         call([](auto& c) { c.F4_30_setAlarmCfgMask(1, 5); }),
         {ex({0x84, 30, 0, 1, 0, 5, 0})},
         ""},
        {"F4_31 alarm mode of a channel",
         call([](auto& c) { c.F4_31_setAlarmMode(3, 2); }),
         {ex({0x84, 31, 3, 2, 0, 0, 0})},
         ""},
        {"F4_32 alarm value 1.5 as 00 00 C0 3F",
         call([](auto& c) { c.F4_32_setAlarmP1(3, 1.5f); }),
         {ex({0x84, 32, 3, 0x00, 0x00, 0xC0, 0x3F})},
         ""},
        {"F4_33 second alarm value",
         call([](auto& c) { c.F4_33_setAlarmP2(15, -2.0f); }),
         {ex({0x84, 33, 15, 0x00, 0x00, 0x00, 0xC0})},
         ""},
        {"F4_40_0 environment calibration cfg and mask",
         call([](auto& c) { c.F4_40_0_setCalEnvCfgMask(1, 0x0FFF); }),
         {ex({0x84, 40, 0, 1, 0, 0xFF, 0x0F})},
         ""},
        {"F4_40_1 environment calibration time",
         call([day2](auto& c) { c.F4_40_1_setCalEnvTime(day2); }),
         {ex({0x84, 40, 1, 0x81, 0x51, 0x01, 0x00})},
         ""},
        {"F4_40_2 environment calibration sign",
         call([](auto& c) { c.F4_40_2_setCalEnvSign("CAL1"); }),
         {ex({0x84, 40, 2, 'C', 'A', 'L', '1'})},
         ""},
        {"F4_40_3 environment certificate",
         call([](auto& c) { c.F4_40_3_setCalEnvCertificate(0x01020304); }),
         {ex({0x84, 40, 3, 4, 3, 2, 1})},
         ""},
        {"F4_40_4 environment calibration PIN",
         call([](auto& c) { c.F4_40_4_setCalEnvPIN(4321); }),
         {ex({0x84, 40, 4, 0xE1, 0x10, 0, 0})},
         ""},
        {"F4_41 environment gain",
         call([](auto& c) { c.F4_41_setCalEnvGain(2, 1.0f); }),
         {ex({0x84, 41, 2, 0, 0, 0x80, 0x3F})},
         ""},
        {"F4_42 environment offset",
         call([](auto& c) { c.F4_42_setCalEnvOfs(2, 0.5f); }),
         {ex({0x84, 42, 2, 0, 0, 0, 0x3F})},
         ""},
        {"F4_50_0 shock calibration cfg and mask",
         call([](auto& c) { c.F4_50_0_setCalShockCfgMask(2, 0x0FFF); }),
         {ex({0x84, 50, 0, 2, 0, 0xFF, 0x0F})},
         ""},
        {"F4_50_1 shock calibration time",
         call([day2](auto& c) { c.F4_50_1_setCalShockTime(day2); }),
         {ex({0x84, 50, 1, 0x81, 0x51, 0x01, 0x00})},
         ""},
        {"F4_50_2 shock calibration sign of two characters",
         call([](auto& c) { c.F4_50_2_setCalShockSign("AB"); }),
         {ex({0x84, 50, 2, 'A', 'B', ' ', ' '})},
         ""},
        {"F4_50_3 shock certificate",
         call([](auto& c) { c.F4_50_3_setCalShockCertificate(0xA1B2C3D4); }),
         {ex({0x84, 50, 3, 0xD4, 0xC3, 0xB2, 0xA1})},
         ""},
        {"F4_50_4 shock calibration PIN",
         call([](auto& c) { c.F4_50_4_setCalShockPIN(99); }),
         {ex({0x84, 50, 4, 99, 0, 0, 0})},
         ""},
        {"F4_51 selector: polynomial in bits 2..7, coefficient in 0..1",
         call([](auto& c) { c.F4_51_setCalShockCoeff(11, 2, 1.5f); }),
         {ex({0x84, 51, 0x2E, 0, 0, 0xC0, 0x3F})},
         ""},
        {"F4_51 coefficient index taken and 3",
         call([](auto& c) { c.F4_51_setCalShockCoeff(1, 7, 0.0f); }),
         {ex({0x84, 51, 0x07, 0, 0, 0, 0})},
         ""},
        {"F4_200 configuration time D3",
         call([](auto& c) { c.F4_200_setConfigurationTime(EncodeDateTime(2026, 1, 2, 3, 4, 45)); }),
         {ex({0x84, 200, 0, 0x4D, 0xF2, 0xE9, 0x30})},
         ""},
        {"F4_200 a time before 2000 is sent as 0",
         call([](auto& c) { c.F4_200_setConfigurationTime(EncodeDateTime(1999, 12, 31, 23, 0, 0)); }),
         {ex({0x84, 200, 0, 0, 0, 0, 0})},
         ""},
        {"F4_200 a time past the 32-bit range is sent as all ones",
         call([](auto& c) { c.F4_200_setConfigurationTime(EncodeDateTime(2200, 1, 1, 0, 0, 0)); }),
         {ex({0x84, 200, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
         ""},
    };
}

// Fills the data of a command 5 reply with zeros to its fixed 12 bytes, so rows list only the
// bytes that matter. Anything longer would be cut to 12. An empty list gives twelve zero bytes,
// which the operator text row uses as a second block without text.
Bytes block(Bytes data) {
    data.resize(12, 0);
    return data;
}

// Rows of command 5, whose replies carry 12 data bytes instead of 6. Floats are compared as text,
// which works because values such as 0.5, 1.5 and -10 are exact in binary and print without
// rounding.
std::vector<Golden_row> commandFiveRows() {
    using Pair = void (TCommandJOV420::*)(std::uint8_t, float&, float&);
    using Triple = void (TCommandJOV420::*)(std::uint8_t, float&, float&, float&);
    // The channel is bound into the call and must appear in request byte 2. The user and internal
    // variants of F5_40 differ only in request byte 3, which is 0 or 1.
    const auto pair = [](Pair getter, std::uint8_t channel) {
        return [getter, channel](TCommandJOV420& c) {
            float a = 0, b = 0;
            (c.*getter)(channel, a, b);
            return line(a, b);
        };
    };
    // The same for three floats. They are printed in the order of the parameters, which is also
    // their order in the reply, highest power first.
    const auto triple = [](Triple getter, std::uint8_t polynomial) {
        return [getter, polynomial](TCommandJOV420& c) {
            float a = 0, b = 0, d = 0;
            (c.*getter)(polynomial, a, b, d);
            return line(a, b, d);
        };
    };
    // 2.0 and -0.5; then 0.5, 1.0, -1.0.
    const Bytes twoSingles = block({0, 0, 0, 0x40, 0, 0, 0, 0xBF});
    // Singles are sent low byte first: 0, 0, 0x80, 0x3F is 0x3F800000 = 1.0, and 0xBF as the last
    // byte sets the sign for -1.0. Three different values reveal swapped coefficients.
    const Bytes threeSingles = block({0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0xBF});
    return {
        {"F5_0_0 user layout words",
         [](TCommandJOV420& c) {
             // Five words fill bytes 1 to 10. The closing 0xFF pair belongs to none of them and
             // would show as 65535 if the offsets were shifted.
             std::uint16_t a = 0, b = 0, d = 0, e = 0, f = 0;
             c.F5_0_0_readConfigurationLayout(a, b, d, e, f);
             return line(a, b, d, e, f);
         },
         {ex({0x85, 0, 0, 0, 0, 0, 0}, block({1, 0, 2, 0, 3, 0, 1, 1, 2, 1, 0xFF, 0xFF}))},
         "1 2 3 257 258"},
        {"F5_0_1 internal layout words from byte 5",
         [](TCommandJOV420& c) {
             // The words start at byte 5: 1, 2 is 0x0201 = 513, then 1027 and 1541. The 0xAA bytes
             // in front and the 0xFF bytes behind must not turn up in the result.
             std::uint16_t a = 0, b = 0, d = 0;
             c.F5_0_1_readIntConfigurationLayout(a, b, d);
             return line(a, b, d);
         },
         {ex({0x85, 0, 1, 0, 0, 0, 0}, block({0xAA, 0xAA, 0xAA, 0xAA, 1, 2, 3, 4, 5, 6, 0xFF, 0xFF}))},
         "513 1027 1541"},
        {"F5_1 channel gain and offset",
         pair(&TCommandJOV420::F5_1_getGainOfsEnv, 4),
         {ex({0x85, 1, 4, 0, 0, 0, 0}, twoSingles)},
         "2 -0.5"},
        {"F5_20 twelve characters, trailing blanks kept",
         [](TCommandJOV420& c) {
             std::string t;
             c.F5_20_getMissionText(12, t);
             // The brackets make leading and trailing blanks visible in the compared text. The
             // single-block getters keep them, whereas readMissionText and readOperatorText trim
             // the joined text.
             return "[" + t + "]";
         },
         {ex({0x85, 20, 12, 0, 0, 0, 0}, text("MISSION 1   "))},
         "[MISSION 1   ]"},
        {"F5_21 bytes read as Windows-1252",
         [](TCommandJOV420& c) {
             // The reply holds one byte per character, the returned string is UTF-8: 0x80 becomes
             // the euro sign and 0xFC the u with umlaut, so the result has more bytes than the 12
             // received.
             std::string t;
             c.F5_21_getOperatorText(0, t);
             return "[" + t + "]";
         },
         {ex({0x85, 21, 0, 0, 0, 0, 0}, text("\x80 M\xFCller    "))},
         "[\u20AC M\u00FCller    ]"},
        {"mission text: both blocks joined, then trimmed",
         [](TCommandJOV420& c) { return "[" + c.readMissionText() + "]"; },
         {ex({0x85, 20, 0, 0, 0, 0, 0}, text("  Alpha     ")), ex({0x85, 20, 12, 0, 0, 0, 0}, block(text("Beta")))},
         "[Alpha     Beta]"},
        {"operator text of blanks reads empty",
         [](TCommandJOV420& c) { return "[" + c.readOperatorText() + "]"; },
         {ex({0x85, 21, 0, 0, 0, 0, 0}, text("            ")), ex({0x85, 21, 12, 0, 0, 0, 0}, block({}))},
         "[]"},
        {"F5_30 alarm mode W1, values S5 and S9",
         [](TCommandJOV420& c) {
             // The mode is the word in bytes 1 and 2. Bytes 3 and 4 are filler, so the first float
             // starts at byte 5 and the second at byte 9.
             std::uint16_t mode = 0;
             float p1 = 0, p2 = 0;
             c.F5_30_getAlarmValues(2, mode, p1, p2);
             return line(mode, p1, p2);
         },
         {ex({0x85, 30, 2, 0, 0, 0, 0}, block({2, 0, 0xFF, 0xFF, 0, 0, 0xC0, 0x3F, 0, 0, 0x20, 0xC1}))},
         "2 1.5 -10"},
        {"F5_40_0 user environment calibration of a channel",
         pair(&TCommandJOV420::F5_40_0_getCalGainOfsEnv, 5),
         {ex({0x85, 40, 5, 0, 0, 0, 0}, twoSingles)},
         "2 -0.5"},
        {"F5_40_1 internal environment calibration of a channel",
         pair(&TCommandJOV420::F5_40_1_getIntCalGainOfsEnv, 5),
         {ex({0x85, 40, 5, 1, 0, 0, 0}, twoSingles)},
         "2 -0.5"},
        {"F5_41 calibration time, sign and certificate",
         [](TCommandJOV420& c) {
             // Three fields of four bytes each: seconds since 2000, four characters and a 32-bit
             // number. The bytes 4, 3, 2, 1 read low first are 0x01020304 = 16909060.
             TDateTime t = 0;
             std::string sign;
             std::uint32_t certificate = 0;
             c.F5_41_getCalInfo(3, t, sign, certificate);
             return line(dateText(t), sign, certificate);
         },
         {ex({0x85, 41, 3, 0, 0, 0, 0}, block({0x81, 0x51, 0x01, 0x00, 'J', 'O', 'V', '1', 4, 3, 2, 1}))},
         "2000-01-02 00:00:01 JOV1 16909060"},
        {"F5_50_0 user polynomial x2, x1, x0",
         triple(&TCommandJOV420::F5_50_0_getCalShockCoeff, 11),
         {ex({0x85, 50, 11, 0, 0, 0, 0}, threeSingles)},
         "0.5 1 -1"},
        {"F5_50_1 internal polynomial",
         triple(&TCommandJOV420::F5_50_1_getIntCalShockCoeff, 0),
         {ex({0x85, 50, 0, 1, 0, 0, 0}, threeSingles)},
         "0.5 1 -1"},
    };
}

// Rows for flash pages and for the clocks. They combine two time formats: the calendar bytes of
// F12_0, F12_2, F12_3 and the F13 writes, and the seconds since 2000 of F12_1.
std::vector<Golden_row> flashAndClockRows() {
    // The page size must be set before the read, because the byte count in the request comes from
    // it: 10 - 2 = 8, and 530 - 2 = 528 = 0x0210, sent as 10 02. The page number goes in bytes 3
    // and 4, low byte first.
    const auto readPage = [](int frameLength, int page) {
        return [frameLength, page](TCommandJOV420& c) {
            c.setMemoryPageSize(frameLength);
            c.F11_0_readFlashPage(page);
            const auto bytes = c.getMemoryPagePointer();
            // Shows at most eight bytes, enough to recognise the start of a page without a text of
            // 528 entries. The span must hold at least one byte, since size() - 1 is unsigned and
            // would wrap on an empty one.
            return hexText(bytes.first(std::min<std::size_t>(bytes.size() - 1, 8)));  // CRC left out
        };
    };
    Bytes twoPages(528);
    // The pattern repeats every 256 bytes because of the cast. The first eight are therefore 00 to
    // 07, as the row expects.
    for (std::size_t i = 0; i < twoPages.size(); ++i) twoPages[i] = static_cast<std::uint8_t>(i);
    using Reader = bool (TCommandJOV420::*)(TDateTime&);
    // Calendar bytes are second, minute, hour, day - 1, month - 1 and year - 2000: 5, 4, 3, 1, 0,
    // 26 is 2026-01-02 03:04:05. A day byte of 30 with month byte 1 would be 31 February, and
    // month byte 12 would be a thirteenth month, so both are refused.
    const auto clock = [](Reader reader) {
        return [reader](TCommandJOV420& c) {
            // Starting from -1 shows that a failed read really sets the time to 0: a reader that
            // returned false and left t alone would not print "false 0".
            TDateTime t = -1;
            const bool ok = (c.*reader)(t);
            return line(ok ? "true" : "false", dateText(t));
        };
    };
    // The calendar write has no byte for the second, so its six bits are split: the low three go
    // to the top of the hour byte, the high three to the top of the day byte. For 45 = 101101 both
    // parts are 5, giving 0xA0 + 3 = 0xA3 for hour 3 and 0xA0 + 1 = 0xA1 for day 2.
    const auto write = [](void (TCommandJOV420::*writer)(TDateTime), TDateTime value) {
        return [writer, value](TCommandJOV420& c) {
            (c.*writer)(value);
            return std::string();
        };
    };
    // Second 59 = 111011 has two different halves, 3 and 7, so 0x77 is 0x60 + 23 and 0xFE is 0xE0
    // + 30. This row would notice swapped halves, which second 45 cannot. Its 600 ms must be cut
    // off: rounding up would carry the time into the next year.
    return {
        {"F11_0 page header: count is the frame length - 2",
         readPage(10, 0x1234),
         {ex({0x8B, 0, 0, 0x34, 0x12, 8, 0}, Bytes{0x20, 4, 1, 2, 3, 4, 5, 6})},
         "20 04 01 02 03 04 05 06"},
        {"F11_0 two pages in one reply",
         readPage(530, 7),
         {ex({0x8B, 0, 0, 7, 0, 0x10, 0x02}, twoPages)},
         "00 01 02 03 04 05 06 07"},
        {"F12_0 calendar read: 2026-01-02 03:04:05",
         clock(&TCommandJOV420::F12_0_getRtcTime),
         {ex({0x8C, 0, 0, 0, 0, 0, 0}, Bytes{5, 4, 3, 1, 0, 26})},
         "true 2026-01-02 03:04:05"},
        {"F12_0 day 31 of February is no date",
         clock(&TCommandJOV420::F12_0_getRtcTime),
         {ex({0x8C, 0, 0, 0, 0, 0, 0}, Bytes{5, 4, 3, 30, 1, 26})},
         "false 0"},
        {"F12_0 hour 24 is no time",
         clock(&TCommandJOV420::F12_0_getRtcTime),
         {ex({0x8C, 0, 0, 0, 0, 0, 0}, Bytes{0, 0, 24, 0, 0, 26})},
         "false 0"},
        {"F12_0 month byte 12 is no month",
         clock(&TCommandJOV420::F12_0_getRtcTime),
         {ex({0x8C, 0, 0, 0, 0, 0, 0}, Bytes{0, 0, 0, 0, 12, 26})},
         "false 0"},
        {"F12_1 system time D1, always true",
         clock(&TCommandJOV420::F12_1_getSysTime),
         {ex({0x8C, 1, 0, 0, 0, 0, 0}, Bytes{0x81, 0x51, 0x01, 0x00, 0xFF, 0xFF})},
         "true 2000-01-02 00:00:01"},
        {"F12_2 start time",
         clock(&TCommandJOV420::F12_2_getRtcStartTime),
         {ex({0x8C, 2, 0, 0, 0, 0, 0}, Bytes{59, 59, 23, 30, 11, 99})},
         "true 2099-12-31 23:59:59"},
        {"F12_3 record start time",
         clock(&TCommandJOV420::F12_3_getRecStartTime),
         {ex({0x8C, 3, 0, 0, 0, 0, 0}, Bytes{0, 0, 0, 28, 1, 24})},
         "true 2024-02-29 00:00:00"},
        {"F13_0 calendar written: second packed into hour and day bytes",
         write(&TCommandJOV420::F13_0_setRtcTime, EncodeDateTime(2026, 1, 2, 3, 4, 45)),
         {ex({0x8D, 0, 4, 0xA3, 0xA1, 0x00, 0x1A})},
         ""},
        {"F13_2 milliseconds dropped, second 59 in both byte tops",
         write(&TCommandJOV420::F13_2_setRtcStartTime, EncodeDateTime(2031, 12, 31, 23, 59, 59, 600)),
         {ex({0x8D, 2, 59, 0x77, 0xFE, 11, 31})},
         ""},
        {"F13_4 sends nothing",
         write(&TCommandJOV420::F13_4_setRtcStopTime, EncodeDateTime(2031, 1, 1, 0, 0, 0)),
         {},
         ""},
    };
}

#if defined(__i386__)
// This table and the test that uses it are compiled under the same condition, 32-bit x86. A row
// added here is not checked by other builds.
std::vector<Golden_row> factoryRows() {
    const auto call = [](std::function<void(TCommandJOV420&)> method) {
        return [method](TCommandJOV420& c) {
            method(c);
            return std::string();
        };
    };
    // Guard words travel low byte first in request bytes 3 and 4. Switching factory mode off uses
    // the same request with zeros in their place.
    const std::uint8_t fmLo = TCommandGuardWords::FactoryMode & 0xFF, fmHi = TCommandGuardWords::FactoryMode >> 8;
    // Activating and clearing a section share this guard word; the two requests differ only in
    // byte 1, 6 or 7.
    const std::uint8_t secLo = TCommandGuardWords::FactorySection & 0xFF,
                       secHi = TCommandGuardWords::FactorySection >> 8;
    const TDateTime day2 = EncodeDateTime(2000, 1, 2, 0, 0, 1);
    // The serial number row is the reverse of the F1_3 reading: 197121 goes out as 1, 2, 3, 0.
    // F15_34 selects its target by byte 2, with 0 to 3 for the environment and 16 to 19 for the
    // shock calibration. F15_37 packs its selector like F4_51: 2 * 4 + 1 = 9.
    return {
        {"F15_0 factory mode on",
         call([](auto& c) { c.F15_0_activateFactoryMode(); }),
         {ex({0x8F, 0, 0, fmLo, fmHi, 0, 0})},
         ""},
        {"F15_0 factory mode off",
         call([](auto& c) { c.F15_0_deactivateFactoryMode(); }),
         {ex({0x8F, 0, 0, 0, 0, 0, 0})},
         ""},
        {"F15_5 serial number", call([](auto& c) { c.F15_5_setSN(197121); }), {ex({0x8F, 5, 0, 1, 2, 3, 0})}, ""},
        {"F15_6 activate section",
         call([](auto& c) { c.F15_6_activateSection(3); }),
         {ex({0x8F, 6, 3, secLo, secHi, 0, 0})},
         ""},
        {"F15_7 clear section",
         call([](auto& c) { c.F15_7_clearSection(3); }),
         {ex({0x8F, 7, 3, secLo, secHi, 0, 0})},
         ""},
        {"F15_16 sensor mask W3",
         [](TCommandJOV420& c) {
             // The mask is the word in bytes 3 and 4: 0xFF, 0x0F is 4095. Taken from either
             // neighbouring pair it would read 65535.
             std::uint16_t m = 0;
             c.F15_16_getSensorCfg(m);
             return line(m);
         },
         {ex({0x8F, 16, 0, 0, 0, 0, 0}, Bytes{0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF})},
         "4095"},
        {"F15_17 sensor mask",
         call([](auto& c) { c.F15_17_setSensorCfg(0x0FFF); }),
         {ex({0x8F, 17, 0, 0xFF, 0x0F, 0, 0})},
         ""},
        {"F15_18 shock cfg words",
         [](TCommandJOV420& c) {
             std::uint16_t a = 0, b = 0;
             c.F15_18_getShockCfg(a, b);
             return line(a, b);
         },
         {ex({0x8F, 18, 0, 0, 0, 0, 0}, Bytes{0, 0, 1, 2, 3, 4})},
         "513 1027"},
        {"F15_19 shock cfg words",
         call([](auto& c) { c.F15_19_setShockCfg(0x0201, 0x0403); }),
         {ex({0x8F, 19, 0, 1, 2, 3, 4})},
         ""},
        {"F15_34_0", call([](auto& c) { c.F15_34_0_setIntCalEnvCfgMask(1, 2); }), {ex({0x8F, 34, 0, 1, 0, 2, 0})}, ""},
        {"F15_34_1",
         call([day2](auto& c) { c.F15_34_1_setIntCalEnvTime(day2); }),
         {ex({0x8F, 34, 1, 0x81, 0x51, 1, 0})},
         ""},
        {"F15_34_2",
         call([](auto& c) { c.F15_34_2_setIntCalEnvSign("XY"); }),
         {ex({0x8F, 34, 2, 'X', 'Y', ' ', ' '})},
         ""},
        {"F15_34_3", call([](auto& c) { c.F15_34_3_setIntCalEnvCertificate(7); }), {ex({0x8F, 34, 3, 7, 0, 0, 0})}, ""},
        {"F15_34_16",
         call([](auto& c) { c.F15_34_16_setIntCalShockCfgMask(1, 2); }),
         {ex({0x8F, 34, 16, 1, 0, 2, 0})},
         ""},
        {"F15_34_17",
         call([day2](auto& c) { c.F15_34_17_setIntCalShockTime(day2); }),
         {ex({0x8F, 34, 17, 0x81, 0x51, 1, 0})},
         ""},
        {"F15_34_18",
         call([](auto& c) { c.F15_34_18_setIntCalShockSign("SIGN"); }),
         {ex({0x8F, 34, 18, 'S', 'I', 'G', 'N'})},
         ""},
        {"F15_34_19",
         call([](auto& c) { c.F15_34_19_setIntCalShockCertificate(7); }),
         {ex({0x8F, 34, 19, 7, 0, 0, 0})},
         ""},
        {"F15_35",
         call([](auto& c) { c.F15_35_setIntCalEnvGain(1, 1.5f); }),
         {ex({0x8F, 35, 1, 0, 0, 0xC0, 0x3F})},
         ""},
        {"F15_36", call([](auto& c) { c.F15_36_setIntCalEnvOfs(1, 1.5f); }), {ex({0x8F, 36, 1, 0, 0, 0xC0, 0x3F})}, ""},
        {"F15_37",
         call([](auto& c) { c.F15_37_setIntCalShockCoeff(2, 1, 1.5f); }),
         {ex({0x8F, 37, 9, 0, 0, 0xC0, 0x3F})},
         ""},
    };
}
#endif

// Plays a table of rows against the real link layer. The comparisons use EXPECT, so one wrong row
// does not hide the results of those after it.
class CommandSetFrames : public LinkTest {
protected:
    // For each row the replies are queued first, then the call runs, and afterwards the written
    // frames, the leftover input and the decoded text are compared.
    void check(const std::vector<Golden_row>& rows) {
        for (const auto& row : rows) {
            // Adds the row name to failure messages, since all rows of a table fail at the same
            // source lines.
            SCOPED_TRACE(row.name);
            // A new port per row keeps unread bytes or recorded frames of one row out of the next.
            // It is shared with the opener, so it can still be inspected here after the run.
            auto port = std::make_shared<testsim::FakeLine>();
            std::vector<Bytes> expected;
            for (const auto& exchange : row.exchanges) {
                // The request is expected even if the exchange has no reply, so this must come
                // before the jump to the next exchange.
                expected.push_back(sealed(exchange.request));
                if (!exchange.reply) continue;
                // A reply repeats the command number of its request without the top bit: 0x81 is
                // answered by 1 and 0x8B by 11.
                const auto reply = fullReply(exchange.request[0] & 0x7F, *exchange.reply);
                // All replies lie on the line before the first request is sent. A command that
                // read too much or too little in one exchange would disturb the next, so rows with
                // several exchanges also check the reply lengths.
                port->incoming.insert(port->incoming.end(), reply.begin(), reply.end());
            }
            // Stays in place if the call is never reached or ends in an exception, so the
            // comparison below fails even for rows that expect an empty text.
            std::string decoded = "(not run)";
            const auto result = run(
                [&](ScriptedTransferCom& t) {
                    TCommandJOV420 command(t);
                    decoded = row.call(command);
                },
                fakeOpener(port));
            EXPECT_EQ(result.kind, THREAD_DONE) << result.lastError;
            // Compares frame by frame, including the CRC, so an additional, missing or reordered
            // request fails as well.
            EXPECT_EQ(port->written, expected);
            // Catches a method that does not read its reply, or reads only part of it. The
            // leftover would otherwise be taken for the start of the next reply.
            EXPECT_TRUE(port->incoming.empty()) << "reply bytes left unread";
            EXPECT_EQ(decoded, row.decoded);
        }
    }
};

TEST_F(CommandSetFrames, ReadingsOfCommand1) { check(commandOneRows()); }
TEST_F(CommandSetFrames, ActionsOfCommand2) { check(commandTwoRows()); }
TEST_F(CommandSetFrames, ConfigurationReadingsOfCommand3) { check(commandThreeRows()); }
TEST_F(CommandSetFrames, ConfigurationWritesOfCommand4) { check(commandFourRows()); }
TEST_F(CommandSetFrames, BlockReadingsOfCommand5) { check(commandFiveRows()); }
TEST_F(CommandSetFrames, FlashPagesAndClocks) { check(flashAndClockRows()); }
#if defined(__i386__)
TEST_F(CommandSetFrames, FactoryCommandsOf32BitBuild) { check(factoryRows()); }
#endif

// The class query of the base class keeps its big-endian layout.
TEST_F(CommandSetFrames, ClassReplyDecodesBigEndianBesideTheLittleEndianCommands) {
    // The id lies in the reply as 0x66, 0x27 with the high byte first, which is 26151. Read low
    // byte first, like the words of the other commands, it would be 0x2766 = 10086.
    check({{"class query",
            [](TCommandJOV420& c) {
                std::uint16_t id = 0, version = 0, pc = 0;
                c.GetClass(id, version, pc);
                return line(id, version, pc);
            },
            {ex({0x81, 0, 0, 0, 0, 0, 0}, Bytes{0x01, 0x66, 0x27, 0x01, 0x02, 0x02})},
            "26151 258 258"}});
}

TEST_F(CommandSetFrames, AReplyOfAnotherCommandRaisesCode106) {
    auto port = std::make_shared<testsim::FakeLine>();
    // The reply has a valid CRC and the usual length. Its only difference from a proper answer is
    // the command number, 3 where the request of F1_3_getSN calls for 1, so no other check can be
    // the cause of the error.
    const auto reply = fullReply(3, kNothing);
    port->incoming.assign(reply.begin(), reply.end());
    const auto result = run(
        [](ScriptedTransferCom& t) {
            TCommandJOV420 command(t);
            std::uint32_t sn = 0;
            // The error is not caught here. It ends the run and comes back in the result, which is
            // where kind and code are compared.
            command.F1_3_getSN(sn);
        },
        fakeOpener(port));
    EXPECT_EQ(result.kind, devicelink::THREAD_ERROR);
    EXPECT_EQ(result.value, common::JovCode::WrongCommand);
}

}  // namespace
