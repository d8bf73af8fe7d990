// The fixture of the viewer's window tests: a home folder of its own per test
// (HOME and the XDG folders point into it before a window exists), the shared
// viewer state reset, and a dialog service that records what the window asks.
#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafile/uGlobalSharedVariables.h"
#include "datafile/uOtherSensors.h"
#include "platform/dialogs.h"
#include "viewer/app/uMain.h"

namespace jov::viewer::app::test {

// Answers every message box with `answer` (OK unless a test says otherwise)
// and keeps the questions.
class RecordingDialogs final : public platform::DialogService {
public:
    std::future<platform::TextAnswer> inputQuery(const platform::TextQuery&) override {
        return platform::ReadyAnswer<platform::TextAnswer>(std::nullopt);
    }
    std::future<platform::MessageAnswer> messageBox(const platform::MessageQuery& query) override {
        messages.push_back(query);
        return platform::ReadyAnswer<platform::MessageAnswer>(answer);
    }
    platform::MessageAnswer answer = platform::MessageButton::Ok;
    std::vector<platform::MessageQuery> messages;
};

// Every round of changes a state told its listeners, while it lives.
struct StateChangesSeen {
    explicit StateChangesSeen(TViewerState& state)
        : subscription(state.Subscribe([this](TStateChanges changes) { rounds.push_back(changes); })) {}
    int Count(TStateChange change) const {
        int count = 0;
        for (const TStateChanges& round : rounds) count += round.Has(change) ? 1 : 0;
        return count;
    }
    std::vector<TStateChanges> rounds;
    TViewerState::TSubscription subscription;
};

inline std::string ReadWholeFile(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class ViewerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
        datafile::SensorList.Clear();
        datafile::NoShockChannels = false;
        datafile::FirstShockView = false;
    }

    std::unique_ptr<TJovMainForm> NewWindow(const QStringList& arguments = {}) {
        auto recording = std::make_unique<RecordingDialogs>();
        dialogs = recording.get();
        return std::make_unique<TJovMainForm>(arguments, std::move(recording));
    }

    static void ShowAndWait(TJovMainForm& window) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Shown as a normal window of `size`: the window maximizes itself, and
    // the offscreen screen is smaller than a desktop's.
    static void ShowAtSize(TJovMainForm& window, QSize size) {
        window.setWindowState(Qt::WindowNoState);
        window.resize(size);
        ShowAndWait(window);
    }

    // <home>/Documents/JOV/settings/ (canonical, as the window builds it).
    std::string SettingsFolder() const { return home.path().toStdString() + "/Documents/JOV/settings/"; }

    // An empty file at <home>/<relative>, folders created; its full path.
    std::string MakeFile(const std::string& relative) const {
        const std::string path = QDir(home.path()).canonicalPath().toStdString() + "/" + relative;
        QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))));
        std::ofstream(path, std::ios::binary) << "x";
        return path;
    }

    QTemporaryDir home;
    RecordingDialogs* dialogs = nullptr;  // owned by the last window made
};

}  // namespace jov::viewer::app::test
