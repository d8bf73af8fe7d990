// The JOV420 page decoder fed with arbitrary pages: the input is cut into
// 264-byte pages (the last one may be shorter) that go through one readout
// pass in order, as the readout hands them over, into the sample buffers of
// a small controller.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devicelink/uPageInfoPXNJOV420.h"
#include "tests/fixtures/pages/DecodeHarness.h"
#include "tests/fuzz/FuzzSupport.h"

using jov::fuzz::Check;

namespace {

constexpr std::size_t kPageSize = jov::devicelink::TPageInfoJOV420::kPageSize;
// More samples than any page can give: the decoder's record and word
// budgets cap a page at a few hundred (environment records of state and
// values; shock words, each at most a sample, a sync mark and an error).
constexpr std::int64_t kMaxSamplesPerPage = 1024;

std::int64_t SampleCount(const jov::devicelink::TBufferDataMemList& buffers) {
    std::int64_t count = 0;
    for (int i = 0; buffers.getItem(i) != nullptr; ++i) count += buffers.getItem(i)->Cnt();
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jov::fixtures::DecodeHarness harness;
    auto decoder = harness.model().getREF_PageInfo()();
    decoder->beginReading();
    std::int64_t samples = 0;
    std::uint32_t pageNo = 0;
    for (std::size_t offset = 0; offset < size; offset += kPageSize, ++pageNo) {
        // A copy of exactly the page's bytes, so a read past them is caught.
        const std::vector<std::uint8_t> page(data + offset, data + std::min(size, offset + kPageSize));
        decoder->setLink(pageNo, page);
        decoder->readData(harness, static_cast<int>(pageNo));
        const std::int64_t now = SampleCount(harness.buffers());
        Check(now >= samples && now - samples <= kMaxSamplesPerPage, "samples of one page out of bounds");
        samples = now;
    }
    decoder->finishReading();
    return 0;
}
