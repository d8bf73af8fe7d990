// The record scan (operation 11) and the readout (operation 12) against the
// simulated logger's memory image: which headers and pages are read, in
// which frames, which records are found, what reaches the page decoder, and
// that a failed readout still leaves logger and port at 9600 baud.
#include <gtest/gtest.h>

#include <cstring>

#include "devicelink/uPageInfoPXNJOV420.h"
#include "tests/devicelink/OpsHarness.h"
#include "tests/fixtures/pages/PageBuilder.h"

namespace {

using namespace jov;
using namespace jov::opstest;
using devicelink::THREAD_DONE;
using devicelink::THREAD_ERROR;
namespace JovCode = common::JovCode;

// Converts page times, which are in seconds, to the unit of a record's start time.
constexpr std::int64_t kTicks = devicelink::TPageInfoJOV420::kTicksPerSecond;
constexpr std::uint32_t kT0 = 800000000;  // a page time, seconds since 2000

// One page read as the simulator saw it: first page, number of bytes asked for and the line rate
// at that moment.
struct PageRead {
    std::uint16_t page;
    std::uint16_t count;
    int baud;
    bool operator==(const PageRead&) const = default;
};

// The first page and the start page are kept apart because they differ when a start page is
// damaged.
struct Record {
    std::uint32_t first, last, start;
    std::int64_t startTime;
    bool operator==(const Record&) const = default;
};

// GoogleTest finds these overloads by argument type and uses them to print mismatches in readable
// form instead of raw bytes.
void PrintTo(const PageRead& r, std::ostream* os) { *os << "page " << r.page << " x" << r.count << " @" << r.baud; }
void PrintTo(const Record& r, std::ostream* os) {
    *os << "(" << r.first << ".." << r.last << " start " << r.start << " t " << r.startTime << ")";
}

class Readout : public OpsTest {
protected:
    // The page reads (command 11) the logger answered, in order.
    std::vector<PageRead> pageReads() const {
        // Rebuilds the reads from the recorded frames, so the tests check what went over the line
        // and not what the controller believes it asked for.
        std::vector<PageRead> reads;
        for (const auto& frame : sim.frames()) {
            // The length check comes first because the indexing below needs the bytes to exist.
            // The mask ignores the top bit of the command byte.
            if (frame.bytes.size() < 8 || (frame.bytes[0] & 0x7F) != 11) continue;
            // Faulted frames count as well, so a read whose reply was spoilt still shows up in the
            // list.
            if (frame.outcome != testsim::FrameOutcome::Replied && frame.outcome != testsim::FrameOutcome::Faulted) continue;
            // Page and count are sent low byte first, and the shift binds tighter than the or.
            reads.push_back({static_cast<std::uint16_t>(frame.bytes[3] | frame.bytes[4] << 8),
                             static_cast<std::uint16_t>(frame.bytes[5] | frame.bytes[6] << 8), frame.lineBaud});
        }
        return reads;
    }

    // Copies the controller's list into plain values in list order, so a whole scan can be
    // compared in one step.
    std::vector<Record> records() {
        std::vector<Record> result;
        const auto* list = controller.getRecInfoList();
        for (int i = 0; i < list->Count(); ++i) {
            const auto* rec = list->getItem(i);
            result.push_back({rec->getFirstPage(), rec->getLastPage(), rec->getStartPage(), rec->getStartTime()});
        }
        return result;
    }

    // Header reads fetch only the first 8 bytes of a page, and the scan stays at 9600 baud.
    std::vector<PageRead> headerReads(std::initializer_list<std::uint16_t> pages) const {
        std::vector<PageRead> reads;
        for (auto page : pages) reads.push_back({page, 8, 9600});
        return reads;
    }

    // Loads the image and reads the configuration before starting the scan. It leaves the record
    // list and the recorded frames alone, so a test that scans repeatedly has to clear them itself
    // if it wants a fresh start.
    OpResult scan(const testsim::SimMemoryImage& image) {
        testsim::LoadMemory(sim, image);
        readConfiguration();
        return runOp(11);
    }
};

TEST_F(Readout, ThreeRecordsAreFoundNewestFirst) {
    testsim::SimMemoryImage image(40);
    image.writeRecord(0, 10, kT0);
    image.writeRecord(10, 10, kT0 + 1000);
    image.writeRecord(20, 10, kT0 + 2000);
    const auto result = scan(image);
    ASSERT_EQ(result.kind, THREAD_DONE) << result.value << " " << result.lastError;
    EXPECT_EQ(records(), (std::vector<Record>{{20, 29, 20, (kT0 + 2000) * kTicks},
                                              {10, 19, 10, (kT0 + 1000) * kTicks},
                                              {0, 9, 0, kT0 * kTicks}}));
    // The walk runs backwards: a record's last page, then its start page, then the page just
    // before that, which ends the next older record. Three records thus cost six header reads.
    EXPECT_EQ(pageReads(), headerReads({29, 20, 19, 10, 9, 0}));
    const auto all = requests();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all.back(), R({1, 0, 0}));  // the closing exchange
}

TEST_F(Readout, AOnePageRecordIsTakenAndTheScanGoesOn) {
    testsim::SimMemoryImage image(10);
    image.writeRecord(0, 5, kT0);
    image.writeRecord(5, 1, kT0 + 500);
    ASSERT_EQ(scan(image).kind, THREAD_DONE);
    EXPECT_EQ(records(), (std::vector<Record>{{5, 5, 5, (kT0 + 500) * kTicks}, {0, 4, 0, kT0 * kTicks}}));
    // Page 5 is both the last and the start page of its record and is read only once, after which
    // the walk goes on at page 4.
    EXPECT_EQ(pageReads(), headerReads({5, 4, 0}));
}

TEST_F(Readout, ADamagedStartPageMakesTheRecordBeginAtPageZeroOrOne) {
    const struct {
        const char* name;
        bool page0Valid;
        Record expected;
        std::vector<std::uint16_t> reads;
    } rows[] = {
        {"page 0 valid", true, {0, 19, 10, kT0 * kTicks}, {19, 10, 0}},
        {"page 0 damaged too", false, {1, 19, 10, (kT0 + 60) * kTicks}, {19, 10, 0, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsim::SimMemoryImage image(20);
        image.writeRecord(0, 10, kT0);
        image.writeRecord(10, 10, kT0 + 1000);
        image.damageHeader(10);
        if (!row.page0Valid) image.damageHeader(0);
        // The controller and simulator serve both rows, and scans append, so the list and the
        // frames of the previous row must go first.
        controller.getRecInfoList()->Clear();
        sim.clearFrames();
        ASSERT_EQ(scan(image).kind, THREAD_DONE);
        EXPECT_EQ(records(), std::vector<Record>{row.expected});
        std::vector<PageRead> reads;
        for (auto page : row.reads) reads.push_back({page, 8, 9600});
        EXPECT_EQ(pageReads(), reads);
    }
}

TEST_F(Readout, EmptyMemoryHasNoRecordsAndNoError) {
    testsim::SimMemoryImage image(0);
    ASSERT_EQ(scan(image).kind, THREAD_DONE);
    EXPECT_TRUE(records().empty());
    // Even with nothing stored, the header of page 0 is read once before the scan ends.
    EXPECT_EQ(pageReads(), headerReads({0}));
}

TEST_F(Readout, ASecondScanAppendsItsRecords) {
    testsim::SimMemoryImage image(10);
    image.writeRecord(0, 3, kT0);
    image.writeRecord(3, 3, kT0 + 100);
    ASSERT_EQ(scan(image).kind, THREAD_DONE);
    // Runs the operation directly, without clearing the list, so the same two records are expected
    // again behind the first two.
    ASSERT_EQ(runOp(11).kind, THREAD_DONE);
    const std::vector<Record> once{{3, 5, 3, (kT0 + 100) * kTicks}, {0, 2, 0, kT0 * kTicks}};
    auto twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(records(), twice);
}

// ----------------------------------------------------------------- readout

// Environment pages of one record, one record each, with the page index as
// the state word so the decoded order shows.
std::vector<fixtures::LoggerPage> EnvironmentPages(std::uint16_t firstPage, int count) {
    std::vector<fixtures::LoggerPage> pages;
    for (int i = 0; i < count; ++i) {
        fixtures::EnvironmentPage page;
        page.header.time = kT0 + static_cast<std::uint32_t>(i) * 60;
        // Every page names the record's first page as its start, not its own number.
        page.header.startPage = firstPage;
        page.mask = 0x0002;
        // The state word is 100 plus the index, so the third page carries 102, and a skipped,
        // repeated or swapped page shows in the decoded list.
        page.records.push_back({60, static_cast<std::uint16_t>(100 + i), {static_cast<std::int16_t>(200 + i)}});
        pages.push_back(fixtures::BuildEnvironmentPage(page));
    }
    return pages;
}

class RecordReadout : public Readout {
protected:
    // A record on pages 1..5 behind a one-page record on page 0, selected.
    void prepare(std::uint16_t firmware) {
        // Changed before the configuration is read and the scan runs, so the whole session sees
        // one firmware version.
        changeSim([&](testsim::SimState& s) { s.version = firmware; });
        testsim::SimMemoryImage image(8);
        image.writeRecord(0, 1, kT0 - 600);
        const auto pages = EnvironmentPages(1, 5);
        image.writeRecord(1, pages);
        testsim::LoadMemory(sim, image);
        readConfiguration();
        ASSERT_EQ(runOp(11).kind, THREAD_DONE);
        ASSERT_EQ(records().size(), 2u);
        // The scan lists the newest record first, so item 0 is the one on pages 1 to 5 and the
        // record on page 0 stays unselected.
        controller.getRecInfoList()->getItem(0)->bSelected = true;
        // Drops the header reads of the scan, which use command 11 too, so pageReads shows the
        // readout alone.
        sim.clearFrames();
    }

    // The state words the decoder took from the pages, in order.
    std::vector<std::uint32_t> decodedStates() {
        std::vector<std::uint32_t> states;
        // No channel means that nothing was decoded, which is reported as an empty list.
        auto* buffer = controller.buffers().findChannel(100);
        if (buffer == nullptr) return states;
        for (std::size_t i = 0; i < static_cast<std::size_t>(buffer->Cnt()); ++i) {
            float value = 0;
            // The buffer holds the bit patterns of floats, so the bytes are copied rather than
            // converted. Small whole numbers such as 104 are exact in a float and survive the cast
            // back.
            std::memcpy(&value, &buffer->valueBits()[i], sizeof value);
            states.push_back(static_cast<std::uint32_t>(value));
        }
        return states;
    }
};

TEST_F(RecordReadout, NewerFirmwareReadsPagePairsAtTheHighestRate) {
    prepare(0x0103);
    const auto result = runOp(12);
    ASSERT_EQ(result.kind, THREAD_DONE) << result.value << " " << result.lastError;
    // The steps match the first page of each read: pages 1, 3 and 5 out of five give 20, 60 and
    // 100.
    EXPECT_EQ(result.progress, (std::vector{20, 60, 100}));
    // A pair is 2 * 264 = 528 bytes. Five pages leave one over, so the last read asks for 264 and
    // does not run past the record.
    EXPECT_EQ(pageReads(), (std::vector<PageRead>{{1, 528, 230400}, {3, 528, 230400}, {5, 264, 230400}}));
    EXPECT_EQ(decodedStates(), (std::vector<std::uint32_t>{100, 101, 102, 103, 104}));
    const auto all = requests();
    ASSERT_GE(all.size(), 4u);
    // Back to 9600 baud, then the closing exchange; no acknowledgement.
    EXPECT_EQ(all[all.size() - 2], R({2, 32, 0}));
    EXPECT_EQ(all.back(), R({1, 0, 0}));
    EXPECT_EQ(requestBauds().back(), 9600);
    for (const auto& row : all) EXPECT_FALSE(row.command == 2 && row.sub == 11) << "acknowledged";
    // The simulated logger's own rate must be back as well, not just the rate of the port.
    EXPECT_EQ(sim.state().baudIndex, 0);
}

TEST_F(RecordReadout, Firmware102ReadsSinglePages) {
    prepare(0x0102);
    const auto result = runOp(12);
    ASSERT_EQ(result.kind, THREAD_DONE) << result.value << " " << result.lastError;
    // One step for each page, a fifth of the record at a time.
    EXPECT_EQ(result.progress, (std::vector{20, 40, 60, 80, 100}));
    std::vector<PageRead> singles;
    for (std::uint16_t page = 1; page <= 5; ++page) singles.push_back({page, 264, 230400});
    EXPECT_EQ(pageReads(), singles);
    EXPECT_EQ(decodedStates(), (std::vector<std::uint32_t>{100, 101, 102, 103, 104}));
}

TEST_F(RecordReadout, AReadoutFailingMidwayReturnsTo9600AndClosesTheSession) {
    prepare(0x0103);
    // Spoils the reply to the second page read. It is set after prepare because the scan there
    // sends the same command.
    sim.setFaults({.commandFault = {11, 2, testsim::ReplyFault::WrongCommand}});
    const auto result = runOp(12);
    EXPECT_EQ(result.kind, THREAD_ERROR);
    EXPECT_EQ(result.value, JovCode::WrongCommand);
    EXPECT_EQ(pageReads().size(), 2u);
    const auto all = requests();
    ASSERT_GE(all.size(), 2u);
    // The end of the session is the same as after a successful readout: back to 9600 baud first,
    // then the closing exchange.
    EXPECT_EQ(all[all.size() - 2], R({2, 32, 0}));
    EXPECT_EQ(all.back(), R({1, 0, 0}));
    EXPECT_EQ(requestBauds().back(), 9600);
    EXPECT_EQ(sim.state().baudIndex, 0);
    // What was decoded before the failure stays.
    EXPECT_EQ(decodedStates(), (std::vector<std::uint32_t>{100, 101}));
}

TEST_F(RecordReadout, ALoggerOfferingAnUnknownRateIsReadAtTheHighestKnown) {
    prepare(0x0103);
    // The offered index lies beyond the rates the controller knows, and the readout must settle
    // for 230400 instead of failing.
    changeSim([](testsim::SimState& s) { s.maxBaudIndex = 9; });
    ASSERT_EQ(runOp(12).kind, THREAD_DONE);
    for (const auto& read : pageReads()) EXPECT_EQ(read.baud, 230400);
}

}  // namespace
