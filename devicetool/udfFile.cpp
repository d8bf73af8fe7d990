/*
 * Stores data as one file header followed by blocks, each a block header and its payload, with
 * numbers in little-endian order. The writeMem calls gather a payload in FMemory and appendBlock
 * puts it at the end of the file; findBlock and readBlock bring one back, and the readMem calls
 * take it apart. Both directions share that one buffer, with FMemSize as its filled length and
 * FMemPos as the read position, so starting or loading a block discards what it held. A stream
 * must be open, through createFile or openForReading, before blocks can move to or from the file.
 */
#include "devicetool/udfFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ByteReader.h"
#include "common/ucCheck.h"

namespace jov::devicetool {

// An owned file descriptor with a position of its own; reads and writes go
// through pread/pwrite at that position.
class TFileStream {
public:
    static std::unique_ptr<TFileStream> open(const std::string& name, int flags) {
        // O_CLOEXEC keeps the descriptor from leaking into programs started by exec; the mode 0666
        // is reduced by the process umask.
        const int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
        if (fd < 0) return nullptr;
        return std::make_unique<TFileStream>(fd);
    }
    explicit TFileStream(int fd) : fd_(fd) {}
    ~TFileStream() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    bool close() {
        // fd_ is cleared before the call, so the destructor cannot close the same number a second
        // time, whatever ::close returns.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    std::int64_t size() const {
        struct stat info {};
        return ::fstat(fd_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
    }
    std::int64_t position() const { return position_; }
    // seek refuses only negative positions, so the position may lie past the end: size 100 and
    // position 120 give 0 here, not -20.
    std::int64_t remaining() const { return std::max<std::int64_t>(0, size() - position_); }
    bool seek(std::int64_t position) {
        if (position < 0) return false;
        position_ = position;
        return true;
    }
    bool readExact(std::span<std::uint8_t> bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // pread may deliver less than asked, so the loop fetches the rest; 0 means end of file
            // and fails the call. position_ moves only once the whole span is filled.
            const ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done, position_ + done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            done += static_cast<std::size_t>(got);
        }
        position_ += static_cast<std::int64_t>(done);
        return true;
    }
    bool writeAll(std::span<const std::uint8_t> bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // Bytes written by earlier passes stay in the file when a later one fails, although
            // position_ has not moved.
            const ssize_t put = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, position_ + done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += static_cast<std::size_t>(put);
        }
        position_ += static_cast<std::int64_t>(done);
        return true;
    }

private:
    int fd_;
    std::int64_t position_ = 0;
};

namespace {

// Little-endian byte packing for the headers and the memory block writers.
template <typename T>
void putLE(std::uint8_t* out, T value) {
    using U = std::make_unsigned_t<T>;
    // Works on the unsigned type so that the right shift brings in zeros for negative values too.
    // 0x1234 is stored as 34 12.
    auto bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out[i] = static_cast<std::uint8_t>(bits & 0xFF);
        bits = static_cast<U>(bits >> 8);
    }
}

template <typename T>
std::array<std::uint8_t, sizeof(T)> bytesLE(T value) {
    std::array<std::uint8_t, sizeof(T)> out{};
    putLE(out.data(), value);
    return out;
}

template <typename T>
T getLE(std::span<const std::uint8_t> in) {
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    // Starts at the highest byte: 34 12 gives 0x12, then 0x1234. The test before the decrement
    // ends the unsigned index at 0 without wrapping. The span must hold at least sizeof(T) bytes,
    // as nothing checks it here.
    for (std::size_t i = sizeof(T); i-- > 0;) bits = static_cast<U>((bits << 8) | in[i]);
    return static_cast<T>(bits);
}

template <typename T>
std::optional<T> takeLE(std::optional<std::span<const std::uint8_t>> bytes) {
    // Hands on the nullopt of a failed takeMem, which is how the numeric readMem calls report a
    // block that is too short.
    if (!bytes) return std::nullopt;
    return getLE<T>(*bytes);
}

constexpr std::size_t kExtendedSlot = 10;
constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// Decodes one UTF-8 character at `index`, advancing it; a malformed or
// overlong sequence or an encoded surrogate yields U+FFFD for one byte.
char32_t decodeUtf8(std::string_view text, std::size_t& index) {
    // index must be below text.size(); the loop in TextToLowBytes guarantees that.
    const auto lead = static_cast<std::uint8_t>(text[index]);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++index;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // Leads C0 and C1 are left out because they could only begin overlong forms. For C3 A9 the
        // lead contributes 3 and the next byte 0x29, which makes 0xE9.
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++index;
        return kReplacement;
    }
    if (text.size() - index < length) {
        ++index;
        return kReplacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<std::uint8_t>(text[index + i]);
        if (!isContinuation(b)) {
            ++index;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Catches what the lead ranges let through: E0 80 80 decodes to 0, below its minimum of 0x800;
    // F4 90 80 80 gives 0x110000; ED A0 80 gives the surrogate 0xD800. As only one byte is
    // skipped, each of the three bytes of E0 80 80 ends up as its own U+FFFD.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++index;
        return kReplacement;
    }
    index += length;
    return cp;
}

// Handles one- and two-byte forms only, so cp must stay below 0x800; LowBytesToText passes single
// bytes. 0xE9 becomes C3 A9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// ---- headers -------------------------------------------------------------

std::array<std::uint8_t, kFileHeaderSize> TFileHeader::toBytes() const {
    std::array<std::uint8_t, kFileHeaderSize> out{};
    std::copy(nID.begin(), nID.end(), out.begin());
    // Fields are packed one by one because the file layout has no padding: nCreaterVersion takes
    // four bytes at offset 10, where a plain struct copy would normally be aligned differently.
    putLE(&out[4], nType);
    putLE(&out[6], nVersion);
    putLE(&out[8], nCreaterID);
    putLE(&out[10], nCreaterVersion);
    out[14] = nEnd;
    out[15] = check;
    return out;
}

std::optional<TFileHeader> TFileHeader::fromBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kFileHeaderSize) return std::nullopt;
    TFileHeader header;
    std::copy_n(bytes.begin(), header.nID.size(), header.nID.begin());
    header.nType = getLE<std::uint16_t>(bytes.subspan(4));
    header.nVersion = getLE<std::uint16_t>(bytes.subspan(6));
    header.nCreaterID = getLE<std::uint16_t>(bytes.subspan(8));
    header.nCreaterVersion = getLE<std::uint32_t>(bytes.subspan(10));
    header.nEnd = bytes[14];
    header.check = bytes[15];
    return header;
}

std::uint8_t TFileHeader::calcCheck() const {
    const auto bytes = toBytes();
    // The CRC leaves out the last header byte, the place of check, so the result does not depend
    // on what check holds at the moment.
    return common::CalcCrc8(bytes.data(), kFileHeaderSize - 1);
}

bool TFileHeader::isValid() const { return nID == kFileMagic && check == calcCheck(); }

std::array<std::uint8_t, kBlockHeaderSize> TBlockHeader::toBytes() const {
    std::array<std::uint8_t, kBlockHeaderSize> out{};
    // The order of this array is the order in the file, word i at byte 2 * i: nSize at byte 2,
    // nDataCheck at byte 12. fromBytes must list the words in the same order.
    const std::uint16_t words[] = {nID, nSize, nInfo, nReserve1, nReserve2, nReserve3, nDataCheck, check};
    for (std::size_t i = 0; i < std::size(words); ++i) putLE(&out[2 * i], words[i]);
    return out;
}

std::optional<TBlockHeader> TBlockHeader::fromBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kBlockHeaderSize) return std::nullopt;
    auto word = [&](std::size_t index) { return getLE<std::uint16_t>(bytes.subspan(2 * index)); };
    return TBlockHeader{word(0), word(1), word(2), word(3), word(4), word(5), word(6), word(7)};
}

// ---- characters ------------------------------------------------------------

std::vector<std::uint8_t> TextToLowBytes(std::string_view utf8) {
    std::vector<std::uint8_t> out;
    out.reserve(utf8.size());
    for (std::size_t index = 0; index < utf8.size();) {
        const char32_t cp = decodeUtf8(utf8, index);
        if (cp <= 0xFFFF) {
            // Only the low byte is kept, so characters above U+00FF do not survive: U+20AC is
            // stored as AC and comes back as U+00AC.
            out.push_back(static_cast<std::uint8_t>(cp & 0xFF));
        } else {
            // Beyond the BMP a character is two UTF-16 units, so two bytes.
            const char32_t offset = cp - 0x10000;
            // For U+1F600 the offset is 0xF600, the units are D83D and DE00, and the bytes stored
            // are 3D and 00.
            out.push_back(static_cast<std::uint8_t>((0xD800 + (offset >> 10)) & 0xFF));
            out.push_back(static_cast<std::uint8_t>((0xDC00 + (offset & 0x3FF)) & 0xFF));
        }
    }
    return out;
}

std::string LowBytesToText(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const std::uint8_t b : bytes) appendUtf8(out, b);
    return out;
}

// ---- TFileBuffer: state and properties -----------------------------------

TFileBuffer::TFileBuffer() : FMemory(kMemBlockCapacity) {}

TFileBuffer::~TFileBuffer() = default;

std::int64_t TFileBuffer::FileSize() const { return FFileStream ? FFileStream->size() : 0; }

std::int64_t TFileBuffer::FilePos() const { return FFileStream ? FFileStream->position() : 0; }

bool TFileBuffer::openFile(const std::string&) { return false; }

void TFileBuffer::emptyMemBlock() {
    // Only the counters are reset; old bytes stay in FMemory until later writes cover them.
    FMemSize = 0;
    FMemPos = 0;
}

bool TFileBuffer::setMemSize(int size) {
    if (size < 0) return false;
    // Changes the capacity, then trims the counters so that FMemPos <= FMemSize <= FMemory.size()
    // still holds. With 80 bytes filled and the position at 70, a new size of 50 sets both to 50.
    // writeMem and takeMem rely on this.
    FMemory.resize(static_cast<std::size_t>(size));
    FMemSize = std::min(FMemSize, size);
    FMemPos = std::min(FMemPos, FMemSize);
    return true;
}

bool TFileBuffer::isWriteEOF(int size) const {
    // Widened to 64 bits before the addition so that a large size cannot overflow int. This only
    // answers the question; writeMem itself checks the capacity, not this limit.
    return static_cast<std::int64_t>(FMemSize) + size > kMemWriteLimit;
}

// Exactly size bytes left is not yet the end. Having no stream counts as the end.
bool TFileBuffer::isReadEOF(int size) const { return !FFileStream || FFileStream->remaining() < size; }

// ---- TFileBuffer: memory block -----------------------------------------------

bool TFileBuffer::writeMem(std::span<const std::uint8_t> bytes) {
    const std::size_t used = static_cast<std::size_t>(FMemSize);
    // Comparing with the room left avoids a sum that could wrap. A write that does not fit changes
    // nothing.
    if (bytes.size() > FMemory.size() - used) return false;
    std::copy(bytes.begin(), bytes.end(), FMemory.begin() + static_cast<std::ptrdiff_t>(used));
    FMemSize += static_cast<int>(bytes.size());
    return true;
}

std::optional<std::span<const std::uint8_t>> TFileBuffer::takeMem(std::size_t count) {
    // The reader sees only the filled part, so stale bytes beyond FMemSize cannot be read. FMemPos
    // moves only when all count bytes are there. The result is a view, so callers decode or copy
    // it before the buffer changes.
    common::ByteReader reader(std::span<const std::uint8_t>(FMemory).first(static_cast<std::size_t>(FMemSize)));
    if (!reader.seek(static_cast<std::size_t>(FMemPos))) return std::nullopt;
    auto bytes = reader.bytes(count);
    if (bytes) FMemPos = static_cast<int>(reader.position());
    return bytes;
}

bool TFileBuffer::writeMemInt64(std::int64_t value) { return writeMem(bytesLE(value)); }
bool TFileBuffer::writeMemLongint(std::int32_t value) { return writeMem(bytesLE(value)); }
bool TFileBuffer::writeMemSmallint(std::int16_t value) { return writeMem(bytesLE(value)); }
bool TFileBuffer::writeMemWord(std::uint16_t value) { return writeMem(bytesLE(value)); }
bool TFileBuffer::writeMemSingle(float value) { return writeMem(bytesLE(std::bit_cast<std::uint32_t>(value))); }
bool TFileBuffer::writeMemDouble(double value) { return writeMem(bytesLE(std::bit_cast<std::uint64_t>(value))); }

bool TFileBuffer::writeMemExtended(double value) {
    // The double fills the first eight bytes and the last two stay zero. readMemExtended takes all
    // ten, so the next value is read from the right place.
    std::array<std::uint8_t, kExtendedSlot> slot{};
    putLE(slot.data(), std::bit_cast<std::uint64_t>(value));
    return writeMem(slot);
}

bool TFileBuffer::writeMemString(std::string_view text) {
    const auto chars = TextToLowBytes(text);
    if (chars.size() > 0xFFFF) return false;
    // Room for prefix and characters is checked together, so a string that does not fit leaves no
    // lone length word behind. "abc" needs five bytes: 03 00 61 62 63.
    if (chars.size() + 2 > FMemory.size() - static_cast<std::size_t>(FMemSize)) return false;
    writeMem(bytesLE(static_cast<std::uint16_t>(chars.size())));
    return writeMem(chars);
}

bool TFileBuffer::writeMemBuffer(std::span<const std::uint8_t> buffer) { return writeMem(buffer); }

std::optional<std::int64_t> TFileBuffer::readMemInt64() { return takeLE<std::int64_t>(takeMem(8)); }
std::optional<std::int32_t> TFileBuffer::readMemLongint() { return takeLE<std::int32_t>(takeMem(4)); }
std::optional<std::int16_t> TFileBuffer::readMemSmallint() { return takeLE<std::int16_t>(takeMem(2)); }
std::optional<std::uint16_t> TFileBuffer::readMemWord() { return takeLE<std::uint16_t>(takeMem(2)); }

std::optional<float> TFileBuffer::readMemSingle() {
    const auto bits = takeLE<std::uint32_t>(takeMem(4));
    if (!bits) return std::nullopt;
    return std::bit_cast<float>(*bits);
}

std::optional<double> TFileBuffer::readMemDouble() {
    const auto bits = takeLE<std::uint64_t>(takeMem(8));
    if (!bits) return std::nullopt;
    return std::bit_cast<double>(*bits);
}

std::optional<double> TFileBuffer::readMemExtended() {
    const auto slot = takeMem(kExtendedSlot);
    if (!slot) return std::nullopt;
    return std::bit_cast<double>(getLE<std::uint64_t>(*slot));
}

std::optional<std::string> TFileBuffer::readMemString() {
    const int start = FMemPos;
    const auto count = readMemWord();
    if (!count) return std::nullopt;
    const auto chars = takeMem(*count);
    if (!chars) {
        // The length word was already consumed; going back to it makes a failed read leave the
        // position as it was.
        FMemPos = start;
        return std::nullopt;
    }
    return LowBytesToText(*chars);
}

bool TFileBuffer::readMemBuffer(std::span<std::uint8_t> buffer) {
    const auto bytes = takeMem(buffer.size());
    if (!bytes) return false;
    std::copy(bytes->begin(), bytes->end(), buffer.begin());
    return true;
}

// ---- TFileBuffer: file -------------------------------------------------------

bool TFileBuffer::writeFileBytes(std::span<const std::uint8_t> bytes) {
    return FFileStream && FFileStream->writeAll(bytes);
}

bool TFileBuffer::readFileBytes(std::span<std::uint8_t> bytes) {
    if (!FFileStream) return false;
    const std::int64_t start = FFileStream->position();
    if (FFileStream->readExact(bytes)) return true;
    FFileStream->seek(start);
    return false;
}

bool TFileBuffer::seekFile(std::int64_t position) { return FFileStream && FFileStream->seek(position); }

bool TFileBuffer::openForReading(const std::string& sFileName) {
    // Closes any earlier file first, even if the new one then fails to open. The header is neither
    // read nor checked here, and the position starts at 0.
    FFileStream.reset();
    FFileStream = TFileStream::open(sFileName, O_RDONLY);
    return FFileStream != nullptr;
}

bool TFileBuffer::writeHeader() {
    FFileHeader = TFileHeader{};
    fillFileHeader(FFileHeader);
    // These fields are set after fillFileHeader, so it cannot change them, and check comes last
    // because the CRC covers all the others.
    FFileHeader.nID = kFileMagic;
    FFileHeader.nEnd = kFileHeaderEnd;
    FFileHeader.check = FFileHeader.calcCheck();
    return seekFile(0) && writeFileBytes(FFileHeader.toBytes());
}

bool TFileBuffer::createFile(const std::string& sFileName) {
    FFileStream.reset();
    FFileName = updateFileExt(sFileName);
    // An existing file is emptied. Read access is needed as well, because updateBlock searches the
    // block headers before it writes.
    FFileStream = TFileStream::open(FFileName, O_RDWR | O_CREAT | O_TRUNC);
    emptyMemBlock();
    if (FFileStream && writeHeader()) return true;
    // The stream is closed, but a file that was already created stays on disk.
    FFileStream.reset();
    return false;
}

bool TFileBuffer::closeFile() {
    if (!FFileStream) return false;
    // Closed explicitly because the stream's destructor would drop the result. A memory block not
    // yet passed to appendBlock is not written.
    const bool closed = FFileStream->close();
    FFileStream.reset();
    return closed;
}

// ---- TFileBuffer: blocks -----------------------------------------------------

void TFileBuffer::newBlock(std::uint32_t ID, bool bZip, bool bCrc) {
    FBlockHeader = TBlockHeader{};
    // Only the low 16 bits of the ID are kept: 0x10005 becomes 5.
    FBlockHeader.nID = static_cast<std::uint16_t>(ID);
    if (bCrc) FBlockHeader.nInfo |= kBlockInfoCheck;
    if (bZip) FBlockHeader.nInfo |= kBlockInfoZip;
    emptyMemBlock();
}

bool TFileBuffer::appendBlock() {
    // setMemSize can make the buffer larger than a block may be; readCheckedBlockHeader would
    // refuse such a block, so it is not written.
    if (!FFileStream || FMemSize > kMemBlockCapacity) return false;
    FBlockHeader.nSize = static_cast<std::uint16_t>(FMemSize);
    const auto payload = std::span<const std::uint8_t>(FMemory).first(static_cast<std::size_t>(FMemSize));
    // Earlier searches may have left the position anywhere, so it is set to the end first. On
    // failure the memory block keeps its contents.
    if (!seekFile(FFileStream->size()) || !writeFileBytes(FBlockHeader.toBytes()) || !writeFileBytes(payload)) {
        return false;
    }
    emptyMemBlock();
    return true;
}

std::optional<TBlockHeader> TFileBuffer::readCheckedBlockHeader() {
    std::array<std::uint8_t, kBlockHeaderSize> bytes{};
    if (isReadEOF(static_cast<int>(kBlockHeaderSize)) || !readFileBytes(bytes)) return std::nullopt;
    const auto header = TBlockHeader::fromBytes(bytes);
    // A payload that is too large or runs past the end, such as 100 bytes announced with 60 left,
    // counts as no block, and the position returns to the header. On success it stands at the
    // first payload byte.
    if (header->nSize > kMemBlockCapacity || isReadEOF(header->nSize)) {
        FFileStream->seek(FFileStream->position() - static_cast<std::int64_t>(kBlockHeaderSize));
        return std::nullopt;
    }
    return header;
}

bool TFileBuffer::readPayload(const TBlockHeader& header) {
    // The position must be at the payload. FMemSize is set only after a complete read, so a
    // failure leaves an empty block rather than a partial one.
    emptyMemBlock();
    const std::size_t size = header.nSize;
    if (size > FMemory.size() || isReadEOF(header.nSize)) return false;
    if (!readFileBytes(std::span<std::uint8_t>(FMemory).first(size))) return false;
    FMemSize = header.nSize;
    return true;
}

std::optional<TBlockHeader> TFileBuffer::seekBlock(std::uint16_t ID) {
    if (!seekFile(kFileHeaderSize)) return std::nullopt;
    // Walks from the first block, so the first of several blocks with the same ID is found and the
    // position is left at its payload. Each pass advances by at least a block header, and the walk
    // ends at the end of the file or at a header that fails the checks.
    while (const auto header = readCheckedBlockHeader()) {
        if (header->nID == ID) return header;
        seekFile(FFileStream->position() + header->nSize);
    }
    return std::nullopt;
}

bool TFileBuffer::findBlock(std::uint16_t ID) {
    const auto header = seekBlock(ID);
    // An ID that is not found leaves the memory block untouched, while a failed payload read has
    // already emptied it. FBlockHeader changes only on success.
    if (!header || !readPayload(*header)) return false;
    FBlockHeader = *header;
    return true;
}

bool TFileBuffer::readBlock() {
    if (!FFileStream) return false;
    // Reads the block at the current position, so repeated calls walk through the file. After
    // openForReading the position must first be moved to kFileHeaderSize. A failure restores it.
    const std::int64_t start = FFileStream->position();
    const auto header = readCheckedBlockHeader();
    if (!header) return false;
    if (!readPayload(*header)) {
        FFileStream->seek(start);
        return false;
    }
    FBlockHeader = *header;
    return true;
}

bool TFileBuffer::updateBlock() {
    const auto found = seekBlock(FBlockHeader.nID);
    // The block is overwritten in place, so the size must match exactly; otherwise the headers of
    // the blocks behind it would no longer be where the walk expects them. The search touches
    // neither FMemory nor FBlockHeader, so the new contents are still intact here.
    if (!found || found->isCompressed() || found->nSize != FMemSize) return false;
    // seekBlock stopped at the payload; one header length back is where the block begins.
    seekFile(FFileStream->position() - static_cast<std::int64_t>(kBlockHeaderSize));
    FBlockHeader.nSize = found->nSize;
    const auto payload = std::span<const std::uint8_t>(FMemory).first(static_cast<std::size_t>(FMemSize));
    return writeFileBytes(FBlockHeader.toBytes()) && writeFileBytes(payload);
}

}  // namespace jov::devicetool
