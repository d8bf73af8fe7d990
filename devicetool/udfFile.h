// The block file "ZQVK": a 16-byte file header, then any number of blocks,
// each a 16-byte block header followed by its payload. All fields are
// little-endian and packed without gaps.
//
// File header:  0 magic "ZQVK" (these four bytes in this order)
//               4 nType (u16)          6 nVersion (u16, 0)
//               8 nCreaterID (u16, 0) 10 nCreaterVersion (u32, 0)
//              14 nEnd ($FF)          15 check: CRC-8/MAXIM of bytes 0..14
// Block header: 0 nID   2 nSize (payload bytes, at most 61440)
//               4 nInfo (bit 0 check requested, bit 1 compressed; both only
//                 recorded: nothing computes a check or compresses)
//               6..15 five reserved/check words, all 0
//
// `TFileBuffer` assembles a block's payload in a memory block of 61440
// bytes and writes or reads it as a whole. Everything read from a file is
// checked against the memory block and the rest of the file before it is
// used, so a damaged file makes an operation answer false and nothing more.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devicelink/ubClasses.h"

namespace jov::devicetool {

constexpr std::size_t kFileHeaderSize = 16;
constexpr std::size_t kBlockHeaderSize = 16;
// The memory block's size and the largest payload a block may carry.
constexpr int kMemBlockCapacity = 61440;
// isWriteEOF's limit: writers keep a margin below the capacity.
constexpr int kMemWriteLimit = 60000;
// Bits of TBlockHeader::nInfo.
constexpr std::uint16_t kBlockInfoCheck = 0x0001;
constexpr std::uint16_t kBlockInfoZip = 0x0002;
constexpr std::array<std::uint8_t, 4> kFileMagic{'Z', 'Q', 'V', 'K'};
constexpr std::uint8_t kFileHeaderEnd = 0xFF;

struct TFileHeader {
    std::array<std::uint8_t, 4> nID{};
    std::uint16_t nType = 0;
    std::uint16_t nVersion = 0;
    std::uint16_t nCreaterID = 0;
    std::uint32_t nCreaterVersion = 0;
    std::uint8_t nEnd = 0;
    std::uint8_t check = 0;

    std::array<std::uint8_t, kFileHeaderSize> toBytes() const;
    // nullopt when fewer than 16 bytes are given.
    static std::optional<TFileHeader> fromBytes(std::span<const std::uint8_t> bytes);
    // CRC-8 of the first 15 bytes of toBytes().
    std::uint8_t calcCheck() const;
    // Magic and check byte both right.
    bool isValid() const;
    bool operator==(const TFileHeader&) const = default;
};

struct TBlockHeader {
    std::uint16_t nID = 0;
    std::uint16_t nSize = 0;
    std::uint16_t nInfo = 0;
    std::uint16_t nReserve1 = 0;
    std::uint16_t nReserve2 = 0;
    std::uint16_t nReserve3 = 0;
    std::uint16_t nDataCheck = 0;
    std::uint16_t check = 0;

    std::array<std::uint8_t, kBlockHeaderSize> toBytes() const;
    static std::optional<TBlockHeader> fromBytes(std::span<const std::uint8_t> bytes);
    bool isCompressed() const { return (nInfo & kBlockInfoZip) != 0; }
    bool operator==(const TBlockHeader&) const = default;
};

// The format stores one byte per character: the low byte of each UTF-16
// code unit of the text (given here in UTF-8; a malformed byte counts as
// U+FFFD). Latin-1 characters such as "°" ($B0) survive; others do not.
std::vector<std::uint8_t> TextToLowBytes(std::string_view utf8);
// Each byte as the character of that code (U+0000..U+00FF), in UTF-8.
std::string LowBytesToText(std::span<const std::uint8_t> bytes);

// The open file of a TFileBuffer (defined with it).
class TFileStream;

class TFileBuffer : public devicelink::TBaseFile {
public:
    TFileBuffer();
    ~TFileBuffer() override;
    TFileBuffer(const TFileBuffer&) = delete;
    TFileBuffer& operator=(const TFileBuffer&) = delete;

    // The whole memory block (its size is the capacity, not MemSize).
    std::span<const std::uint8_t> MemBuffer() const { return FMemory; }
    int MemSize() const { return FMemSize; }
    int MemPos() const { return FMemPos; }
    const std::string& FileName() const { return FFileName; }
    // Size and position of the open file in bytes; 0 when none is open.
    std::int64_t FileSize() const;
    std::int64_t FilePos() const;
    const TFileHeader& FileHeader() const { return FFileHeader; }
    const TBlockHeader& BlockHeader() const { return FBlockHeader; }

    // Opens an existing file; the block file itself knows no reading mode,
    // so here it opens nothing and answers false.
    virtual bool openFile(const std::string& sFileName);
    // Sets the fields of a new file's header that the file kind decides.
    virtual void fillFileHeader(TFileHeader& fileHeader) const = 0;
    // The file name with the extension of this file kind.
    virtual std::string updateFileExt(const std::string& filename) const = 0;

    // Memory block writers: little-endian at MemSize, advancing it. False
    // (nothing written) when the value does not fit into the memory block.
    bool writeMemInt64(std::int64_t value);
    bool writeMemLongint(std::int32_t value);
    bool writeMemSmallint(std::int16_t value);
    bool writeMemWord(std::uint16_t value);
    bool writeMemSingle(float value);
    bool writeMemDouble(double value);
    // A 10-byte slot holding the double in its first 8 bytes, then 2 zeros.
    bool writeMemExtended(double value);
    // 16-bit character count, then one byte per character (TextToLowBytes).
    bool writeMemString(std::string_view text);
    bool writeMemBuffer(std::span<const std::uint8_t> buffer);

    // Memory block readers: at MemPos, advancing it; nullopt (MemPos
    // unmoved) when fewer bytes than the value needs remain before MemSize.
    std::optional<std::int64_t> readMemInt64();
    std::optional<std::int32_t> readMemLongint();
    std::optional<std::int16_t> readMemSmallint();
    std::optional<std::uint16_t> readMemWord();
    std::optional<float> readMemSingle();
    std::optional<double> readMemDouble();
    std::optional<double> readMemExtended();
    std::optional<std::string> readMemString();
    bool readMemBuffer(std::span<std::uint8_t> buffer);

    // Resizes the memory block, keeping MemSize and MemPos inside it; false
    // for a negative size.
    bool setMemSize(int size);
    // True when MemSize + size passes the writers' limit of 60000 bytes.
    bool isWriteEOF(int size) const;
    // True when fewer than size bytes remain in the file after its position
    // (always true without an open file).
    bool isReadEOF(int size) const;

    // Creates the file (name passed through updateFileExt; an existing file
    // is replaced) for reading and writing, writes the file header and
    // empties the memory block. False when the file cannot be created.
    bool createFile(const std::string& sFileName);
    // Closes the file; false when none was open or closing failed.
    bool closeFile();

    // Starts a new block in memory: header cleared, nID and nInfo set,
    // memory block emptied.
    void newBlock(std::uint32_t ID, bool bZip, bool bCrc);
    // Writes the current block at the end of the file and empties the
    // memory block. False without a writable file or when the payload is
    // larger than a block may be.
    bool appendBlock();
    // Overwrites the first block with the current block's nID in place.
    // False when there is none, it is marked compressed, or its size is not
    // MemSize.
    bool updateBlock();
    // Reads the first block with this nID into the memory block.
    bool findBlock(std::uint16_t ID);
    // Reads the block at the file position into the memory block.
    bool readBlock();

protected:
    // Opens an existing file for reading only (any open file is closed
    // first); false when it cannot be opened.
    bool openForReading(const std::string& sFileName);
    // Straight file access at the file position, advancing it. A read takes
    // all bytes or none (position unmoved).
    bool writeFileBytes(std::span<const std::uint8_t> bytes);
    bool readFileBytes(std::span<std::uint8_t> bytes);
    bool seekFile(std::int64_t position);
    void emptyMemBlock();

    std::uint32_t FFileType = 0;
    std::vector<std::uint8_t> FMemory;
    int FMemSize = 0;
    int FMemPos = 0;
    std::vector<std::uint8_t> FZipBuffer;
    std::string FFileName;
    std::unique_ptr<TFileStream> FFileStream;
    TFileHeader FFileHeader;
    TBlockHeader FBlockHeader;

private:
    bool writeHeader();
    bool writeMem(std::span<const std::uint8_t> bytes);
    std::optional<std::span<const std::uint8_t>> takeMem(std::size_t count);
    // Reads a block header at the file position and vets its size against
    // the block capacity and the rest of the file.
    std::optional<TBlockHeader> readCheckedBlockHeader();
    bool readPayload(const TBlockHeader& header);
    // Walks the blocks from the first; on success the file position stands
    // at the end of the found block's header.
    std::optional<TBlockHeader> seekBlock(std::uint16_t ID);
};

}  // namespace jov::devicetool
