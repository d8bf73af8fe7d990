// The device operations fed with arbitrary replies: the input is the reply
// stream of a whole readout chain (configuration, record list, readout of
// the newest record), run through the controller and the real transfer
// threads. Whatever the replies, every step ends with a final message
// within its time, and a failure carries a code (code 0 would be an
// exception that is no EJov, such as a read outside a frame).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "devicelink/ubTransfer.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/LinkTransfer.h"
#include "tests/fuzz/OperationsChain.h"
#include "tests/sim/FakeSerialPort.h"

using jov::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto line = std::make_shared<jov::testsim::FakeLine>();
    line->incoming.assign(data, data + size);
    for (const auto& outcome : jov::fuzz::RunReadoutChain(jov::fuzz::LineOpener(line))) {
        Check(outcome.kind != 0, "an operation sent no final message in time");
        if (outcome.kind == jov::devicelink::THREAD_ERROR && outcome.code == 0) {
            std::fprintf(stderr, "operation %d: %s\n", outcome.operation, outcome.errorText.c_str());
            jov::fuzz::Fail("an operation failed without a code");
        }
    }
    Check(!line->open, "port left open");
    return 0;
}
