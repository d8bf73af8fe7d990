// The link layer's reply handling: one call of the logger's command set
// (chosen by the first input byte) whose replies are the rest of the input,
// through the real serial transfer. Any bytes must end in a decoded reply,
// code 12 (no valid reply within the retry bound) or code 106 (a reply of
// another command), after a bounded number of frames.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/ucExceptions.h"
#include "devicelink/ubTransferCom.h"
#include "platform/clock.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/LinkCommands.h"
#include "tests/fuzz/LinkTransfer.h"

using jov::fuzz::Check;

namespace {

constexpr std::int32_t kCodeWrongCommand = jov::common::JovCode::WrongCommand;
// Bit 7 of the selector byte: start at the highest baud rate.
constexpr std::uint8_t kFastStartBit = 0x80;
// The longest call (detection) makes a few dozen exchanges, each at most
// the retry bound of attempts with a request, two wake-ups and a baud change.
constexpr std::size_t kMaxFrames = 64 * jov::devicelink::TTransferCom::kMaxExchangeAttempts * 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto& calls = jov::fuzz::LinkCalls();
    const auto& call = calls[(data[0] & ~kFastStartBit) % calls.size()];

    auto line = std::make_shared<jov::testsim::FakeLine>();
    line->incoming.assign(data + 1, data + size);
    jov::platform::FakeClock clock;
    jov::fuzz::LinkTransfer transfer(jov::fuzz::LineOpener(line), clock, call.run, (data[0] & kFastStartBit) != 0);
    try {
        transfer.Run();
    } catch (const jov::common::EJov& error) {
        Check(error.iException == jov::devicelink::kCodeNoAnswer || error.iException == kCodeWrongCommand,
              "call failed with an unexpected code");
    }
    Check(!transfer.portOpen() && !line->open, "port left open");
    Check(line->written.size() <= kMaxFrames, "more frames than the retry bound allows");
    return 0;
}
