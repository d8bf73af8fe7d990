#include "devicetool/ubTransferFile.h"

#include <stdexcept>

#include "common/ucExceptions.h"
#include "common/ucFiles.h"
#include "common/ucJovDateTime.h"
#include "common/ucMisc.h"
#include "common/ucWinTools.h"
#include "datafile/uDataFileFormat.h"
#include "devicetool/TargetFile.h"
#include "platform/folders.h"

namespace jov::devicetool {
namespace {

using datafile::BlockTypeWord;
using datafile::TDataBlockType;
using devicelink::TBufferDataMem;

// Words 10 and 10 of block 5, per channel; nothing gives them a meaning.
constexpr std::uint16_t kChannelParamWord = 10;

// One channel's samples as the row merge walks them: the same walk as the
// channel's save cursor (a sample is taken when its tick is the row's tick;
// ticks below 0 never are), kept here so the per-row work of a full memory
// (some 30 million channel steps) stays free of calls.
class TRowCursor {
public:
    explicit TRowCursor(const TBufferDataMem& channel)
        : time_(channel.times().data()), end_(time_ + channel.times().size()), bits_(channel.valueBits().data()) {}

    // The sample at exactly this tick, advancing; else the no-value marker.
    std::uint32_t take(std::int64_t rowTime) {
        if (time_ == end_ || *time_ != rowTime) return common::SingleNoValueBits;
        ++time_;
        return *bits_++;
    }
    // earliest := the cursor's tick when that is 0 or more and earlier (or
    // earliest is -1, none yet).
    void keepEarliest(std::int64_t& earliest) const {
        if (time_ == end_) return;
        const std::int64_t time = *time_;
        if (time >= 0 && (earliest < 0 || time < earliest)) earliest = time;
    }

private:
    const std::int64_t* time_;
    const std::int64_t* end_;
    const std::uint32_t* bits_;
};

// The smallest save time of 0 or more; -1 when every cursor is complete.
std::int64_t earliestSaveTime(const std::vector<TBufferDataMem*>& channels) {
    std::int64_t earliest = -1;
    for (const TBufferDataMem* channel : channels) {
        const std::int64_t time = channel->getSaveTime();
        if (time >= 0 && (earliest < 0 || time < earliest)) earliest = time;
    }
    return earliest;
}

}  // namespace

bool HoldsSamples(const devicelink::TBufferDataMemList& list) {
    for (int index = 0; index < list.Count(); ++index) {
        const TBufferDataMem* channel = list.getItem(index);
        if (channel == nullptr) continue;
        for (const std::int64_t time : channel->times()) {
            if (time >= 0) return true;
        }
    }
    return false;
}

TTransferFile::TTransferFile(std::unique_ptr<devicelink::TBaseTransferParam> param, platform::Clock& clock)
    : TTransfer(std::move(param), clock) {}

TTransferFile::~TTransferFile() {
    // The worker uses FDat: it must have ended before FDat goes.
    Terminate();
    WaitFor();
}

void TTransferFile::executeFrame() { WriteRecordFile(); }

void TTransferFile::setTargetFileOptions(TTargetFileOptions options) { FTargetOptions = std::move(options); }

void TTransferFile::throwWhenTerminated() const {
    if (Terminated()) throw common::EJov(common::JovCode::Cancelled, "The data file was not written: stopped.");
}

devicelink::TBufferDataMemList& TTransferFile::bufferDataList() const {
    auto* list = Controller() != nullptr
                     ? dynamic_cast<devicelink::TBufferDataMemList*>(Controller()->getBufferDataList())
                     : nullptr;
    if (list == nullptr) throw std::runtime_error("Invalid class typecast: buffer list");
    return *list;
}

std::vector<TBufferDataMem*> TTransferFile::saveChannels() const {
    const devicelink::TBufferDataMemList& list = bufferDataList();
    std::vector<TBufferDataMem*> channels;
    channels.reserve(static_cast<std::size_t>(list.Count()));
    for (int index = 0; index < list.Count(); ++index) {
        TBufferDataMem* channel = list.getItem(index);
        if (channel == nullptr) throw std::runtime_error("Invalid class typecast: buffer");
        channels.push_back(channel);
    }
    return channels;
}

void TTransferFile::WriteRecordFile() {
    try {
        writeFile(bufferDataList());
    } catch (...) {
        emptyBuffers();
        throw;
    }
    emptyBuffers();
}

void TTransferFile::emptyBuffers() const {
    devicelink::TBaseBufferDataList* list = Controller() != nullptr ? Controller()->getBufferDataList() : nullptr;
    if (auto* samples = dynamic_cast<devicelink::TBufferDataMemList*>(list)) {
        samples->clearAll();
    } else if (list != nullptr) {
        list->Clear();
    }
}

void TTransferFile::writeFile(devicelink::TBufferDataMemList& list) {
    const std::vector<TBufferDataMem*> channels = saveChannels();
    list.beginSave();
    FPosEnd = list.Count();
    FPos = 0;
    FPos100 = 0;

    list.FileNameEx.cnt.clear();
    const std::string fileName = common::ComposeFileName(list.FileNameEx);
    // -1 when the readout holds no sample: the file then has every header
    // block and no rows.
    const std::int64_t startTime = earliestSaveTime(channels);

    TTargetFile target(fileName, FTargetOptions);
    try {
        FDat = datafile::TDataFile::CreateSave(target.OpenForWriting());
        saveHeader(startTime, std::string());
        WriteDataBlocks(startTime);
        FDat->Close();
        FDat.reset();
        throwWhenTerminated();
        target.commit();
    } catch (...) {
        FDat.reset();  // abandons the stream; target then discards the file
        throw;
    }
}

void TTransferFile::saveHeader(std::int64_t StartTime, const std::string& sFilename) {
    const std::string program = platform::ProgramPath();
    const std::string creator = sFilename.empty() ? common::FileNameOnly(program) : sFilename;
    const std::vector<TBufferDataMem*> channels = saveChannels();
    datafile::TDataFile& dat = *FDat;

    dat.NewBlock(BlockTypeWord(TDataBlockType::tDBT_CREATOR_VERSION));
    dat.WriteString(creator);
    dat.WriteString(common::GetFileVersionText(program));
    dat.WriteBlock();

    const std::uint32_t version = common::GetFileVersionMS(program);
    dat.NewBlock(BlockTypeWord(TDataBlockType::tDBT_CREATOR));
    dat.WriteString(creator);
    dat.WriteWord(static_cast<std::uint16_t>(version >> 16));
    dat.WriteWord(static_cast<std::uint16_t>(version & 0xFFFF));
    dat.WriteBlock();

    dat.NewBlock(BlockTypeWord(TDataBlockType::tDBT_STARTTIME));
    dat.WriteDouble(common::TicksToDays(StartTime));
    dat.WriteBlock();

    dat.NewBlock(BlockTypeWord(TDataBlockType::tDBT_CHANNEL_SOURCE));
    for (const TBufferDataMem* channel : channels) dat.WriteString("JOV" + std::to_string(channel->SN));
    dat.WriteBlock();

    dat.NewBlock(BlockTypeWord(TDataBlockType::tDBT_CHANNEL_PARAM));
    for (std::size_t i = 0; i < channels.size(); ++i) {
        dat.WriteWord(kChannelParamWord);
        dat.WriteWord(kChannelParamWord);
    }
    dat.WriteBlock();

    dat.NewBlock(BlockTypeWord(TDataBlockType::tDBT_CHANNEL_NAME));
    for (const TBufferDataMem* channel : channels) dat.WriteString(channel->sName);
    dat.WriteBlock();

    dat.NewBlock(BlockTypeWord(TDataBlockType::tDBT_CHANNEL_UNIT));
    for (const TBufferDataMem* channel : channels) dat.WriteString(channel->sUnit);
    dat.WriteBlock();
}

bool TTransferFile::WriteDataBlocks(std::int64_t StartTime) {
    std::vector<TRowCursor> cursors;
    for (const TBufferDataMem* channel : saveChannels()) cursors.emplace_back(*channel);
    datafile::TDataFile& dat = *FDat;
    const std::uint16_t recordBlock = BlockTypeWord(TDataBlockType::tDBT_RECORDS);

    dat.NewBlock(recordBlock);
    std::int64_t rowTime = -1;
    for (const TRowCursor& cursor : cursors) cursor.keepEarliest(rowTime);
    while (rowTime >= 0) {
        dat.WriteDouble(common::TicksToDays(rowTime - StartTime));
        // Take every sample at exactly this tick (one per channel) and find
        // the next row's tick in the same pass.
        std::int64_t nextTime = -1;
        for (TRowCursor& cursor : cursors) {
            dat.WriteSingleBits(cursor.take(rowTime));
            cursor.keepEarliest(nextTime);
        }
        rowTime = nextTime;
        if (dat.BlockSize() > datafile::kRecordBlockCloseBytes) {
            dat.WriteBlock();
            dat.NewBlock(recordBlock);
            throwWhenTerminated();
        }
    }
    dat.WriteBlock();  // nothing for an empty block
    return true;
}

}  // namespace jov::devicetool
