#include "datafile/ZlibStreams.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace jov::datafile {
namespace {

constexpr std::size_t kChunkBytes = kInflateChunkBytes;
constexpr std::size_t kFirstReadChunkBytes = kInflateFirstChunkBytes;
constexpr int kDefaultMemLevel = 8;

}  // namespace

struct ZlibDeflateWriter::State {
    z_stream stream{};
    ~State() { deflateEnd(&stream); }
};

ZlibDeflateWriter::ZlibDeflateWriter(int level, int windowBits, Sink sink)
    : state_(std::make_unique<State>()), sink_(std::move(sink)), out_(kChunkBytes) {
    if (deflateInit2(&state_->stream, level, Z_DEFLATED, windowBits, kDefaultMemLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        // deflateEnd on a stream whose init failed is harmless (Z_STREAM_ERROR).
        throw std::runtime_error("deflateInit2 failed");
    }
}

ZlibDeflateWriter::~ZlibDeflateWriter() = default;

void ZlibDeflateWriter::Write(std::span<const std::uint8_t> bytes) {
    if (finished_) throw std::logic_error("write after the end of the compressed stream");
    // zlib counts input in 32-bit units; feed large inputs in slices.
    while (!bytes.empty()) {
        const std::size_t slice = std::min<std::size_t>(bytes.size(), 1u << 30);
        state_->stream.next_in = const_cast<Bytef*>(bytes.data());
        state_->stream.avail_in = static_cast<uInt>(slice);
        Run(Z_NO_FLUSH);
        bytes = bytes.subspan(slice);
    }
}

void ZlibDeflateWriter::Finish() {
    if (finished_) return;
    state_->stream.next_in = nullptr;
    state_->stream.avail_in = 0;
    Run(Z_FINISH);
    finished_ = true;
}

// Output collects in the buffer and leaves through the sink only when the
// buffer is full or the stream ends, so the file sees few large writes.
void ZlibDeflateWriter::Run(int flush) {
    z_stream& stream = state_->stream;
    for (;;) {
        if (outUsed_ == out_.size()) Drain();
        stream.next_out = out_.data() + outUsed_;
        stream.avail_out = static_cast<uInt>(out_.size() - outUsed_);
        const int result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
        outUsed_ = out_.size() - stream.avail_out;
        if (flush == Z_FINISH) {
            if (result == Z_STREAM_END) {
                Drain();
                return;
            }
        } else if (stream.avail_in == 0 && stream.avail_out != 0) {
            return;
        }
    }
}

void ZlibDeflateWriter::Drain() {
    if (outUsed_ == 0) return;
    const std::size_t used = outUsed_;
    outUsed_ = 0;
    sink_(std::span<const std::uint8_t>(out_.data(), used));
}

struct ZlibInflateReader::State {
    z_stream stream{};
    ~State() { inflateEnd(&stream); }
};

ZlibInflateReader::ZlibInflateReader(int windowBits, Source source, std::uint64_t maxOutputBytes)
    : state_(std::make_unique<State>()),
      source_(std::move(source)),
      maxOutput_(maxOutputBytes),
      in_{std::make_unique_for_overwrite<std::uint8_t[]>(kFirstReadChunkBytes), kFirstReadChunkBytes} {
    if (inflateInit2(&state_->stream, windowBits) != Z_OK) {
        throw std::runtime_error("inflateInit2 failed");
    }
}

ZlibInflateReader::~ZlibInflateReader() = default;

void ZlibInflateReader::LeaveChecksumToCaller() {
    if (inflateValidate(&state_->stream, 0) == Z_OK) callerChecks_ = true;
}

void ZlibInflateReader::NoteConsumed(std::span<const std::uint8_t> consumed) {
    const std::size_t take = std::min(consumed.size(), lastConsumed_.size());
    std::memmove(lastConsumed_.data(), lastConsumed_.data() + take, lastConsumed_.size() - take);
    std::memcpy(lastConsumed_.data() + lastConsumed_.size() - take, consumed.data() + consumed.size() - take, take);
}

// At the stream's end zlib has consumed exactly the stream: the trailer is
// the last four bytes it took, most significant first.
void ZlibInflateReader::KeepTrailer() {
    if (!callerChecks_) return;
    const z_stream& stream = state_->stream;
    NoteConsumed({in_.bytes.get(), static_cast<std::size_t>(stream.next_in - in_.bytes.get())});
    std::uint32_t checksum = 0;
    for (std::uint8_t byte : lastConsumed_) checksum = (checksum << 8) | byte;
    streamChecksum_ = checksum;
}

std::span<std::uint8_t> ZlibInflateReader::NextFill(Chunk& chunk) {
    if (!chunk.bytes) {
        chunk.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kFirstReadChunkBytes);
        chunk.size = kFirstReadChunkBytes;
    } else if (chunk.filled && chunk.size < kChunkBytes) {
        chunk.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkBytes);
        chunk.size = kChunkBytes;
    }
    chunk.filled = true;
    return {chunk.bytes.get(), chunk.size};
}

std::size_t ZlibInflateReader::Read(std::uint8_t* destination, std::size_t count) {
    std::size_t copied = 0;
    while (copied < count) {
        if (outBegin_ == outEnd_ && !Refill()) break;
        const std::size_t take = std::min(count - copied, outEnd_ - outBegin_);
        std::memcpy(destination + copied, out_.bytes.get() + outBegin_, take);
        outBegin_ += take;
        copied += take;
    }
    return copied;
}

bool ZlibInflateReader::Refill() {
    outBegin_ = 0;
    outEnd_ = status_ == InflateStatus::Ok ? InflateInto(NextFill(out_)) : 0;
    return outEnd_ > 0;
}

// Bytes that zlib produced in the call that found a fault (a wrong checksum
// shows only at the very end) are still delivered; the fault counts once
// they are used up.
std::size_t ZlibInflateReader::InflateInto(std::span<std::uint8_t> out) {
    if (status_ != InflateStatus::Ok) return 0;
    if (pendingFault_) {
        status_ = InflateStatus::Damaged;
        return 0;
    }
    if (streamEnded_) {
        CheckNothingFollows();
        return 0;
    }
    z_stream& stream = state_->stream;
    std::size_t produced = 0;
    while (produced == 0) {
        if (stream.avail_in == 0 && !FillInput()) {
            status_ = InflateStatus::Damaged;  // the input ended inside the stream
            return 0;
        }
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        produced = out.size() - stream.avail_out;
        if (result == Z_STREAM_END) {
            streamEnded_ = true;
            KeepTrailer();
            break;
        }
        if (result != Z_OK && result != Z_BUF_ERROR) {
            pendingFault_ = true;
            break;
        }
    }
    totalOut_ += produced;
    if (totalOut_ > maxOutput_) {
        status_ = InflateStatus::TooLarge;
        return 0;
    }
    if (produced == 0) return InflateInto(out);
    return produced;
}

bool ZlibInflateReader::FillInput() {
    if (inputEnded_) return false;
    // Everything of the last fill was consumed (else no fill is due).
    if (callerChecks_ && in_.filled) NoteConsumed({in_.bytes.get(), lastFillBytes_});
    const std::span<std::uint8_t> in = NextFill(in_);
    std::size_t count = 0;
    try {
        count = source_(in.data(), in.size());
    } catch (...) {
        status_ = InflateStatus::Damaged;
        throw;
    }
    if (count == 0) {
        inputEnded_ = true;
        return false;
    }
    state_->stream.next_in = in.data();
    state_->stream.avail_in = static_cast<uInt>(count);
    lastFillBytes_ = count;
    return true;
}

// A clean end needs the stream's end (checksum verified by zlib) and no
// bytes after it: a second stream or appended data would otherwise be lost
// without notice.
void ZlibInflateReader::CheckNothingFollows() {
    if (status_ != InflateStatus::Ok) return;
    if (state_->stream.avail_in > 0) {
        status_ = InflateStatus::Damaged;
        return;
    }
    std::uint8_t probe = 0;
    const std::size_t more = inputEnded_ ? 0 : source_(&probe, 1);
    inputEnded_ = true;
    status_ = more == 0 ? InflateStatus::End : InflateStatus::Damaged;
}

}  // namespace jov::datafile
