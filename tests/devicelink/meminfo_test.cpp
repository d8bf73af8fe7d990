/*
 * Checks the page arithmetic of the device memory geometries: which page numbers are valid, and
 * how virtual pages, ordered oldest to newest, map to real pages in a ring. The ring tests first
 * set the last written page, because both mapping directions depend on it, then convert virtual to
 * real and back. TMemInfo4 is held to a different contract, where page numbers pass through
 * unchanged whatever the last page is.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devicelink/ubMemInfo.h"

namespace {

using jov::devicelink::TBaseMemInfo;
using jov::devicelink::TMemInfo;
using jov::devicelink::TMemInfo3;
using jov::devicelink::TMemInfo4;

TEST(MemInfo, EndPagesAndValidPageNumbers) {
    struct Row {
        std::string name;
        std::unique_ptr<TBaseMemInfo> geometry;
        std::uint32_t endPage;
    };
    // Row holds a unique_ptr and so is move-only; an initializer list would have to copy the rows,
    // hence the separate push_back calls.
    std::vector<Row> rows;
    rows.push_back({"TMemInfo", std::make_unique<TMemInfo>(), 8191});
    rows.push_back({"TMemInfo3", std::make_unique<TMemInfo3>(), 32767});
    rows.push_back({"TMemInfo4", std::make_unique<TMemInfo4>(), 32767});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.geometry->getEndPageNo(), row.endPage);
        EXPECT_TRUE(row.geometry->isValidPageNo(0));
        EXPECT_TRUE(row.geometry->isValidPageNo(row.endPage));
        EXPECT_FALSE(row.geometry->isValidPageNo(row.endPage + 1));
        // The largest 32-bit value would slip through a check that adds one to the page, since the
        // sum wraps to 0.
        EXPECT_FALSE(row.geometry->isValidPageNo(0xFFFFFFFFu));
    }
}

struct RingRow {
    const char* name;
    std::uint32_t last;
    std::uint32_t virtualPage;
    std::uint32_t realPage;
};

// Virtual 0 is the page after the last written one, virtual E the last one.
TEST(MemInfo, RingMapsVirtualToRealAndBack) {
    // The rows follow real = (virtual + last + 1) mod 8192. With last = 100, virtual 8091 gives
    // 8192, which wraps to real 0, and virtual 8191 gives 8292, which wraps to 100.
    const RingRow rows[] = {
        {"L=0 oldest", 0, 0, 1},
        {"L=0 next to last", 0, 8190, 8191},
        {"L=0 newest", 0, 8191, 0},
        {"L=end oldest", 8191, 0, 0},
        {"L=end middle", 8191, 4000, 4000},
        {"L=end newest", 8191, 8191, 8191},
        {"L=100 oldest", 100, 0, 101},
        {"L=100 wrap to real 0", 100, 8091, 0},
        {"L=100 newest", 100, 8191, 100},
        {"L=8190 oldest", 8190, 0, 8191},
        {"L=8190 after wrap", 8190, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TMemInfo geometry;
        geometry.setLastPageNo(row.last);
        EXPECT_EQ(geometry.getLastPageNo(), row.last);
        EXPECT_EQ(geometry.getRealPageNo(row.virtualPage), row.realPage);
        EXPECT_EQ(geometry.getVirtualPageNo(row.realPage), row.virtualPage);
    }
}

TEST(MemInfo, RingIsABijectionOverTheWholeMemory) {
    for (std::uint32_t last : {0u, 1u, 5000u, 32766u, 32767u}) {
        SCOPED_TRACE(last);
        TMemInfo3 geometry;
        geometry.setLastPageNo(last);
        std::vector<bool> seen(32768, false);
        for (std::uint32_t v = 0; v <= geometry.getEndPageNo(); ++v) {
            const std::uint32_t real = geometry.getRealPageNo(v);
            // Must stay a fatal assertion ahead of the lookup, because seen[real] is not
            // bounds-checked. With 32768 virtual pages, all in range and none repeated, every real
            // page is hit exactly once.
            ASSERT_TRUE(geometry.isValidPageNo(real)) << v;
            ASSERT_FALSE(seen[real]) << v;
            seen[real] = true;
            ASSERT_EQ(geometry.getVirtualPageNo(real), v);
        }
        EXPECT_EQ(geometry.getRealPageNo(geometry.getEndPageNo()), last);
    }
}

// A last page beyond the memory (a bad reply) must not map pages outside it.
TEST(MemInfo, LastPageBeyondTheEndMapsInsideTheMemory) {
    TMemInfo geometry;
    geometry.setLastPageNo(40000);
    // The setter keeps the value unclamped, so the mapping itself has to bring results back to
    // 0..8191.
    EXPECT_EQ(geometry.getLastPageNo(), 40000u);
    for (std::uint32_t v : {0u, 1u, 8190u, 8191u}) {
        SCOPED_TRACE(v);
        EXPECT_TRUE(geometry.isValidPageNo(geometry.getRealPageNo(v)));
        EXPECT_TRUE(geometry.isValidPageNo(geometry.getVirtualPageNo(v)));
    }
}

TEST(MemInfo, JOV420GeometryIsIdentity) {
    TMemInfo4 geometry;
    geometry.setLastPageNo(1234);
    // 32768 and above lie outside the memory yet still come back unchanged: mapping does no range
    // check here, so callers need isValidPageNo for that.
    for (std::uint32_t page : {0u, 1u, 1234u, 1235u, 32767u, 32768u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(geometry.getRealPageNo(page), page);
        EXPECT_EQ(geometry.getVirtualPageNo(page), page);
    }
    EXPECT_TRUE(geometry.isValidPageNo(32767));
    EXPECT_FALSE(geometry.isValidPageNo(32768));
}

TEST(MemInfo, CopyFromTakesTheLastPageAcrossGeometries) {
    TMemInfo source;
    source.setLastPageNo(777);
    TMemInfo4 target;
    target.copyFrom(source);
    EXPECT_EQ(target.getLastPageNo(), 777u);
    // Only the last page crosses over; the target keeps its own end page rather than the source's
    // 8191.
    EXPECT_EQ(target.getEndPageNo(), 32767u);
}

}  // namespace
