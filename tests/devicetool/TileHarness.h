// Test doubles around the JOV420 controller: a tile that records what the
// operations hand it (and can run the transfer as the real tile does), a
// dialog service with scripted text and save answers, and a scope that
// restores the program's settings.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/ucExceptions.h"
#include "common/ucJovReg.h"
#include "devicelink/ubTransfer.h"
#include "devicetool/uControllerPXNJOV420.h"
#include "platform/dialogs.h"
#include "platform/messages.h"

namespace jov::tooltest {

// What one Execute call received.
struct TileCall {
    devicetool::TfreTaskKind kind{};
    devicelink::TBaseTransfer* transfer = nullptr;  // the transfer the controller held then
    int nCommand = -1;
    std::string sParam;
};

// The final message of a transfer the tile ran.
struct TaskOutcome {
    std::intptr_t kind = 0;  // THREAD_DONE or THREAD_ERROR; 0 when none came
    std::intptr_t code = 0;
    std::string errorText;
    std::vector<std::intptr_t> progress;
};

// A tile that records each Execute. With run set it also starts the
// transfer the way the real tile does (window handle, no delay); finish()
// then waits for its final message and lets the controller drop it.
class RecordingTile : public devicetool::TDeviceTile {
public:
    std::string port = "/dev/ttyUSB7";
    std::uint32_t serial = 12345;
    bool run = false;
    // Runs inside Execute, before the transfer starts.
    std::function<void(const TileCall&)> beforeStart;
    std::vector<TileCall> calls;
    int operatorColorCalls = 0;
    int operatorColorCallsBeforeExecute = -1;

    std::string ComPort() const override { return port; }
    std::uint32_t SerialNumber() const override { return serial; }
    void SetMissionOperatorDisabledColorBlack() override { ++operatorColorCalls; }

    devicetool::TfrmProgressResult Execute(devicelink::TBaseController& controller, devicetool::TfreTaskKind sTask,
                                           std::string& sAnswer) override {
        TileCall call;
        call.kind = sTask;
        call.transfer = controller.transfer();
        if (call.transfer != nullptr) {
            call.nCommand = call.transfer->getParam().nCommand;
            call.sParam = call.transfer->getParam().sParam;
        }
        if (operatorColorCallsBeforeExecute < 0) operatorColorCallsBeforeExecute = operatorColorCalls;
        calls.push_back(call);
        if (beforeStart) beforeStart(call);
        if (run) started_ = controller.startTransfer(registration_.handle(), 0);
        sAnswer.clear();
        return devicetool::TfrmProgressResult::tfprUNKNOWN;
    }

    // Waits for the final message of the transfer the last Execute started.
    TaskOutcome finish(devicelink::TBaseController& controller,
                       std::chrono::milliseconds timeout = std::chrono::seconds(120)) {
        TaskOutcome outcome;
        if (!started_) return outcome;
        started_ = false;
        platform::Message message;
        while (window_->waitNext(message, timeout)) {
            if (message.msg != devicelink::WM_TRANSFER) continue;
            if (message.wParam == devicelink::THREAD_PROGRESS) {
                outcome.progress.push_back(message.lParam);
                continue;
            }
            outcome.kind = message.wParam;
            outcome.code = message.lParam;
            break;
        }
        outcome.errorText = controller.transfer() != nullptr ? controller.transfer()->ErrorText() : std::string();
        controller.finishTransfer();
        return outcome;
    }

private:
    std::shared_ptr<platform::QueueReceiver> window_ = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration_{window_};
    bool started_ = false;
};

// Answers text and save questions from scripts (a question beyond its
// script is cancelled) and records every question.
class ScriptedQuestions final : public platform::DialogService {
public:
    std::deque<platform::TextAnswer> textAnswers;
    std::deque<platform::TextAnswer> saveAnswers;
    std::vector<platform::TextQuery> textQuestions;
    std::vector<platform::SaveFileQuery> saveQuestions;

    std::future<platform::TextAnswer> inputQuery(const platform::TextQuery& query) override {
        std::lock_guard lock(mutex_);
        textQuestions.push_back(query);
        return answer(textAnswers);
    }
    std::future<platform::TextAnswer> saveFileDialog(const platform::SaveFileQuery& query) override {
        std::lock_guard lock(mutex_);
        saveQuestions.push_back(query);
        return answer(saveAnswers);
    }

private:
    static std::future<platform::TextAnswer> answer(std::deque<platform::TextAnswer>& script) {
        std::promise<platform::TextAnswer> promise;
        if (script.empty()) {
            promise.set_value(std::nullopt);
        } else {
            promise.set_value(script.front());
            script.pop_front();
        }
        return promise.get_future();
    }

    std::mutex mutex_;
};

// Restores the program's settings records when it ends.
class SettingsScope {
public:
    SettingsScope() : settings_(common::Settings), reader_(common::ReaderSettings) {}
    ~SettingsScope() {
        common::Settings = settings_;
        common::ReaderSettings = reader_;
    }
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;

private:
    common::TSettings settings_;
    common::TReaderSettings reader_;
};

}  // namespace jov::tooltest
