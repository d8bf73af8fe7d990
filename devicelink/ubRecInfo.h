// Records (recordings) found in a logger's memory. The record scan creates
// one record info per record, newest first; the tile marks the one to read
// with bSelected and the readout takes it from its controller. Page numbers
// here are virtual page numbers (positions in the order of writing), times
// are Int64 ticks of 1/1024000 s since 2000-01-01 00:00.
#pragma once

#include <cstdint>

#include "common/ucFiles.h"
#include "devicelink/ubClasses.h"

namespace jov::devicelink {

class TRecInfo : public TBaseRecInfo {
public:
    // A second selection flag, used only by the cursor of TRecInfoList.
    bool Selected = false;
    // A file name per record; nothing fills it.
    common::TFileNameV3 FileNameEx;
};

// A JOV record: first and last page, the start page from its headers and
// the times of its first and last page.
class TRecInfoJOV : public TRecInfo {
public:
    void setInfo(std::uint32_t firstPage, std::uint32_t lastPage, std::uint32_t startPage, std::int64_t firstTime,
                 std::int64_t lastPageTime) override;
    std::uint32_t getFirstPage() const override { return FFirstPage; }
    std::uint32_t getLastPage() const override { return FLastPage; }
    std::uint32_t getStartPage() const override { return FStartPage; }
    // Time of the first page.
    std::int64_t getStartTime() const override { return FFirstTime; }
    // last - first + 1; 0 for a record whose last page lies before its first
    // (a damaged description must not turn into billions of pages), and at
    // most the largest Cardinal.
    std::uint32_t getPageCount() const override;

private:
    std::uint32_t FFirstPage = 0;
    std::uint32_t FLastPage = 0;
    std::uint32_t FStartPage = 0;
    std::int64_t FFirstTime = 0;
    std::int64_t FLastPageTime = 0;
};

// The record list, with a cursor over the records whose Selected flag is set
// and a page budget.
class TRecInfoList : public TBaseRecInfoList {
public:
    static constexpr std::uint32_t kMinSizeMax = 1000;
    static constexpr int kNoRecord = -1;

    // Record by list position; nullptr when out of range (or not a TRecInfo).
    TRecInfo* GetItem(int index) const;

    // To the first record with Selected set; false and ActiveRecNo -1 when
    // there is none.
    bool Start();
    // To the next record with Selected set after the current one; false and
    // ActiveRecNo -1 when there is none (also when there is no current one).
    bool Next();
    int ActiveRecNo() const { return FActiveRecNo; }
    // The record under the cursor; nullptr when there is none.
    TRecInfo* ActiveRec() const { return GetItem(FActiveRecNo); }
    // Sum of getPageCount over the records with Selected set (at most the
    // largest Cardinal).
    std::uint32_t GetSelectedPageCount() const;

    // Page budget: SetMaxSize keeps at least kMinSizeMax; InitSize fills the
    // budget, DecSize takes one page (never below 0), IsFullSize tells when
    // it is used up.
    void SetMaxSize(std::uint32_t max);
    void InitSize() { FSizeCnt = FSizeMax; }
    void DecSize();
    bool IsFullSize() const { return FSizeCnt == 0; }

private:
    // Moves the cursor to the first selected record at or after from.
    bool seekSelected(int from);

    int FActiveRecNo = kNoRecord;
    std::uint32_t FSizeCnt = 0;
    std::uint32_t FSizeMax = 0;
};

}  // namespace jov::devicelink
