// TTransferFileJOV420: the data file writer for a JOV420 readout. Besides
// the common header it writes the alarm limits (block 11, when the logger
// holds them) and the mission data (block 27), which it first fills into the
// controller's TJOV420 model.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "devicelink/uPXNJOV420.h"
#include "devicetool/ubTransferFile.h"

namespace jov::devicetool {

class TTransferFileParamJOV420 : public TTransferFileParam {};

class TTransferFileJOV420 : public TTransferFile {
public:
    using TTransferFile::TTransferFile;

    // The mission data of a file whose earliest sample is at StartTime
    // (ticks), from the logger model.
    static datafile::TMissionData MakeMissionData(const devicelink::TJOV420& jov, std::int64_t StartTime);
    // The alarm block is written when alarms are available (configuration
    // layout checked) and the limits record is enabled.
    static bool HasChannelLimits(const devicelink::TJOV420& jov);

protected:
    // The common header with the creator "jov420_Dashboard.exe" (sFilename
    // is not used), then blocks 11 and 27.
    void saveHeader(std::int64_t StartTime, const std::string& sFilename) override;

private:
    // The controller's logger model; std::runtime_error when it is not a
    // TJOV420.
    devicelink::TJOV420& jov() const;
    // Block 11: per channel Word mode, Word 0, Single L1, Single L2.
    void writeChannelLimits(const devicelink::TJOV420& jov);
};

}  // namespace jov::devicetool
