/*
 * Takes one data file from the open request to the finished view. OpenDataFile clears the results
 * of the last file and starts a reader thread, whose final message reaches WMReadFileThread; that
 * joins the thread and goes on to ReaderDone or ReaderFailed. ReaderDone checks the loaded lists
 * and runs Build, where the tables are built on the calling thread while BuildChartData fills the
 * series on workers. FileLoadComplete then derives the first view from both results and passes it
 * to the state. Errors of reading and building end in FailLoad, which leaves the loading state
 * before it shows the text.
 */
#include "viewer/uLoadPipeline.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>

#include "common/ucExceptionsText.h"
#include "datafile/uTChartTools.h"
#include "platform/format.h"
#include "viewer/ViewRules.h"

namespace jov::viewer {
namespace {

using datafile::TEvent;
using datafile::TSensor;

constexpr std::string_view kCrLf = "\r\n";
// No sample of a navigator series lies further than this from its reduced line.
constexpr double kNavigatorTolerancePixels = 0.5;

// Breaks go between the lines only, so an empty entry makes a blank line: {"a", "", "b"} gives
// "a", a blank line and "b", without a break at the end.
std::string JoinCrLf(std::initializer_list<std::string_view> lines) {
    std::string text;
    bool first = true;
    for (std::string_view line : lines) {
        if (!first) text += kCrLf;
        text += line;
        first = false;
    }
    return text;
}

std::string_view WithoutTrailingBreak(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// [min, max] over the points of all series; nullopt without points.
struct TRange {
    // The reversed infinities let the first finite value set both ends, and they keep low > high
    // true until then, which is what Empty tests. A single point gives low == high and is not
    // empty.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void Add(std::span<const double> values) {
        for (double v : values) Add(v);
    }
    void Add(double value) {
        // One NaN or infinite value would spoil the range and every pixel scale derived from it,
        // so such values do not count.
        if (!std::isfinite(value)) return;
        low = std::min(low, value);
        high = std::max(high, value);
    }
    bool Empty() const { return low > high; }
};

// A sensor item's series from its sensors, in list order.
void FillSensorSeries(TSeriesPoints& series, const std::vector<const TSensor*>& sensors, double start) {
    // The samples of a second sensor are appended after those of the first without sorting, so x
    // can step back in time where the sensors meet.
    for (const TSensor* sensor : sensors) {
        const auto times = sensor->Times();
        const auto values = sensor->Values();
        series.x.reserve(series.x.size() + times.size());
        series.y.reserve(series.y.size() + times.size());
        for (std::size_t i = 0; i < times.size(); ++i) {
            series.x.push_back(SampleDateTime(start, times[i]));
            series.y.push_back(values[i]);
        }
    }
}

// One shock point per event with its statistics and label.
void FillShockSeries(TChartData& chart, const datafile::TEventList& events, const datafile::TMissionData& mission,
                       const TViewerSettings& settings) {
    // Each event adds exactly one entry to all the shock vectors, so an index into them is the
    // event's index in the list. FileLoadComplete relies on that when it looks up the most intense
    // shock.
    const double start = events.StartTime;
    for (const TEvent& event : events.Items()) {
        const double dbc = datafile::GetEventDuration(event, mission);
        const double intensity = datafile::GetEventIntensity(event);
        chart.Shocks.x.push_back(SampleDateTime(start, event.GetStartTime()));
        chart.Shocks.y.push_back(event.Max);
        chart.ShockDurations.push_back(dbc);
        chart.ShockIntensities.push_back(intensity);
        chart.ShockLabels.push_back(ShockLabel(dbc, intensity, settings));
    }
}

// Workers of the chart data, the calling thread included.
constexpr std::size_t kChartWorkers = 4;

// Pixels per unit over a range; 1 for a range without width (every point
// then lies on one line and any tolerance keeps the ends).
double PixelScale(double pixels, double span) { return span > 0 && std::isfinite(span) ? pixels / span : 1.0; }

}  // namespace

// The creator is checked before the events, so a file that fails both tests reports
// InvalidCreator. An event of exactly kMaxEventSamples samples still passes.
TAcceptance AcceptLoadedFile(const datafile::TEventList& events) {
    if (!events.ValidCreator) return TAcceptance::InvalidCreator;
    for (const TEvent& event : events.Items()) {
        if (event.Count() > datafile::kMaxEventSamples) return TAcceptance::EventTooLong;
    }
    return TAcceptance::Accepted;
}

std::string RejectedFileText() {
    return JoinCrLf({"This file has been rejected!", "",
                     "Please make sure that the data file meets the following requirements:", "",
                     "\xE2\x80\xA2 The file was made using the jov420_Dashboard.exe.", "",
                     "\xE2\x80\xA2 The file has not been edited."});
}

std::string ReadErrorText(std::int32_t code, std::string_view readerText) {
    const std::string codeText = common::GetExceptionText(code);
    std::string text = "The file could not be read!";
    text += kCrLf;
    text += kCrLf;
    // Breaks at the end of the code's text are cut off, so that the reader's own text, if there is
    // one, follows on the very next line.
    text += WithoutTrailingBreak(codeText);
    if (!readerText.empty()) {
        text += kCrLf;
        text += readerText;
    }
    return text;
}

std::string WindowCaption(std::string_view versionText, std::string_view fileName) {
    std::string caption = "JOV420 Joltscope v" + std::string(versionText);
    // Without a file name the brackets are left out too; this is the caption before a load and
    // after a load has ended.
    if (!fileName.empty()) caption += " [" + std::string(fileName) + "]";
    return caption;
}

// Modes 1 and 2 turn on the upper line alone, 3 and 4 both lines, any other mode neither. P1 and
// P2 are filled in even for a line that is off.
TSensorAlarmLines AlarmLinesFor(int alarmMode, float P1, float P2) {
    TSensorAlarmLines lines;
    lines.Upper = {alarmMode >= 1 && alarmMode <= 4, P1};
    lines.Lower = {alarmMode == 3 || alarmMode == 4, P2};
    return lines;
}

std::string ShockLabel(double dbc, double intensity, const TViewerSettings& settings) {
    return platform::FormatFloat(TViewerSettings::NumberFormatText(settings.DBCDecimals), dbc) + " - " +
           platform::FormatFloat(TViewerSettings::NumberFormatText(settings.IntensityDecimals), intensity);
}

TReadAhead::TReadAhead(std::string file, datafile::TReadFileOptions options)
    : file_(std::move(file)), options_(options) {
    // Reads into this object's own model with no window to notify. The member file_ is used
    // because the parameter has already been moved from.
    reader_ = std::make_unique<datafile::TReadFileThread>(platform::kNoWindow, file_, model_->ReaderModel(), options_);
}

TReadAhead::~TReadAhead() = default;

void TReadAhead::WaitFor() {
    if (reader_) reader_->WaitFor();
}

// The path is compared as plain text, so another spelling of the same file does not match. An
// option that changes what is read must be compared here as well, or a read-ahead made with other
// options would be taken over.
bool TReadAhead::Serves(const std::string& file, const datafile::TReadFileOptions& options) const {
    return reader_ && file == file_ && options.loadLimitBytes == options_.loadLimitBytes;
}

// The caption is built from the member versionText_, as the parameter is moved from by then; this
// needs versionText_ to be declared before caption_ in the class.
TLoadPipeline::TLoadPipeline(ILoadWindow& window, platform::WindowHandle handle, TViewerState& state,
                             const TViewerSettings& settings, std::string versionText, platform::Clock& clock)
    : window_(window),
      handle_(handle),
      state_(state),
      settings_(settings),
      versionText_(std::move(versionText)),
      clock_(clock),
      caption_(WindowCaption(versionText_)) {}

// Joins a running reader before the model it writes into goes away. Stopping also calls the
// state's LoadEnded, so the state must outlive the pipeline.
TLoadPipeline::~TLoadPipeline() { StopReading(); }

bool TLoadPipeline::OpenDataFile(const std::string& file) {
    // A true result only means that reading has started; success or failure comes later through
    // WMReadFileThread.
    if (file.empty() || IsLoading()) return false;
    *model_ = {};
    // The series and the reference times are filled by appending, so whatever stayed here would
    // stand in front of the new file's points.
    chart_ = {};
    choices_ = {};
    referenceDateTimes_.clear();
    const std::string fileName = std::filesystem::path(file).filename().string();
    caption_ = WindowCaption(versionText_, fileName);
    state_.LoadStarted(fileName);
    Progress("Reading file data...", 0);
    StartReader(file);
    return true;
}

void TLoadPipeline::SetReadAhead(std::unique_ptr<TReadAhead> readAhead) {
    // Only the first open can use a read-ahead. One handed over later is destroyed on return.
    if (!opened_) readAhead_ = std::move(readAhead);
}

void TLoadPipeline::StartReader(const std::string& file) {
    opened_ = true;
    // Moved into a local, so the read-ahead is used up by this open whether it serves the file or
    // not; one that does not is destroyed when the function returns.
    const std::unique_ptr<TReadAhead> readAhead = std::move(readAhead_);
    if (readAhead && readAhead->Serves(file, readerOptions_)) {
        // The first open: nothing has seen the model it replaces.
        model_ = readAhead->TakeModel();
        // This reader was created on the model taken above and writes into it, so the two must be
        // taken together.
        reader_ = readAhead->TakeReader();
        // The read-ahead was started without a window; the handle has to be set now for the final
        // message to arrive here.
        reader_->AttachWindow(handle_);
        return;
    }
    reader_ = std::make_unique<datafile::TReadFileThread>(handle_, file, model_->ReaderModel(), readerOptions_);
}

void TLoadPipeline::StopReading() {
    if (!reader_) return;
    reader_->Terminate();
    reader_->WaitFor();
    reader_.reset();
    // The stopped reader's final message may still be in the queue, where it looks just like that
    // of the next reader. Counting it makes WMReadFileThread drop it: after a stop and a new open,
    // the first final message lowers the count from 1 to 0 and the second one is handled.
    ++staleFinals_;
    EndLoad();
}

void TLoadPipeline::WMReadFileThread(std::intptr_t wParam, std::intptr_t lParam) {
    // Only the two final codes matter here; anything else must not touch the stale count.
    if (wParam != datafile::THREAD_DONE && wParam != datafile::THREAD_ERROR) return;
    if (staleFinals_ > 0) {
        --staleFinals_;
        return;
    }
    if (!reader_) return;
    // The message can arrive before the thread has fully ended, so it is joined before its model
    // is read or the reader is destroyed.
    reader_->WaitFor();
    if (wParam == datafile::THREAD_ERROR) {
        ReaderFailed(static_cast<std::int32_t>(lParam));
    } else {
        reader_.reset();
        ReaderDone();
    }
}

void TLoadPipeline::ReaderFailed(std::int32_t code) {
    // Copied out first, because the reader that holds the text is destroyed on the next line.
    const std::string readerText = reader_->ErrorText();
    reader_.reset();
    FailLoad(ReadErrorText(code, readerText));
}

void TLoadPipeline::ReaderDone() {
    if (AcceptLoadedFile(model_->eventList) != TAcceptance::Accepted) {
        RejectDataFile();
        return;
    }
    state_.BuildStarted();
    // Exceptions from the chart workers arrive here too, since get() on their futures throws them
    // again on this thread.
    try {
        Build();
    } catch (const std::exception& error) {
        FailLoad("The file could not be read!" + std::string(kCrLf) + std::string(kCrLf) + error.what());
    }
}

void TLoadPipeline::Build() {
    Progress("Loading the data...", 1);
    // The chart data reads the same loaded lists as the tables and writes
    // only its own members, so a worker builds it meanwhile; the future
    // joins the worker (its destructor waits, also when the tables throw).
    std::future<void> chartData = std::async(std::launch::async, [this] { BuildChartData(); });
    // Until chartData.get() returns, the worker owns chart_, choices_ and referenceDateTimes_;
    // code added in between must not touch them, nor change the loaded lists.
    TJovTablesOptions options;
    options.DateFormat = std::string(settings_.DateFormatText());
    for (std::size_t a = 0; a < 4; ++a) options.ANames[a] = settings_.ANames[a];
    tablesResult_ = LoadJovFileData(tables_, {model_->eventList, model_->sensorList, model_->missionData}, options,
                                    [this](std::string_view text, int position) { Progress(text, position); },
                                    clock_);
    Progress("Populating the chart series...", 6);
    // The steps below need both halves: the sensor flags and the most intense event from the
    // tables, the shock times and the extent from the chart data.
    chartData.get();
    Progress("Updating UI...", 7);
    UpdateAlarmLines();
    Progress("Finishing up...", 9);
    FileLoadComplete();
}

void TLoadPipeline::EndLoad() {
    caption_ = WindowCaption(versionText_);
    state_.LoadEnded();
}

void TLoadPipeline::FailLoad(const std::string& text) {
    // The state and the window are reset before the box appears, so nothing behind it still shows
    // a load in progress.
    EndLoad();
    window_.ResetAfterFailedLoad();
    window_.ShowErrorBox(text);
}

// The series are filled and reduced on a few workers, the larger series
// spread first: a full memory holds over a million sensor samples. The
// navigator's full range is taken from the samples beforehand, so that each
// series is reduced right after it is filled.
void TLoadPipeline::BuildChartData() {
    const double start = model_->eventList.StartTime;
    std::array<std::vector<const TSensor*>, kSensorItemCount> sensorsBySlot;
    for (const TSensor& sensor : model_->sensorList.Items()) {
        // A sensor whose name belongs to no item gets no series and does not widen the extent.
        if (const std::optional<TSensorItem> which = SensorItemOfName(sensor.Name))
            sensorsBySlot[SensorSlot(*which)].push_back(&sensor);
    }
    choices_.Extent = NavigatorExtent(sensorsBySlot);
    const double xScale = PixelScale(plotSize_.width, choices_.Extent.end - choices_.Extent.start);

    struct Job {
        // The weight used to share out the work; it does not limit what the job processes.
        std::size_t samples;
        std::function<void()> run;
    };
    std::vector<Job> jobs;
    jobs.push_back({static_cast<std::size_t>(model_->eventList.Count()),
                    [this] { FillShockSeries(chart_, model_->eventList, model_->missionData, settings_); }});
    jobs.push_back({0, [this] { FillReferenceDateTimes(); }});
    for (std::size_t slot = 0; slot < kSensorItemCount; ++slot) {
        std::size_t samples = 0;
        for (const TSensor* sensor : sensorsBySlot[slot]) samples += static_cast<std::size_t>(sensor->Count());
        // An item without samples gets no job, so its full and reduced series stay empty, as
        // OpenDataFile left them.
        if (samples == 0) continue;
        // Each job writes only the series of its own slot, which is why no lock is needed. Filling
        // and reducing stay in one job because the reduction reads the finished full series.
        jobs.push_back({samples, [this, slot, start, xScale, &sensorsBySlot] {
                            FillSensorSeries(chart_.Sensors[slot], sensorsBySlot[slot], start);
                            ReduceNavigatorSeries(slot, xScale);
                        }});
    }
    // Largest first, each to the worker with the fewest samples so far.
    std::ranges::stable_sort(jobs, std::greater{}, &Job::samples);
    // These are pointers into jobs, so jobs must not grow or be reordered from here on.
    std::array<std::vector<const Job*>, kChartWorkers> shares;
    std::array<std::size_t, kChartWorkers> load{};
    for (const Job& job : jobs) {
        // On a tie the first worker wins. Jobs of 100, 60, 50, 40 and 30 samples go to workers 0,
        // 1, 2, 3 and again 3, whose load of 40 is then the lowest.
        const auto least = static_cast<std::size_t>(std::ranges::min_element(load) - load.begin());
        shares[least].push_back(&job);
        load[least] += job.samples;
    }
    const auto runShare = [](const std::vector<const Job*>& share) {
        for (const Job* job : share) job->run();
    };
    // Declared after jobs, shares and sensorsBySlot, so if a share throws, the futures are
    // destroyed first and wait for their workers while that data still exists.
    std::vector<std::future<void>> workers;
    for (std::size_t w = 1; w < kChartWorkers; ++w) {
        if (!shares[w].empty()) workers.push_back(std::async(std::launch::async, runShare, std::cref(shares[w])));
    }
    // The calling thread takes share 0, which holds the largest job, instead of idling until the
    // others finish.
    runShare(shares[0]);
    for (std::future<void>& worker : workers) worker.get();
}

// Every shock point and every sensor sample, battery included; a file
// without samples gets one minute from its start.
platform::BandSpan TLoadPipeline::NavigatorExtent(
    const std::array<std::vector<const TSensor*>, kSensorItemCount>& sensorsBySlot) const {
    const double start = model_->eventList.StartTime;
    TRange range;
    for (const TEvent& event : model_->eventList.Items()) range.Add(SampleDateTime(start, event.GetStartTime()));
    for (const std::vector<const TSensor*>& sensors : sensorsBySlot) {
        for (const TSensor* sensor : sensors) {
            for (double t : sensor->Times()) range.Add(SampleDateTime(start, t));
        }
    }
    // The fallback keeps the extent from being empty when there are no points. A single point
    // still gives an extent of zero width, for which PixelScale returns 1.
    return range.Empty() ? platform::BandSpan{start, SampleDateTime(start, 60000.0)}
                         : platform::BandSpan{range.low, range.high};
}

void TLoadPipeline::FillReferenceDateTimes() {
    const double start = model_->eventList.StartTime;
    const int reference = SensorsReferenceIndex(model_->sensorList);
    // Without a reference sensor the times stay empty.
    if (reference >= 0) {
        for (double t : model_->sensorList.GetItem(reference).Times()) referenceDateTimes_.push_back(SampleDateTime(start, t));
    }
}

void TLoadPipeline::ReduceNavigatorSeries(std::size_t slot, double xScale) {
    const TSeriesPoints& full = chart_.Sensors[slot];
    TSeriesPoints& nav = chart_.Navigator[slot];
    // Short series are copied whole, since reducing them would save little.
    if (full.x.size() <= kNavigatorReduceAbove) {
        nav = full;
        return;
    }
    TRange yRange;
    yRange.Add(full.y);
    // The x scale is the same for all series, but y is scaled to each series' own range. Values
    // from 10 to 30 on a plot 200 pixels high give 10 pixels per unit, so half a pixel of
    // tolerance is 0.05 units.
    const double yScale = PixelScale(plotSize_.height, yRange.high - yRange.low);
    const std::vector<std::size_t> kept =
        platform::ReducePolyline(full.x, full.y, kNavigatorTolerancePixels, xScale, yScale);
    nav.x.reserve(kept.size());
    nav.y.reserve(kept.size());
    for (std::size_t i : kept) {
        nav.x.push_back(full.x[i]);
        nav.y.push_back(full.y[i]);
    }
}

void TLoadPipeline::UpdateAlarmLines() {
    const datafile::TMissionData& mission = model_->missionData;
    // The shock limits lie symmetrically around zero at plus and minus the mission's trigger
    // level; without valid mission data both are off and hold 0.
    chart_.SelectedEventAlarmMax = {mission.bValid, mission.bValid ? mission.adxl_level_on : 0.0};
    chart_.SelectedEventAlarmMin = {mission.bValid, mission.bValid ? -mission.adxl_level_on : 0.0};
    const TSensorFlags& flags = tablesResult_.Flags;
    for (const SensorInfo& info : SensorTable()) {
        if (!info.hasAlarmLines || !(flags.*info.present)) continue;
        const int index = model_->channels.*info.channelIndex;
        // A channel index outside the list means there is no sensor to read limits from, so the
        // item keeps its default lines.
        if (index < 0 || index >= model_->sensorList.Count()) continue;
        const TSensor& sensor = model_->sensorList.GetItem(index);
        chart_.SensorAlarms[SensorSlot(info.item)] = AlarmLinesFor(sensor.AlarmMode, sensor.P1, sensor.P2);
    }
}

void TLoadPipeline::FileLoadComplete() {
    std::vector<std::string> names;
    for (const TSensor& sensor : model_->sensorList.Items()) names.push_back(sensor.Name);
    choices_.SensorsViewAvailable = SensorsViewAvailable(names);
    const TSensorFlags& flags = tablesResult_.Flags;
    choices_.NavigatorSensorsShown = flags.AnyNavigatorSensor();
    // The value 0 is offered even when the file has no sensors; the items that are present follow
    // in the order of SensorTable.
    choices_.AxisSelectorValues = {0};
    for (const SensorInfo& info : SensorTable()) {
        if (info.present && flags.*info.present) choices_.AxisSelectorValues.push_back(static_cast<int>(info.item));
    }
    const platform::BandSpan extent = choices_.Extent;
    choices_.Band = extent;
    const int events = model_->eventList.Count();
    choices_.NavigatorShocksShown = events >= 2;
    if (events >= 2) {
        // The band reaches 12.5 % of the extent to each side of the most intense shock and is cut
        // off at the ends. With an extent from 0 to 80 and the shock at 5, d is 10 and the band
        // runs from 0 to 15. With fewer than two shocks it stays the full extent.
        const double d = (extent.end - extent.start) * 12.5 / 100.0;
        const double x = chart_.Shocks.x[static_cast<std::size_t>(tablesResult_.MaxIntensityEvent)];
        choices_.Band = {std::max(x - d, extent.start), std::min(x + d, extent.end)};
    }
    const datafile::TLoadedChannels& channels = model_->channels;
    // One missing acceleration axis is enough to count as having no shock channels, and the file
    // then does not open in the shock view.
    choices_.NoShockChannels = !(channels.HasAccX && channels.HasAccY && channels.HasAccZ);
    choices_.OpenInShockView = !choices_.NoShockChannels;
    // Comes last because it passes on the finished choices; names is moved from here and must not
    // be read afterwards.
    state_.ShowFile({.FileName = state_.CurrentFileName(),
                     .Channels = channels,
                     .Flags = flags,
                     .SensorNames = std::move(names),
                     .EventDateTimes = chart_.Shocks.x,
                     .MaxIntensityEvent = tablesResult_.MaxIntensityEvent,
                     .NoShockChannels = choices_.NoShockChannels,
                     .ANames = settings_.ANames,
                     .Band = choices_.Band});
}

TNavigatorSeries TLoadPipeline::NavigatorSeries() const {
    // The battery times are those of the full series, not of the reduced one drawn in the
    // navigator, so no sample is left out.
    return {chart_.Shocks.x, referenceDateTimes_,
            chart_.Sensors[SensorSlot(TSensorItem::Battery)].x};
}

}  // namespace jov::viewer
