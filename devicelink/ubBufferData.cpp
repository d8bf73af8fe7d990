/*
 * Stores decoded samples per channel and plays them back through a cursor that holds one sample in
 * advance. A sample given to the list is reduced to a single's bit pattern where needed, routed by
 * channel key to its buffer, which is created on first use, and appended there. Playback starts
 * with beginSave; after that a buffer gives up a value only when asked for exactly the time under
 * its cursor. Key lookup uses a position table that is judged current by the item count alone, so
 * code that adds or removes buffers must keep table and count in step.
 */
#include "devicelink/ubBufferData.h"

#include <bit>
#include <cmath>
#include <limits>

namespace jov::devicelink {

std::uint32_t SingleBitsOfDouble(double value) {
    // From here on a double rounds to infinity (half an ulp above the
    // largest single, ties to even); the bare cast would be undefined.
    constexpr double kSingleOverflow = 0x1.ffffffp127;
    // NaN fails this comparison and takes the cast below, which keeps it a NaN.
    if (std::fabs(value) >= kSingleOverflow) {
        constexpr float kInfinity = std::numeric_limits<float>::infinity();
        return std::bit_cast<std::uint32_t>(value > 0 ? kInfinity : -kInfinity);
    }
    return std::bit_cast<std::uint32_t>(static_cast<float>(value));
}

// ---------------------------------------------------------------------------
// TBufferDataMem

bool TBufferDataMem::addData(std::int64_t time, float value) {
    return addDataBits(time, std::bit_cast<std::uint32_t>(value));
}

// Entry i of both arrays forms one sample, so they must grow together. Times are neither sorted
// nor checked for duplicates.
bool TBufferDataMem::addDataBits(std::int64_t time, std::uint32_t bits) {
    FTimes.push_back(time);
    FValueBits.push_back(bits);
    return true;
}

void TBufferDataMem::reserve(std::size_t samples) {
    FTimes.reserve(samples);
    FValueBits.reserve(samples);
}

void TBufferDataMem::beginSave() {
    // Must be cleared first, because advanceSave returns at once on a complete cursor. An empty
    // buffer is marked complete again by that call.
    FSaveComplete = false;
    FSavePos = 0;
    advanceSave();
}

void TBufferDataMem::advanceSave() {
    if (FSaveComplete) return;
    if (FSavePos >= FTimes.size()) {
        FSaveComplete = true;
        return;
    }
    // The cursor holds copies, so a later append that reallocates the arrays cannot disturb it.
    // With two samples FSavePos is 1 after beginSave and 2 after the first value is taken; taking
    // the second completes the cursor.
    FSaveTime = FTimes[FSavePos];
    FSaveValueBits = FValueBits[FSavePos];
    ++FSavePos;
}

bool TBufferDataMem::getSaveValueBits(std::int64_t time, std::uint32_t& bits) {
    // Only equality counts: with times 10, 10, 20, asking for 20 first fails, asking for 10 twice
    // yields both values in order, and then 20 matches.
    if (FSaveComplete || FSaveTime != time) return false;
    bits = FSaveValueBits;
    advanceSave();
    return true;
}

bool TBufferDataMem::getSaveValue(std::int64_t time, float& value) {
    std::uint32_t bits = 0;
    if (!getSaveValueBits(time, bits)) return false;
    value = std::bit_cast<float>(bits);
    return true;
}

// ---------------------------------------------------------------------------
// TBufferDataMemList

TBufferDataMemList::TBufferDataMemList(TBaseController* controller) : TBaseBufferDataList(controller) {
    FIndex.fill(kNoBuffer);
}

TBufferDataMem* TBufferDataMemList::getItem(int index) const {
    return dynamic_cast<TBufferDataMem*>(Items(index));
}

void TBufferDataMemList::rebuildIndexIfStale() {
    if (FIndexedCount == Count()) return;
    FIndex.fill(kNoBuffer);
    for (int pos = Count() - 1; pos >= 0; --pos) {  // backwards: the first of equal keys wins
        const TBufferDataMem* buffer = getItem(pos);
        if (buffer != nullptr && buffer->Channel() <= kMaxIndexedChannel) FIndex[buffer->Channel()] = pos;
    }
    FIndexedCount = Count();
}

int TBufferDataMemList::positionOf(std::uint32_t channel) {
    rebuildIndexIfStale();
    // Keys are unsigned, so this one bound keeps the access inside the table.
    if (channel <= kMaxIndexedChannel) return FIndex[channel];
    for (int pos = 0; pos < Count(); ++pos) {
        const TBufferDataMem* buffer = getItem(pos);
        if (buffer != nullptr && buffer->Channel() == channel) return pos;
    }
    return kNoBuffer;
}

TBufferDataMem* TBufferDataMemList::findChannel(std::uint32_t channel) {
    const int pos = positionOf(channel);
    // The index holds only positions of buffers of this class.
    return pos == kNoBuffer ? nullptr : static_cast<TBufferDataMem*>(Items(pos));
}

// Does not look for an existing buffer; callers do that first, and their lookup also brings the
// index up to date, so one new entry is enough here.
TBufferDataMem& TBufferDataMemList::append(std::uint32_t channel) {
    auto buffer = std::make_unique<TBufferDataMem>(channel);
    if (FReserveSamples > 0) buffer->reserve(FReserveSamples);
    auto& added = static_cast<TBufferDataMem&>(*Add(std::move(buffer)));
    if (channel <= kMaxIndexedChannel) FIndex[channel] = Count() - 1;
    // Needed for keys above the table too, or the next lookup would rebuild the whole index.
    FIndexedCount = Count();
    return added;
}

TBufferDataMem& TBufferDataMemList::findOrAppend(std::uint32_t channel, bool& created) {
    TBufferDataMem* buffer = findChannel(channel);
    created = buffer == nullptr;
    return created ? append(channel) : *buffer;
}

bool TBufferDataMemList::addChannel(std::uint32_t channel, const std::string& sName, const std::string& sUnit,
                                    std::uint32_t sn) {
    if (findChannel(channel) != nullptr) return false;
    TBufferDataMem& buffer = append(channel);
    buffer.sName = sName;
    buffer.sUnit = sUnit;
    buffer.SN = sn;
    return true;
}

bool TBufferDataMemList::addData(std::uint32_t channel, std::int64_t time, double value) {
    return addDataBits(channel, time, SingleBitsOfDouble(value));
}

bool TBufferDataMemList::addDataBits(std::uint32_t channel, std::int64_t time, std::uint32_t bits) {
    bool created = false;
    findOrAppend(channel, created).addDataBits(time, bits);
    return created;
}

void TBufferDataMemList::setNameUnitSN(std::uint32_t channel, const std::string& sName, const std::string& sUnit,
                                       std::uint32_t sn) {
    TBufferDataMem* buffer = findChannel(channel);
    if (buffer == nullptr) return;
    buffer->sName = sName;
    buffer->sUnit = sUnit;
    buffer->SN = sn;
}

void TBufferDataMemList::beginSave() {
    for (int pos = 0; pos < Count(); ++pos) {
        if (TBufferDataMem* buffer = getItem(pos)) buffer->beginSave();
    }
}

void TBufferDataMemList::clearAll() {
    for (int pos = Count() - 1; pos >= 0; --pos) Delete(pos);
    Clear();
    // The next lookup sees equal counts of 0 and skips the rebuild, so old positions left here
    // would point at removed buffers.
    FIndex.fill(kNoBuffer);
    FIndexedCount = 0;
}

std::int64_t TBufferDataMemList::getAllCnts() const {
    std::int64_t total = 0;
    for (int pos = 0; pos < Count(); ++pos) {
        if (const TBufferDataMem* buffer = getItem(pos)) total += buffer->Cnt();
    }
    // The result is at least 1 and can serve as a divisor even for an empty list.
    return total > 0 ? total : 1;
}

void TBufferDataMemList::reserveSamples(std::size_t samplesPerChannel) {
    FReserveSamples = samplesPerChannel;
    for (int pos = 0; pos < Count(); ++pos) {
        if (TBufferDataMem* buffer = getItem(pos)) buffer->reserve(samplesPerChannel);
    }
}

}  // namespace jov::devicelink
