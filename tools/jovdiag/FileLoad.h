// Loading a logger data file for jovdiag's commands exactly as the viewer's
// window does: through the reader thread, then the viewer's rules for a file
// it will not show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "datafile/uEvents.h"
#include "datafile/uGlobalSharedVariables.h"
#include "datafile/uMissionData.h"
#include "datafile/uOtherSensors.h"

namespace jov::jovdiag {

enum class TDumpResult { Done, Rejected, Error };

struct TDumpModel {
    datafile::TEventList eventList;
    datafile::TSensorList sensorList;
    datafile::TMissionData missionData;
    datafile::TLoadedChannels channels;
};

struct TLoad {
    TDumpResult result = TDumpResult::Error;
    std::int32_t code = 0;
    std::string errorText;  // the reader's own failure text
};

// Runs the reader thread and waits for its final message.
TLoad LoadFile(const std::string& fileName, TDumpModel& model);

// "done", "rejected" or "error".
std::string_view ResultText(TDumpResult result);

// The exit status of a result: 0 done, 1 rejected, 2 error.
int ExitStatus(TDumpResult result);

// Writes the reading failure to stderr.
void ReportLoadError(const TLoad& load);

}  // namespace jov::jovdiag
