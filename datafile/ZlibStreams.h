// zlib behind two RAII classes with level and window given explicitly. The
// z_stream is always released, also when a caller gives up half way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace jov::datafile {

// Compresses a byte sequence into one zlib stream (RFC 1950 wrapper around
// deflate data with an Adler-32 trailer). Compressed bytes leave in chunks
// through the sink as the output buffer fills.
class ZlibDeflateWriter {
public:
    using Sink = std::function<void(std::span<const std::uint8_t>)>;

    // level 1..9, windowBits 9..15 (positive: the zlib wrapper).
    ZlibDeflateWriter(int level, int windowBits, Sink sink);
    ~ZlibDeflateWriter();
    ZlibDeflateWriter(const ZlibDeflateWriter&) = delete;
    ZlibDeflateWriter& operator=(const ZlibDeflateWriter&) = delete;

    void Write(std::span<const std::uint8_t> bytes);
    // Ends the stream (trailer included) and hands out every pending byte.
    void Finish();
    bool IsFinished() const { return finished_; }

private:
    void Run(int flush);
    void Drain();

    struct State;
    std::unique_ptr<State> state_;
    Sink sink_;
    std::vector<std::uint8_t> out_;
    std::size_t outUsed_ = 0;
    bool finished_ = false;
};

// The output pieces of an inflate reader: the first is small (below the size
// that sanitizer allocators map and unmap for every buffer, which made each
// small file cost milliseconds), the later ones large.
constexpr std::size_t kInflateFirstChunkBytes = 64 * 1024;
constexpr std::size_t kInflateChunkBytes = 256 * 1024;

// Why an inflate reader delivered fewer bytes than asked for.
enum class InflateStatus {
    Ok,        // more data may follow
    End,       // the stream ended cleanly: checksum right, nothing after it
    Damaged,   // not a zlib stream, corrupt data, wrong checksum, cut off, trailing bytes
    TooLarge,  // the decompressed size passed the caller's limit
};

// Decompresses one zlib stream pulled from a byte source.
class ZlibInflateReader {
public:
    // Fills the buffer with up to `capacity` bytes; 0 at the end of the input.
    using Source = std::function<std::size_t(std::uint8_t* buffer, std::size_t capacity)>;

    ZlibInflateReader(int windowBits, Source source, std::uint64_t maxOutputBytes);
    ~ZlibInflateReader();
    ZlibInflateReader(const ZlibInflateReader&) = delete;
    ZlibInflateReader& operator=(const ZlibInflateReader&) = delete;

    // Copies up to `count` decompressed bytes; fewer only when status() is no
    // longer Ok. Exceptions of the source pass through (status Damaged).
    std::size_t Read(std::uint8_t* destination, std::size_t count);
    // Inflates the next piece straight into `out` (no copy): at least one
    // byte, or 0 when nothing more will come (status() tells why). An
    // exception of the source leaves before any byte of the call is written.
    // Given kInflateFirstChunkBytes, then kInflateChunkBytes, it cuts the
    // output where Read's own buffer does. Use either this or Read on one
    // reader, not both.
    std::size_t InflateInto(std::span<std::uint8_t> out);
    // False once the stream has ended or failed: at most a final status
    // check remains.
    bool MoreMayFollow() const { return status_ == InflateStatus::Ok && !streamEnded_ && !pendingFault_; }
    // Leaves the Adler-32 check of the data to the caller, who computes it
    // over the delivered bytes (on another thread, say) and compares it with
    // StreamChecksum(): zlib then neither computes nor checks it. Call before
    // the first byte is inflated.
    void LeaveChecksumToCaller();
    // The checksum the stream's trailer holds, once the stream has ended
    // (with LeaveChecksumToCaller); until then nothing.
    std::optional<std::uint32_t> StreamChecksum() const { return streamChecksum_; }
    InflateStatus status() const { return status_; }
    std::uint64_t totalOut() const { return totalOut_; }

private:
    bool Refill();
    bool FillInput();
    void CheckNothingFollows();
    void NoteConsumed(std::span<const std::uint8_t> consumed);
    void KeepTrailer();

    struct State;
    std::unique_ptr<State> state_;
    Source source_;
    std::uint64_t maxOutput_;
    std::uint64_t totalOut_ = 0;
    // An input or output buffer, made at its first fill. The first fill uses
    // a small one, later fills a large one: a small file never maps the large
    // buffers.
    struct Chunk {
        std::unique_ptr<std::uint8_t[]> bytes;  // not zero-filled: written before read
        std::size_t size = 0;
        bool filled = false;
    };
    // The buffer for the next fill; nothing in it may still be in use.
    static std::span<std::uint8_t> NextFill(Chunk& chunk);

    Chunk in_;
    Chunk out_;
    std::size_t outBegin_ = 0;
    std::size_t outEnd_ = 0;
    bool inputEnded_ = false;
    bool streamEnded_ = false;
    bool callerChecks_ = false;
    std::size_t lastFillBytes_ = 0;
    // The last four input bytes inflate consumed: the trailer once the
    // stream has ended, also where it straddles two input fills.
    std::array<std::uint8_t, 4> lastConsumed_{};
    std::optional<std::uint32_t> streamChecksum_;
    bool pendingFault_ = false;
    InflateStatus status_ = InflateStatus::Ok;
};

}  // namespace jov::datafile
