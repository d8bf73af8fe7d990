#include "datafile/InflateAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/fixtures/ContainerFixtures.h"

namespace jov::datafile {
namespace {

using fixtures::Bytes;

constexpr std::uint64_t kNoLimit = 1ull << 40;

// Compressible but not trivially so: about 3 MB that inflate over a dozen
// pieces.
Bytes ManyPiecesOfContent() {
    Bytes content(3'000'000);
    std::uint32_t seed = 99;
    for (std::size_t i = 0; i < content.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        content[i] = static_cast<std::uint8_t>((seed >> 28) + (i % 7));
    }
    return content;
}

// Hands out the stream in slices of the size asked, as a file would.
ZlibInflateReader::Source SourceOf(const Bytes& stream) {
    return [&stream, at = std::size_t{0}](std::uint8_t* buffer, std::size_t capacity) mutable {
        const std::size_t count = std::min(capacity, stream.size() - at);
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), count, buffer);
        at += count;
        return count;
    };
}

std::unique_ptr<ZlibInflateReader> PlainReader(const Bytes& stream, std::uint64_t limit) {
    return std::make_unique<ZlibInflateReader>(15, SourceOf(stream), limit);
}

struct Delivered {
    Bytes bytes;
    InflateStatus status = InflateStatus::Ok;
};

// Reads as the container does: a 4-byte header, then a payload of up to
// 30000 bytes, until a read comes back short.
template <typename Reader>
Delivered ReadAll(Reader& reader) {
    Delivered delivered;
    for (std::size_t request = 4;; request = request == 4 ? 1 + delivered.bytes.size() % 30000 : 4) {
        const std::size_t old = delivered.bytes.size();
        delivered.bytes.resize(old + request);
        const std::size_t got = reader.Read(delivered.bytes.data() + old, request);
        delivered.bytes.resize(old + got);
        if (got < request) break;
    }
    delivered.status = reader.status();
    return delivered;
}

int ThreadsOfThisProcess() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<int>(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

// The threads of this process once the joined ones are gone from /proc: a
// join returns when the thread has let go of its stack, a moment before the
// system removes the thread (under a user-mode emulator a while longer). A
// thread that was not joined stays, so the count stays above and the wait
// ends at its bound.
int ThreadsOnceJoinedAreGone(int expected) {
    constexpr auto kBound = std::chrono::seconds(10);
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    int count = ThreadsOfThisProcess();
    while (count > expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = ThreadsOfThisProcess();
    }
    return count;
}

// Whatever the stream, reading ahead on a thread gives the bytes and the
// final status that inflating on the caller gives.
TEST(InflateAhead, DeliversWhatThePlainReaderDelivers) {
    const Bytes content = ManyPiecesOfContent();
    const Bytes stream = fixtures::CompressZlib(content);
    Bytes corrupted = stream;
    corrupted[stream.size() / 2] ^= 0x5A;
    struct Case {
        const char* name;
        Bytes stream;
        std::uint64_t limit;
    };
    const Case cases[] = {
        {"whole stream", stream, kNoLimit},
        {"small stream", fixtures::CompressZlib(Bytes(5000, 7)), kNoLimit},
        {"bad checksum", fixtures::WithBadChecksum(stream), kNoLimit},
        {"cut in the middle", fixtures::Truncated(stream, stream.size() / 3), kNoLimit},
        {"trailer missing", fixtures::Truncated(stream, stream.size() - 4), kNoLimit},
        {"bytes after the stream", fixtures::Concatenated(stream, Bytes{0}), kNoLimit},
        {"a byte changed", corrupted, kNoLimit},
        {"load limit half way", stream, content.size() / 2},
        {"load limit at the end", stream, content.size()},
        {"empty input", Bytes{}, kNoLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto plain = PlainReader(c.stream, c.limit);
        const Delivered expected = ReadAll(*plain);
        InflateAheadReader ahead(PlainReader(c.stream, c.limit));
        const Delivered got = ReadAll(ahead);
        EXPECT_EQ(got.status, expected.status);
        EXPECT_EQ(got.bytes.size(), expected.bytes.size());
        EXPECT_TRUE(got.bytes == expected.bytes);
        EXPECT_EQ(ahead.Read(nullptr, 0), 0u);
    }
}

// The checksum is worked out beside the inflating: a stream of many pieces
// whose trailer or whose data (with a valid deflate stream) disagrees with
// it ends Damaged after every byte, and only a matching one ends cleanly,
// wherever the trailer falls among the input reads.
TEST(InflateAhead, TheChecksumBesideTheInflatingDecidesTheEnd) {
    const Bytes content = ManyPiecesOfContent();
    Bytes otherContent = content;
    otherContent[content.size() / 2] ^= 1;
    const Bytes stream = fixtures::CompressZlib(content);
    // The other content's deflate data under this content's trailer.
    Bytes swapped = fixtures::CompressZlib(otherContent);
    std::copy(stream.end() - 4, stream.end(), swapped.end() - 4);
    constexpr std::size_t kWhole = 0;
    struct Case {
        const char* name;
        Bytes stream;
        std::size_t cutBefore;  // no input read reaches past this many bytes from the end
        InflateStatus status;
    };
    const Case cases[] = {
        {"whole stream", stream, kWhole, InflateStatus::End},
        {"trailer split over reads", stream, 2, InflateStatus::End},
        {"trailer in reads of one byte", stream, 1, InflateStatus::End},
        {"bad checksum", fixtures::WithBadChecksum(stream), kWhole, InflateStatus::Damaged},
        {"data of another content", swapped, kWhole, InflateStatus::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reads stop short of the last `cutBefore` bytes; those come one
        // read at a time.
        auto source = [&c, at = std::size_t{0}](std::uint8_t* buffer, std::size_t capacity) mutable {
            const std::size_t cut = c.stream.size() - c.cutBefore;
            std::size_t count = std::min(capacity, c.stream.size() - at);
            if (c.cutBefore != kWhole) count = at < cut ? std::min(count, cut - at) : std::min<std::size_t>(count, 1);
            std::copy_n(c.stream.begin() + static_cast<std::ptrdiff_t>(at), count, buffer);
            at += count;
            return count;
        };
        InflateAheadReader ahead(std::make_unique<ZlibInflateReader>(15, source, kNoLimit));
        const Delivered got = ReadAll(ahead);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.bytes.size(), content.size());
    }
}

TEST(InflateAhead, TakesInPlaceWithinAPieceAndCopiesAcrossPieces) {
    const Bytes content = ManyPiecesOfContent();
    const Bytes stream = fixtures::CompressZlib(content);
    InflateAheadReader ahead(PlainReader(stream, kNoLimit));
    Bytes got;
    int inPlace = 0, copied = 0;
    while (got.size() < content.size()) {
        const std::size_t request = std::min<std::size_t>(10004, content.size() - got.size());
        const auto bytes = ahead.TakeInPlace(request);
        if (!bytes.empty()) {
            ASSERT_EQ(bytes.size(), request);
            got.insert(got.end(), bytes.begin(), bytes.end());
            ++inPlace;
            continue;
        }
        const std::size_t old = got.size();
        got.resize(old + request);
        ASSERT_EQ(ahead.Read(got.data() + old, request), request);
        ++copied;
    }
    EXPECT_TRUE(got == content);
    EXPECT_GT(inPlace, copied);
    EXPECT_GT(copied, 0);
    std::uint8_t more = 0;
    EXPECT_EQ(ahead.Read(&more, 1), 0u);
    EXPECT_EQ(ahead.status(), InflateStatus::End);
}

// A failing file read reaches the reader after every byte inflated before
// it, and once.
TEST(InflateAhead, ASourceFailureArrivesAfterTheBytesBeforeIt) {
    const Bytes content = ManyPiecesOfContent();
    const Bytes stream = fixtures::CompressZlib(content);
    int calls = 0;
    auto failing = [&, source = SourceOf(stream)](std::uint8_t* buffer, std::size_t capacity) mutable {
        if (++calls == 4) throw std::runtime_error("Cannot read file: I/O error");
        return source(buffer, capacity);
    };
    InflateAheadReader ahead(std::make_unique<ZlibInflateReader>(15, failing, kNoLimit));
    Bytes got(content.size());
    std::size_t at = 0;
    try {
        while (at < got.size()) {
            const std::size_t n = ahead.Read(got.data() + at, std::min<std::size_t>(4096, got.size() - at));
            if (n == 0) break;
            at += n;
        }
        FAIL() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot read file: I/O error");
    }
    EXPECT_GT(at, 0u);
    EXPECT_LT(at, content.size());
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(at), content.begin()));
    EXPECT_EQ(ahead.status(), InflateStatus::Damaged);
    std::uint8_t more = 0;
    EXPECT_EQ(ahead.Read(&more, 1), 0u);
}

TEST(InflateAhead, ASmallStreamIsReadWithoutAThread) {
    const Bytes content(20000, 3);
    const Bytes stream = fixtures::CompressZlib(content);
    const int before = ThreadsOfThisProcess();
    InflateAheadReader ahead(PlainReader(stream, kNoLimit));
    Bytes got(content.size() + 1);
    EXPECT_EQ(ahead.Read(got.data(), got.size()), content.size());
    EXPECT_EQ(ahead.status(), InflateStatus::End);
    EXPECT_EQ(ThreadsOnceJoinedAreGone(before), before);
}

// The inflate thread waits for a free piece while nobody reads, the
// checksum thread for the next piece; going away then stops and joins both
// at once.
TEST(InflateAhead, GoingAwayHalfWayStopsTheThreads) {
    const Bytes stream = fixtures::CompressZlib(ManyPiecesOfContent());
    const int before = ThreadsOfThisProcess();
    {
        InflateAheadReader ahead(PlainReader(stream, kNoLimit));
        std::uint8_t first[70000];
        ASSERT_EQ(ahead.Read(first, sizeof first), sizeof first);
        EXPECT_EQ(ThreadsOfThisProcess(), before + 2);
    }
    EXPECT_EQ(ThreadsOnceJoinedAreGone(before), before);
}

}  // namespace
}  // namespace jov::datafile
