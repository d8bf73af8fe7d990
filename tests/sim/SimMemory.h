// The simulated logger's flash as records: an image of 264-byte pages that
// tests fill the way the logger writes a mission (pages from the page
// builder, or header-only pages where only the record structure matters),
// then load into the logger together with the last written page that its
// record state (1/32/0) reports.
//
// Every page starts with the 8-byte header: flags (bit 5 first page of a
// record, $FF erased), page kind, page time (seconds since 2000, LE), and
// the real number of the record's first page (LE). Unwritten pages stay
// $FF, as erased flash does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace jov::testsim {

class SimLogger;

constexpr std::size_t kSimMemoryPageSize = 264;
using SimPage = std::array<std::uint8_t, kSimMemoryPageSize>;

// Flags of the first page of a record.
constexpr std::uint8_t kSimRecordStartFlag = 0x20;
// The kind of an environment page; with bytes 10-11 = $FFFF it holds no
// records, so a decoder takes nothing from it.
constexpr std::uint8_t kSimKindEnvironment = 0x80;

// An environment page without records: just a header.
SimPage SimHeaderPage(std::uint8_t flags, std::uint32_t time, std::uint16_t startPage);

class SimMemoryImage {
public:
    // `pages` erased pages.
    explicit SimMemoryImage(std::size_t pages);

    // Places one page's bytes (at most a page) at pageNo; the image grows
    // when needed.
    void setPage(std::uint32_t pageNo, std::span<const std::uint8_t> page);
    // A record as the logger writes it, from firstPage on: the start flag on
    // its first page only, firstPage in bytes 6-7 of every page. Times and
    // contents stay as the pages hold them. The last page written becomes
    // the last written page.
    void writeRecord(std::uint32_t firstPage, std::span<const SimPage> pages);
    // A record of `count` header-only pages, page i at startTime + i x
    // secondsPerPage.
    void writeRecord(std::uint32_t firstPage, std::uint32_t count, std::uint32_t startTime,
                     std::uint32_t secondsPerPage = 60);
    // Erases the flags byte of a page ($FF): its header is no longer valid.
    void damageHeader(std::uint32_t pageNo);
    // Overwrites the start page number in a page's header.
    void setStartPage(std::uint32_t pageNo, std::uint16_t startPage);

    std::uint32_t lastWrittenPage() const { return lastWrittenPage_; }
    void setLastWrittenPage(std::uint32_t pageNo) { lastWrittenPage_ = pageNo; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::span<const std::uint8_t> page(std::uint32_t pageNo) const;

private:
    std::span<std::uint8_t> writablePage(std::uint32_t pageNo);

    std::vector<std::uint8_t> bytes_;
    std::uint32_t lastWrittenPage_ = 0;
};

// Puts the image into the logger's flash and reports its last written page
// in the record state.
void LoadMemory(SimLogger& logger, const SimMemoryImage& image);

}  // namespace jov::testsim
