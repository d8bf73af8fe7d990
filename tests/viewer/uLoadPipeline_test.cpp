// The load pipeline with the real reader thread on files written by the
// fixtures.
#include "viewer/uLoadPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/LoggerFileFixtures.h"

namespace jov::viewer {
namespace {

using fixtures::LoggerFileSpec;
using fixtures::TempDir;

// Takes the place of the real window and writes down what the pipeline asks of it. Boxes and
// resets also share one list, because the tests check that the reset comes before the box.
class RecordingWindow : public ILoadWindow {
public:
    void ShowProgress(std::string_view text, int position) override { progress.emplace_back(text, position); }
    void ShowErrorBox(const std::string& text) override {
        boxes.push_back(text);
        calls.push_back("box");
    }
    void ResetAfterFailedLoad() override { calls.push_back("reset"); }
    std::vector<std::pair<std::string, int>> progress;
    std::vector<std::string> boxes;
    std::vector<std::string> calls;  // resets and boxes in their order
};

// The order of the members matters: the pipeline is built from those above it and is destroyed
// first, so the window, state, settings and message registration still exist while it shuts down.
struct PipelineRig {
    std::shared_ptr<platform::QueueReceiver> queue = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration{queue};
    RecordingWindow window;
    TViewerSettings settings;
    TViewerState state;
    TLoadPipeline pipeline{window, registration.handle(), state, settings, "1.02.03"};

    // Delivers the reader's messages until the load has left Reading.
    void Settle() {
        // The limit is 600 waits of up to 100 ms, about a minute. If it runs out, the state is
        // still Reading and the caller's check fails instead of the test hanging.
        for (int waits = 0; pipeline.State() == TLoadState::Reading && waits < 600; ++waits) {
            platform::Message message;
            // Messages with another number are taken from the queue and dropped, but still count
            // as a wait.
            if (queue->waitNext(message, std::chrono::milliseconds(100)) && message.msg == datafile::WM_READFILE) {
                pipeline.WMReadFileThread(message.wParam, message.lParam);
            }
        }
    }
    // Runs a whole load and returns the state it ended in. A refused open is recorded as a failure
    // but doesn't stop the test.
    TLoadState Open(const std::string& path) {
        EXPECT_TRUE(pipeline.OpenDataFile(path));
        Settle();
        return pipeline.State();
    }
};


// One event whose samples all have the same value, so that two files differ only in their number
// of samples.
LoggerFileSpec OneEventOfSamples(int samples) {
    LoggerFileSpec fileSpec;
    std::vector<std::array<float, 3>> values(static_cast<std::size_t>(samples), {0, 0, 2});
    fileSpec.AddShockEvent(1024, 64, values);
    fileSpec.mission = fixtures::DefaultMission();
    return fileSpec;
}

TEST(LoadPipeline, AcceptedFileIsBuiltAndShown) {
    TempDir dir;
    const std::string path = dir.File("three.j420");
    fixtures::WriteLoggerDataFile(path, fixtures::ThreeShockFile());
    PipelineRig rig;
    EXPECT_EQ(rig.pipeline.Caption(), "JOV420 Joltscope v1.02.03");
    ASSERT_TRUE(rig.pipeline.OpenDataFile(path));
    // The state can't have moved on yet, however fast the reader is: its messages are handed to
    // the pipeline only in Settle.
    EXPECT_EQ(rig.pipeline.State(), TLoadState::Reading);
    EXPECT_TRUE(rig.pipeline.IsLoading());
    EXPECT_FALSE(rig.pipeline.OpenDataFile(path));  // one load at a time
    rig.Settle();
    // If the load failed, the text of the first box is printed with the failure.
    ASSERT_EQ(rig.pipeline.State(), TLoadState::Shown) << (rig.window.boxes.empty() ? "" : rig.window.boxes[0]);
    EXPECT_TRUE(rig.window.boxes.empty());
    EXPECT_EQ(rig.pipeline.Caption(), "JOV420 Joltscope v1.02.03 [three.j420]");
    EXPECT_EQ(rig.pipeline.CurrentFileName(), "three.j420");
    std::vector<std::string> steps;
    std::vector<int> positions;
    for (const auto& [text, position] : rig.window.progress) {
        // Row texts such as "(1 of 3)" depend on how fast the load runs, so they are left out.
        // "Loading the data..." stays, as it doesn't end in a bracket.
        if (text.starts_with("Loading ") && text.ends_with(")")) continue;
        steps.push_back(text);
        positions.push_back(position);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"Reading file data...", "Loading the data...",
                                               "Populating Shock Event Dataset...",
                                               "Populating the Shock Cards Dataset...", "Populating Sensors Dataset...",
                                               "Populating the Battery Dataset...", "Populating the chart series...",
                                               "Updating UI...", "Finishing up..."}));
    // One position per heading above; 8 isn't reported, the last step goes from 7 to 9.
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 9}));

    // The accelerations are 3, 9 and 5, as the chart check below shows, so the strongest event is
    // number 1.
    EXPECT_EQ(rig.pipeline.TablesResult().MaxIntensityEvent, 1);
    EXPECT_EQ(rig.pipeline.Tables().ClientDataSet4.RecordCount(), 3u);
    EXPECT_EQ(rig.pipeline.Tables().cldsSensorsGridTemp.RecordCount(), 21u);
    const TChartData& chart = rig.pipeline.Chart();
    ASSERT_EQ(chart.ShockLabels.size(), 3u);
    EXPECT_EQ(chart.Shocks.y, (std::vector<double>{3, 9, 5}));
    EXPECT_TRUE(chart.SelectedEventAlarmMax.Active);
    EXPECT_EQ(chart.SelectedEventAlarmMin.Value, -6.0);
    const TSensorAlarmLines temperatureLines = chart.SensorAlarms[SensorSlot(TSensorItem::Temp)];
    // The first pair is the upper alarm line, active at 30.0; the second is inactive.
    EXPECT_EQ(temperatureLines, (TSensorAlarmLines{{true, 30.0}, {false, 0.0}}));
    const TLoadCompleteChoices& choices = rig.pipeline.Choices();
    EXPECT_TRUE(choices.SensorsViewAvailable);
    EXPECT_TRUE(choices.NavigatorShocksShown);
    EXPECT_EQ(choices.AxisSelectorValues, (std::vector<int>{0, 1, 7}));
    EXPECT_FALSE(choices.NoShockChannels);
    EXPECT_TRUE(choices.OpenInShockView);
    // Extent: the samples from 0 to 20 s; band: 12.5 % of it either side of
    // the strongest event at 5 s.
    const double start = rig.pipeline.Events().StartTime;
    // Times are in days, so the tolerance of 1e-9 is about 0.09 ms.
    EXPECT_NEAR(choices.Extent.start, start, 1e-9);
    EXPECT_NEAR(choices.Extent.end, start + 20000 / 86400000.0, 1e-9);
    // 12.5 % of 20000 ms is 2500 ms, and the event lies at 5000 ms, so the band runs from 2500 to
    // 7500 ms.
    EXPECT_NEAR(choices.Band.start, start + 2500 / 86400000.0, 1e-9);
    EXPECT_NEAR(choices.Band.end, start + 7500 / 86400000.0, 1e-9);
    EXPECT_EQ(rig.state.NavigatorMemory().LastBandStart, -1.0);
    // The pipeline also stores the band in the state object it was given, so both must agree after
    // a load.
    EXPECT_EQ(rig.state.Band(), choices.Band);
}

TEST(LoadPipeline, RejectedFilesGiveTheBoxAndReturnToIdle) {
    // Each rejected file starts from one that loads and differs in a single property, so the
    // rejection can only come from that property.
    auto foreign = fixtures::ThreeShockFile();
    foreign.creator = "other.exe";
    auto otherLogger = fixtures::ThreeShockFile();
    otherLogger.mission->sJovType = "JOV300";
    struct Case {
        const char* name;
        LoggerFileSpec fileSpec;
        bool rejected;
    };
    // The limit on samples is inclusive: 25000 in one event still load, one more rejects the whole
    // file.
    const Case cases[] = {
        {"creator", foreign, true},
        {"logger type", otherLogger, true},
        {"25001 samples", OneEventOfSamples(25001), true},
        {"25000 samples", OneEventOfSamples(25000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("file.j420");
        fixtures::WriteLoggerDataFile(path, c.fileSpec);
        PipelineRig rig;
        const TLoadState state = rig.Open(path);
        if (c.rejected) {
            EXPECT_EQ(state, TLoadState::Idle);
            EXPECT_EQ(rig.window.boxes, std::vector<std::string>{RejectedFileText()});
            // The window is reset before the box opens, and exactly one box appears.
            EXPECT_EQ(rig.window.calls, (std::vector<std::string>{"reset", "box"}));
            EXPECT_EQ(rig.pipeline.Caption(), "JOV420 Joltscope v1.02.03");
            // "None" is the file name reported while no file is shown.
            EXPECT_EQ(rig.pipeline.CurrentFileName(), "None");
        } else {
            EXPECT_EQ(state, TLoadState::Shown);
            EXPECT_TRUE(rig.window.calls.empty());
        }
    }
    // The bytes E2 80 A2 are the bullet character in UTF-8.
    EXPECT_EQ(RejectedFileText(),
              "This file has been rejected!\r\n\r\nPlease make sure that the data file meets the following "
              "requirements:\r\n\r\n\xE2\x80\xA2 The file was made using the jov420_Dashboard.exe.\r\n\r\n"
              "\xE2\x80\xA2 The file has not been edited.");
}

TEST(LoadPipeline, ReaderFailuresShowTheirTextAndReturnToIdle) {
    TempDir dir;
    const std::string good = dir.File("good.j420");
    fixtures::WriteLoggerDataFile(good, fixtures::ThreeShockFile());
    const auto bytes = fixtures::ReadBytes(good);
    const std::string damaged = dir.File("damaged.j420");
    // Cutting three bytes off the end is enough to make the file count as damaged.
    fixtures::WriteBytes(damaged, fixtures::Truncated(bytes, bytes.size() - 3));
    struct Case {
        const char* name;
        std::string path;
        std::string boxStart;
    };
    // Only the start of each text is given, since more detail may follow it. The split literals
    // are needed: a hex escape takes in all hex digits after it, so the "d" of "digt" would become
    // part of \xA4.
    const Case cases[] = {
        {"missing", dir.File("absent.j420"), "The file could not be read!\r\n\r\nEs ist die Exception 1000 aufgetreten !\r\n"},
        {"damaged", damaged, "The file could not be read!\r\n\r\nDie Datei ist besch\xC3\xA4" "digt oder unvollst\xC3\xA4ndig !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineRig rig;
        EXPECT_EQ(rig.Open(c.path), TLoadState::Idle);
        ASSERT_EQ(rig.window.boxes.size(), 1u);
        EXPECT_EQ(rig.window.boxes[0].substr(0, c.boxStart.size()), c.boxStart);
        // Read failures take the same path as rejected files: reset first, then one box, then
        // Idle.
        EXPECT_EQ(rig.window.calls, (std::vector<std::string>{"reset", "box"}));
        EXPECT_EQ(rig.pipeline.CurrentFileName(), "None");
        EXPECT_FALSE(rig.pipeline.IsLoading());
    }
    // Without a detail the text ends after the message, with no line break left over. With one,
    // the detail follows on a line of its own.
    EXPECT_EQ(ReadErrorText(1001, ""),
              "The file could not be read!\r\n\r\nDie Datei ist besch\xC3\xA4" "digt oder unvollst\xC3\xA4ndig !");
    EXPECT_EQ(ReadErrorText(1001, "block 9 cut off"),
              "The file could not be read!\r\n\r\nDie Datei ist besch\xC3\xA4" "digt oder unvollst\xC3\xA4ndig !\r\n"
              "block 9 cut off");
}

TEST(LoadPipeline, EmptyNameStartsNothing) {
    PipelineRig rig;
    EXPECT_FALSE(rig.pipeline.OpenDataFile(""));
    EXPECT_EQ(rig.pipeline.State(), TLoadState::Idle);
    // An empty name is refused before the first progress text, so the window isn't touched at all.
    EXPECT_TRUE(rig.window.progress.empty());
    rig.pipeline.WMReadFileThread(datafile::THREAD_DONE, 0);  // no reader: ignored
    EXPECT_EQ(rig.pipeline.State(), TLoadState::Idle);
    EXPECT_TRUE(rig.window.boxes.empty());
}

TEST(LoadPipeline, StoppingTheReaderIgnoresItsLateMessageAndTheNextOpenWorks) {
    TempDir dir;
    const std::string path = dir.File("three.j420");
    fixtures::WriteLoggerDataFile(path, fixtures::ThreeShockFile());
    PipelineRig rig;
    ASSERT_TRUE(rig.pipeline.OpenDataFile(path));
    // No message has been delivered yet, so the pipeline is stopped while still in Reading. It
    // must be Idle as soon as the call returns.
    rig.pipeline.StopReading();
    EXPECT_EQ(rig.pipeline.State(), TLoadState::Idle);
    EXPECT_FALSE(rig.pipeline.IsLoading());
    EXPECT_TRUE(rig.window.calls.empty());  // the window is closing: nothing to reset or tell
    // The stopped reader's final message is still queued; the next load
    // must not take it for its own.
    EXPECT_EQ(rig.Open(path), TLoadState::Shown);
    EXPECT_TRUE(rig.window.boxes.empty());
    EXPECT_EQ(rig.pipeline.Tables().ClientDataSet4.RecordCount(), 3u);
}

// A read begun before the window serves the first open of its own file
// with the same reader options, and nothing else. The read-ahead starts
// while its file is missing and ends first; the file then exists, so the
// open shows the read-ahead's failure only when it took that read over.
TEST(LoadPipeline, AReadAheadServesTheFirstOpenOfItsFileOnly) {
    struct Case {
        const char* name;
        bool otherFile;
        bool otherOptions;
        bool openedBefore;
        TLoadState shown;
    };
    // The expected state tells which read was used: Idle means the early read's failure was taken
    // over, Shown means the file was read anew. Three cases each break one condition for taking it
    // over.
    const Case cases[] = {
        {"the same file", false, false, false, TLoadState::Idle},
        {"another file", true, false, false, TLoadState::Shown},
        {"other reader options", false, true, false, TLoadState::Shown},
        {"a second open", false, false, true, TLoadState::Shown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("late.j420");
        const std::string other = dir.File("other.j420");
        fixtures::WriteLoggerDataFile(other, fixtures::ThreeShockFile());
        auto readAhead = std::make_unique<TReadAhead>(path);
        // The early read has to end before the file is written below. Otherwise it could find the
        // file and succeed, and the two outcomes would look the same.
        readAhead->WaitFor();
        fixtures::WriteLoggerDataFile(path, fixtures::ThreeShockFile());
        PipelineRig rig;
        // A load limit smaller by one byte already counts as different options.
        if (c.otherOptions) rig.pipeline.SetReaderOptions({.loadLimitBytes = datafile::kDefaultLoadLimitBytes - 1});
        // Opening another file first uses up the first open, so an early read handed over
        // afterwards is no longer used, even for its own file.
        if (c.openedBefore) {
            EXPECT_EQ(rig.Open(other), TLoadState::Shown);
        }
        rig.pipeline.SetReadAhead(std::move(readAhead));
        EXPECT_EQ(rig.Open(c.otherFile ? other : path), c.shown);
        // The early read is gone after the open in each case, whether it was used or not.
        EXPECT_EQ(rig.pipeline.ReadAhead(), nullptr);
        if (c.shown == TLoadState::Idle) {
            ASSERT_EQ(rig.window.boxes.size(), 1u);
            EXPECT_TRUE(rig.window.boxes[0].starts_with("The file could not be read!\r\n\r\nEs ist die Exception 1000"));
        } else {
            EXPECT_TRUE(rig.window.boxes.empty());
            EXPECT_EQ(rig.pipeline.Tables().ClientDataSet4.RecordCount(), 3u);
        }
        // Taken over or dropped, the read-ahead is gone: the next open reads anew.
        EXPECT_EQ(rig.Open(path), TLoadState::Shown);
    }
}

TEST(LoadPipeline, AReadAheadNeverTakenOverIsJoinedWithThePipeline) {
    TempDir dir;
    const std::string path = dir.File("three.j420");
    fixtures::WriteLoggerDataFile(path, fixtures::ThreeShockFile());
    // The rig is on the heap so that the test can destroy it at a chosen point. There is no check
    // at the end: the test passes if the destruction returns without a hang or a crash.
    auto rig = std::make_unique<PipelineRig>();
    rig->pipeline.SetReadAhead(std::make_unique<TReadAhead>(path));
    rig.reset();  // its reader must be gone before the model it fills
}

// Settle isn't called, so the pipeline is still in Reading when it is destroyed and has to deal
// with its reader itself.
TEST(LoadPipeline, DestroyingThePipelineWhileReadingJoinsTheReader) {
    TempDir dir;
    const std::string path = dir.File("three.j420");
    fixtures::WriteLoggerDataFile(path, fixtures::ThreeShockFile());
    auto rig = std::make_unique<PipelineRig>();
    ASSERT_TRUE(rig->pipeline.OpenDataFile(path));
    rig.reset();  // the reader must be gone before the model it fills
}

TEST(LoadPipeline, NavigatorSeriesAreReducedToHalfAPixel) {
    LoggerFileSpec fileSpec;
    auto& temperature = fileSpec.channels.emplace_back(fixtures::MakeChannel(11));
    for (int i = 0; i < 5000; ++i) {
        // A slow wave with a bump of 0.01 on every seventh sample. On a range of about 10 drawn 60
        // pixels high the bump is about 0.06 pixels, so it may disappear in the reduction.
        const float value = 20.0f + 5.0f * static_cast<float>(std::sin(i / 300.0)) + ((i % 7) == 0 ? 0.01f : 0.0f);
        // The LL makes the product 64 bits wide; the last time, 1024 * 1000 * 4999, is about 5.1
        // billion and doesn't fit in 32 bits.
        temperature.Add(1024 * 1000LL * i, value);
    }
    // Adding a channel may move the earlier ones in memory, so the temperature reference must not
    // be used from here on.
    auto& light = fileSpec.channels.emplace_back(fixtures::MakeChannel(14));
    for (int i = 0; i < 1000; ++i) light.Add(1024 * 1000LL * i, static_cast<float>(i % 3));
    fileSpec.mission = fixtures::DefaultMission();
    TempDir dir;
    const std::string path = dir.File("long.j420");
    fixtures::WriteLoggerDataFile(path, fileSpec);
    PipelineRig rig;
    const TNavigatorPlotSize plot{800, 60};
    // The size has to be set before the file is opened, because the reduction is done during the
    // load.
    rig.pipeline.SetNavigatorPlotSize(plot);
    ASSERT_EQ(rig.Open(path), TLoadState::Shown);
    const TChartData& chart = rig.pipeline.Chart();
    const auto& full = chart.Sensors[SensorSlot(TSensorItem::Temp)];
    const auto& nav = chart.Navigator[SensorSlot(TSensorItem::Temp)];
    ASSERT_EQ(full.x.size(), 5000u);
    // Fewer than 1250 of the 5000 points may remain; without this, an unreduced series would pass
    // the distance check below.
    EXPECT_LT(nav.x.size(), full.x.size() / 4);
    EXPECT_EQ(chart.Navigator[SensorSlot(TSensorItem::Light)].x.size(), 1000u);  // not above 1000
    // No point of the full series lies further than half a pixel from the
    // reduced polyline.
    const platform::BandSpan extent = rig.pipeline.Choices().Extent;
    // Both axes are converted to pixels first, as a distance mixing days and degrees would mean
    // nothing.
    const double xScale = plot.width / (extent.end - extent.start);
    double low = full.y[0], high = full.y[0];
    for (double y : full.y) low = std::min(low, y), high = std::max(high, y);
    const double yScale = plot.height / (high - low);
    // Only moves forward, since the times ascend. It stops at the last but one point, so that
    // segment + 1 stays a valid index.
    std::size_t segment = 0;
    for (std::size_t i = 0; i < full.x.size(); ++i) {
        while (segment + 2 < nav.x.size() && nav.x[segment + 1] < full.x[i]) ++segment;
        const double ax = nav.x[segment] * xScale, ay = nav.y[segment] * yScale;
        const double bx = nav.x[segment + 1] * xScale, by = nav.y[segment + 1] * yScale;
        const double px = full.x[i] * xScale, py = full.y[i] * yScale;
        const double dx = bx - ax, dy = by - ay;
        // Position of the nearest spot on the segment, from 0 at its start to 1 at its end. The
        // clamp measures to the end point when the nearest spot on the endless line would lie
        // outside the segment.
        const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        const double distance = std::hypot(px - (ax + t * dx), py - (ay + t * dy));
        // The small addition allows for rounding in the calculation. ASSERT ends the test at the
        // first bad point instead of reporting thousands.
        ASSERT_LE(distance, 0.5 + 1e-6) << "point " << i;
    }
}

// With no event or just one, the band isn't narrowed around the strongest event as it is for the
// file with three shocks; it covers the whole extent.
TEST(LoadPipeline, FewEventsKeepTheWholeExtent) {
    for (int events : {0, 1}) {
        SCOPED_TRACE(events);
        LoggerFileSpec fileSpec;
        // The event at 3000 ms lies between the battery readings at 0 and 10000 ms.
        if (events == 1) fileSpec.AddShockEvent(1024 * 3000, 512, {{0, 0, 4}, {0, 0, 4}});
        auto& battery = fileSpec.channels.emplace_back(fixtures::MakeChannel(10));
        battery.Add(0, 3.6f).Add(1024 * 10000LL, 3.5f);
        // The battery reference may be invalid after this, so the new channel is reached through
        // back().
        fileSpec.channels.push_back(fixtures::MakeChannel(21));
        fileSpec.channels.back().Add(1024 * 5000LL, 1);
        fileSpec.mission = fixtures::DefaultMission();
        TempDir dir;
        const std::string path = dir.File("few.j420");
        fixtures::WriteLoggerDataFile(path, fileSpec);
        PipelineRig rig;
        ASSERT_EQ(rig.Open(path), TLoadState::Shown);
        const TLoadCompleteChoices& choices = rig.pipeline.Choices();
        EXPECT_EQ(choices.Band, choices.Extent);
        EXPECT_FALSE(choices.NavigatorShocksShown);
        EXPECT_FALSE(choices.SensorsViewAvailable);  // only "Battery" and "Marker"
        EXPECT_FALSE(choices.NavigatorSensorsShown);
        // Only the file without events reports missing shock channels; a single event is enough to
        // clear the flag, though the navigator still shows no shocks.
        EXPECT_EQ(choices.NoShockChannels, events == 0);
        EXPECT_EQ(rig.pipeline.Tables().ClientDataSet4.RecordCount(), static_cast<std::size_t>(events));
    }
}

}  // namespace
}  // namespace jov::viewer
