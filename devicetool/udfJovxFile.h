// Per-channel export files on top of the block file. A ".jov2" file is the
// 16-byte "ZQVK" file header with nType 3, then one 48-byte channel record
// and any number of 16-byte rows, all written straight to the file (no
// blocks):
//
//   channel record:  u16 30, 30 name bytes, u16 14, 14 unit bytes; each
//                    text one byte per character (TextToLowBytes), cut to
//                    its field and filled with blanks
//   row:             time, value: IEEE doubles, little-endian
//
// Opening checks the magic and the header's CRC-8; the channel record's two
// length words must be 30 and 14.
#pragma once

#include <cstdint>
#include <string>

#include "devicelink/ubClasses.h"
#include "devicetool/udfFile.h"

namespace jov::devicetool {

constexpr std::uint16_t kJov2FileType = 3;
constexpr std::size_t kJov2NameLength = 30;
constexpr std::size_t kJov2UnitLength = 14;
constexpr std::size_t kJov2ChannelRecordSize = 2 + kJov2NameLength + 2 + kJov2UnitLength;
constexpr std::size_t kJov2RowSize = 16;

class TJovxFile : public TFileBuffer {
public:
    std::uint32_t Channel = 0;

    // Opens an existing file for reading, reads and checks its file header
    // and empties the memory block. False (no file left open) when the file
    // cannot be opened, is shorter than a header, or its magic or check
    // byte is wrong.
    bool openFile(const std::string& sFileName) override;
    void finishRead() {}

    // Adds one (time, value) row; nothing here.
    virtual bool addData(double time, double value);
    // Writes the record describing one channel of the device model.
    virtual bool writeInfo(const devicelink::TBaseJov& jov, int channel) = 0;
};

class TJov2File : public TJovxFile {
public:
    void fillFileHeader(TFileHeader& fileHeader) const override;
    // The name with its extension changed to ".jov2".
    std::string updateFileExt(const std::string& filename) const override;
    // The channel record from the model's channel name and unit, at the
    // file position. False without a writable file.
    bool writeInfo(const devicelink::TBaseJov& jov, int channel) override;
    // One row at the file position. False without a writable file.
    bool addData(double time, double value) override;

    // Reads the channel record at the file position; both texts without
    // leading and trailing blanks. False (position unmoved) when fewer than
    // 48 bytes remain or the length words are not 30 and 14.
    bool readChannelInfo(std::string& chname, std::string& chunit);
    // Reads one row; false (position unmoved) when fewer than 16 bytes
    // remain.
    bool readLine(double& time, double& value);
};

}  // namespace jov::devicetool
