// The page header reader and its cursor readers fed with arbitrary pages.
// Input: byte 0 = number n of operation bytes (mod 64), then n operation
// bytes, then the page (any length, the real ones have 1056 bytes).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "devicelink/ubPageInfo.h"
#include "tests/fuzz/FuzzSupport.h"

using jov::fuzz::Check;

namespace {

// The page decoder of a model is not under test here.
class HeaderOnlyPageInfo : public jov::devicelink::TPageInfo {
public:
    void readData(jov::devicelink::TBaseController&, int) override {}
};

void CheckCursor(const HeaderOnlyPageInfo& info) {
    Check(info.Position() >= 0 && info.Position() <= info.Size(), "page cursor out of range");
}

void ReadHeader(HeaderOnlyPageInfo& info, std::span<const std::uint8_t> page) {
    const bool valid = info.isValid();
    Check(!valid || page.size() >= jov::devicelink::TPageInfo::kHeaderSize, "short page reported valid");
    Check(info.GetOvfCnt() <= 3, "overflow count above 3");
    (void)info.isStartPage();
    (void)info.getStartPageNo();
    (void)info.getTime(true);
    CheckCursor(info);
    (void)info.getTime(false);
    CheckCursor(info);
}

void RunOperations(HeaderOnlyPageInfo& info, std::span<const std::uint8_t> ops,
                   std::span<const std::uint8_t> page) {
    for (const std::uint8_t op : ops) {
        const int before = info.Position();
        switch (op % 8) {
            case 0: {
                const std::uint8_t value = info.ReadByte();
                if (before >= 0 && before < info.Size()) {
                    Check(value == page[static_cast<std::size_t>(before)] && info.Position() == before + 1,
                          "ReadByte inside the page");
                }
                break;
            }
            case 1: (void)info.ReadWordLH(); break;
            case 2: (void)info.ReadWordHL(); break;
            case 3: (void)info.ReadLongWordLH(); break;
            case 4: (void)info.ReadSingle(); break;
            case 5: (void)info.getTime(op & 0x80); break;
            // Any position the decoder may set, inside the page or not.
            case 6: info.setPosition(op >> 3); break;
            default: info.setPosition(info.Size() - (op >> 3)); break;
        }
        if (op % 8 < 6) CheckCursor(info);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t opCount = std::min<std::size_t>(data[0] % 64, size - 1);
    const std::span<const std::uint8_t> ops(data + 1, opCount);
    // A copy of exactly the page's length, so any read past it is caught.
    const std::vector<std::uint8_t> page(data + 1 + opCount, data + size);

    HeaderOnlyPageInfo info;
    info.setLink(static_cast<std::uint32_t>(size) * 2654435761u, page);
    Check(info.Size() == static_cast<int>(page.size()) && info.Position() == 0 && !info.Overrun(), "setLink state");
    ReadHeader(info, page);
    RunOperations(info, ops, page);

    info.New(static_cast<std::uint16_t>(size), page);
    Check(info.Position() == 0 && !info.Overrun(), "New state");
    ReadHeader(info, page);
    RunOperations(info, ops, page);
    return 0;
}
