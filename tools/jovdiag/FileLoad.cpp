/*
 * Stands in for the viewer's window while a file is read. A queue receiver takes the reader
 * thread's messages, the reader works on the caller's TDumpModel, and LoadFile blocks until a
 * final message arrives. The remaining functions turn the result into text, an exit status or a
 * line on stderr.
 */
#include "tools/jovdiag/FileLoad.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "datafile/uReadFileThread.h"
#include "platform/messages.h"
#include "viewer/uLoadPipeline.h"

namespace jov::jovdiag {

using namespace jov::datafile;

TLoad LoadFile(const std::string& fileName, TDumpModel& model) {
    auto window = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration(window);
    TReadFileThread reader(registration.handle(), fileName,
                           TReadFileModel{model.eventList, model.sensorList, model.missionData, model.channels});
    // Starts out as Error, so the failure path below only adds the code and the text.
    TLoad load;
    for (;;) {
        platform::Message message;
        // A second without a message just starts another wait; it is not a time limit for the
        // load.
        if (!window->waitNext(message, std::chrono::seconds(1))) continue;
        if (message.msg != WM_READFILE || message.wParam == THREAD_PROGRESS) continue;
        // The thread has to finish before its error text or the model is read here.
        reader.WaitFor();
        if (message.wParam == THREAD_ERROR) {
            load.code = static_cast<std::int32_t>(message.lParam);
            load.errorText = reader.ErrorText();
            return load;
        }
        break;
    }
    load.result = TDumpResult::Done;
    // The viewer's rules for a file it will not show.
    if (viewer::AcceptLoadedFile(model.eventList) != viewer::TAcceptance::Accepted) load.result = TDumpResult::Rejected;
    return load;
}

std::string_view ResultText(TDumpResult result) {
    switch (result) {
        case TDumpResult::Done: return "done";
        case TDumpResult::Rejected: return "rejected";
        case TDumpResult::Error: break;
    }
    // Shared by Error and by a value outside the enumeration.
    return "error";
}

int ExitStatus(TDumpResult result) {
    switch (result) {
        case TDumpResult::Done: return 0;
        case TDumpResult::Rejected: return 1;
        case TDumpResult::Error: break;
    }
    return 2;
}

void ReportLoadError(const TLoad& load) {
    if (load.result != TDumpResult::Error) return;
    std::fprintf(stderr, "jovdiag: reading failed (code %d): %s\n", load.code, load.errorText.c_str());
}

}  // namespace jov::jovdiag
