/*
 * Builds, empties and tears down the lists a logger controller owns, picks the record to read out,
 * and finds controllers in the tile list by address. The record, page and buffer lists are null
 * until AfterConstruction has run, and the methods that use them test for that.
 */
#include "devicetool/ubController.h"

#include <stdexcept>
#include <vector>

namespace jov::devicetool {

using devicelink::TBaseRecInfo;

namespace {

// Raw pages of controllers that read the whole memory before decoding; our
// controllers decode as pages arrive, so it normally stays empty.
class TRawPageList : public devicelink::TBasePageList {
public:
    // The page is copied, so the caller may reuse its buffer after the call.
    void addPageData(std::span<const std::uint8_t> page) override {
        auto copy = std::make_unique<devicelink::TBasePage>();
        copy->bytes.assign(page.begin(), page.end());
        Add(std::move(copy));
    }
};

[[noreturn]] void abstractOperation(const char* name) {
    throw std::logic_error(std::string("Abstract Error: TController.") + name);
}

}  // namespace

std::unique_ptr<TController> MainController;
std::unique_ptr<TControllerList> ControllerList;

TController::TController() = default;

TController::~TController() {
    // The transfer may be writing into the lists: it goes first.
    setTransfer(nullptr);
    // Left to themselves these members would go in reverse order of declaration, the record list
    // first; the explicit resets free the buffer list before it.
    FBufferDataList.reset();
    FPageList.reset();
    FRecInfoList.reset();
    FWorkJov.reset();
    FJov.reset();
}

void TController::AfterConstruction() {
    // An empty class reference leaves its list null. These virtual calls would not reach the
    // subclass from the base constructor, hence the separate step.
    if (auto makeRecInfoList = getREF_RecInfoList()) FRecInfoList = makeRecInfoList();
    FPageList = std::make_unique<TRawPageList>();
    if (auto makeBufferDataList = getREF_BufferDataList()) FBufferDataList = makeBufferDataList(this);
}

TBaseRecInfo* TController::getActiveRecInfo() {
    if (!FRecInfoList || FRecInfoList->Count() == 0) {
        throw std::out_of_range("List index out of bounds (0)");
    }
    // Counting down lets the last selected record win: with records 1 and 2 of four selected,
    // record 2 is returned.
    for (int index = FRecInfoList->Count() - 1; index >= 0; --index) {
        TBaseRecInfo* rec = FRecInfoList->getItem(index);
        if (rec != nullptr && rec->bSelected) return rec;
    }
    return FRecInfoList->getItem(0);
}

void TController::readRecordData(const std::string& /*sParam*/) {
    if (FPageList) FPageList->Clear();
    if (FBufferDataList) FBufferDataList->Clear();
    if (FRecInfoList) FRecInfoList->Clear();
}

void TController::readConfiguration(const std::string& /*sParam*/) { abstractOperation("readConfiguration"); }
void TController::startRecord() { abstractOperation("startRecord"); }
void TController::stopRecord() { abstractOperation("stopRecord"); }
void TController::startFormat() { abstractOperation("startFormat"); }
void TController::showConfigDlg() { abstractOperation("showConfigDlg"); }
void TController::writeConfiguration() { abstractOperation("writeConfiguration"); }
void TController::showInternDlg() { abstractOperation("showInternDlg"); }
void TController::readInternConfiguration() { abstractOperation("readInternConfiguration"); }
void TController::writeInternConfiguration() { abstractOperation("writeInternConfiguration"); }

int TControllerList::IndexOf(const TController* controller) const {
    for (int index = 0; index < Count(); ++index) {
        if (Items(index) == controller) return index;
    }
    return -1;
}

bool TControllerList::Remove(const TController* controller) {
    const int index = IndexOf(controller);
    if (index < 0) return false;
    // The list owns the item, so the caller's pointer dangles from here on.
    Delete(index);
    return true;
}

}  // namespace jov::devicetool
