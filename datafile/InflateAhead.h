// InflateAheadReader: a zlib stream decompressed on a thread of its own, up
// to two pieces ahead of the reader, so inflating and interpreting the data
// overlap. Three piece buffers of half a megabyte take turns: the inflate thread
// fills them while the reader takes bytes out of the oldest; zlib writes
// straight into them.
//
// A stream whose first piece already holds all of it never starts the
// thread: small files are read on the calling thread alone.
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
    // Stops the inflate thread and waits for it.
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
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    static Piece MakePiece(std::size_t capacity);

    bool NextPiece();
    bool FirstPiece();
    bool PieceFromThread();
    void Inflate();
    void Stop();

    std::unique_ptr<ZlibInflateReader> inflater_;  // the inflate thread's once it runs
    Piece current_;
    std::size_t position_ = 0;
    bool started_ = false;
    InflateStatus status_ = InflateStatus::Ok;

    std::mutex mutex_;  // guards the fields up to the thread
    std::condition_variable changed_;
    std::deque<Piece> ready_;   // inflated, in stream order
    std::vector<Piece> spare_;  // free for the inflate thread
    bool finished_ = false;     // the inflate thread delivered its last piece
    bool stopRequested_ = false;
    InflateStatus finalStatus_ = InflateStatus::Ok;
    std::exception_ptr failure_;
    std::thread thread_;  // last: joined before the fields above go
};

}  // namespace jov::datafile
