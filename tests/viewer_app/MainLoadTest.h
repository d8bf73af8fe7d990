// The fixture of the window tests that open files: a dialog service with
// scripted open-dialog answers, a logger data file builder and waiting for a
// load through the real pipeline and reader thread.
#pragma once

#include <QFrame>
#include <functional>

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
        if (whileBoxShows) whileBoxShows(query);
        return platform::ReadyAnswer<platform::MessageAnswer>(platform::MessageButton::Ok);
    }
    platform::TextAnswer fileToOpen;
    std::vector<platform::OpenFileQuery> openQueries;
    std::vector<platform::MessageQuery> messages;
    // Runs while a message box stands over the window, before its answer.
    std::function<void(const platform::MessageQuery&)> whileBoxShows;
};


class MainLoadTest : public ViewerWindowTest {
protected:
    std::unique_ptr<TJovMainForm> NewScriptedWindow(const QStringList& arguments = {},
                                                    std::unique_ptr<TReadAhead> readAhead = {}) {
        auto scripted = std::make_unique<ScriptedDialogs>();
        script = scripted.get();
        return std::make_unique<TJovMainForm>(arguments, std::move(readAhead), std::move(scripted));
    }
    // Runs the event loop until the load has ended.
    static bool WaitForLoad(TJovMainForm& window) {
        return QTest::qWaitFor([&] { return !window.Load()->Pipeline().IsLoading(); }, 20000);
    }
    std::string WriteFile(const std::string& name, const fixtures::LoggerFileSpec& fileSpec) {
        const std::string path = MakeFile(name);
        fixtures::WriteLoggerDataFile(path, fileSpec);
        return path;
    }
    ScriptedDialogs* script = nullptr;
};

}  // namespace jov::viewer::app::test
