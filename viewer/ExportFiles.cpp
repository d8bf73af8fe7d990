/*
 * Turns a mission identifier and event data into file, folder and sheet names, and puts finished
 * bytes on disk under such names. Single files go through a writer that collects small pieces in a
 * buffer, streams them to a temporary file and names it on commit. Batches hand complete files to
 * worker threads, each of which runs such a writer per file. One mutex guards the queue, the byte
 * count and the first failure, and the names given are collected only after the threads are
 * joined. Platform file errors leave here as EExportError.
 */
#include "viewer/ExportFiles.h"

#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/format.h"

namespace jov::viewer {
namespace {

constexpr std::size_t kWriteBufferBytes = 64 * 1024;
constexpr mode_t kNewFileMode = 0644;

// UTF-8 bytes after the first of a character have the top bits 10: in "é" (C3 A9), C3 starts the
// character and A9 continues it.
bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool IsControl(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the "< 0x20" test
    // without this cast, turning every non-ASCII letter into a control character.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// The longest prefix of at most maxBytes bytes that ends at a character
// boundary.
std::string_view CutAtCharacter(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[end] is the first byte dropped. While it continues a character, the cut would split
    // that character, so it moves back: "aé" (61 C3 A9) with maxBytes 2 steps from A9 to C3 and
    // returns "a". The early return above keeps this index inside the text.
    std::size_t end = maxBytes;
    while (end > 0 && IsUtf8Continuation(text[end])) --end;
    return text.substr(0, end);
}

// The first maxChars characters of UTF-8 text.
std::string_view FirstCharacters(std::string_view text, std::size_t maxChars) {
    std::size_t seen = 0;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        // Stops at the first byte of character maxChars + 1, so the last character kept has all
        // its bytes: "abc" with maxChars 2 stops at "c" and gives "ab".
        if (!IsUtf8Continuation(text[pos]) && seen++ == maxChars) return text.substr(0, pos);
    }
    return text;
}

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += IsUtf8Continuation(c) ? 0 : 1;
    return count;
}

std::string SystemMessage(int error) { return std::system_category().message(error); }

}  // namespace

// ----------------------------------------------------------------- inputs

std::span<const int> ListedEventIDs(const TExportSource& source) {
    return source.FilterActive ? source.FilterWindowEventIDs : source.WindowEventIDs;
}

const datafile::TEvent* SelectedEventOf(const TExportSource& source) {
    // A stale or negative index yields nullptr, so callers must test the result before using it.
    if (source.SelectedEvent < 0 || source.SelectedEvent >= source.Events.Count()) return nullptr;
    return &source.Events.GetItem(source.SelectedEvent);
}

// ------------------------------------------------------------------ names

std::string SafeFileNamePart(std::string_view text) {
    std::string safe(text);
    for (char& c : safe) {
        if (c == '/' || c == '\\' || IsControl(c)) c = '_';
    }
    return safe;
}

// Cutting first is enough for the length limit, since each unsafe byte is replaced by exactly one
// byte.
std::string SafeMissionId(std::string_view sID) { return SafeFileNamePart(CutAtCharacter(sID, kMaxIdBytes)); }

std::string SafeSheetName(std::string_view name) {
    std::string safe(FirstCharacters(name, kMaxSheetNameChars));
    for (char& c : safe) {
        if (IsControl(c) || std::string_view("[]:*?/\\").find(c) != std::string_view::npos) c = '_';
    }
    if (safe.empty()) return "_";
    // The quotes are checked after the cut because shortening the name can leave a "'" at its new
    // end.
    if (safe.front() == '\'') safe.front() = '_';
    if (safe.back() == '\'') safe.back() = '_';
    return safe;
}

std::string ContinuationSheetName(std::string_view name, int number) {
    const std::string suffix = " (" + platform::IntToStr(number) + ")";
    const std::string safe = SafeSheetName(name);
    // The suffix is counted first so that the number survives whole: " (2)" takes 4 characters and
    // leaves 27 of the 31 for the name.
    const std::size_t room = kMaxSheetNameChars - CharacterCount(suffix);
    return std::string(FirstCharacters(safe, room)) + suffix;
}

std::string ChildPath(std::string_view folder, std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
        throw EExportError("Invalid file name \"" + std::string(name) + "\"");
    }
    std::string path(folder);
    if (path.empty() || path.back() != '/') path += '/';
    return path.append(name);
}

std::string MissionName(std::string_view sID) { return "Mission-" + SafeMissionId(sID); }

std::string DefaultExportName(std::string_view prefix, std::string_view sID, std::string_view suffix) {
    return SafeFileNamePart(prefix) + MissionName(sID) + SafeFileNamePart(suffix);
}

std::string RecordingStartText(platform::TDateTime recStart, std::string_view dateFormat) {
    // The formatted text is made safe as a whole, so a date format with slashes still gives a
    // single path component.
    return SafeFileNamePart(platform::FormatDateTime(std::string(dateFormat) + "-hh-nn-ss", recStart));
}

std::string PeaksFolderName(std::string_view sID, platform::TDateTime recStart, std::string_view dateFormat) {
    return "Peaks-" + MissionName(sID) + "-" + RecordingStartText(recStart, dateFormat);
}

std::string CalibrationFolderName(std::string_view sID, platform::TDateTime recStart,
                                  std::string_view dateFormat) {
    return "Calibration-" + MissionName(sID) + "-" + RecordingStartText(recStart, dateFormat);
}

std::string EventFileName(int eventId) { return "ID-" + platform::IntToStr(eventId) + ".csv"; }

std::string IntegerPartText(double value) {
    // Infinity and NaN have no integer value, and converting them to std::int64_t below would be
    // undefined.
    if (!std::isfinite(value)) return platform::FloatToStr(value);
    // 12.9 becomes "12", and -0.7 becomes "0", as the conversion to an integer drops the sign of
    // the zero.
    const double whole = std::trunc(value);
    // Beyond 2^53 every double is whole; its digits are FloatToStr's.
    if (std::fabs(whole) >= 9007199254740992.0) return platform::FloatToStr(whole);
    return platform::IntToStr(static_cast<std::int64_t>(whole));
}

std::string PeaksEventFileName(int eventId, std::string_view maxAxis, float max) {
    return "ID-" + platform::IntToStr(eventId) + "-" + SafeFileNamePart(maxAxis) + "-" +
           IntegerPartText(static_cast<double>(max)) + ".csv";
}

// ------------------------------------------------------------------ files

AtomicFileWriter::AtomicFileWriter(std::string target) : AtomicFileWriter(std::move(target), Options{}) {}

AtomicFileWriter::AtomicFileWriter(std::string target, Options options)
    : target_(std::move(target)), options_(options) {
    platform::TTargetFileOptions fileOptions;
    fileOptions.unnamedTemporary = options_.unnamedTemporary;
    fileOptions.existing = platform::TExistingTarget::Replace;
    fileOptions.mode = kNewFileMode;
    fileOptions.syncFolder = options_.syncFolder;
    try {
        // Opened in the constructor, so an unwritable folder is reported before any bytes are
        // produced.
        file_ = std::make_unique<platform::TargetFile>(target_, fileOptions);
    } catch (const platform::ETargetFileError& error) {
        Fail(error);
    }
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

// Pieces reach the file in call order: the buffer is flushed before a piece that would not fit,
// and a piece of 64 KiB or more then goes straight to the file. With 60 KiB buffered, a 10 KiB
// piece first flushes the 60 and then starts the buffer anew.
void AtomicFileWriter::Write(std::string_view bytes) {
    if (!file_) throw EExportError("Cannot write file \"" + target_ + "\". The file is closed.");
    if (buffer_.size() + bytes.size() > kWriteBufferBytes) Flush();
    if (bytes.size() >= kWriteBufferBytes) {
        WriteOut(bytes);
        return;
    }
    if (buffer_.capacity() < kWriteBufferBytes) buffer_.reserve(kWriteBufferBytes);
    buffer_.append(bytes);
}

void AtomicFileWriter::Flush() {
    WriteOut(buffer_);
    buffer_.clear();
}

// Loops because write may take only part of the bytes or be interrupted by a signal (EINTR). With
// failAfterBytes 100 and 90 bytes written, a piece of 30 writes 10 and then fails with ENOSPC.
void AtomicFileWriter::WriteOut(std::string_view bytes) {
    std::string_view rest = bytes;
    while (!rest.empty()) {
        // The comparison comes before the subtraction because both values are unsigned and a
        // negative difference would wrap to a huge allowance.
        const std::size_t allowed = options_.failAfterBytes > written_ ? options_.failAfterBytes - written_ : 0;
        if (allowed == 0) Fail("write", ENOSPC);
        const ssize_t count = write(file_->descriptor(), rest.data(), std::min(rest.size(), allowed));
        if (count < 0) {
            if (errno == EINTR) continue;
            Fail("write", errno);
        }
        written_ += static_cast<std::size_t>(count);
        rest.remove_prefix(static_cast<std::size_t>(count));
    }
}

// Does not flush: bytes still in the buffer are not yet visible through this path.
std::string AtomicFileWriter::OpenablePath() const {
    if (!file_) throw EExportError("Cannot write file \"" + target_ + "\". The file is closed.");
    return file_->openablePath();
}

void AtomicFileWriter::Commit() {
    if (!file_) throw EExportError("Cannot write file \"" + target_ + "\". The file is closed.");
    Flush();
    try {
        file_->commit();
    } catch (const platform::ETargetFileError& error) {
        Fail(error);
    }
    // Ends the writer's use: a later Write or Commit throws, and the destructor finds nothing to
    // discard.
    file_.reset();
}

void AtomicFileWriter::Discard() noexcept {
    file_.reset();
    buffer_.clear();
}

// The error number arrives by value, so the cleanup in Discard cannot change the reason reported,
// even if it alters errno.
void AtomicFileWriter::Fail(std::string_view what, int error) {
    Discard();
    throw EExportError("Cannot " + std::string(what) + " file \"" + target_ + "\". " + SystemMessage(error));
}

void AtomicFileWriter::Fail(const platform::ETargetFileError& error) {
    Fail(error.step() == platform::ETargetFileError::Step::Write ? "write" : "create", error.error());
}

// ------------------------------------------------------------------ batches

struct TExportFileBatch::Job {
    // Used as the path to open, exactly as handed to Add; the batch's folder is not put in front
    // of it.
    std::string fileName;
    std::string bytes;  // released once written
    bool named = false;
};

TExportFileBatch::TExportFileBatch(std::string folder) : TExportFileBatch(std::move(folder), Options{}) {}

TExportFileBatch::TExportFileBatch(std::string folder, Options options)
    : folder_(std::move(folder)), options_(options) {
    // At least one worker is started even for a count of 0 or less; without one nothing would
    // empty the queue.
    for (int i = 0; i < std::max(options_.workers, 1); ++i) workers_.emplace_back([this] { Work(); });
}

TExportFileBatch::~TExportFileBatch() {
    std::vector<std::string> ignored;
    // The failure and the names are dropped here. After an earlier Finish this does nothing more,
    // as the threads are joined and the job list is empty.
    Finish(ignored);
}

void TExportFileBatch::Add(std::string fileName, std::string bytes) {
    std::unique_lock lock(mutex_);
    roomMade_.wait(lock, [this] {
        // The limit is tested before the new file is counted, so it can be passed by that file:
        // with 31 of 32 MiB in use, a 5 MiB file is accepted and the next one waits. An empty
        // queue lets through even a file larger than the limit, which could otherwise wait
        // forever.
        return failure_ || waiting_.empty() || waitingBytes_ < options_.maxWaitingBytes;
    });
    if (failure_) std::rethrow_exception(failure_);
    if (closing_) throw EExportError("Cannot write file \"" + fileName + "\". The batch is finished.");
    // The job is owned through a pointer, so the address kept in the queue stays valid when the
    // list grows.
    Job& job = *handed_.emplace_back(std::make_unique<Job>());
    job.fileName = std::move(fileName);
    job.bytes = std::move(bytes);
    waitingBytes_ += job.bytes.size();
    waiting_.push_back(&job);
    workAdded_.notify_one();
}

void TExportFileBatch::Work() {
    std::unique_lock lock(mutex_);
    while (true) {
        workAdded_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
        // An empty queue here means the batch is closing; files queued before the close are still
        // taken first.
        if (waiting_.empty()) return;
        Job& job = *waiting_.front();
        waiting_.pop_front();
        // After a failure the rest of the queue is emptied without writing, and those jobs stay
        // unnamed. Files other workers have already begun are still completed.
        if (failure_) {
            waitingBytes_ -= job.bytes.size();
            continue;
        }
        // Writing without the lock lets workers run in parallel. The job has left the queue, so no
        // other worker touches it.
        lock.unlock();
        std::exception_ptr failure;
        try {
            Write(job);
        } catch (...) {
            // Kept for Add and Finish to pass on; an exception leaving a thread's function would
            // end the process.
            failure = std::current_exception();
        }
        lock.lock();
        waitingBytes_ -= job.bytes.size();
        // Swapping with an empty string frees the memory, which clear() need not do. The size must
        // be subtracted before this.
        std::string().swap(job.bytes);
        job.named = failure == nullptr;
        if (failure && !failure_) failure_ = failure;
        roomMade_.notify_all();
    }
}

void TExportFileBatch::Write(Job& job) {
    AtomicFileWriter::Options fileOptions = options_.file;
    fileOptions.syncFolder = false;
    AtomicFileWriter out(job.fileName, fileOptions);
    out.Write(job.bytes);
    out.Commit();
}

std::exception_ptr TExportFileBatch::Finish(std::vector<std::string>& written) {
    // Once the workers are joined, the jobs and the failure can be read without the lock.
    Close();
    bool anyNamed = false;
    for (const std::unique_ptr<Job>& job : handed_) {
        if (!job->named) continue;
        written.push_back(job->fileName);
        anyNamed = true;
    }
    handed_.clear();
    std::exception_ptr failure = failure_;
    if (anyNamed) {
        try {
            platform::SyncFolder(folder_);
        } catch (const platform::ETargetFileError& error) {
            // A folder sync error is returned only when no file failed before it; the names are in
            // the caller's list either way.
            if (!failure) {
                failure = std::make_exception_ptr(
                    EExportError("Cannot write folder \"" + folder_ + "\". " + SystemMessage(error.error())));
            }
        }
    }
    return failure;
}

void TExportFileBatch::Close() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock so that a worker about to wait cannot miss the change and sleep on,
        // which would block the join below.
        closing_ = true;
    }
    workAdded_.notify_all();
    for (std::thread& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
}

void CreateExportFolder(const std::string& folder) {
    // Creates one level only, so the parent must exist. Trying first and looking afterwards also
    // copes with a folder that someone else creates at the same moment.
    if (mkdir(folder.c_str(), 0777) == 0) return;
    // Saved at once because the stat below may overwrite errno.
    const int error = errno;
    struct stat existing {};
    if (error == EEXIST && stat(folder.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return;
    throw EExportError("Cannot create folder \"" + folder + "\". " +
                       SystemMessage(error == EEXIST ? ENOTDIR : error));
}

}  // namespace jov::viewer
