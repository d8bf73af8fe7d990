// The main job from end to end on real windows: the device tool finds the
// simulated logger, reads its record through the writer into a data file
// and lists it; the file list's viewer button opens the viewer's window on
// it, in-process. What the viewer shows is checked against what the page
// builder put into the logger's memory.
#include <QAbstractItemModel>
#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ucJovReg.h"
#include "datafile/uGlobalSharedVariables.h"
#include "datafile/uOtherSensors.h"
#include "datafile/uTChartTools.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/ui/MemTableModel.h"
#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/FullMemoryFile.h"
#include "tests/gui/GuiTestSupport.h"
#include "tools/jovtour/TourSession.h"
#include "viewer/app/uMainCharts.h"
#include "viewer/app/uMainChartsShock.h"
#include "viewer/app/uMainLoad.h"
#include "viewer/app/uMainChartsNavigator.h"
#include "viewer/app/uTablesPanel.h"
#include "viewer/uCsvExport.h"

namespace {

using namespace jov;
using tour::DeviceToolSession;
using tour::ViewerSession;
using viewer::TTableGrid;

// A home folder of the test's own, the shared viewer state reset and the
// device tool's settings records restored afterwards.
class WholeFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        tour::UseHomeFolder(home.path().toStdString());
        datafile::SensorList.Clear();
        datafile::NoShockChannels = false;
        datafile::FirstShockView = false;
    }
    void TearDown() override {
        common::Settings = savedSettings;
        common::ReaderSettings = savedReaderSettings;
    }

    std::string DataFolder() const { return home.path().toStdString() + "/Documents/JOV/data"; }

    QTemporaryDir home;
    common::TSettings savedSettings = common::Settings;
    common::TReaderSettings savedReaderSettings = common::ReaderSettings;
};

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The quoted fields of one CSV line ("a","b",).
std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at < line.size() && line[at] == '"') {
        const std::size_t end = line.find("\",", at + 1);
        if (end == std::string::npos) break;
        fields.push_back(line.substr(at + 1, end - at - 1));
        at = end + 2;
    }
    return fields;
}

std::string ModelText(const QAbstractItemModel& model, int row, int column) {
    return model.data(model.index(row, column)).toString().toStdString();
}

int StrongestEvent(const datafile::TEventList& events) {
    int strongest = 0;
    double highest = 0;
    for (int i = 0; i < events.Count(); ++i) {
        const double intensity = datafile::GetEventIntensity(events.GetItem(i));
        if (intensity > highest) {
            highest = intensity;
            strongest = i;
        }
    }
    return strongest;
}

TEST_F(WholeFlow, TheReadOutFileOpensInTheViewerWithWhatTheLoggerHeld) {
    platform::FakeClock clock{platform::EncodeDateTime(2026, 12, 1, 12, 0, 0)};
    std::unique_ptr<ViewerSession> viewerSession;
    DeviceToolSession::Options options;
    options.dataFolder = DataFolder();
    options.clock = &clock;
    options.openInViewer = [&](const std::string& file) { viewerSession = std::make_unique<ViewerSession>(file); };
    DeviceToolSession tool(options);
    const simmission::MissionSpec& mission = tool.mission();

    // Discover: the scan shows the logger's tile.
    ASSERT_TRUE(tool.ShowLoggerTile()) << tool.LastFailure();
    ASSERT_EQ(tool.frame().tileCount(), 1);

    // Read out: the writer's file, listed at position 1.
    const std::string file = tool.ReadOutRecord();
    ASSERT_FALSE(file.empty()) << tool.LastFailure();
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(file.rfind(DataFolder(), 0), 0u) << file;
    tool.ShowFileList();
    const QAbstractItemModel& rows = *tool.frame().findChild<QTreeView*>("vstRecordList")->model();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(ModelText(rows, 0, 0), "1");
    EXPECT_EQ(ModelText(rows, 0, 1), "SN: 421337");
    EXPECT_EQ(ModelText(rows, 0, 3), file);

    // The viewer button of the file list: the viewer's window on that file.
    tool.OpenNewestFileInViewer();
    ASSERT_NE(viewerSession, nullptr);
    ASSERT_TRUE(viewerSession->WaitUntilShown()) << ::testing::PrintToString(viewerSession->Messages());
    viewer::app::TJovMainForm& window = viewerSession->window();
    EXPECT_TRUE(window.windowTitle().endsWith(
        QStringLiteral(" [%1]").arg(QString::fromStdString(std::filesystem::path(file).filename().string()))));
    const auto& pipeline = window.Load()->Pipeline();

    // Every shock event of the memory image, with its samples.
    const datafile::TEventList& events = pipeline.Events();
    ASSERT_EQ(events.Count(), static_cast<int>(mission.events.size()));
    for (int i = 0; i < events.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events.GetItem(i).Count(), static_cast<int>(mission.events[static_cast<std::size_t>(i)].samples));
    }
    // The four environment channels (BAT, T, RH, p), one value per reading.
    const datafile::TSensorList& sensors = pipeline.Sensors();
    std::vector<std::string> names;
    for (const datafile::TSensor& sensor : sensors.Items()) {
        names.push_back(sensor.Name);
        EXPECT_EQ(sensor.Count(), mission.readings) << sensor.Name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Battery", "Pressure", "RH", "Temperature"}));

    // The strongest event is the selected one, in the charts and the tables.
    const int strongest = StrongestEvent(events);
    EXPECT_EQ(datafile::MaxIntensityEvent, strongest);
    EXPECT_EQ(window.Charts()->SelectedEventCharts()->View().SelectedEvent(), strongest);

    // The tables are filled: a shock row per event, a sensor and a battery
    // row per reading, once the navigator's interval is the whole mission (a
    // load centres the band on the strongest event, and the grids follow it).
    viewer::app::TTablesPanel& tables = *window.Tables();
    EXPECT_LT(tables.Model(TTableGrid::Battery)->rowCount(), mission.readings);
    window.Navigator()->SetInterval(viewer::NavInterval::All);
    EXPECT_EQ(tables.Model(TTableGrid::Shocks)->rowCount(), events.Count());
    EXPECT_EQ(tables.Model(TTableGrid::Sensors)->rowCount(), mission.readings);
    EXPECT_EQ(tables.Model(TTableGrid::Battery)->rowCount(), mission.readings);

    // The shock table's CSV export holds the rows the grid shows, in order.
    const platform::ui::MemTableModel& shocks = *tables.Model(TTableGrid::Shocks);
    const std::string csv = home.path().toStdString() + "/shocks.csv";
    viewer::ExportDataSetToCsv(shocks.table(), csv);
    const std::vector<std::string> lines = ReadLines(csv);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(shocks.rowCount() + 1));
    const std::vector<std::string> header = CsvFields(lines[0]);
    ASSERT_EQ(header.size(), static_cast<std::size_t>(shocks.columnCount()));
    const auto id = std::find(header.begin(), header.end(), "ID") - header.begin();
    ASSERT_LT(id, static_cast<long>(header.size()));
    for (int row = 0; row < shocks.rowCount(); ++row) {
        SCOPED_TRACE(row);
        const std::vector<std::string> fields = CsvFields(lines[static_cast<std::size_t>(row) + 1]);
        ASSERT_EQ(fields.size(), header.size());
        EXPECT_EQ(fields[static_cast<std::size_t>(id)], ModelText(shocks, row, static_cast<int>(id)));
    }

    test::SaveScreenshot(tool.window(), QStringLiteral("flow_devicetool_file_row"));
    test::SaveScreenshot(window, QStringLiteral("flow_viewer_shown"));
}

// The viewer closed while the reader is still in a full logger memory: the
// reader is stopped and joined, nothing is shown afterwards.
TEST_F(WholeFlow, ClosingTheViewerDuringAFullMemoryLoadStopsTheReader) {
    const std::string file = home.path().toStdString() + "/full.j420";
    fixtures::WriteBytes(file, fixtures::CompressZlib(fixtures::FullMemoryContent(), 1));
    auto session = std::make_unique<ViewerSession>(file);
    viewer::app::TJovMainForm& window = session->window();
    ASSERT_TRUE(tour::WaitUntil([&] { return window.Load()->Pipeline().State() == viewer::TLoadState::Reading; }));
    window.close();
    EXPECT_FALSE(window.Load()->Pipeline().IsLoading());
    EXPECT_TRUE(session->Messages().empty()) << ::testing::PrintToString(session->Messages());
    session.reset();
}

}  // namespace
