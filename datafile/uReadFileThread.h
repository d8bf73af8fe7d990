// TReadFileThread: loads a logger data file in the background into an event
// list, a sensor list, a mission data record and the channel flags, and
// reports to a window with WM_READFILE:
//   wParam THREAD_DONE (1), lParam 0: read (the caller judges ValidCreator
//       and the event sizes);
//   wParam THREAD_ERROR (2), lParam the EJov code, 0 for any other failure
//       (the message in the thread's ErrorText());
//   wParam THREAD_PROGRESS (11), lParam the number of record blocks so far.
// Exactly one DONE or ERROR ends every load. The thread is the only writer of
// its model while it runs; read the model after the final message.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "common/ucWorkerThread.h"
#include "datafile/uDataFile1V0.h"
#include "datafile/uEvents.h"
#include "datafile/uGlobalSharedVariables.h"
#include "datafile/uMissionData.h"
#include "datafile/uOtherSensors.h"
#include "platform/messages.h"

namespace jov::datafile {

constexpr std::uint32_t WM_READFILE = platform::WM_USER + 1;
using common::THREAD_DONE;
using common::THREAD_ERROR;
using common::THREAD_PROGRESS;

// The viewer rejects a file with an event of more samples; the reader stops
// as soon as one event passes it.
constexpr int kMaxEventSamples = 25000;

// The objects a load fills.
struct TReadFileModel {
    TEventList& eventList;
    TSensorList& sensorList;
    TMissionData& missionData;
    TLoadedChannels& channels;

    // The viewer's global model.
    static TReadFileModel Globals();
};

struct TReadFileOptions {
    std::uint64_t loadLimitBytes = kDefaultLoadLimitBytes;
};

// The load itself, on the calling thread. Throws EJov 1000 (cannot open or
// check), 1001 (damaged, cut off or too large), 3 (stop requested before a
// block), and the container's EReadError for blocks shorter than their
// contents. `onRecordBlock` gets the running count of record blocks.
void ReadDataFile(const std::string& fileName, const TReadFileModel& model,
                  const std::atomic<bool>& terminated,
                  const std::function<void(int)>& onRecordBlock = {},
                  const TReadFileOptions& options = {});

class TReadFileThread {
public:
    // Starts reading at once.
    TReadFileThread(platform::WindowHandle hWindow, std::string InFile,
                    TReadFileModel model = TReadFileModel::Globals(),
                    TReadFileOptions options = {});
    // Asks the thread to stop and waits for it.
    ~TReadFileThread();
    TReadFileThread(const TReadFileThread&) = delete;
    TReadFileThread& operator=(const TReadFileThread&) = delete;

    // The load ends with THREAD_ERROR 3 at the next block.
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }
    // Waits until the thread has ended (its final message is posted by then).
    void WaitFor();
    // The text of the failure that ended the load; empty otherwise. Read it
    // after the final message: each reader keeps its own.
    const std::string& ErrorText() const { return FErrorText; }

private:
    void Execute();

    platform::WindowHandle FhWindow;
    std::string FInFile;
    TReadFileModel model_;
    TReadFileOptions options_;
    int FProgress = 0;
    std::string FErrorText;
    std::atomic<bool> terminated_{false};
    std::thread thread_;  // last: starts after every field above is set
};

}  // namespace jov::datafile
