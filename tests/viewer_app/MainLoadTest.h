// The fixture of the window tests that open files: a dialog service with
// scripted open-dialog answers, a logger data file builder and waiting for a
// load through the real pipeline and reader thread.
#pragma once

#include <QFrame>

#include "tests/fixtures/ContainerFixtures.h"
#include "tests/fixtures/LoggerFileFixtures.h"
#include "tests/viewer_app/ViewerWindowTest.h"
#include "viewer/app/uMainLoad.h"

namespace jov::viewer::app::test {

// Answers open dialogs with a scripted file and records every question.
class ScriptedDialogs final : public platform::DialogService {
public:
    std::future<platform::TextAnswer> inputQuery(const platform::TextQuery&) override {
        return platform::ReadyAnswer<platform::TextAnswer>(std::nullopt);
    }
    std::future<platform::TextAnswer> openFileDialog(const platform::OpenFileQuery& query) override {
        openQueries.push_back(query);
        return platform::ReadyAnswer<platform::TextAnswer>(fileToOpen);
    }
    std::future<platform::MessageAnswer> messageBox(const platform::MessageQuery& query) override {
        messages.push_back(query);
        return platform::ReadyAnswer<platform::MessageAnswer>(platform::MessageButton::Ok);
    }
    platform::TextAnswer fileToOpen;
    std::vector<platform::OpenFileQuery> openQueries;
    std::vector<platform::MessageQuery> messages;
};

// Three shocks (the second the strongest), 21 temperature readings with an
// upper alarm at 30, two battery readings.
inline fixtures::LoggerFileSpec ThreeShocks() {
    fixtures::LoggerFileSpec spec;
    spec.AddShockEvent(1024 * 1000, 512, {{0, 0, 3}, {0, 0, 3}});
    spec.AddShockEvent(1024 * 5000, 512, {{0, 0, 9}, {0, 0, 9}});
    spec.AddShockEvent(1024 * 9000, 512, {{0, 0, 5}, {0, 0, 5}});
    auto& temperature = spec.channels.emplace_back(fixtures::MakeChannel(11));
    for (int i = 0; i <= 20; ++i) temperature.Add(1024 * 1000LL * i, 20.0f + static_cast<float>(i));
    auto& battery = spec.channels.emplace_back(fixtures::MakeChannel(10));
    battery.Add(0, 3.6f).Add(1024 * 20000LL, 3.5f);
    std::array<fixtures::FixtureAlarm, 15> alarms{};
    alarms[1] = {true, 1, 30.0f, 0.0f};
    spec.alarms = alarms;
    spec.mission = fixtures::DefaultMission();
    return spec;
}

class MainLoadTest : public ViewerWindowTest {
protected:
    std::unique_ptr<TJovMainForm> NewScriptedWindow(const QStringList& arguments = {}) {
        auto scripted = std::make_unique<ScriptedDialogs>();
        script = scripted.get();
        return std::make_unique<TJovMainForm>(arguments, std::move(scripted));
    }
    // Runs the event loop until the load has ended.
    static bool WaitForLoad(TJovMainForm& window) {
        return QTest::qWaitFor([&] { return !window.Load()->Pipeline().IsLoading(); }, 20000);
    }
    std::string WriteFile(const std::string& name, const fixtures::LoggerFileSpec& spec) {
        const std::string path = MakeFile(name);
        fixtures::WriteLoggerDataFile(path, spec);
        return path;
    }
    ScriptedDialogs* script = nullptr;
};

}  // namespace jov::viewer::app::test
