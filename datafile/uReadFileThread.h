// TReadFileThread: loads a logger data file in the background into an event
// list, a sensor list, a mission data record and the channel flags, and
// reports to a window with WM_READFILE:
//   wParam THREAD_DONE (1), lParam 0: read (the caller judges ValidCreator
//       and the event sizes);
//   wParam THREAD_ERROR (2), lParam the EJov code, 0 for any other failure
//       (the message in the thread's ErrorText());
//   wParam THREAD_PROGRESS (11), lParam the number of record blocks so far:
//       one per record block, in order, posted a few at a time.
// Exactly one DONE or ERROR ends every load. The thread is the only writer of
// its model while it runs; read the model after the final message.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// Progress messages leave in bursts of this many, each burst delivered at
// once: every delivery wakes the window's thread, and one wake per record
// block cost a load more than interpreting the block's rows. The messages
// themselves, their values and their order stay; the rest of a burst leaves
// before the final message.
constexpr int kProgressBurst = 64;

// The most events a data file of ours can hold. The logger's memory has
// 32768 pages, and a readout covers at most all of them. The decoder starts
// an event only at a shock page that does not continue the previous page's
// event, so at most one per page; the writer puts each start into the file
// as one row with the break marker on the three axes (starts are at least
// 0.1 s apart, so two never share a row). The reader's own event before the
// first row adds one. A file with more events was not written from a logger
// memory; refusing it bounds the per-event cost of a load (some 100 bytes
// an event) whatever the rows say.
constexpr int kLoggerMemoryPages = 32768;
constexpr int kMaxFileEvents = kLoggerMemoryPages + 1;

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
// check, not a regular file), 1001 (damaged, cut off, too large, more
// events than a logger memory can produce, a sensor channel named twice, a
// start time that is not a date from 0001-01-01 to 9999-12-31),
// 3 (stop requested before a block), and the container's EReadError for
// blocks shorter than their contents.
//
// Memory: a row costs its 8-byte time and 4 bytes per column in the file;
// loaded, an event sample takes at most 20 bytes (12 with regular times)
// and needs three axis columns, a sensor sample 12 bytes and one column of
// its own (each block 6 starts a new column layout, and no two sensors share
// a name, so no column feeds two series). The lists therefore hold at most
// 2.5 bytes per decompressed row byte (ten sensor columns in every row;
// files of a logger stay under 2), plus the bounded per-event cost above. `onRecordBlock` gets the running count of record blocks.
void ReadDataFile(const std::string& fileName, const TReadFileModel& model,
                  const std::atomic<bool>& terminated,
                  const std::function<void(int)>& onRecordBlock = {},
                  const TReadFileOptions& options = {});

class TReadFileThread {
public:
    // Starts reading at once. Started for kNoWindow, the thread keeps its
    // messages, in order, until AttachWindow names the window they go to:
    // a program can start reading before its window exists.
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
    // The window of a thread started for kNoWindow: the messages kept so far
    // go to it first, then every later one. Only the first call counts.
    void AttachWindow(platform::WindowHandle hWindow);

private:
    void Execute();
    // Posts the progress messages not yet posted, up to `progress`.
    void PostProgressUpTo(int progress);
    // Posts to the window, or keeps the messages while there is none yet.
    void Post(std::vector<platform::Message> messages);

    std::mutex windowMutex_;
    platform::WindowHandle FhWindow;        // guarded by windowMutex_
    std::vector<platform::Message> held_;   // guarded by windowMutex_
    std::string FInFile;
    TReadFileModel model_;
    TReadFileOptions options_;
    int FProgress = 0;
    int postedProgress_ = 0;  // the last progress value posted
    std::string FErrorText;
    std::atomic<bool> terminated_{false};
    std::thread thread_;  // last: starts after every field above is set
};

}  // namespace jov::datafile
