// Names and files of the viewer's exports.
//
// The mission identifier comes from the logger and may hold any text: a "/"
// would put an export into another folder, a control character corrupts a
// workbook. Every name built from it goes through the safe forms below, and
// every name is checked to be a plain child of the folder the user chose.
//
// Every export file is written to a temporary file in its target's folder
// and put under the target's name only when it is complete and on disk: a
// failure (a full disk, a folder that is not writable) or a killed process
// leaves no file behind and an older file of the same name untouched.
#pragma once

#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "datafile/uEvents.h"
#include "datafile/uMissionData.h"
#include "platform/datetime.h"
#include "platform/targetfile.h"

namespace jov::viewer {

// A failed export: the message names the file and the system's reason.
struct EExportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ----------------------------------------------------------------- inputs

// What the loading panel shows while an export runs.
struct TExportProgress {
    std::string Text;
    int Position = 0;
    int Maximum = 0;
    // A workbook's sheet being written (the k of "Creating Sheet k of n");
    // 0 before the first and for every other export.
    int Sheet = 0;
};
// Called on every change of text, position or maximum (the window decides
// how often it repaints); an empty callback is fine.
using TExportProgressCallback = std::function<void(const TExportProgress&)>;

// The loaded file and the window's state that the exports read.
struct TExportSource {
    const datafile::TEventList& Events;
    const datafile::TMissionData& Mission;
    std::string DateFormat;             // the date part of date-time texts
    std::span<const int> WindowEventIDs;        // events inside the navigator window
    std::span<const int> FilterWindowEventIDs;  // events of the filtered list
    bool FilterActive = false;          // "Filter Active"
    int SelectedEvent = -1;             // -1: no event selected
};

// The "visible" events: FilterWindowEventIDs with the filter on, else
// WindowEventIDs, in list order.
std::span<const int> ListedEventIDs(const TExportSource& source);
// The selected event, or nullptr when there is none (no events, or an index
// outside the list).
const datafile::TEvent* SelectedEventOf(const TExportSource& source);

// Rows of five numbers: the selected event's curves (ms, X, Y, Z, Total) or
// its spectrum lines (Hz, X, Y, Z, Total), as the selected-event view holds
// them.
struct TFiveColumnRows {
    std::size_t Count = 0;
    std::function<std::array<double, 5>(std::size_t)> Row;
};

// ------------------------------------------------------------------ names

// Longest mission identifier kept in a name, in UTF-8 bytes.
inline constexpr std::size_t kMaxIdBytes = 200;
// Longest sheet name a workbook accepts, in characters.
inline constexpr std::size_t kMaxSheetNameChars = 31;

// "/", "\" and control characters (below 0x20 and 0x7F) become "_".
std::string SafeFileNamePart(std::string_view text);
// The mission identifier for a file or folder name: cut to kMaxIdBytes at a
// character boundary, then made safe.
std::string SafeMissionId(std::string_view sID);
// A sheet name: also []:*?/\ and a leading or trailing "'" become "_"; cut to
// kMaxSheetNameChars characters; an empty name becomes "_".
std::string SafeSheetName(std::string_view name);
// The sheet that continues a full sheet: "<name> (<number>)", the name cut
// so that the whole stays within kMaxSheetNameChars.
std::string ContinuationSheetName(std::string_view name, int number);

// folder + "/" + name, after checking that name is a single path component
// ("", ".", ".." and names holding "/" throw EExportError).
std::string ChildPath(std::string_view folder, std::string_view name);

// "Mission-" + the safe identifier: the folder of "Export all/visible to
// CSV" and the stem of most default file names.
std::string MissionName(std::string_view sID);
// A default file name of the save dialogs: prefix + MissionName(sID) +
// suffix, made safe ("Shocks " + ... for "Shocks Mission-<id>", " ID-3" for
// "Mission-<id> ID-3", "_ID-3" for the selected event's workbook).
std::string DefaultExportName(std::string_view prefix, std::string_view sID, std::string_view suffix = {});
// The recording start in folder names: DateFormat + "-hh-nn-ss".
std::string RecordingStartText(platform::TDateTime recStart, std::string_view dateFormat);
// "Peaks-Mission-<id>-<start>" and "Calibration-Mission-<id>-<start>".
std::string PeaksFolderName(std::string_view sID, platform::TDateTime recStart, std::string_view dateFormat);
std::string CalibrationFolderName(std::string_view sID, platform::TDateTime recStart, std::string_view dateFormat);
// "ID-<id>.csv".
std::string EventFileName(int eventId);
// "ID-<id>-<axis>-<integer part of max>.csv". The integer part is truncated
// toward zero; a non-finite Max is written as FloatToStr writes it.
std::string PeaksEventFileName(int eventId, std::string_view maxAxis, float max);
// The integer part of a peak value as text (see PeaksEventFileName).
std::string IntegerPartText(double value);

// ------------------------------------------------------------------ files

// A file written through a temporary file in its folder (an unnamed one
// where the file system has them, so that a killed process leaves nothing;
// else a hidden name beside the target). Write buffers (64 KiB) and streams
// to the temporary file; Commit syncs it and puts it under the target's
// name, replacing a file of that name. Destroying the object before Commit,
// or any failure, discards the temporary file and leaves the target as it
// was. A replaced file keeps its permissions; a new one gets 0644.
class AtomicFileWriter {
public:
    struct Options {
        // For tests: the writes fail (as on a full disk) once this many
        // bytes have reached the temporary file.
        std::size_t failAfterBytes = std::numeric_limits<std::size_t>::max();
        // False: a hidden temporary name, as where the file system has no
        // unnamed files.
        bool unnamedTemporary = true;
        // False: Commit does not sync the folder; a caller that names many
        // files in one folder syncs it once when all are named.
        bool syncFolder = true;
    };

    // Creates the temporary file; throws EExportError when it cannot.
    explicit AtomicFileWriter(std::string target);
    AtomicFileWriter(std::string target, Options options);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(std::string_view bytes);
    // Flushes, syncs and names the file; throws EExportError (discarding
    // the temporary file) on failure. Another writer may have filled the
    // temporary file through OpenablePath meanwhile.
    void Commit();
    // Discards the temporary file; the target stays as it was.
    void Discard() noexcept;

    const std::string& Target() const { return target_; }
    // A path that opens the temporary file, for a library that writes to a
    // file name.
    std::string OpenablePath() const;
    std::size_t BytesWritten() const { return written_ + buffer_.size(); }

private:
    void Flush();
    void WriteOut(std::string_view bytes);
    [[noreturn]] void Fail(std::string_view what, int error);
    [[noreturn]] void Fail(const platform::ETargetFileError& error);

    std::string target_;
    Options options_;
    std::unique_ptr<platform::TargetFile> file_;
    std::string buffer_;
    std::size_t written_ = 0;
};

// Files written into one folder as one batch. Each file is handed over
// complete (its bytes in memory); workers write it to an unnamed temporary
// file, sync it and give it its name, several files at once so that the
// file system commits their syncs together; Finish waits for them and syncs
// the folder once. As with AtomicFileWriter, a name appears only once its
// file's data are on disk, and replaces a file of that name; the folder's
// sync at the end makes the names last. The memory of the files waiting for
// a worker is bounded: Add blocks while it is used up.
class TExportFileBatch {
public:
    struct Options {
        // The workers mostly wait for the disk: the more syncs are pending
        // at once, the more of them the file system commits together.
        int workers = 16;
        std::size_t maxWaitingBytes = 32 * 1024 * 1024;
        AtomicFileWriter::Options file;  // for tests; the folder is synced by Finish
    };

    explicit TExportFileBatch(std::string folder);
    TExportFileBatch(std::string folder, Options options);
    // Finishes a batch left without Finish (its caller failed): the files
    // handed over are written and the folder synced all the same.
    ~TExportFileBatch();
    TExportFileBatch(const TExportFileBatch&) = delete;
    TExportFileBatch& operator=(const TExportFileBatch&) = delete;

    // Hands over a file of `folder`. Throws the failure of an earlier file
    // (EExportError), after which no further file is started.
    void Add(std::string fileName, std::string bytes);
    // Waits for every file handed over, syncs the folder and appends the
    // names given, in the order handed over, to `written`. Returns the first
    // failure, nullptr when every file was written.
    std::exception_ptr Finish(std::vector<std::string>& written);

private:
    struct Job;
    void Work();
    void Write(Job& job);
    void Close();

    const std::string folder_;
    const Options options_;
    std::mutex mutex_;  // guards everything below but the threads
    std::condition_variable workAdded_;
    std::condition_variable roomMade_;
    std::deque<Job*> waiting_;
    std::vector<std::unique_ptr<Job>> handed_;  // every job, in the order handed over
    std::size_t waitingBytes_ = 0;
    bool closing_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> workers_;
};

// Creates `folder` when it does not exist yet; throws EExportError when it
// cannot, or when a file of that name is there.
void CreateExportFolder(const std::string& folder);

}  // namespace jov::viewer
