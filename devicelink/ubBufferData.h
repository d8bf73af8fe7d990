// Per-channel sample buffers of one readout. The page decoder appends the
// decoded samples, one stream per channel key; the data file writer later
// walks all streams at once through their save cursors and merges them into
// time rows.
//
// A sample is a time (Int64 ticks of 1/1024000 s since 2000-01-01 00:00,
// local time) and an IEEE single. The single is kept as its 32-bit pattern
// from the moment it arrives until the writer copies it out, so the two
// marker patterns (common/ucMisc.h, both NaNs) pass through unchanged.
// Storage is two parallel arrays, 12 bytes per sample and no object per
// sample; a full logger memory gives some 4 million samples, about 50 MB.
//
// Threads: the decoder (on a transfer thread) and the writer (on its own
// thread) use a list one after the other, never at once; nothing is locked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/ucFiles.h"
#include "devicelink/ubClasses.h"

namespace jov::devicelink {

// The single nearest to value, as its bit pattern; a value beyond the single
// range becomes an infinity of its sign (NaN stays NaN).
std::uint32_t SingleBitsOfDouble(double value);

// One channel's samples in the order they were added.
class TBufferDataMem : public TBaseBufferData {
public:
    explicit TBufferDataMem(std::uint32_t channel) : FChannel(channel) {}

    std::uint32_t Channel() const { return FChannel; }
    // Number of samples added.
    std::int64_t Cnt() const { return static_cast<std::int64_t>(FTimes.size()); }

    // Appends one sample; always true. Appending never disturbs the save
    // cursor (the decoder is done before the writer begins, but a late
    // sample must not overwrite an unread one).
    bool addData(std::int64_t time, float value);
    bool addDataBits(std::int64_t time, std::uint32_t bits);

    // Room for this many samples without reallocation.
    void reserve(std::size_t samples);
    std::size_t capacity() const { return FTimes.capacity(); }

    // The samples as stored, in order of addition.
    std::span<const std::int64_t> times() const { return FTimes; }
    std::span<const std::uint32_t> valueBits() const { return FValueBits; }

    // Save cursor. beginSave puts it on the first sample. Before the first
    // beginSave the cursor counts as complete (no sample at time 0 appears
    // out of nowhere).
    void beginSave();
    // Time of the sample under the cursor, -1 when the cursor is complete.
    std::int64_t getSaveTime() const { return FSaveComplete ? -1 : FSaveTime; }
    // When the cursor is not complete and its time equals time: value := the
    // cursor's value, the cursor advances, true. Otherwise false, value and
    // cursor stay as they are.
    bool getSaveValue(std::int64_t time, float& value);
    // The same, giving the value's bit pattern (what the writer copies).
    bool getSaveValueBits(std::int64_t time, std::uint32_t& bits);

    std::string sName;
    std::string sUnit;
    // Serial number of the logger the samples come from.
    std::uint32_t SN = 0;
    // A spare value per channel; no operation here uses it.
    float CutterValue = 0.0f;

private:
    // Loads the next sample into the cursor, or marks it complete.
    void advanceSave();

    std::uint32_t FChannel;
    std::vector<std::int64_t> FTimes;
    std::vector<std::uint32_t> FValueBits;

    bool FSaveComplete = true;
    std::size_t FSavePos = 0;  // index of the sample the next advance loads
    std::int64_t FSaveTime = 0;
    std::uint32_t FSaveValueBits = 0;
};

// The buffers of one readout, owned, in the order their channels first
// appeared (which is the channel order of the data file). Channel keys 0 to
// 100 (all the decoder uses) are found through a direct index; any other key
// still works, found by a search. Change the list only through its own
// operations: the base list's Add, Delete and Clear are hidden here, and a
// change of the item count made through the base is noticed and the index
// rebuilt.
class TBufferDataMemList : public TBaseBufferDataList {
public:
    static constexpr std::uint32_t kMaxIndexedChannel = 100;

    explicit TBufferDataMemList(TBaseController* controller);

    // Buffer by list position; nullptr when out of range.
    TBufferDataMem* getItem(int index) const;
    // Buffer by channel key; nullptr when there is none.
    TBufferDataMem* findChannel(std::uint32_t channel);

    // Appends a buffer with key, name, unit and serial number and returns
    // true; false and nothing changes when the key has a buffer already.
    bool addChannel(std::uint32_t channel, const std::string& sName, const std::string& sUnit,
                    std::uint32_t sn) override;
    // Appends the sample (value rounded to single) to the key's buffer; a
    // key without one gets a new nameless buffer (serial number 0) at the
    // end. True only when a buffer was created.
    bool addData(std::uint32_t channel, std::int64_t time, double value) override;
    // The same with the single's bit pattern, stored unchanged.
    bool addDataBits(std::uint32_t channel, std::int64_t time, std::uint32_t bits) override;
    // Names the key's buffer; does nothing when there is none.
    void setNameUnitSN(std::uint32_t channel, const std::string& sName, const std::string& sUnit,
                       std::uint32_t sn) override;

    // beginSave of every buffer.
    void beginSave();
    // Frees all buffers, last first, and empties the list.
    void clearAll();
    // Sum of the sample counts, or 1 when that is not positive.
    std::int64_t getAllCnts() const;
    void finishRead() {}

    // Capacity, in samples, of each buffer: reserved at once in the existing
    // buffers and at creation in later ones (0: grow as samples arrive).
    void reserveSamples(std::size_t samplesPerChannel);

    // Folder, name and extension of the data file the writer creates.
    common::TFileNameEx FileNameEx;

private:
    using TBaseBufferDataList::Add;
    using TBaseBufferDataList::Clear;
    using TBaseBufferDataList::Delete;

    static constexpr int kNoBuffer = -1;

    // The key's buffer, appended when missing (created tells which).
    TBufferDataMem& findOrAppend(std::uint32_t channel, bool& created);
    TBufferDataMem& append(std::uint32_t channel);
    int positionOf(std::uint32_t channel);
    void rebuildIndexIfStale();

    std::array<int, kMaxIndexedChannel + 1> FIndex;  // list position per key, kNoBuffer when none
    int FIndexedCount = 0;                           // list count the index was built for
    std::size_t FReserveSamples = 0;
};

}  // namespace jov::devicelink
