// Memory geometry of the logger's flash: the highest page number, the last
// written page and the mapping between real page numbers (what the logger
// addresses) and virtual page numbers (what the record scan and the readout
// count, oldest page first).
//
// Ring geometry (TMemInfo, TMemInfo3), E = end page, L = last written page:
// virtual 0 is the page after L (the oldest), virtual E is L itself. The
// JOV420 (TMemInfo4) numbers its pages so that virtual = real.
#pragma once

#include <cstdint>

#include "devicelink/ubClasses.h"

namespace jov::devicelink {

class TMemInfo : public TBaseMemInfo {
public:
    std::uint32_t getEndPageNo() const override;
    std::uint32_t getLastPageNo() const override;
    void setLastPageNo(std::uint32_t pageNo) override;
    std::uint32_t getVirtualPageNo(std::uint32_t realPageNo) const override;
    std::uint32_t getRealPageNo(std::uint32_t virtualPageNo) const override;
    bool isValidPageNo(std::uint32_t pageNo) const override;
    // Takes the other geometry's last written page.
    void copyFrom(const TBaseMemInfo& memInfo) override;

protected:
    // The last written page as the ring mapping uses it: a page number the
    // logger reports beyond the end page would turn the ring into numbers
    // outside the memory, so it counts as the end page (identity mapping).
    std::uint32_t ringLastPageNo() const;

    // Real number of the last written page (set by the record scan).
    std::uint32_t FLastPageNo = 0;
};

class TMemInfo3 : public TMemInfo {
public:
    std::uint32_t getEndPageNo() const override;
};

// The JOV420's geometry: 32768 pages, virtual and real numbers are the same.
class TMemInfo4 : public TMemInfo3 {
public:
    std::uint32_t getVirtualPageNo(std::uint32_t realPageNo) const override;
    std::uint32_t getRealPageNo(std::uint32_t virtualPageNo) const override;
};

}  // namespace jov::devicelink
