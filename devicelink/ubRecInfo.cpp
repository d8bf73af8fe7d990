/*
 * Keeps the page range of one record and walks or sums the records flagged Selected. Start and
 * Next share one search, which leaves its result in FActiveRecNo, so Start has to come before
 * Next. The page budget works apart from the cursor: SetMaxSize stores only the limit, and
 * InitSize must load it before DecSize counts down.
 */
#include "devicelink/ubRecInfo.h"

#include <algorithm>
#include <limits>

namespace jov::devicelink {

// ---------------------------------------------------------------------------
// TRecInfoJOV

void TRecInfoJOV::setInfo(std::uint32_t firstPage, std::uint32_t lastPage, std::uint32_t startPage,
                          std::int64_t firstTime, std::int64_t lastPageTime) {
    FFirstPage = firstPage;
    FLastPage = lastPage;
    FStartPage = startPage;
    FFirstTime = firstTime;
    FLastPageTime = lastPageTime;
}

std::uint32_t TRecInfoJOV::getPageCount() const {
    if (FLastPage < FFirstPage) return 0;
    // Widened first, because the range 0 to 4294967295 holds 4294967296 pages, which would wrap to
    // 0 in 32 bits; the clamp below returns 4294967295.
    const std::uint64_t count = std::uint64_t{FLastPage} - FFirstPage + 1;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

// ---------------------------------------------------------------------------
// TRecInfoList

TRecInfo* TRecInfoList::GetItem(int index) const { return dynamic_cast<TRecInfo*>(Items(index)); }

bool TRecInfoList::seekSelected(int from) {
    for (int index = std::max(from, 0); index < Count(); ++index) {
        const TRecInfo* rec = GetItem(index);
        if (rec != nullptr && rec->Selected) {
            FActiveRecNo = index;
            return true;
        }
    }
    FActiveRecNo = kNoRecord;
    return false;
}

bool TRecInfoList::Start() { return seekSelected(0); }

bool TRecInfoList::Next() {
    // Without this test kNoRecord + 1 would be 0, and a finished walk would start over.
    if (FActiveRecNo == kNoRecord) return false;
    return seekSelected(FActiveRecNo + 1);
}

std::uint32_t TRecInfoList::GetSelectedPageCount() const {
    constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t total = 0;
    for (int index = 0; index < Count(); ++index) {
        const TRecInfo* rec = GetItem(index);
        if (rec != nullptr && rec->Selected) total = std::min(total + rec->getPageCount(), kMaxCount);
    }
    return static_cast<std::uint32_t>(total);
}

void TRecInfoList::SetMaxSize(std::uint32_t max) { FSizeMax = std::max(max, kMinSizeMax); }

void TRecInfoList::DecSize() {
    if (FSizeCnt > 0) --FSizeCnt;
}

}  // namespace jov::devicelink
