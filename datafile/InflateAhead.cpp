#include "datafile/InflateAhead.h"

#include <zlib.h>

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

// The reader and the checksum each hold a delivered piece until done.
constexpr int kPieceHolders = 2;

std::uint32_t AddToChecksum(std::uint32_t checksum, std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(adler32_z(checksum, bytes.data(), bytes.size()));
}

std::uint32_t EmptyChecksum() { return static_cast<std::uint32_t>(adler32_z(0, nullptr, 0)); }

}  // namespace

InflateAheadReader::InflateAheadReader(std::unique_ptr<ZlibInflateReader> inflater)
    : inflater_(std::move(inflater)), callerChecksum_(EmptyChecksum()) {
    inflater_->LeaveChecksumToCaller();
}

InflateAheadReader::~InflateAheadReader() { Stop(); }

void InflateAheadReader::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    delivered_.notify_all();
    freed_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (checker_.joinable()) checker_.join();
}

std::span<const std::uint8_t> InflateAheadReader::Current() const {
    if (current_ == kNoPiece) return {firstPiece_.get(), firstUsed_};
    const Piece& piece = pieces_[static_cast<std::size_t>(current_)];
    return {piece.bytes.get(), piece.used};
}

std::size_t InflateAheadReader::Read(std::uint8_t* destination, std::size_t count) {
    std::size_t copied = 0;
    while (copied < count) {
        if (position_ == Current().size() && !NextPiece()) break;
        const auto piece = Current();
        const std::size_t take = std::min(count - copied, piece.size() - position_);
        std::memcpy(destination + copied, piece.data() + position_, take);
        position_ += take;
        copied += take;
    }
    return copied;
}

std::span<const std::uint8_t> InflateAheadReader::TakeInPlace(std::size_t count) {
    if (position_ == Current().size() && !NextPiece()) return {};
    const auto piece = Current();
    if (piece.size() - position_ < count) return {};
    const std::span<const std::uint8_t> bytes = piece.subspan(position_, count);
    position_ += count;
    return bytes;
}

bool InflateAheadReader::NextPiece() {
    if (status_ != InflateStatus::Ok) return false;
    if (!started_) return FirstPiece();
    if (threaded_) return PieceFromThread();
    return InflateOnCaller();
}

InflateStatus InflateAheadReader::CheckedEnd(InflateStatus inflaterStatus, std::uint32_t checksum) const {
    if (inflaterStatus != InflateStatus::End) return inflaterStatus;
    const auto trailer = inflater_->StreamChecksum();
    return trailer && *trailer == checksum ? InflateStatus::End : InflateStatus::Damaged;
}

// The first piece is inflated on the calling thread; the threads start only
// when more may follow.
bool InflateAheadReader::FirstPiece() {
    started_ = true;
    firstPiece_ = std::make_unique_for_overwrite<std::uint8_t[]>(kInflateFirstChunkBytes);
    if (!InflateOnCaller()) return false;
    if (inflater_->MoreMayFollow()) {
        pieces_.resize(kPiecesInTurn);
        for (int i = 0; i < kPiecesInTurn; ++i) {
            pieces_[static_cast<std::size_t>(i)].bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kPieceBytes);
            spare_.push_back(i);
        }
        threaded_ = true;
        checker_ = std::thread([this, checksum = callerChecksum_] { Check(checksum); });
        thread_ = std::thread([this] { Inflate(); });
    }
    return true;
}

// The next piece into the first piece's buffer, on the calling thread: the
// first piece, and after it (when that held the whole stream) the check of
// the stream's end.
bool InflateAheadReader::InflateOnCaller() {
    position_ = 0;
    firstUsed_ = inflater_->InflateInto({firstPiece_.get(), kInflateFirstChunkBytes});
    if (firstUsed_ == 0) {
        status_ = CheckedEnd(inflater_->status(), callerChecksum_);
        return false;
    }
    callerChecksum_ = AddToChecksum(callerChecksum_, Current());
    return true;
}

void InflateAheadReader::ReleasePiece(int piece) {
    Piece& released = pieces_[static_cast<std::size_t>(piece)];
    if (--released.holders > 0) return;
    released.used = 0;
    spare_.push_back(piece);
    freed_.notify_one();
}

bool InflateAheadReader::PieceFromThread() {
    std::unique_lock lock(mutex_);
    if (current_ != kNoPiece) ReleasePiece(current_);
    current_ = kNoPiece;
    firstUsed_ = 0;  // the first piece is used up
    position_ = 0;
    delivered_.wait(lock, [this] { return !ready_.empty() || finished_; });
    if (!ready_.empty()) {
        current_ = ready_.front();
        ready_.pop_front();
        return true;
    }
    if (failure_) {
        status_ = InflateStatus::Damaged;
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
    if (finalStatus_ != InflateStatus::End) {
        status_ = finalStatus_;
        return false;
    }
    delivered_.wait(lock, [this] { return checked_; });
    status_ = CheckedEnd(finalStatus_, checksum_);
    return false;
}

// The inflate thread: fills spare pieces in stream order until the stream
// ends or fails, or the reader goes away.
void InflateAheadReader::Inflate() {
    for (;;) {
        int index = kNoPiece;
        {
            std::unique_lock lock(mutex_);
            freed_.wait(lock, [this] { return stopRequested_ || !spare_.empty(); });
            if (stopRequested_) return;
            index = spare_.back();
            spare_.pop_back();
        }
        Piece& piece = pieces_[static_cast<std::size_t>(index)];
        std::exception_ptr failure;
        std::size_t used = 0;
        try {
            used = inflater_->InflateInto({piece.bytes.get(), kPieceBytes});
        } catch (...) {
            failure = std::current_exception();
        }
        const bool last = used == 0;
        {
            std::lock_guard lock(mutex_);
            if (last) {
                finished_ = true;
                finalStatus_ = inflater_->status();
                failure_ = failure;
                spare_.push_back(index);
            } else {
                piece.used = used;
                piece.holders = kPieceHolders;
                ready_.push_back(index);
                unchecked_.push_back(index);
            }
        }
        delivered_.notify_all();
        if (last) return;
    }
}

// The checksum thread: adds every delivered piece, in stream order, to the
// checksum of the bytes before it, until the inflate thread has delivered
// its last piece.
void InflateAheadReader::Check(std::uint32_t checksum) {
    for (;;) {
        int index = kNoPiece;
        {
            std::unique_lock lock(mutex_);
            delivered_.wait(lock, [this] { return stopRequested_ || !unchecked_.empty() || finished_; });
            if (stopRequested_) return;
            if (unchecked_.empty()) {
                checksum_ = checksum;
                checked_ = true;
                delivered_.notify_all();
                return;
            }
            index = unchecked_.front();
            unchecked_.pop_front();
        }
        const Piece& piece = pieces_[static_cast<std::size_t>(index)];
        checksum = AddToChecksum(checksum, {piece.bytes.get(), piece.used});
        std::lock_guard lock(mutex_);
        ReleasePiece(index);
    }
}

}  // namespace jov::datafile
