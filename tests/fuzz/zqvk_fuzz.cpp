// The "ZQVK" block file readers fed with arbitrary files: the channel export
// (.jov2: channel record, then rows) and the block reader (blocks in turn,
// values taken out of each, blocks looked up by id).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "devicetool/udfJovxFile.h"
#include "tests/fuzz/FuzzSupport.h"

using jov::fuzz::Check;
using jov::devicetool::TJov2File;

namespace {

// Upper limit for the walk in ReadBlocks, so an input made of a great many small blocks still ends
// soon.
constexpr int kMaxBlocks = 1024;

// The reading side of the block file with a type of its own.
class BlockReader final : public jov::devicetool::TJovxFile {
public:
    void fillFileHeader(jov::devicetool::TFileHeader& header) const override { header.nType = 9; }
    std::string updateFileExt(const std::string& filename) const override { return filename; }
    bool writeInfo(const jov::devicelink::TBaseJov&, int) override { return false; }
};

// MemSize is the part of the buffer that the current block fills. The buffer itself may be larger,
// so the cursor is held to MemSize and MemSize to the buffer.
void CheckMemCursor(const jov::devicetool::TFileBuffer& file) {
    Check(file.MemPos() >= 0 && file.MemPos() <= file.MemSize() &&
              file.MemSize() <= static_cast<int>(file.MemBuffer().size()),
          "memory block cursor out of range");
}

void CheckFileCursor(const jov::devicetool::TFileBuffer& file) {
    Check(file.FilePos() >= 0 && file.FilePos() <= file.FileSize(), "file cursor out of range");
}

void ReadJov2(const std::string& path) {
    TJov2File file;
    if (!file.openFile(path)) return;
    Check(file.FileHeader().isValid(), "opened with a header that is not valid");
    std::string name, unit;
    // The position is kept because a failed read has to leave the file where it was, not halfway
    // through the record.
    const auto before = file.FilePos();
    if (!file.readChannelInfo(name, unit)) {
        Check(file.FilePos() == before, "failed channel record read moved the file");
        return;
    }
    Check(name.size() <= 2 * jov::devicetool::kJov2NameLength && unit.size() <= 2 * jov::devicetool::kJov2UnitLength,
          "channel texts longer than their fields");
    double time = 0, value = 0;
    // The loop needs no counter: each row read moves the file on by exactly kJov2RowSize bytes, so
    // a finite file runs out of rows.
    for (;;) {
        const auto at = file.FilePos();
        if (!file.readLine(time, value)) {
            Check(file.FilePos() == at && file.isReadEOF(static_cast<int>(jov::devicetool::kJov2RowSize)),
                  "row read failed with a row left");
            break;
        }
        Check(file.FilePos() == at + static_cast<std::int64_t>(jov::devicetool::kJov2RowSize), "row read width");
    }
    CheckFileCursor(file);
    file.closeFile();
}

// Takes values out of the memory block in an order chosen by the block id.
void ReadValues(BlockReader& file) {
    // The block id picks the first kind of value and each further read takes the next one. Id 7
    // starts with a string, then 7 raw bytes (8), then an Int64 (9 % 9 = 0), so different ids try
    // different orders.
    const int kinds = 9;
    for (int i = 0; i < 256 && file.MemPos() < file.MemSize(); ++i) {
        const int before = file.MemPos();
        bool read = false;
        switch ((file.BlockHeader().nID + i) % kinds) {
            case 0: read = file.readMemInt64().has_value(); break;
            case 1: read = file.readMemLongint().has_value(); break;
            case 2: read = file.readMemSmallint().has_value(); break;
            case 3: read = file.readMemWord().has_value(); break;
            case 4: read = file.readMemSingle().has_value(); break;
            case 5: read = file.readMemDouble().has_value(); break;
            case 6: read = file.readMemExtended().has_value(); break;
            case 7: read = file.readMemString().has_value(); break;
            default: {
                std::uint8_t bytes[7];
                read = file.readMemBuffer(bytes);
                break;
            }
        }
        // A successful read must consume at least one byte, even for an empty string, and a failed
        // one must consume nothing.
        Check(read ? file.MemPos() > before : file.MemPos() == before, "memory read cursor");
        CheckMemCursor(file);
        if (!read) break;
    }
}

void ReadBlocks(const std::string& path) {
    BlockReader file;
    if (!file.openFile(path)) return;
    for (int blocks = 0; blocks < kMaxBlocks && file.readBlock(); ++blocks) {
        // ReadValues starts from this state: the whole block in memory and the cursor on its first
        // byte.
        Check(file.MemSize() == file.BlockHeader().nSize && file.MemPos() == 0, "block read into memory");
        CheckFileCursor(file);
        ReadValues(file);
    }
    // The lookups start wherever the walk above stopped. A missing id is no error, but both
    // cursors must stay in range either way.
    for (const std::uint16_t id : {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{0xFFFF}}) {
        if (file.findBlock(id)) Check(file.BlockHeader().nID == id, "found a block of another id");
        CheckMemCursor(file);
        CheckFileCursor(file);
    }
    file.closeFile();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Both readers open the same bytes by path, one after the other, so the file object has to
    // outlive both calls.
    const jov::fuzz::MemoryFile file(std::span(data, size));
    ReadJov2(file.Path());
    ReadBlocks(file.Path());
    return 0;
}
