#include "datafile/InflateAhead.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace jov::datafile {
namespace {

// The pieces in turn: one the reader takes bytes out of, one ready for it
// and one being filled, so a short stall of either thread does not stop the
// other. A piece of half a megabyte holds about fifty record blocks: the
// threads hand over (and, when one waits for the other, wake each other)
// some 250 times in a full logger memory.
constexpr int kPiecesInTurn = 3;
constexpr std::size_t kPieceBytes = 512 * 1024;

}  // namespace

InflateAheadReader::InflateAheadReader(std::unique_ptr<ZlibInflateReader> inflater)
    : inflater_(std::move(inflater)) {}

InflateAheadReader::~InflateAheadReader() { Stop(); }

void InflateAheadReader::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

InflateAheadReader::Piece InflateAheadReader::MakePiece(std::size_t capacity) {
    return Piece{std::make_unique_for_overwrite<std::uint8_t[]>(capacity), capacity, 0};
}

std::size_t InflateAheadReader::Read(std::uint8_t* destination, std::size_t count) {
    std::size_t copied = 0;
    while (copied < count) {
        if (position_ == current_.used && !NextPiece()) break;
        const std::size_t take = std::min(count - copied, current_.used - position_);
        std::memcpy(destination + copied, current_.bytes.get() + position_, take);
        position_ += take;
        copied += take;
    }
    return copied;
}

std::span<const std::uint8_t> InflateAheadReader::TakeInPlace(std::size_t count) {
    if (position_ == current_.used && !NextPiece()) return {};
    if (current_.used - position_ < count) return {};
    const std::span<const std::uint8_t> bytes(current_.bytes.get() + position_, count);
    position_ += count;
    return bytes;
}

bool InflateAheadReader::NextPiece() {
    if (status_ != InflateStatus::Ok) return false;
    if (!started_) return FirstPiece();
    if (thread_.joinable()) return PieceFromThread();
    // The first piece held the whole stream: only the check of its end is left.
    position_ = 0;
    current_.used = inflater_->InflateInto({current_.bytes.get(), current_.capacity});
    if (current_.used == 0) status_ = inflater_->status();
    return current_.used > 0;
}

// The first piece is inflated on the calling thread; the thread starts only
// when more may follow.
bool InflateAheadReader::FirstPiece() {
    started_ = true;
    current_ = MakePiece(kInflateFirstChunkBytes);
    position_ = 0;
    current_.used = inflater_->InflateInto({current_.bytes.get(), current_.capacity});
    if (current_.used == 0) {
        status_ = inflater_->status();
        return false;
    }
    if (inflater_->MoreMayFollow()) {
        for (int i = 0; i < kPiecesInTurn; ++i) spare_.push_back(MakePiece(kPieceBytes));
        thread_ = std::thread([this] { Inflate(); });
    }
    return true;
}

bool InflateAheadReader::PieceFromThread() {
    std::unique_lock lock(mutex_);
    // The small first piece is not one of the pieces in turn.
    if (current_.capacity == kPieceBytes) {
        current_.used = 0;
        spare_.push_back(std::move(current_));
        changed_.notify_all();
    }
    current_ = Piece{};
    position_ = 0;
    changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
    if (!ready_.empty()) {
        current_ = std::move(ready_.front());
        ready_.pop_front();
        return true;
    }
    status_ = finalStatus_;
    if (failure_) {
        status_ = InflateStatus::Damaged;
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
    return false;
}

// The inflate thread: fills spare pieces in stream order until the stream
// ends or fails, or the reader goes away.
void InflateAheadReader::Inflate() {
    for (;;) {
        Piece piece;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopRequested_ || !spare_.empty(); });
            if (stopRequested_) return;
            piece = std::move(spare_.back());
            spare_.pop_back();
        }
        std::exception_ptr failure;
        try {
            piece.used = inflater_->InflateInto({piece.bytes.get(), piece.capacity});
        } catch (...) {
            failure = std::current_exception();
            piece.used = 0;
        }
        const bool last = piece.used == 0;
        {
            std::lock_guard lock(mutex_);
            if (last) {
                finished_ = true;
                finalStatus_ = inflater_->status();
                failure_ = failure;
            } else {
                ready_.push_back(std::move(piece));
            }
        }
        changed_.notify_all();
        if (last) return;
    }
}

}  // namespace jov::datafile
