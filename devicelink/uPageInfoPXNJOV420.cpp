#include "devicelink/uPageInfoPXNJOV420.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/ucMisc.h"
#include "devicelink/uPXNJOV420.h"

namespace jov::devicelink {

namespace {

constexpr std::uint8_t kFlagsPlain = 0x00;
constexpr std::uint8_t kFlagsRecordStart = 0x20;

constexpr std::uint8_t kKindEnvironment = 0x80;
constexpr std::uint8_t kKindContinuation = 0x40;

constexpr int kTimeOffset = 2;
constexpr int kInfoOffset = 8;  // channel mask, then the no-records word
constexpr int kDataOffset = 12;
constexpr std::uint16_t kNoRecords = 0xFFFF;

// Environment records: the budget is the number of records a page holds
// at the least (216 div size), plus one.
constexpr int kRecordBudgetBytes = 216;
constexpr int kRecordHeadBytes = 4;  // dt and state
constexpr std::uint16_t kLastRecordBit = 0x8000;

constexpr int kShockWordBudget = 126;
constexpr std::uint16_t kADXL372EndWord = 0x000E;
constexpr std::int64_t kADXL345Frequency = 1600;
// Consecutive events are at least 0.1 s apart on the time axis.
constexpr std::int64_t kMinEventSpacing = 102400;
// The event break marker sits just before the event's first sample.
constexpr std::int64_t kEventBreakLead = 10;

// Buffer channel keys.
constexpr std::uint32_t kChannelADXL372 = 3;
constexpr std::uint32_t kChannelSync = 4;
constexpr std::uint32_t kChannelError = 5;
constexpr std::uint32_t kChannelEnvironmentBase = 10;
constexpr std::uint32_t kChannelState = 100;
constexpr std::array<const char*, 3> kAxisNames = {"ACC x", "ACC y", "ACC z"};

// A framing error at axis position p is stamped p * 10 ticks after the
// triple's time, its value is the byte position + p * 1000, so the three
// positions stay apart in the error channel.
constexpr std::int64_t kErrorTimeStep = 10;
constexpr int kErrorValueStep = 1000;

// In ADXL372 streams bit 0 marks the x word of a triple.
bool isXWord(std::uint16_t word) { return (word & 1u) != 0; }

}  // namespace

struct TPageInfoJOV420::Target {
    TJOV420& jov;
    TBaseBufferDataList& buffers;
};

std::uint32_t TPageInfoJOV420::getPageSize() const { return kPageSize; }

std::int64_t TPageInfoJOV420::getTime(bool /*bPageTime*/) {
    setPosition(kTimeOffset);
    return static_cast<std::int64_t>(ReadLongWordLH()) * kTicksPerSecond;
}

void TPageInfoJOV420::beginReading() {
    FStart = true;
    FFileOpened = false;
}

void TPageInfoJOV420::finishReading() {}

int TPageInfoJOV420::dataEnd() const { return std::min(Size(), static_cast<int>(kPageSize)); }

bool TPageInfoJOV420::hasRoom(int bytes) const { return Position() + bytes <= dataEnd(); }

void TPageInfoJOV420::readData(TBaseController& controller, int /*pageNo*/) {
    auto* jov = dynamic_cast<TJOV420*>(controller.getJov());
    TBaseBufferDataList* buffers = controller.getBufferDataList();
    // A link shorter than the header and its two info words is no page.
    if (jov == nullptr || buffers == nullptr || dataEnd() < kDataOffset) return;

    const std::int64_t pageTime = getTime(true);
    setPosition(0);
    const std::uint8_t flags = ReadByte();
    if (flags != kFlagsPlain && flags != kFlagsRecordStart) return;
    const std::uint8_t kind = ReadByte();

    if (FStart) {
        jov->SYNC = 0;
        jov->SHOCKS = 0;
        jov->TIME_SHOCK = 0;
        jov->TIME_ENV = 0;
        FStart = false;
    }

    Target target{*jov, *buffers};
    if ((kind & kKindEnvironment) != 0) {
        readEnvironmentPage(target, pageTime);
    } else {
        readShockPage(target, kind, pageTime);
    }
}

void TPageInfoJOV420::readEnvironmentPage(Target& target, std::int64_t pageTime) {
    TJOV420& jov = target.jov;
    TBaseBufferDataList& buffers = target.buffers;
    setPosition(kInfoOffset);
    const std::uint16_t mask = ReadWordLH();
    if (ReadWordLH() == kNoRecords) return;

    buffers.addChannel(kChannelState, "state", "", jov.SN);
    std::array<int, 16> channels{};
    int count = 0;
    for (int n = 0; n < 16; ++n) {
        if ((mask & (1u << n)) == 0) continue;
        buffers.addChannel(kChannelEnvironmentBase + static_cast<std::uint32_t>(n), jov.getChName(n), jov.getChUnit(n),
                           jov.SN);
        channels[static_cast<std::size_t>(count++)] = n;
    }
    if (count == 0) return;

    const int recSize = kRecordHeadBytes + 2 * count;
    int budget = kRecordBudgetBytes / recSize + 1;
    // The record clock never goes back.
    if (pageTime > jov.TIME_ENV) jov.TIME_ENV = pageTime;
    while (hasRoom(recSize) && budget > 0) {
        const std::uint16_t dt = ReadWordLH();
        if ((dt & kLastRecordBit) != 0) break;
        buffers.addData(kChannelState, jov.TIME_ENV, ReadWordLH());
        for (int i = 0; i < count; ++i) {
            const int n = channels[static_cast<std::size_t>(i)];
            const auto raw = static_cast<std::int16_t>(ReadWordLH());
            buffers.addData(kChannelEnvironmentBase + static_cast<std::uint32_t>(n), jov.TIME_ENV,
                            jov.calcChValue(n, raw));
        }
        --budget;
        // A record is stamped before its own dt: dt is the distance to the next.
        jov.TIME_ENV += static_cast<std::int64_t>(dt) * kTicksPerSecond;
    }
}

void TPageInfoJOV420::readShockPage(Target& target, std::uint8_t kind, std::int64_t pageTime) {
    TJOV420& jov = target.jov;
    if ((kind & kKindContinuation) == 0) {
        startEvent(target, kind, pageTime);
    } else if (jov.SYNC != 0) {
        target.buffers.addData(kChannelSync, jov.TIME_SHOCK, jov.SHOCKS);
    }
    // A continuation without its event start (a record that begins inside
    // an event) adds nothing: a lone sample at tick 0 would move the file's
    // start back to 2000-01-01.
    if (jov.SYNC == 0) return;

    setPosition(kDataOffset);
    int budget = kShockWordBudget;
    if (TJOV420::isShockADXL345(jov.REC_INFO)) {
        readADXL345(target);
        return;
    }
    if (jov.SYNC == 1 && !searchADXL372Sync(target, budget)) return;
    readADXL372Stream(target, budget);
}

void TPageInfoJOV420::startEvent(Target& target, std::uint8_t kind, std::int64_t pageTime) {
    TJOV420& jov = target.jov;
    TBaseBufferDataList& buffers = target.buffers;
    jov.SYNC = 1;
    jov.REC_INFO = kind;
    jov.TIME_SHOCK = jov.TIME_SHOCK + kMinEventSpacing < pageTime ? pageTime : jov.TIME_SHOCK + kMinEventSpacing;

    const bool adxl345 = TJOV420::isShockADXL345(kind);
    const std::int64_t frequency = adxl345 ? kADXL345Frequency : TJOV420::getShockFrequency(kind);
    jov.DT = kTicksPerSecond / frequency;
    jov.SHOCK_RATE = 1.0 / static_cast<double>(frequency);
    ++jov.SHOCKS;

    for (std::uint32_t axis = 0; axis < kAxisNames.size(); ++axis) {
        buffers.addDataBits(axis, jov.TIME_SHOCK - kEventBreakLead, common::SingleEventBreakBits);
        buffers.setNameUnitSN(axis, kAxisNames[axis], "g", jov.SN);
    }
    buffers.addData(kChannelADXL372, jov.TIME_SHOCK, adxl345 ? 0 : 1);
    buffers.setNameUnitSN(kChannelADXL372, "ADXL372", "", jov.SN);
    buffers.addData(kChannelSync, jov.TIME_SHOCK, jov.SHOCKS);
    buffers.setNameUnitSN(kChannelSync, "Sync", "", jov.SN);
}

void TPageInfoJOV420::emitTriple(Target& target, std::uint16_t x, std::uint16_t y, std::uint16_t z) {
    TJOV420& jov = target.jov;
    const std::array<std::uint16_t, 3> words = {x, y, z};
    for (std::uint32_t axis = 0; axis < words.size(); ++axis) {
        const auto raw = static_cast<std::int16_t>(words[axis]);
        target.buffers.addData(axis, jov.TIME_SHOCK, jov.calcShockValue(static_cast<int>(axis), jov.REC_INFO, raw));
    }
}

void TPageInfoJOV420::readADXL345(Target& target) {
    TJOV420& jov = target.jov;
    int budget = kShockWordBudget;
    while (hasRoom(6) && budget > 0) {
        const std::uint16_t x = ReadWordLH();
        const std::uint16_t y = ReadWordLH();
        const std::uint16_t z = ReadWordLH();
        emitTriple(target, x, y, z);
        budget -= 3;
        jov.TIME_SHOCK += jov.DT;
    }
}

bool TPageInfoJOV420::searchADXL372Sync(Target& target, int& budget) {
    TJOV420& jov = target.jov;
    if (!hasRoom(4)) return false;
    std::uint16_t a = ReadWordHL();
    std::uint16_t b = ReadWordHL();
    budget -= 2;
    while (hasRoom(2) && budget > 0) {
        const std::uint16_t c = ReadWordHL();
        --budget;
        if (isXWord(a) && !isXWord(b) && !isXWord(c)) {
            jov.ST = 1;
            jov.SYNC = 2;
            jov.POS = 0;
            emitTriple(target, a, b, c);
            jov.TIME_SHOCK += jov.DT;
            return true;
        }
        a = b;
        b = c;
    }
    return false;
}

void TPageInfoJOV420::addFramingError(Target& target, std::int64_t time, double value) {
    target.buffers.addData(kChannelError, time, value);
    target.buffers.setNameUnitSN(kChannelError, "Error", "", target.jov.SN);
}

void TPageInfoJOV420::readADXL372Stream(Target& target, int& budget) {
    TJOV420& jov = target.jov;
    if (jov.POS < 0 || jov.POS > 2) jov.POS = 0;
    bool error = false;  // after a framing error, words are dropped up to the next x word
    while (hasRoom(2) && budget > 0) {
        const std::uint16_t w = ReadWordHL();
        if (w == kADXL372EndWord) return;
        --budget;
        if (error) {
            if (!isXWord(w)) continue;
            jov.POS = 0;
            jov.TIME_SHOCK += jov.DT;
            error = false;
        }
        // Only the word at position 0 may carry the x mark.
        if (isXWord(w) != (jov.POS == 0)) {
            addFramingError(target, jov.TIME_SHOCK + jov.POS * kErrorTimeStep, Position() + jov.POS * kErrorValueStep);
            error = true;
            continue;
        }
        switch (jov.POS) {
            case 0: jov.REC_X = w; break;
            case 1: jov.REC_Y = w; break;
            default: emitTriple(target, jov.REC_X, jov.REC_Y, w); break;
        }
        if (++jov.POS > 2) {
            jov.POS = 0;
            jov.TIME_SHOCK += jov.DT;
        }
    }
}

}  // namespace jov::devicelink
