// InflateAheadReader: a zlib stream decompressed on a thread of its own, up
// to two pieces ahead of the reader, so inflating and interpreting the data
// overlap. Three piece buffers of half a megabyte take turns: the inflate
// thread fills them while the reader takes bytes out of the oldest; zlib
// writes straight into them.
//
// The stream's Adler-32 checksum is worked out on a third thread from the
// same pieces (zlib is told to leave it): on the inflate thread it took a
// fifth of the time, and that thread sets the pace of a load. A piece goes
// back to the inflate thread once both the reader and the checksum are done
// with it. The stream counts as ended cleanly only when the checksum agrees
// with its trailer.
//
// A stream whose first piece already holds all of it never starts the
// threads: small files are read on the calling thread alone.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "datafile/ZlibStreams.h"

namespace jov::datafile {

class InflateAheadReader {
public:
    explicit InflateAheadReader(std::unique_ptr<ZlibInflateReader> inflater);
    // Stops the threads and waits for them.
    ~InflateAheadReader();
    InflateAheadReader(const InflateAheadReader&) = delete;
    InflateAheadReader& operator=(const InflateAheadReader&) = delete;

    // As ZlibInflateReader::Read: up to `count` bytes, fewer only when
    // status() is no longer Ok. An exception of the source reaches the
    // caller after every byte inflated before it.
    std::size_t Read(std::uint8_t* destination, std::size_t count);
    // The next `count` bytes where they lie, without a copy, when one piece
    // holds them all; otherwise empty and nothing is taken. Valid until the
    // next Read or TakeInPlace.
    std::span<const std::uint8_t> TakeInPlace(std::size_t count);
    InflateStatus status() const { return status_; }

private:
    struct Piece {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t used = 0;
        int holders = 0;  // of the reader and the checksum, those not done with it
    };
    static constexpr int kNoPiece = -1;

    bool NextPiece();
    bool FirstPiece();
    bool PieceFromThread();
    bool InflateOnCaller();
    void ReleasePiece(int piece);  // with mutex_ held
    void Inflate();
    void Check(std::uint32_t checksum);
    // The final status once the stream has ended: the inflater's, made
    // Damaged when the checksum disagrees with the trailer.
    InflateStatus CheckedEnd(InflateStatus inflaterStatus, std::uint32_t checksum) const;
    void Stop();
    std::span<const std::uint8_t> Current() const;

    std::unique_ptr<ZlibInflateReader> inflater_;  // the inflate thread's once it runs
    // The reader's piece: the first one (inflated on the calling thread) or
    // one of pieces_.
    std::unique_ptr<std::uint8_t[]> firstPiece_;
    std::size_t firstUsed_ = 0;
    int current_ = kNoPiece;
    std::size_t position_ = 0;
    bool started_ = false;
    bool threaded_ = false;
    std::uint32_t callerChecksum_ = 0;  // of the bytes inflated on the calling thread
    InflateStatus status_ = InflateStatus::Ok;

    std::mutex mutex_;  // guards the fields up to the threads
    // Each thread waits only for what it needs, so a hand-over wakes no one
    // in vain: a piece delivered, the last one, or the checksum done (the
    // reader and the checksum wait for these), and a piece given back (the
    // inflate thread waits for this).
    std::condition_variable delivered_;
    std::condition_variable freed_;
    std::vector<Piece> pieces_;
    std::deque<int> ready_;      // inflated, for the reader, in stream order
    std::deque<int> unchecked_;  // inflated, for the checksum, in stream order
    std::vector<int> spare_;     // free for the inflate thread
    bool finished_ = false;      // the inflate thread delivered its last piece
    bool checked_ = false;       // the checksum covers every delivered piece
    bool stopRequested_ = false;
    std::uint32_t checksum_ = 0;  // of every piece checked so far
    InflateStatus finalStatus_ = InflateStatus::Ok;
    std::exception_ptr failure_;
    std::thread checker_;
    std::thread thread_;  // last two: joined before the fields above go
};

}  // namespace jov::datafile
