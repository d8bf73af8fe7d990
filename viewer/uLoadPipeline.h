// The road from a file name to a shown file: the reader thread, the
// acceptance of what it read, the in-memory tables, the chart data, the
// alarm lines, the navigator's first band and the choices the window makes
// when the load completes. The window stays thin: it forwards WM_READFILE
// here, shows the progress and the boxes it is handed, and reads the
// results once the state is Shown.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/uReadFileThread.h"
#include "platform/chartgeometry.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "viewer/SensorTable.h"
#include "viewer/ViewerSettings.h"
#include "viewer/ViewerState.h"
#include "viewer/uJovTables.h"
#include "viewer/uNavigatorFilter.h"

namespace jov::viewer {

// Whether the viewer shows what the reader read.
enum class TAcceptance { Accepted, InvalidCreator, EventTooLong };
// Accepted: the creator was valid and no event holds more than
// kMaxEventSamples samples (exactly that many pass).
TAcceptance AcceptLoadedFile(const datafile::TEventList& events);

// "This file has been rejected!" and the requirements, lines joined by CR LF.
std::string RejectedFileText();
// "The file could not be read!", an empty line, the code's text (without
// its trailing break) and the reader's failure text, if any, joined by CR LF.
std::string ReadErrorText(std::int32_t code, std::string_view readerText);
// The window's caption: "JOV420 Joltscope v" + version, + " [" + name + "]"
// when a name is given. One form for the window with and without a file, so
// the window of no file reads the same at start-up and after a failed open.
std::string WindowCaption(std::string_view versionText, std::string_view fileName = {});

// What the pipeline needs of the window.
class ILoadWindow {
public:
    virtual ~ILoadWindow() = default;
    // The loading panel's text and progress position (0..9).
    virtual void ShowProgress(std::string_view text, int position) = 0;
    // An error box with one OK button.
    virtual void ShowErrorBox(const std::string& text) = 0;
    // Back to the window of no file after a load that shows none. A failed
    // load calls it before the box that says why, so that the box never
    // stands over a window still showing the file before.
    virtual void ResetAfterFailedLoad() = 0;
};

// A chart series as plain points (x in days since 1899-12-30).
struct TSeriesPoints {
    std::vector<double> x;
    std::vector<double> y;
};

// Navigator line series of more points than this are reduced.
constexpr std::size_t kNavigatorReduceAbove = 1000;

struct TAlarmLine {
    bool Active = false;
    double Value = 0;
    bool operator==(const TAlarmLine&) const = default;
};

// The alarm lines of a sensor with alarms: modes 1 and 2 the upper line,
// 3 and 4 both; the upper at P1, the lower at P2.
struct TSensorAlarmLines {
    TAlarmLine Upper;
    TAlarmLine Lower;
    bool operator==(const TSensorAlarmLines&) const = default;
};
TSensorAlarmLines AlarmLinesFor(int alarmMode, float P1, float P2);

// A shock point's label: the DBC and the intensity in their formats, " - " between.
std::string ShockLabel(double dbc, double intensity, const TViewerSettings& settings);

// The sensors' series by TSensorItem (the None slot stays empty).
using TSensorSeriesArray = std::array<TSeriesPoints, kSensorItemCount>;

struct TChartData {
    TSeriesPoints Shocks;                  // one point per event: start date-time, maximum acceleration
    std::vector<double> ShockDurations;    // DBC (ms) of each event
    std::vector<double> ShockIntensities;  // intensity (g ms) of each event
    std::vector<std::string> ShockLabels;  // ShockLabel of each event
    TSensorSeriesArray Sensors;
    TSensorSeriesArray Navigator;  // reduced above kNavigatorReduceAbove
    TAlarmLine SelectedEventAlarmMax;
    TAlarmLine SelectedEventAlarmMin;
    // By TSensorItem; active only for sensors with alarm lines.
    std::array<TSensorAlarmLines, kSensorItemCount> SensorAlarms;
};

// What FileLoadComplete decides.
struct TLoadCompleteChoices {
    bool SensorsViewAvailable = false;
    bool NavigatorSensorsShown = false;  // any sensor but the battery
    bool NavigatorShocksShown = false;   // two events or more
    std::vector<int> AxisSelectorValues;  // 0 "None", then 1..11 by presence
    platform::BandSpan Extent;            // the navigator's full range
    platform::BandSpan Band;              // the initial navigator window
    bool NoShockChannels = true;
    bool OpenInShockView = false;         // else the Overview view
};

// The navigator plot's size in pixels when the file loads: its series are
// reduced to half a pixel of it.
struct TNavigatorPlotSize {
    double width = 1000;
    double height = 100;
};

// What the reader fills.
struct TLoadedModel {
    datafile::TEventList eventList;
    datafile::TSensorList sensorList;
    datafile::TMissionData missionData;
    datafile::TLoadedChannels channels;

    // The reader's view of these lists.
    datafile::TReadFileModel ReaderModel() { return {eventList, sensorList, missionData, channels}; }
};

// A read of the file a program was started with, begun before its window
// is built: the window takes a while to build, and the read needs none of
// it. The reader keeps its messages until the pipeline that opens the same
// file takes the read over; a read never taken over is stopped and joined
// when this goes.
class TReadAhead {
public:
    explicit TReadAhead(std::string file, datafile::TReadFileOptions options = {});
    ~TReadAhead();
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // Waits until the read has ended; its messages stay kept.
    void WaitFor();
    // Whether this read is the one an open of `file` with `options` starts.
    bool Serves(const std::string& file, const datafile::TReadFileOptions& options) const;
    // The running reader and the model it fills, for the pipeline to own.
    std::unique_ptr<TLoadedModel> TakeModel() { return std::move(model_); }
    std::unique_ptr<datafile::TReadFileThread> TakeReader() { return std::move(reader_); }

private:
    std::string file_;
    datafile::TReadFileOptions options_;
    std::unique_ptr<TLoadedModel> model_ = std::make_unique<TLoadedModel>();
    std::unique_ptr<datafile::TReadFileThread> reader_;  // after the model it fills
};

// Writes whether a load runs and what a completed load shows into `state`.
class TLoadPipeline {
public:
    TLoadPipeline(ILoadWindow& window, platform::WindowHandle handle, TViewerState& state,
                  const TViewerSettings& settings, std::string versionText,
                  platform::Clock& clock = platform::SystemClock::instance());
    // Stops and joins a running reader.
    ~TLoadPipeline();
    TLoadPipeline(const TLoadPipeline&) = delete;
    TLoadPipeline& operator=(const TLoadPipeline&) = delete;

    // Starts reading `file`. False, changing nothing, for an empty name or
    // while another load runs.
    bool OpenDataFile(const std::string& file);
    // The reader's WM_READFILE. Ignored when no reader runs.
    void WMReadFileThread(std::intptr_t wParam, std::intptr_t lParam);
    // Stops a running reader and waits for it (closing the window while
    // reading); the state returns to Idle.
    void StopReading();

    TLoadState State() const { return state_.LoadState(); }
    bool IsLoading() const { return state_.IsLoading(); }
    const std::string& Caption() const { return caption_; }
    const std::string& CurrentFileName() const { return state_.CurrentFileName(); }
    void SetNavigatorPlotSize(TNavigatorPlotSize size) { plotSize_ = size; }
    void SetReaderOptions(datafile::TReadFileOptions options) { readerOptions_ = options; }
    // A read begun before the window: the first OpenDataFile takes it over
    // when it opens the same file with the same options, and drops it
    // (stopped and joined) otherwise. After an open it is dropped at once:
    // the views may hold on to the model of a shown file.
    void SetReadAhead(std::unique_ptr<TReadAhead> readAhead);
    // The read-ahead not yet taken over or dropped; null when there is none.
    TReadAhead* ReadAhead() const { return readAhead_.get(); }

    // The loaded file (valid in Shown; the lists also after a rejection).
    const datafile::TEventList& Events() const { return model_->eventList; }
    const datafile::TSensorList& Sensors() const { return model_->sensorList; }
    const datafile::TMissionData& Mission() const { return model_->missionData; }
    const datafile::TLoadedChannels& Channels() const { return model_->channels; }
    TJovTables& Tables() { return tables_; }
    const TJovTablesResult& TablesResult() const { return tablesResult_; }
    const TChartData& Chart() const { return chart_; }
    const TLoadCompleteChoices& Choices() const { return choices_; }
    // The date-times the navigator filters go by.
    TNavigatorSeries NavigatorSeries() const;

private:
    // The reader of `file`: the read-ahead's when it serves, else a new one.
    void StartReader(const std::string& file);
    void ReaderFailed(std::int32_t code);
    void ReaderDone();
    void Build();
    // The load ends without a file: caption and state as before any file.
    void EndLoad();
    // EndLoad, then the window's reset, then the box with `text`.
    void FailLoad(const std::string& text);
    void RejectDataFile() { FailLoad(RejectedFileText()); }
    // The chart series and the navigator's reduced copies; touches only
    // chart_, referenceDateTimes_ and choices_.Extent (it runs beside the
    // tables build).
    void BuildChartData();
    platform::BandSpan NavigatorExtent(
        const std::array<std::vector<const datafile::TSensor*>, kSensorItemCount>& sensorsBySlot) const;
    void FillReferenceDateTimes();
    // The navigator's copy of a series, reduced above kNavigatorReduceAbove.
    void ReduceNavigatorSeries(std::size_t slot, double xScale);
    void UpdateAlarmLines();
    void FileLoadComplete();
    void Progress(std::string_view text, int position) { window_.ShowProgress(text, position); }

    ILoadWindow& window_;
    platform::WindowHandle handle_;
    TViewerState& state_;
    const TViewerSettings& settings_;
    std::string versionText_;
    platform::Clock& clock_;
    TNavigatorPlotSize plotSize_;
    datafile::TReadFileOptions readerOptions_;

    std::string caption_;
    std::unique_ptr<TLoadedModel> model_ = std::make_unique<TLoadedModel>();
    std::unique_ptr<datafile::TReadFileThread> reader_;  // after the model it fills
    std::unique_ptr<TReadAhead> readAhead_;
    bool opened_ = false;  // OpenDataFile has started a load
    TJovTables tables_;
    TJovTablesResult tablesResult_;
    TChartData chart_;
    std::vector<double> referenceDateTimes_;
    std::vector<double> batteryDateTimes_;
    TLoadCompleteChoices choices_;
    // Final messages of stopped readers still on their way: every reader
    // posts exactly one, and it belongs to no load of ours.
    int staleFinals_ = 0;
};

}  // namespace jov::viewer
