// A serial transfer that runs one call of the logger's command set on the
// calling thread, over in-memory ports (on one line: the reply bytes are
// whatever the line holds). The real link layer (TTransferCom) does the
// exchanges, retries and baud changes; the clock is a fake one, so its
// waits cost nothing.
#pragma once

#include <functional>
#include <memory>

#include "devicelink/uCommandPXNJOV420.h"
#include "devicelink/ubTransferCom.h"
#include "platform/clock.h"
#include "tests/sim/FakeSerialPort.h"

namespace jov::fuzz {

class LinkTransfer final : public devicelink::TTransferCom {
public:
    using Call = std::function<void(devicelink::TCommandJOV420&)>;

    // With fastStart the call runs after a switch to the highest baud index,
    // so failures also take the fallback to 9600 baud.
    LinkTransfer(PortOpener opener, platform::Clock& clock, Call call, bool fastStart);
    ~LinkTransfer() override;

    // Opens the port, runs the call, closes the port; exceptions pass.
    void Run() { executeFrame(); }

    bool txBaudrate(int idxBaudrate) override;
    void setMemoryPageSize(int pageSize) override;
    void readMemoryPage(std::uint32_t pageNo) override;
    std::span<std::uint8_t> getMemoryPagePointer() override;

protected:
    void executeCommand() override;

private:
    Call call_;
    bool fastStart_;
    std::unique_ptr<devicelink::TCommandJOV420> command_;  // lives for one executeCommand
};

// Opens in-memory ports on the line.
devicelink::TTransferCom::PortOpener LineOpener(std::shared_ptr<testsim::FakeLine> line);

}  // namespace jov::fuzz
