// The record scan and the base readout of TTransferCom.
//
// Records are runs of consecutive pages; the 8-byte header of every page
// names the first page of its record (bytes 6-7) and the first page carries
// the start flag. The scan reads headers only (10-byte replies), walking
// back from the last written page: each pass takes the record that ends at
// the current page, confirms its start page and continues before it. Page
// numbers of records are virtual (order of writing); frames use real ones.
#include <algorithm>
#include <functional>

#include "common/ucExceptions.h"
#include "devicelink/ubTransferCom.h"

namespace jov::devicelink {

using common::EJov;

namespace {

// What the scan keeps of one header: the reply buffer is reused by the next
// read, so the values are taken at once.
struct HeaderInfo {
    bool valid = false;
    bool startPage = false;
    std::uint32_t startPageNo = 0;
    std::int64_t time = 0;
};

// The record scan over one controller and model.
class RecordScan {
public:
    using ReadPageFn = std::function<std::span<const std::uint8_t>(std::uint32_t realPageNo, std::uint32_t count)>;
    using CreatePageInfoFn = std::function<std::unique_ptr<TBasePageInfo>()>;

    RecordScan(TBaseController& controller, TBaseJov& jov, ReadPageFn readPage, CreatePageInfoFn createPageInfo)
        : FController(controller),
          FMemInfo(jov.getMemInfo()),
          FReadPage(std::move(readPage)),
          FCreatePageInfo(std::move(createPageInfo)) {}

    void run() {
        std::uint32_t cur = FMemInfo.getVirtualPageNo(FMemInfo.getLastPageNo());
        while (pass(cur)) {
        }
    }

private:
    // One pass with a decoder of its own; false when the scan stops, else
    // cur is the last page of the next record to look at.
    bool pass(std::uint32_t& cur) {
        FPageInfo = FCreatePageInfo();
        const std::uint32_t real = FMemInfo.getRealPageNo(cur);
        if (!FMemInfo.isValidPageNo(real)) return false;
        const HeaderInfo last = readHeader(real);
        if (!last.valid) return false;
        const std::uint32_t s = last.startPageNo;
        if (last.startPage) {
            addRecord(cur, cur, s, last.time, last.time);
            if (cur == 0) return false;
            --cur;
            return true;
        }
        const std::uint32_t sv = FMemInfo.getVirtualPageNo(s);
        if (FMemInfo.isValidPageNo(s)) {
            const HeaderInfo start = readHeader(s);
            if (start.valid && sv <= cur && start.startPage) {
                addRecord(sv, cur, s, start.time, last.time);
                if (sv == 0) return false;
                cur = sv - 1;
                return true;
            }
        }
        takeUnconfirmedStart(cur, s, last.time);
        return false;
    }

    // The start page named by the header is not a start page: the record is
    // taken to begin at virtual page 0, or 1 when page 0 is not valid.
    void takeUnconfirmedStart(std::uint32_t cur, std::uint32_t s, std::int64_t tLast) {
        if (cur == 0) {
            addRecord(0, 0, s, tLast, tLast);
            return;
        }
        for (std::uint32_t first : {0u, 1u}) {
            const std::uint32_t real = FMemInfo.getRealPageNo(first);
            if (!FMemInfo.isValidPageNo(real)) continue;
            const HeaderInfo header = readHeader(real);
            if (!header.valid) continue;
            addRecord(first, cur, s, header.time, tLast);
            return;
        }
    }

    HeaderInfo readHeader(std::uint32_t realPageNo) {
        const std::uint32_t headerSize = FPageInfo->getHeaderSize();
        FPageInfo->setLink(realPageNo, FReadPage(realPageNo, headerSize));
        HeaderInfo header;
        header.valid = FPageInfo->isValid();
        if (!header.valid) return header;
        header.startPage = FPageInfo->isStartPage();
        header.startPageNo = FPageInfo->getStartPageNo();
        header.time = FPageInfo->getTime(true);
        return header;
    }

    // AddRecInfo: a record info of the controller's class, appended.
    void addRecord(std::uint32_t firstPage, std::uint32_t lastPage, std::uint32_t startPage, std::int64_t firstTime,
                   std::int64_t lastPageTime) {
        const auto makeRecInfo = FController.getREF_RecInfo();
        TBaseRecInfoList* list = FController.getRecInfoList();
        if (!makeRecInfo || list == nullptr) throw EJov("the controller keeps no record list");
        auto rec = makeRecInfo();
        rec->setInfo(firstPage, lastPage, startPage, firstTime, lastPageTime);
        list->Add(std::move(rec));
    }

    TBaseController& FController;
    TBaseMemInfo& FMemInfo;
    ReadPageFn FReadPage;
    CreatePageInfoFn FCreatePageInfo;
    std::unique_ptr<TBasePageInfo> FPageInfo;
};

}  // namespace

TBaseController& TTransferCom::controller() const {
    if (Controller() == nullptr) throw EJov("the transfer runs without a controller");
    return *Controller();
}

std::unique_ptr<TBasePageInfo> TTransferCom::createPageInfo(const TBaseJov& _jov) {
    const auto makePageInfo = _jov.getREF_PageInfo();
    auto pageInfo = makePageInfo ? makePageInfo() : nullptr;
    if (!pageInfo) throw EJov("the logger model names no page decoder");
    return pageInfo;
}

std::span<const std::uint8_t> TTransferCom::readPageBytes(std::uint32_t realPageNo, std::uint32_t count) {
    setMemoryPageSize(static_cast<int>(count + 2));
    readMemoryPage(realPageNo);
    const auto bytes = getMemoryPagePointer();
    return std::span<const std::uint8_t>(bytes).first(std::min<std::size_t>(bytes.size(), count));
}

void TTransferCom::beginReadout() {
    TBaseController& owner = controller();
    if (TBaseBufferDataList* buffers = owner.getBufferDataList()) buffers->Clear();
    if (TBasePageList* pages = owner.getPageList()) pages->Clear();
}

void TTransferCom::handOverPage(TBasePageInfo& pageInfo, std::uint32_t realPageNo, std::span<const std::uint8_t> page) {
    TBaseController& owner = controller();
    if (owner.canReadMemoryFirst()) {
        TBasePageList* pages = owner.getPageList();
        if (pages == nullptr) throw EJov("the controller keeps no page list");
        pages->addPageData(page);
        return;
    }
    pageInfo.setLink(realPageNo, page);
    pageInfo.readData(owner, static_cast<int>(realPageNo));
}

void TTransferCom::postReadProgress(std::uint64_t done, std::uint64_t count, int& lastPosted) {
    const int percent = static_cast<int>(done * 100 / count);
    if (percent == lastPosted) return;
    lastPosted = percent;
    postProgress(percent);
}

void TTransferCom::readRecordInfo(TBaseJov& _jov) {
    TBaseController& owner = controller();
    RecordScan scan(
        owner, _jov, [this](std::uint32_t real, std::uint32_t count) { return readPageBytes(real, count); },
        [&_jov] { return createPageInfo(_jov); });
    scan.run();
}

void TTransferCom::readRecordData(TBaseJov& _jov) {
    TBaseRecInfo* rec = controller().getActiveRecInfo();
    if (rec == nullptr) throw EJov("no record to read");
    beginReadout();
    TBaseMemInfo& memInfo = _jov.getMemInfo();
    auto pageInfo = createPageInfo(_jov);
    pageInfo->beginReading();
    try {
        const std::uint32_t pageSize = pageInfo->getPageSize();
        const std::uint64_t first = rec->getFirstPage();
        const std::uint64_t last = rec->getLastPage();
        const std::uint64_t count = last >= first ? last - first + 1 : 0;
        int lastPosted = -1;
        for (std::uint64_t p = first; count > 0 && p <= last; ++p) {
            postReadProgress(p - first + 1, count, lastPosted);
            const std::uint32_t real = memInfo.getRealPageNo(static_cast<std::uint32_t>(p));
            handOverPage(*pageInfo, real, readPageBytes(real, pageSize));
        }
    } catch (...) {
        pageInfo->finishReading();
        throw;
    }
    pageInfo->finishReading();
}

}  // namespace jov::devicelink
