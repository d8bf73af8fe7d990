/*
 * Stores one channel's samples as a fixed-size text record followed by fixed-size rows of two
 * doubles. Rows and records go through small local buffers straight to the file, so the file
 * position alone decides what is read or written next. Reading therefore has a fixed order:
 * openFile leaves the position just behind the header, readChannelInfo takes the record, and
 * readLine is repeated until it answers false.
 */
#include "devicetool/udfJovxFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>
#include <vector>

#include "common/ByteReader.h"
#include "common/ucFiles.h"

namespace jov::devicetool {
namespace {

constexpr std::uint8_t kBlank = ' ';

void appendWordLE(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendDoubleLE(std::vector<std::uint8_t>& out, double value) {
    // Shifting the bit pattern gives the same file bytes on any host: 1.0 becomes six zero bytes,
    // then $F0 $3F.
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i, bits >>= 8) out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
}

// A text field of the channel record: its length word, then the text cut
// to that length and filled with blanks.
void appendTextField(std::vector<std::uint8_t>& out, const std::string& text, std::size_t length) {
    auto chars = TextToLowBytes(text);
    // One resize both cuts and pads: "V" in the 14-byte unit field gains 13 blanks. It follows the
    // conversion, so the length counts characters and not UTF-8 bytes.
    chars.resize(length, kBlank);
    appendWordLE(out, static_cast<std::uint16_t>(length));
    out.insert(out.end(), chars.begin(), chars.end());
}

// Reads one text field, checking its length word; nullopt when it differs.
std::optional<std::string> readTextField(common::ByteReader& reader, std::size_t length) {
    const auto stored = reader.u16le();
    if (!stored || *stored != length) return std::nullopt;
    const auto chars = reader.bytes(length);
    if (!chars) return std::nullopt;
    const auto first = std::find_if(chars->begin(), chars->end(), [](std::uint8_t b) { return b != kBlank; });
    const auto last = std::find_if(chars->rbegin(), chars->rend(), [](std::uint8_t b) { return b != kBlank; }).base();
    // In an all-blank field the forward search ends at the end and the backward one at the
    // beginning, so the span must not be formed.
    if (first >= last) return std::string();
    return LowBytesToText(std::span<const std::uint8_t>(first, last));
}

}  // namespace

bool TJovxFile::openFile(const std::string& sFileName) {
    // Cleared before the attempt, so a failed open leaves no header or payload of an earlier file
    // behind.
    FFileHeader = TFileHeader{};
    emptyMemBlock();
    if (!openForReading(sFileName)) return false;
    FFileName = sFileName;
    std::array<std::uint8_t, kFileHeaderSize> bytes{};
    const auto header = readFileBytes(bytes) ? TFileHeader::fromBytes(bytes) : std::nullopt;
    if (!header || !header->isValid()) {
        closeFile();
        return false;
    }
    FFileHeader = *header;
    return true;
}

bool TJovxFile::addData(double, double) { return false; }

void TJov2File::fillFileHeader(TFileHeader& fileHeader) const { fileHeader.nType = kJov2FileType; }

std::string TJov2File::updateFileExt(const std::string& filename) const {
    return common::ChangeExt(filename, ".jov2");
}

bool TJov2File::writeInfo(const devicelink::TBaseJov& jov, int channel) {
    std::vector<std::uint8_t> record;
    record.reserve(kJov2ChannelRecordSize);
    appendTextField(record, jov.getChName(channel), kJov2NameLength);
    appendTextField(record, jov.getChUnit(channel), kJov2UnitLength);
    return writeFileBytes(record);
}

bool TJov2File::addData(double time, double value) {
    std::vector<std::uint8_t> row;
    row.reserve(kJov2RowSize);
    appendDoubleLE(row, time);
    appendDoubleLE(row, value);
    return writeFileBytes(row);
}

bool TJov2File::readChannelInfo(std::string& chname, std::string& chunit) {
    std::array<std::uint8_t, kJov2ChannelRecordSize> record{};
    // The read moves past the whole record, so a wrong length word found afterwards has to be
    // undone by seeking back here.
    const std::int64_t start = FilePos();
    if (isReadEOF(static_cast<int>(record.size())) || !readFileBytes(record)) return false;
    common::ByteReader reader(record);
    auto name = readTextField(reader, kJov2NameLength);
    auto unit = readTextField(reader, kJov2UnitLength);
    if (!name || !unit) {
        seekFile(start);
        return false;
    }
    // Assigned only after both fields have parsed; on failure the caller's strings stay untouched.
    chname = std::move(*name);
    chunit = std::move(*unit);
    return true;
}

bool TJov2File::readLine(double& time, double& value) {
    std::array<std::uint8_t, kJov2RowSize> row{};
    if (isReadEOF(static_cast<int>(row.size())) || !readFileBytes(row)) return false;
    common::ByteReader reader(row);
    // Both reads succeed without a test, as the row holds exactly two 8-byte values.
    time = std::bit_cast<double>(*reader.u64le());
    value = std::bit_cast<double>(*reader.u64le());
    return true;
}

}  // namespace jov::devicetool
