// TDataFile: the block container of both programs.
//
// On disk the whole file is one zlib stream (RFC 1950: deflate level 1,
// 15-bit window, default memory level and strategy, Adler-32 trailer); nothing
// precedes or follows it. Decompressed, it is a gap-free sequence of blocks:
//
//   offset 0  uint16 LE  block type
//   offset 2  uint16 LE  payload size n (1..65535 in written files)
//   offset 4  n bytes    payload
//
// The first block is type 0 with 15 bytes: the string "VELTRAMOX", then the
// words 1 and 0. Payload values are little-endian; strings are a uint16
// length and that many Windows-1252 bytes (UTF-8 inside the program).
//
// A block is assembled in memory and appended whole; reading takes one whole
// block into memory and values are taken out of it, bounds-checked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafile/PosixFile.h"

namespace jov::datafile {

// The container's failures, standing in for the platform's stream errors.
class EStreamError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};
class EFOpenError : public EStreamError {
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
    using EStreamError::EStreamError;
};
// Reading past the end of a block's payload (or a failing file read).
class EReadError : public EStreamError {
    using EStreamError::EStreamError;
};
// A failing write, flush or close of the file.
class EWriteError : public EStreamError {
    using EStreamError::EStreamError;
};
// A block payload or string that does not fit its 16-bit size word.
class EBlockTooLarge : public EStreamError {
    using EStreamError::EStreamError;
};

// Why the last ReadBlock gave what it gave.
enum class TBlockReadStatus {
    Ok,          // a whole block with payload was read
    EndOfData,   // the stream ended cleanly after the last whole block
    EmptyBlock,  // a block with size word 0: never written by this system
    Damaged,     // inflate error, bad checksum, data after the stream, block cut short
    TooLarge,    // the decompressed data passed the load limit
};

constexpr std::uint16_t kMaxBlockPayload = 0xFFFF;
constexpr int kDeflateLevel = 1;
constexpr int kZlibWindowBits = 15;
// More than any logger memory can produce (a full one decompresses to about
// 130 MB); a larger file is not one of ours and must not exhaust memory.
constexpr std::uint64_t kDefaultLoadLimitBytes = 1ull << 30;

inline constexpr const char* kContainerMagic = "VELTRAMOX";
inline constexpr const char* kContainerMagicAlt = "QUARDELIX";

class ZlibDeflateWriter;
class InflateAheadReader;

class TDataFile {
public:
    // Opens an existing container for reading (EFOpenError); nothing is read.
    static std::unique_ptr<TDataFile> CreateLoad(const std::string& sFileName,
                                                 std::uint64_t loadLimitBytes = kDefaultLoadLimitBytes);
    // Creates or truncates the file (EFCreateError) and writes block 0.
    static std::unique_ptr<TDataFile> CreateSave(const std::string& sFileName);
    // The same on a file the caller has already created (and may name only
    // once it is complete); Close() closes this descriptor.
    static std::unique_ptr<TDataFile> CreateSave(PosixFile file);

    // A saved file is complete only after Close(). Destroying a save
    // container that was not closed abandons it: the stream gets no trailer,
    // so a reader sees the file as cut off, never as complete.
    ~TDataFile();
    TDataFile(const TDataFile&) = delete;
    TDataFile& operator=(const TDataFile&) = delete;

    // Finishes the compressed stream and closes the file; EWriteError when
    // the system reports a failure. Idempotent.
    void Close();

    // ---- writing -------------------------------------------------------
    void NewBlock(std::uint16_t wsType);
    void WriteWord(std::uint16_t wsData);
    void WriteSmallint(std::int16_t isData);
    void WriteLongint(std::int32_t ilData);
    void WriteSingle(float dData);
    // Raw 32-bit pattern of a single, for markers that must survive as bits.
    void WriteSingleBits(std::uint32_t bits);
    void WriteDouble(double dData);
    void WriteExtended(long double dData);
    // UTF-8 text stored as Windows-1252; EBlockTooLarge above 65535 bytes.
    void WriteString(const std::string& sData);
    // Appends the current block to the stream (nothing for an empty one) and
    // empties the buffer; EBlockTooLarge for a payload above 65535 bytes.
    void WriteBlock();

    // ---- reading -------------------------------------------------------
    // True exactly when a block with at least one payload byte was read;
    // LastReadStatus() tells a clean end from damage. Never throws.
    bool ReadBlock();
    TBlockReadStatus LastReadStatus() const { return readStatus_; }
    // What went wrong in the last ReadBlock, for diagnosis.
    const std::string& LastReadError() const { return readError_; }

    // Each takes the next value at BlockPos; EReadError when too few bytes remain.
    std::uint16_t ReadWord();
    std::int16_t ReadSmallint();
    std::int32_t ReadLongint();
    float ReadSingle();
    std::uint32_t ReadSingleBits();
    double ReadDouble();
    long double ReadExtended();
    // Windows-1252 bytes as UTF-8; an empty string reads as " ".
    std::string ReadString();

    // Reads the first block: True when it is type 0 with 15 bytes starting
    // with the string "VELTRAMOX" or "QUARDELIX".
    bool IsLoadOk();

    // Replaces the current block with a copy of the other container's.
    void CopyBlock(const TDataFile& DataFile);
    // Current block uncompressed: int32 type, int32 size, payload. Nothing
    // for an empty block.
    void storeBufStream(std::ostream& stream) const;
    // False when fewer than 8 header bytes or fewer than size payload bytes
    // remain; otherwise the block of the stored type, ready for WriteBlock.
    bool restoreBufStream(std::istream& stream);

    std::uint16_t BlockType() const { return FBlockType; }
    std::size_t BlockSize() const { return Payload().size(); }
    std::size_t BlockPos() const { return position_; }
    // The whole payload of the current block.
    std::span<const std::uint8_t> BlockBytes() const { return Payload(); }
    // The next `count` payload bytes, advancing BlockPos; EReadError when
    // fewer remain. For readers that take whole rows at once.
    std::span<const std::uint8_t> ReadBytes(std::size_t count);

private:
    TDataFile() = default;
    void Append(const void* bytes, std::size_t count);
    void OwnPayload();
    template <typename T>
    T ReadRaw();
    bool ReadBlockUnchecked();
    std::size_t ReadStream(std::uint8_t* destination, std::size_t count);

    PosixFile file_;
    std::unique_ptr<ZlibDeflateWriter> ZipWriter;
    std::unique_ptr<InflateAheadReader> ZipReader;
    // The current block's payload: a read block where the inflater left it
    // when it lies in one piece, else (and when writing) BufStream.
    std::span<const std::uint8_t> Payload() const {
        return pieceBlock_.empty() ? std::span<const std::uint8_t>(BufStream) : pieceBlock_;
    }

    std::vector<std::uint8_t> BufStream;
    std::span<const std::uint8_t> pieceBlock_;  // empty: the block is in BufStream
    std::size_t position_ = 0;
    std::uint16_t FBlockType = 0;
    TBlockReadStatus readStatus_ = TBlockReadStatus::Ok;
    std::string readError_;
    bool closed_ = false;
};

// ---- value checks of the data file reader ------------------------------

// True for a day count that is not NaN and lies in 0..36500.
inline bool IsValidDayCount(double days) { return days >= 0.0 && days <= 36500.0; }  // NaN fails both
// True when the exponent bits are all ones and the mantissa is not zero.
inline bool IsNanSingle(std::uint32_t bits) {
    return (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0;
}
// 1 for the no-value pattern, 2 for the event-break pattern, 0 otherwise
// (other NaNs included).
inline int ClassifySample(std::uint32_t bits) {
    if (bits == 0xFFFFFFFFu) return 1;
    if (bits == 0xFFFFFFFEu) return 2;
    return 0;
}

// x87 80-bit extended precision (little-endian, 10 bytes) to and from the
// host's long double, independent of the host's own long double layout.
std::array<std::uint8_t, 10> EncodeExtended(long double value);
long double DecodeExtended(std::span<const std::uint8_t, 10> bytes);

}  // namespace jov::datafile
