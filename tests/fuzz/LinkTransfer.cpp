/*
 * Runs one command-set call inside the real serial transfer, over in-memory ports. executeCommand
 * builds the command object on this transfer, raises the baud rate first if asked, makes the call
 * and drops the object again. The baud and page overrides forward to that object, so the page ones
 * need a call in progress.
 */
#include "tests/fuzz/LinkTransfer.h"

#include <string>

namespace jov::fuzz {
namespace {

constexpr int kFastBaudIndex = 5;

std::unique_ptr<devicelink::TBaseTransferParam> LineParam() {
    auto param = std::make_unique<devicelink::TTransferComParam>();
    param->nCommand = 1;
    param->sParam = "fuzz-line";
    return param;
}

}  // namespace

devicelink::TTransferCom::PortOpener LineOpener(std::shared_ptr<testsim::FakeLine> line) {
    // The lambda holds its own share of the line, so the line lives as long as the opener.
    return [line](const std::string&, int baud, std::uint8_t) -> devicelink::TComHandle {
        line->open = true;
        line->baudRate = baud;
        return std::make_unique<testsim::FakeSerialPort>(line);
    };
}

LinkTransfer::LinkTransfer(PortOpener opener, platform::Clock& clock, Call call, bool fastStart)
    : TTransferCom(LineParam(), clock, std::move(opener)), call_(std::move(call)), fastStart_(fastStart) {}

LinkTransfer::~LinkTransfer() = default;

bool LinkTransfer::txBaudrate(int idxBaudrate) {
    if (!command_) return false;
    command_->F2_32_setBaudrate(static_cast<std::uint8_t>(idxBaudrate));
    return true;
}

void LinkTransfer::setMemoryPageSize(int pageSize) { command_->setMemoryPageSize(pageSize); }

void LinkTransfer::readMemoryPage(std::uint32_t pageNo) { command_->F11_0_readFlashPage(static_cast<int>(pageNo)); }

std::span<std::uint8_t> LinkTransfer::getMemoryPagePointer() { return command_->getMemoryPagePointer(); }

void LinkTransfer::executeCommand() {
    command_ = std::make_unique<devicelink::TCommandJOV420>(*this);
    try {
        // Comes after command_ is set, because txBaudrate refuses without it.
        if (fastStart_) changeBaudrate(kFastBaudIndex, true);
        call_(*command_);
    } catch (...) {
        // Dropped before the exception leaves, so command_ is set only during a call.
        command_.reset();
        throw;
    }
    command_.reset();
}

}  // namespace jov::fuzz
