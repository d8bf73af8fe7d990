/*
 * Builds the table of calls that can be made on a logger link, each a name paired with a function
 * that takes the command object. An entry supplies its own arguments and output variables, makes
 * its call and, where the result has a known limit, checks it; a broken limit aborts the process
 * through Check. Entries keep no state, so whatever carries over from one call to the next lives
 * in the command object. They catch nothing either: an exception from a method reaches whoever
 * runs the entry. LinkCalls joins the groups into one list on first use.
 */
#include "tests/fuzz/LinkCommands.h"

#include <cstdint>
#include <string>

#include "platform/cp1252.h"
#include "platform/datetime.h"
#include "tests/fuzz/FuzzSupport.h"

namespace jov::fuzz {
namespace {

using devicelink::TCommandJOV420;
using platform::TDateTime;
using C = TCommandJOV420;

// A reading the method accepts is a date and time; a refused one is 0.
void CheckCalendar(bool accepted, TDateTime value) {
    platform::DateTimeFields fields;
    Check(accepted ? platform::DecodeDateTime(value, fields) : value == 0, "calendar reading");
}

// The limit counts characters as the logger stores them, one byte each in code page 1252, so the
// UTF-8 text is converted before it is measured. "Müller" is 7 bytes in UTF-8 but 6 here;
// measuring the string directly would reject valid texts with umlauts.
void CheckText(const std::string& text, std::size_t maxChars) {
    Check(platform::Utf8ToCp1252(text).size() <= maxChars, "text longer than the logger holds");
}

using Words3 = void (C::*)(std::uint16_t&, std::uint16_t&, std::uint16_t&);
using Words2 = void (C::*)(std::uint16_t&, std::uint16_t&);
using Singles2 = void (C::*)(std::uint8_t, float&, float&);
using Coefficients = void (C::*)(std::uint8_t, float&, float&, float&);
using Calendar = bool (C::*)(TDateTime&);
using Text12 = void (C::*)(std::uint8_t, std::string&);

// The helpers from here to text12 wrap methods that share a signature. The method pointer is
// captured by copy because the entry lives on after the helper has returned. The values read are
// dropped: no limit is known for them, so the call itself is the test.
LinkCall words3(const char* name, Words3 method) {
    return {name, [method](C& c) {
                std::uint16_t a = 0, b = 0, d = 0;
                (c.*method)(a, b, d);
            }};
}
LinkCall words2(const char* name, Words2 method) {
    return {name, [method](C& c) {
                std::uint16_t a = 0, b = 0;
                (c.*method)(a, b);
            }};
}
LinkCall singles2(const char* name, Singles2 method) {
    return {name, [method](C& c) {
                float a = 0, b = 0;
                (c.*method)(3, a, b);
            }};
}
// As in singles2, the first argument is a constant, here 5, so the entry asks for the same item on
// every run.
LinkCall coefficients(const char* name, Coefficients method) {
    return {name, [method](C& c) {
                float a = 0, b = 0, d = 0;
                (c.*method)(5, a, b, d);
            }};
}
LinkCall calendar(const char* name, Calendar method) {
    return {name, [method](C& c) {
                // Starts at 1, not 0, so that a refusal passes CheckCalendar only if the method
                // itself clears the value. Starting from 0, a method that returned false without
                // touching it would pass as well.
                TDateTime value = 1;
                CheckCalendar((c.*method)(value), value);
            }};
}
LinkCall text12(const char* name, Text12 method) {
    return {name, [method](C& c) {
                std::string text;
                (c.*method)(12, text);
                // A single block is held to the block length; the readers of a whole text further
                // down are held to kTextLength instead.
                CheckText(text, C::kTextBlockLength);
            }};
}

// A fixed moment rather than the current time, so the entries that write a time pass the same
// value on every run.
const TDateTime kSomeTime = platform::EncodeDateTime(2021, 5, 6, 7, 8, 9);

// Calls that fetch values from the logger. Only results with a limit of their own are checked: the
// serial number, the texts, the calendar times and the size of a flash page.
std::vector<LinkCall> ReadingCalls() {
    return {
        {"F1_2", [](C& c) { std::uint8_t b = 0; c.F1_2_getMaxBaudrate(b); }},
        {"F1_3", [](C& c) {
             std::uint32_t sn = 0;
             c.F1_3_getSN(sn);
             // The variable has 32 bits but the largest number allowed is 16777215, so any bit set
             // in the top byte ends the run.
             Check(sn <= 0xFFFFFFu, "serial number over 24 bits");
         }},
        words3("F1_4", &C::F1_4_getCfg),
        words3("F1_16", &C::F1_16_getState),
        words3("F1_17", &C::F1_17_getChannelState),
        words3("F1_20", &C::F1_20_getFormatState),
        {"F1_32_0", [](C& c) { std::uint8_t ctrl = 0; std::uint16_t a = 0, b = 0; c.F1_32_0_getRecordState(ctrl, a, b); }},
        words3("F1_32_2", &C::F1_32_2_getRecordState),
        {"F1_33_0", [](C& c) {
             std::uint8_t a = 0, b = 0, d = 0, e = 0, f = 0;
             c.F1_33_0_getPageState(a, b, d, e, f);
         }},
        {"F1_48", [](C& c) { std::int16_t a = 0, b = 0, d = 0; c.F1_48_getMeasurementValues(0, 1, 2, a, b, d); }},
        words2("F3_0", &C::F3_0_getShockCfg),
        words2("F3_1", &C::F3_1_getSensorsCfg),
        words2("F3_2", &C::F3_2_getRecCfg),
        words2("F3_30", &C::F3_30_getAlarmCfgMask),
        words2("F3_40_0", &C::F3_40_0_getCalEnvCfgMask),
        words2("F3_40_1", &C::F3_40_1_getIntCalEnvCfgMask),
        words2("F3_50_0", &C::F3_50_0_getCalShockCfgMask),
        words2("F3_50_1", &C::F3_50_1_getIntCalShockCfgMask),
        {"F3_200", [](C& c) { TDateTime t = 0; c.F3_200_getConfigurationTime(t); }},
        {"F5_0_0", [](C& c) {
             std::uint16_t a = 0, b = 0, d = 0, e = 0, f = 0;
             c.F5_0_0_readConfigurationLayout(a, b, d, e, f);
         }},
        words3("F5_0_1", &C::F5_0_1_readIntConfigurationLayout),
        singles2("F5_1", &C::F5_1_getGainOfsEnv),
        text12("F5_20", &C::F5_20_getMissionText),
        text12("F5_21", &C::F5_21_getOperatorText),
        {"F5_30", [](C& c) { std::uint16_t m = 0; float a = 0, b = 0; c.F5_30_getAlarmValues(2, m, a, b); }},
        singles2("F5_40_0", &C::F5_40_0_getCalGainOfsEnv),
        singles2("F5_40_1", &C::F5_40_1_getIntCalGainOfsEnv),
        {"F5_41", [](C& c) {
             TDateTime t = 0;
             std::string sign;
             std::uint32_t certificate = 0;
             c.F5_41_getCalInfo(1, t, sign, certificate);
             CheckText(sign, C::kTextLength);
         }},
        coefficients("F5_50_0", &C::F5_50_0_getCalShockCoeff),
        coefficients("F5_50_1", &C::F5_50_1_getIntCalShockCoeff),
        {"F11_0", [](C& c) {
             // The size has to be set before the read and counts the whole frame: 264 page bytes
             // plus 2 around them make 266. The check below asks for at least 264, so it holds
             // whether or not the buffer still includes those two.
             c.setMemoryPageSize(264 + 2);  // the frame: command byte, page, CRC
             c.F11_0_readFlashPage(7);
             Check(c.getMemoryPagePointer().size() >= 264, "page reply shorter than a page");
         }},
        calendar("F12_0", &C::F12_0_getRtcTime),
        calendar("F12_1", &C::F12_1_getSysTime),
        calendar("F12_2", &C::F12_2_getRtcStartTime),
        calendar("F12_3", &C::F12_3_getRecStartTime),
        {"mission text", [](C& c) { CheckText(c.readMissionText(), C::kTextLength); }},
        {"operator text", [](C& c) { CheckText(c.readOperatorText(), C::kTextLength); }},
    };
}

// Calls that change the logger or make it act. Their arguments are constants and no result is
// checked, so a finding here has to come from inside the method. Two of the texts, "Prüfer" and
// "Müller", contain an umlaut, so characters beyond ASCII are passed too.
std::vector<LinkCall> WritingCalls() {
    return {
        {"F2_2", [](C& c) { c.F2_2_signal(); }},
        {"F2_6", [](C& c) { c.F2_6_startMeasurement(); }},
        {"F2_8", [](C& c) { std::uint8_t res = 0; c.F2_8_startRecord(res); }},
        {"F2_9", [](C& c) { c.F2_9_stopRecord(); }},
        {"F2_10", [](C& c) { c.F2_10_unlockPassword(1, 1234); }},
        {"F2_11", [](C& c) { c.F2_11_ackRecordReadout(); }},
        {"F2_16", [](C& c) { c.F2_16_activateSection(C::kSectionConfiguration); }},
        {"F2_17", [](C& c) { c.F2_17_clearSection(C::kSectionPin); }},
        {"F2_20", [](C& c) { std::uint16_t state = 0; c.F2_20_startFormat(state); }},
        {"F2_30", [](C& c) { c.F2_30_setPassword(4321); }},
        {"F2_32", [](C& c) { c.F2_32_setBaudrate(3); }},
        {"F2_128", [](C& c) { c.F2_128_callSoftReset(); }},
        {"F4_0", [](C& c) { c.F4_0_setShockCfg(1, 2); }},
        {"F4_1", [](C& c) { c.F4_1_setSensorsCfg(3, 4); }},
        {"F4_2", [](C& c) { c.F4_2_setRecCfg(5, 60); }},
        {"F4_20", [](C& c) { c.F4_20_setMissionText(4, "Mission"); }},
        {"F4_21", [](C& c) { c.F4_21_setOperatorText(8, "Operator"); }},
        {"F4_30", [](C& c) { c.F4_30_setAlarmCfgMask(1, 6); }},
        {"F4_31", [](C& c) { c.F4_31_setAlarmMode(1, 3); }},
        {"F4_32", [](C& c) { c.F4_32_setAlarmP1(1, 20.5f); }},
        {"F4_33", [](C& c) { c.F4_33_setAlarmP2(1, 80.25f); }},
        {"F4_40_0", [](C& c) { c.F4_40_0_setCalEnvCfgMask(1, 15); }},
        {"F4_40_1", [](C& c) { c.F4_40_1_setCalEnvTime(kSomeTime); }},
        {"F4_40_2", [](C& c) { c.F4_40_2_setCalEnvSign("Kalibrierung"); }},
        {"F4_40_3", [](C& c) { c.F4_40_3_setCalEnvCertificate(77); }},
        {"F4_40_4", [](C& c) { c.F4_40_4_setCalEnvPIN(1111); }},
        {"F4_41", [](C& c) { c.F4_41_setCalEnvGain(2, 1.5f); }},
        {"F4_42", [](C& c) { c.F4_42_setCalEnvOfs(2, -0.5f); }},
        {"F4_50_0", [](C& c) { c.F4_50_0_setCalShockCfgMask(1, 7); }},
        {"F4_50_1", [](C& c) { c.F4_50_1_setCalShockTime(kSomeTime); }},
        {"F4_50_2", [](C& c) { c.F4_50_2_setCalShockSign("Prüfer"); }},
        {"F4_50_3", [](C& c) { c.F4_50_3_setCalShockCertificate(88); }},
        {"F4_50_4", [](C& c) { c.F4_50_4_setCalShockPIN(2222); }},
        {"F4_51", [](C& c) { c.F4_51_setCalShockCoeff(3, 2, 0.125f); }},
        {"F4_200", [](C& c) { c.F4_200_setConfigurationTime(kSomeTime); }},
        {"F13_0", [](C& c) { c.F13_0_setRtcTime(kSomeTime); }},
        {"F13_2", [](C& c) { c.F13_2_setRtcStartTime(kSomeTime); }},
        {"F13_4", [](C& c) { c.F13_4_setRtcStopTime(kSomeTime); }},
        {"mission text write", [](C& c) { c.writeMissionText("Transport Hamburg-Basel"); }},
        {"operator text write", [](C& c) { c.writeOperatorText("Müller"); }},
    };
}

// Calls without a command number in their names. What they return or fill in is ignored, since
// failing to recognise a device is a normal outcome for arbitrary replies.
std::vector<LinkCall> BaseCalls() {
    return {
        {"echo", [](C& c) { (void)c.Echo(); }},
        {"class", [](C& c) {
             std::uint16_t id = 0, version = 0, versionPC = 0;
             c.GetClass(id, version, versionPC);
         }},
        {"detect", [](C& c) {
             std::uint16_t id = 0, version = 0, versionPC = 0;
             (void)c.DetectJOV(id, version, versionPC);
         }},
    };
}

#if defined(__i386__)
// Built only for 32-bit x86. LinkCalls appends this group last, so the positions of all other
// entries are the same on every platform.
std::vector<LinkCall> FactoryCalls() {
    return {
        {"F15_0 on", [](C& c) { c.F15_0_activateFactoryMode(); }},
        {"F15_0 off", [](C& c) { c.F15_0_deactivateFactoryMode(); }},
        {"F15_5", [](C& c) { c.F15_5_setSN(421337); }},
        {"F15_16", [](C& c) { std::uint16_t mask = 0; c.F15_16_getSensorCfg(mask); }},
        {"F15_18", [](C& c) { std::uint16_t a = 0, b = 0; c.F15_18_getShockCfg(a, b); }},
        {"F15_34_2", [](C& c) { c.F15_34_2_setIntCalEnvSign("Werk"); }},
    };
}
#else
// The empty list lets LinkCalls name this group without a platform condition of its own.
std::vector<LinkCall> FactoryCalls() { return {}; }
#endif

}  // namespace

const std::vector<LinkCall>& LinkCalls() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order is reading, writing, base, factory; an entry inserted in the middle shifts
    // the position of every one after it.
    static const std::vector<LinkCall> calls = [] {
        std::vector<LinkCall> all = ReadingCalls();
        for (auto* group : {WritingCalls, BaseCalls, FactoryCalls}) {
            // Each group returns a fresh vector that lives until its loop ends, so its entries can
            // be moved out instead of copied.
            for (auto& call : group()) all.push_back(std::move(call));
        }
        return all;
    }();
    return calls;
}

}  // namespace jov::fuzz
