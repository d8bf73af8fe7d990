/*
 * Stores typed blocks one after another in a single zlib stream on a file, and takes them out
 * again. When writing, NewBlock starts a payload, the typed writes append to it and WriteBlock
 * passes header and payload to the deflater; Close must follow to end the stream. When reading,
 * ReadBlock fetches the next block from the inflater and the typed reads move position_ through
 * it. The current payload lies either in BufStream or, viewed through pieceBlock_, in the
 * inflater's own memory; Payload() picks the right one. The last two functions convert 80-bit
 * floating-point values.
 */
#include "datafile/uDataFile1V0.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>

#include "datafile/InflateAhead.h"
#include "datafile/ZlibStreams.h"
#include "platform/cp1252.h"

namespace jov::datafile {
namespace {

constexpr std::size_t kBlockHeaderBytes = 4;
// The string's length word (2), its nine characters (9) and two words (4) make 15.
constexpr std::size_t kHeaderPayloadBytes = 15;

static_assert(std::endian::native == std::endian::little,
              "payload values are copied as little-endian host values");

}  // namespace

// ---- life cycle ------------------------------------------------------------

std::unique_ptr<TDataFile> TDataFile::CreateLoad(const std::string& sFileName,
                                                 std::uint64_t loadLimitBytes) {
    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<TDataFile> result(new TDataFile());
    result->file_ = PosixFile::OpenRead(sFileName);
    // The lambda keeps the address of file_. It stays valid because a TDataFile can be neither
    // copied nor moved, and because ZipReader is declared after file_ and so is destroyed before
    // it.
    PosixFile* file = &result->file_;
    // Inflating runs ahead on a thread of its own while the caller reads the
    // blocks (joined when the reader goes).
    result->ZipReader = std::make_unique<InflateAheadReader>(std::make_unique<ZlibInflateReader>(
        kZlibWindowBits,
        [file](std::uint8_t* buffer, std::size_t capacity) { return file->ReadSome(buffer, capacity); },
        loadLimitBytes));
    return result;
}

std::unique_ptr<TDataFile> TDataFile::CreateSave(const std::string& sFileName) {
    return CreateSave(PosixFile::CreateTruncate(sFileName));
}

std::unique_ptr<TDataFile> TDataFile::CreateSave(PosixFile target) {
    std::unique_ptr<TDataFile> result(new TDataFile());
    result->file_ = std::move(target);
    PosixFile* file = &result->file_;
    result->ZipWriter = std::make_unique<ZlibDeflateWriter>(
        kDeflateLevel, kZlibWindowBits,
        [file](std::span<const std::uint8_t> bytes) { file->WriteAll(bytes); });
    // Block 0 has to be in the stream before the caller's first block, since IsLoadOk looks for it
    // in the first block it reads.
    result->NewBlock(0);
    result->WriteString(kContainerMagic);
    result->WriteWord(1);
    result->WriteWord(0);
    result->WriteBlock();
    return result;
}

// Defined here because the header only forward-declares the reader and writer classes, and
// unique_ptr needs the complete types to delete them.
TDataFile::~TDataFile() = default;

void TDataFile::Close() {
    if (closed_) return;
    closed_ = true;
    BufStream.clear();
    // The view points into the reader's memory, so it goes before ZipReader does.
    pieceBlock_ = {};
    // Finish still sends bytes through the sink into file_, so the file must stay open until it
    // returns. The reader, too, is gone before its source file is closed.
    if (ZipWriter) ZipWriter->Finish();
    ZipWriter.reset();
    ZipReader.reset();
    file_.Close();
}

// ---- writing ---------------------------------------------------------------

void TDataFile::NewBlock(std::uint16_t wsType) {
    // A block that was begun but not passed to WriteBlock is dropped here.
    BufStream.clear();
    pieceBlock_ = {};
    position_ = 0;
    FBlockType = wsType;
}

// A block read in place becomes the container's own before it changes.
void TDataFile::OwnPayload() {
    if (pieceBlock_.empty()) return;
    BufStream.assign(pieceBlock_.begin(), pieceBlock_.end());
    pieceBlock_ = {};
}

void TDataFile::Append(const void* bytes, std::size_t count) {
    // Payload() prefers pieceBlock_ while it is not empty, so bytes added to BufStream without
    // this step would stay hidden behind the view.
    OwnPayload();
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    BufStream.insert(BufStream.end(), first, first + count);
}

void TDataFile::WriteWord(std::uint16_t wsData) { Append(&wsData, sizeof wsData); }
void TDataFile::WriteSmallint(std::int16_t isData) { Append(&isData, sizeof isData); }
void TDataFile::WriteLongint(std::int32_t ilData) { Append(&ilData, sizeof ilData); }
void TDataFile::WriteSingle(float dData) { Append(&dData, sizeof dData); }
void TDataFile::WriteSingleBits(std::uint32_t bits) { Append(&bits, sizeof bits); }
void TDataFile::WriteDouble(double dData) { Append(&dData, sizeof dData); }

void TDataFile::WriteExtended(long double dData) {
    const auto bytes = EncodeExtended(dData);
    Append(bytes.data(), bytes.size());
}

void TDataFile::WriteString(const std::string& sData) {
    // The length is taken after conversion, because the two encodings differ in size: "é" is two
    // bytes in UTF-8 and one in Windows-1252. The length word counts towards the block as well, so
    // the longest string WriteBlock accepts has 65533 bytes.
    const std::string bytes = platform::Utf8ToCp1252(sData);
    if (bytes.size() > kMaxBlockPayload) {
        throw EBlockTooLarge("string of " + std::to_string(bytes.size()) + " bytes exceeds 65535");
    }
    WriteWord(static_cast<std::uint16_t>(bytes.size()));
    Append(bytes.data(), bytes.size());
}

void TDataFile::WriteBlock() {
    // Lets a block that was just read be written again without any change to it.
    OwnPayload();
    if (BufStream.empty()) return;
    if (!ZipWriter) throw EWriteError("container is not open for writing");
    // Checked before the first Write, so a refused block leaves no stray header in the stream. The
    // cast below relies on it too.
    if (BufStream.size() > kMaxBlockPayload) {
        throw EBlockTooLarge("block payload of " + std::to_string(BufStream.size()) +
                             " bytes exceeds 65535");
    }
    const std::uint16_t size = static_cast<std::uint16_t>(BufStream.size());
    // Type 5 with 300 payload bytes gives the header 05 00 2C 01.
    std::uint8_t header[kBlockHeaderBytes];
    std::memcpy(header, &FBlockType, 2);
    std::memcpy(header + 2, &size, 2);
    ZipWriter->Write(header);
    ZipWriter->Write(BufStream);
    // FBlockType is kept, so values written next without a NewBlock form another block of the same
    // type.
    BufStream.clear();
    position_ = 0;
}

// ---- reading ---------------------------------------------------------------

std::size_t TDataFile::ReadStream(std::uint8_t* destination, std::size_t count) {
    return ZipReader->Read(destination, count);
}

bool TDataFile::ReadBlock() {
    try {
        return ReadBlockUnchecked();
    } catch (const std::exception& error) {
        // A block that failed half way is dropped, and the Damaged status makes later calls return
        // false at once.
        BufStream.clear();
        pieceBlock_ = {};
        position_ = 0;
        readStatus_ = TBlockReadStatus::Damaged;
        readError_ = error.what();
        return false;
    }
}

// One block: header, then the whole payload or nothing. A status other than
// Ok says why no block came.
bool TDataFile::ReadBlockUnchecked() {
    // Spans handed out by ReadBytes or BlockBytes must not be used beyond this point.
    BufStream.clear();
    pieceBlock_ = {};
    position_ = 0;
    // The end of the blocks, clean or not, is final.
    if (readStatus_ != TBlockReadStatus::Ok) return false;
    if (!ZipReader) {
        readStatus_ = TBlockReadStatus::Damaged;
        readError_ = "container is not open for reading";
        return false;
    }
    // Asked only after a short read. A stream that ended cleanly in the middle of a block also
    // counts as Damaged, hence the default.
    auto streamStatus = [this] {
        switch (ZipReader->status()) {
            case InflateStatus::TooLarge: return TBlockReadStatus::TooLarge;
            default: return TBlockReadStatus::Damaged;
        }
    };
    std::uint8_t header[kBlockHeaderBytes];
    const std::size_t got = ReadStream(header, sizeof header);
    // Only zero bytes together with End is a clean finish; one to three header bytes before the
    // end fall through to the error below.
    if (got == 0 && ZipReader->status() == InflateStatus::End) {
        readStatus_ = TBlockReadStatus::EndOfData;
        return false;
    }
    if (got < sizeof header) {
        readStatus_ = streamStatus();
        readError_ = "block header cut short";
        return false;
    }
    std::uint16_t size = 0;
    std::memcpy(&FBlockType, header, 2);
    std::memcpy(&size, header + 2, 2);
    if (size == 0) {
        readStatus_ = TBlockReadStatus::EmptyBlock;
        readError_ = "block of size 0";
        return false;
    }
    // Most blocks lie inside one inflated piece and are read where they are;
    // only a block across two pieces is copied together.
    pieceBlock_ = ZipReader->TakeInPlace(size);
    if (!pieceBlock_.empty()) {
        readStatus_ = TBlockReadStatus::Ok;
        return true;
    }
    BufStream.resize(size);
    if (ReadStream(BufStream.data(), size) < size) {
        BufStream.clear();
        readStatus_ = streamStatus();
        readError_ = "block payload cut short";
        return false;
    }
    readStatus_ = TBlockReadStatus::Ok;
    return true;
}

std::span<const std::uint8_t> TDataFile::ReadBytes(std::size_t count) {
    const std::span<const std::uint8_t> payload = Payload();
    // position_ never passes the payload size, so the subtraction cannot wrap, whereas position_ +
    // count could. With 10 bytes and position_ 8, a count of 4 exceeds the 2 left and throws,
    // leaving position_ unchanged.
    if (count > payload.size() - position_) throw EReadError("Stream read error");
    const std::span<const std::uint8_t> bytes = payload.subspan(position_, count);
    position_ += count;
    return bytes;
}

template <typename T>
T TDataFile::ReadRaw() {
    T value;
    // Values follow each other without padding, so the bytes may not be aligned for T; memcpy
    // copes with that where a pointer cast would not.
    std::memcpy(&value, ReadBytes(sizeof value).data(), sizeof value);
    return value;
}

std::uint16_t TDataFile::ReadWord() { return ReadRaw<std::uint16_t>(); }
std::int16_t TDataFile::ReadSmallint() { return ReadRaw<std::int16_t>(); }
std::int32_t TDataFile::ReadLongint() { return ReadRaw<std::int32_t>(); }
float TDataFile::ReadSingle() { return ReadRaw<float>(); }
std::uint32_t TDataFile::ReadSingleBits() { return ReadRaw<std::uint32_t>(); }
double TDataFile::ReadDouble() { return ReadRaw<double>(); }

long double TDataFile::ReadExtended() {
    return DecodeExtended(ReadBytes(10).first<10>());
}

std::string TDataFile::ReadString() {
    const std::uint16_t length = ReadWord();
    if (length == 0) return " ";
    const auto bytes = ReadBytes(length);
    return platform::Cp1252ToUtf8(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool TDataFile::IsLoadOk() {
    if (!ReadBlock()) return false;
    // The type and size are tested before any value is taken. The two words after the string are
    // not compared.
    if (FBlockType != 0 || BlockSize() != kHeaderPayloadBytes) return false;
    const std::string magic = ReadString();
    return magic == kContainerMagic || magic == kContainerMagicAlt;
}

// ---- block copies ----------------------------------------------------------

void TDataFile::CopyBlock(const TDataFile& DataFile) {
    NewBlock(DataFile.FBlockType);
    const std::span<const std::uint8_t> payload = DataFile.Payload();
    // The bytes are copied even when the source block is only a view, so this block does not
    // depend on the other container's reader.
    BufStream.assign(payload.begin(), payload.end());
}

void TDataFile::storeBufStream(std::ostream& stream) const {
    const std::span<const std::uint8_t> payload = Payload();
    if (payload.empty()) return;
    // Both header fields are widened to 32 bits here, unlike the 16-bit ones in the container: a
    // 300-byte block takes 308 bytes.
    const std::int32_t type = FBlockType;
    const auto size = static_cast<std::int32_t>(payload.size());
    stream.write(reinterpret_cast<const char*>(&type), sizeof type);
    stream.write(reinterpret_cast<const char*>(&size), sizeof size);
    stream.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
}

bool TDataFile::restoreBufStream(std::istream& stream) {
    std::int32_t header[2] = {0, 0};
    stream.read(reinterpret_cast<char*>(header), sizeof header);
    // A negative size must be refused before the cast to size_t below, which would turn it into a
    // huge count.
    if (stream.gcount() != static_cast<std::streamsize>(sizeof header) || header[1] < 0) return false;
    std::vector<std::uint8_t> payload;
    // Grows with what really arrives, so a huge stored size cannot force a
    // huge allocation.
    constexpr std::size_t kSlice = 64 * 1024;
    auto remaining = static_cast<std::size_t>(header[1]);
    while (remaining > 0) {
        // A stored size of 150000 is read as 65536, 65536 and 18928 bytes.
        const std::size_t slice = std::min(remaining, kSlice);
        const std::size_t old = payload.size();
        payload.resize(old + slice);
        stream.read(reinterpret_cast<char*>(payload.data() + old), static_cast<std::streamsize>(slice));
        if (stream.gcount() != static_cast<std::streamsize>(slice)) return false;
        remaining -= slice;
    }
    // The current block is replaced only once the whole payload has arrived, so a failed restore
    // leaves it as it was. The type keeps its low 16 bits: 65541 becomes 5.
    NewBlock(static_cast<std::uint16_t>(header[0] & 0xFFFF));
    BufStream = std::move(payload);
    return true;
}

// ---- 80-bit extended -------------------------------------------------------

std::array<std::uint8_t, 10> EncodeExtended(long double value) {
    std::uint64_t mantissa = 0;
    std::uint16_t exponent = 0;
    const bool negative = std::signbit(value);
    if (std::isnan(value)) {
        exponent = 0x7FFF;
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(value)) {
        exponent = 0x7FFF;
        mantissa = 0x8000000000000000ull;
    } else if (value != 0) {
        int binaryExponent = 0;
        const long double fraction = std::frexp(std::fabs(value), &binaryExponent);  // [0.5, 1)
        int biased = binaryExponent - 1 + 16383;
        // A fraction in [0.5, 1) scaled by 2^64 fits 64 bits and has the top bit set.
        mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
        if (biased >= 0x7FFF) {
            exponent = 0x7FFF;
            mantissa = 0x8000000000000000ull;
        } else if (biased <= 0) {
            // Exponent field 0 has the same scale as field 1, so the mantissa moves right to make
            // up the difference: biased -3 shifts by 4. Bits shifted out are cut off, and shifts
            // of 64 or more are undefined in C++, hence the test.
            const int shift = 1 - biased;
            mantissa = shift >= 64 ? 0 : mantissa >> shift;
            exponent = 0;
        } else {
            exponent = static_cast<std::uint16_t>(biased);
        }
    }
    if (negative) exponent |= 0x8000;
    std::array<std::uint8_t, 10> bytes{};
    std::memcpy(bytes.data(), &mantissa, 8);
    std::memcpy(bytes.data() + 8, &exponent, 2);
    return bytes;
}

long double DecodeExtended(std::span<const std::uint8_t, 10> bytes) {
    std::uint64_t mantissa = 0;
    std::uint16_t exponent = 0;
    std::memcpy(&mantissa, bytes.data(), 8);
    std::memcpy(&exponent, bytes.data() + 8, 2);
    const bool negative = (exponent & 0x8000) != 0;
    const int biased = exponent & 0x7FFF;
    long double magnitude = 0;
    if (biased == 0x7FFF) {
        // The left shift discards the integer bit; what remains is zero for infinity and nonzero
        // for a NaN.
        magnitude = (mantissa << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                         : std::numeric_limits<long double>::quiet_NaN();
    } else {
        // The mantissa is taken as an integer, so 63 more is subtracted for its fraction bits. For
        // 1.0 this gives 16383 - 16383 - 63 = -63, and 2^63 scaled by 2^-63 is 1.
        const int unbiased = (biased == 0 ? 1 : biased) - 16383 - 63;
        magnitude = std::ldexp(static_cast<long double>(mantissa), unbiased);
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace jov::datafile
