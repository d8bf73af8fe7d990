// TTransferFile: the transfer thread that stores the sample buffers of a
// readout as one logger data file (".j420", layout in
// datafile/uDataFileFormat.h). It reports like every transfer: WM_TRANSFER
// THREAD_DONE with the operation number once the file is complete and on
// disk, else THREAD_ERROR with a code and the text in ErrorText():
//   code 3   stopped (Terminate) between two record blocks: no file stays;
//   code 0   any other failure: the target exists already (it is never
//            overwritten or touched), cannot be created or written, or the
//            controller's objects are not of the expected classes.
// A readout without any sample (a record whose pages hold no readings) is
// stored like any other: every header block, the start time -1 (a hair
// before 2000-01-01 00:00) and no rows. The viewer opens such a file as a
// mission without shocks and sensors, and the logger can then be told that
// its record was read out.
// The data goes into a temporary file that gets the final name only once
// it is complete and on disk (TargetFile.h), so no partial file is ever
// visible under that name, also when the process is killed.
// The name must therefore be free when the writer starts: whoever picks it
// checks that it does not exist but leaves it uncreated (an empty file made
// to reserve the name counts as existing and ends the write with code 0).
// The failure text is the transfer's ErrorText().
// Whatever the outcome, the buffers are empty when the writer has ended: a
// readout is stored once or not at all, and the logger keeps its record
// (it is told only after a complete file), so a failed save is repeated by
// reading the record out again, never from samples left in memory.
//
// Inputs, all through the controller that started the thread: its buffer
// list (a TBufferDataMemList: channels, save cursors, FileNameEx) and, in the
// logger-specific subclass, its logger model (a TJOV420). The UI thread does
// not touch them until the final message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datafile/uDataFile1V0.h"
#include "devicelink/ubBufferData.h"
#include "devicelink/ubTransfer.h"
#include "devicetool/TargetFile.h"

namespace jov::devicetool {

// The writer's parameter; the writer does not look at it beyond nCommand.
class TTransferFileParam : public devicelink::TTransferParam {};

// Whether any channel of the readout holds a sample the writer stores (a
// tick of 0 or more).
bool HoldsSamples(const devicelink::TBufferDataMemList& list);
// What the user is told of a read-out without any sample.
inline constexpr const char* kNoSamplesText = "The record held no samples; its data file holds no values.";

class TTransferFile : public devicelink::TTransfer {
public:
    explicit TTransferFile(std::unique_ptr<devicelink::TBaseTransferParam> param,
                           platform::Clock& clock = platform::SystemClock::instance());
    ~TTransferFile() override;

    // How the target file is created; set before the start (tests).
    void setTargetFileOptions(TTargetFileOptions options);

protected:
    // Runs WriteRecordFile.
    void executeFrame() override;
    // Writes the whole file: name from the buffer list's FileNameEx (its cnt
    // emptied), start time = earliest sample, header, rows; then flushes it
    // to disk. The buffers are emptied in every case, also when it throws.
    virtual void WriteRecordFile();
    // Blocks 20, 1, 2, 3, 5, 6 and 7. sFilename is the creator name; empty
    // means the running program's file name. StartTime in ticks.
    virtual void saveHeader(std::int64_t StartTime, const std::string& sFilename);
    // The type-8 blocks: every channel's samples merged into rows of equal
    // tick, time as days since StartTime, SingleNoValue where a channel has
    // no sample at that tick. Always true.
    virtual bool WriteDataBlocks(std::int64_t StartTime);

    // The controller's buffer list; std::runtime_error when it is not a
    // TBufferDataMemList.
    devicelink::TBufferDataMemList& bufferDataList() const;
    // The buffers in list order (checked once per file, so rows need no
    // lookups); std::runtime_error for an item of another class.
    std::vector<devicelink::TBufferDataMem*> saveChannels() const;

    // Progress counters; the writer posts no progress, so they stay as set.
    std::int64_t FPosEnd = 0;
    std::int64_t FPos = 0;
    std::int64_t FPos100 = 0;
    // The open container while a file is written.
    std::unique_ptr<datafile::TDataFile> FDat;

private:
    // EJov 3 once the owner asked the writer to stop.
    void throwWhenTerminated() const;
    // Writes the file; WriteRecordFile empties the buffers around it.
    void writeFile(devicelink::TBufferDataMemList& list);
    // Frees the controller's samples, whatever class its buffer list is.
    void emptyBuffers() const;

    TTargetFileOptions FTargetOptions;
};

}  // namespace jov::devicetool
