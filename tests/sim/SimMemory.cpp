/*
 * Builds a flash image in memory, page by page, and hands it to a simulated logger. Every write
 * goes through writablePage, which grows the image with erased bytes on demand, while reads
 * through page() never grow it. Records are laid down as whole pages first, then their header
 * fields are patched in place. LoadMemory comes last, once the image and its last written page are
 * set.
 */
#include "tests/sim/SimMemory.h"

#include <algorithm>

#include "tests/sim/SimLogger.h"
#include "tests/sim/SimCommandSetState.h"

namespace jov::testsim {
namespace {

constexpr std::uint8_t kErased = 0xFF;
constexpr std::size_t kFlagsOffset = 0;
constexpr std::size_t kKindOffset = 1;
constexpr std::size_t kTimeOffset = 2;
constexpr std::size_t kStartPageOffset = 6;
constexpr std::size_t kNoRecordsOffset = 10;

// Low byte first: 0x0102 with width 2 is stored as 02 01.
void putLE(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

SimPage SimHeaderPage(std::uint8_t flags, std::uint32_t time, std::uint16_t startPage) {
    SimPage page;
    page.fill(kErased);
    page[kFlagsOffset] = flags;
    page[kKindOffset] = kSimKindEnvironment;
    putLE(page, kTimeOffset, time, 4);
    putLE(page, kStartPageOffset, startPage, 2);
    putLE(page, kNoRecordsOffset, 0xFFFF, 2);
    return page;
}

SimMemoryImage::SimMemoryImage(std::size_t pages) : bytes_(pages * kSimMemoryPageSize, kErased) {}

std::span<std::uint8_t> SimMemoryImage::writablePage(std::uint32_t pageNo) {
    const std::size_t end = (static_cast<std::size_t>(pageNo) + 1) * kSimMemoryPageSize;
    // Growing may move the storage, so a span from an earlier call must not be used after a call
    // that grows the image.
    if (bytes_.size() < end) bytes_.resize(end, kErased);
    return std::span(bytes_).subspan(static_cast<std::size_t>(pageNo) * kSimMemoryPageSize, kSimMemoryPageSize);
}

std::span<const std::uint8_t> SimMemoryImage::page(std::uint32_t pageNo) const {
    const std::size_t start = static_cast<std::size_t>(pageNo) * kSimMemoryPageSize;
    // A page not wholly inside the image gives an empty span, so check the size before indexing.
    if (start + kSimMemoryPageSize > bytes_.size()) return {};
    return std::span(bytes_).subspan(start, kSimMemoryPageSize);
}

void SimMemoryImage::setPage(std::uint32_t pageNo, std::span<const std::uint8_t> page) {
    auto target = writablePage(pageNo);
    // A page shorter than 264 bytes replaces only its leading bytes; the rest keep what they held.
    std::copy_n(page.begin(), std::min(page.size(), target.size()), target.begin());
}

void SimMemoryImage::writeRecord(std::uint32_t firstPage, std::span<const SimPage> pages) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto pageNo = static_cast<std::uint32_t>(firstPage + i);
        setPage(pageNo, pages[i]);
        auto target = writablePage(pageNo);
        // Only bit 5 changes: flags 0x01 become 0x21 on the first page, and 0x21 become 0x01 on a
        // later one.
        target[kFlagsOffset] = static_cast<std::uint8_t>(i == 0 ? target[kFlagsOffset] | kSimRecordStartFlag
                                                                : target[kFlagsOffset] & ~kSimRecordStartFlag);
        putLE(target, kStartPageOffset, firstPage, 2);
        lastWrittenPage_ = pageNo;
    }
}

void SimMemoryImage::writeRecord(std::uint32_t firstPage, std::uint32_t count, std::uint32_t startTime,
                                 std::uint32_t secondsPerPage) {
    std::vector<SimPage> pages;
    pages.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // With startTime 1000, count 3 and 60 seconds per page, the times are 1000, 1060 and 1120.
        // Flags can be 0 because the overload called below sets the start flag.
        pages.push_back(SimHeaderPage(0, startTime + i * secondsPerPage, static_cast<std::uint16_t>(firstPage)));
    }
    writeRecord(firstPage, pages);
}

void SimMemoryImage::damageHeader(std::uint32_t pageNo) { writablePage(pageNo)[kFlagsOffset] = kErased; }

void SimMemoryImage::setStartPage(std::uint32_t pageNo, std::uint16_t startPage) {
    putLE(writablePage(pageNo), kStartPageOffset, startPage, 2);
}

}  // namespace jov::testsim

namespace jov::testsim {

void LoadMemory(SimLogger& logger, const SimMemoryImage& image) {
    // Both fields change in one updateState call, so the flash and its record page are replaced
    // together.
    logger.updateState([&](SimState& state) {
        state.device.flash = image.bytes();
        state.device.recPage = static_cast<std::uint16_t>(image.lastWrittenPage());
    });
}

}  // namespace jov::testsim
