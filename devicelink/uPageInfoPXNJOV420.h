// TPageInfoJOV420: turns the flash pages of one JOV420 recording into
// time-stamped samples per channel of the controller's sample buffers. The
// running state (times, synchronisation, event count) lives in the
// controller's logger model, so it carries from page to page; one decoder
// serves one readout: beginReading, then setLink + readData per page in
// ascending order, then finishReading.
//
// Page layout (264 bytes, multi-byte fields little-endian unless noted):
//   0       flags; only $00 and $20 (first page of a record) are decoded
//   1       page kind: bit 7 environment page; for shock pages bit 6
//           continuation of the previous shock page's event, bit 5 ADXL345
//           data (always 1600 Hz), bits 0-2 ADXL372 rate code
//   2..5    page time, seconds since 2000-01-01 00:00 local time
//   6..7    first page of the record (not used here)
//   8..9    environment page: channel mask (bit n = logger channel n)
//   10..11  environment page: $FFFF = no records on this page
//   12..263 environment records, or 126 shock words:
//           record = dt (bits 0-14 seconds to the next record, bit 15 ends
//           the page), state word, one signed raw word per mask channel;
//           ADXL345 = x y z triples, signed little-endian;
//           ADXL372 = big-endian words, bit 0 set on x only, $000E ends the
//           page's data; triples run on across the pages of an event.
//
// Sample times are ticks of 1/1024000 s since 2000-01-01 00:00.
//
// The page bytes come from the logger: every read is tested against the
// linked bytes (at most one page), and record and word budgets cap the work
// per page. Nothing is raised.
#pragma once

#include <cstdint>

#include "devicelink/ubPageInfo.h"

namespace jov::devicelink {

class TJOV420;

class TPageInfoJOV420 : public TPageInfo {
public:
    static constexpr std::uint32_t kPageSize = 264;
    static constexpr std::int64_t kTicksPerSecond = 1024000;

    std::uint32_t getPageSize() const override;
    // The page time (bytes 2-5) in ticks; the argument is not used. The
    // cursor ends at byte 6.
    std::int64_t getTime(bool bPageTime) override;
    // Decodes the linked page into the controller's buffers; the model
    // (getJov) must be a TJOV420 holding the logger's configuration.
    void readData(TBaseController& controller, int pageNo) override;
    // The next decodable page resets the decoder state in the model.
    void beginReading() override;
    void finishReading() override;

private:
    struct Target;

    // Bytes of the linked page that belong to it (a longer link is cut at
    // one page).
    int dataEnd() const;
    bool hasRoom(int bytes) const;

    void readEnvironmentPage(Target& target, std::int64_t pageTime);
    void readShockPage(Target& target, std::uint8_t kind, std::int64_t pageTime);
    void startEvent(Target& target, std::uint8_t kind, std::int64_t pageTime);
    void readADXL345(Target& target);
    // Looks for an x y z word pattern; true once synchronised.
    bool searchADXL372Sync(Target& target, int& budget);
    void readADXL372Stream(Target& target, int& budget);
    void emitTriple(Target& target, std::uint16_t x, std::uint16_t y, std::uint16_t z);
    void addFramingError(Target& target, std::int64_t time, double value);

    // A page dump is never written; the flag stays false.
    bool FFileOpened = false;
};

}  // namespace jov::devicelink
