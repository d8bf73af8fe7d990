/*
 * Reads one logger file and streams what was read to stdout as a single JSON object. RunDump
 * checks the arguments, LoadFile lets the reader thread fill a TDumpModel and waits for it, and
 * only then is output written. The result and mission data go out first with the closing brace
 * left off, then events and sensors are appended and RunDump closes the object. The write calls
 * must keep this order, as each piece supplies just its own commas and braces. A failed or
 * rejected load still gives a complete object, with its own result and exit status.
 */
#include "tools/jovdiag/DumpCommand.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "datafile/uReadFileThread.h"
#include "datafile/uTChartTools.h"
#include "platform/messages.h"
#include "tools/jovdiag/Json.h"
#include "viewer/uLoadPipeline.h"

namespace jov::jovdiag {
namespace {

using namespace jov::datafile;

enum class TDumpResult { Done, Rejected, Error };

// Filled by the reader thread, so it must outlive the reader and may be read only after LoadFile
// has waited for the thread to end.
struct TDumpModel {
    TEventList eventList;
    TSensorList sensorList;
    TMissionData missionData;
    TLoadedChannels channels;
};

// Starts as an error so that the failure path has just the code and text to fill in.
struct TLoad {
    TDumpResult result = TDumpResult::Error;
    std::int32_t code = 0;
    std::string errorText;  // the reader's own failure text
};

// Runs the reader thread and waits for its final message, as the viewer's
// window does.
TLoad LoadFile(const std::string& fileName, TDumpModel& model) {
    auto window = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration(window);
    TReadFileThread reader(registration.handle(), fileName,
                           TReadFileModel{model.eventList, model.sensorList, model.missionData, model.channels});
    TLoad load;
    for (;;) {
        platform::Message message;
        // A second without a message is no failure; the wait simply starts again, so a slow file
        // has no time limit.
        if (!window->waitNext(message, std::chrono::seconds(1))) continue;
        if (message.msg != WM_READFILE || message.wParam == THREAD_PROGRESS) continue;
        // The thread must have ended before its error text or the model is touched, or both sides
        // could use them at once.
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
    return "error";
}

// The output goes out piece by piece as it is made: with --samples a file
// gives millions of values, and the text of all of them must never be held
// in memory at once. Small parts (one event's fields, the mission record)
// are composed with a JsonWriter; the value arrays are written number by
// number.
class TDumpOutput {
public:
    explicit TDumpOutput(std::FILE* out) : out_(out) {}

    void Raw(std::string_view text) { std::fwrite(text.data(), 1, text.size(), out_); }
    // The members of a composed object without its closing brace, so more
    // members can follow; `withBrace` keeps the opening one.
    void OpenObject(const JsonWriter& json, bool withBrace) {
        // The text must be a finished object with its closing brace last. {"id":1} goes out as
        // {"id":1 and, without the opening brace, as "id":1. The caller writes the missing brace
        // later.
        std::string_view text = json.text();
        text.remove_suffix(1);
        if (!withBrace) text.remove_prefix(1);
        Raw(text);
    }
    // One [a,b,...] row of a value array, with the separating comma.
    template <typename... T>
    void Row(bool first, T... values) {
        Raw(first ? "[" : ",[");
        // The fold over the comma operator runs strictly left to right, so the flag puts a comma
        // before each value except the first: Row(false, 5, 7) writes ,[5,7].
        bool firstValue = true;
        ((Raw(firstValue ? "" : ","), Raw(JsonNumber(values)), firstValue = false), ...);
        Raw("]");
    }

private:
    std::FILE* out_;
};

// Adds a member to an object the caller has already opened. The fields are written even when valid
// is false.
void WriteMission(JsonWriter& json, const TMissionData& m) {
    json.Key("mission").BeginObject();
    json.Field("valid", m.bValid);
    json.Field("file_version", m.fileVersion);
    json.Field("version", m.version);
    json.Field("jov_type", m.sJovType);
    json.Field("jov_version", m.sJovVersion);
    json.Field("id", m.sID);
    json.Field("title", m.sTitle);
    json.Field("operator", m.sOperator);
    json.Field("rec_starttime", m.rec_starttime);
    json.Field("rec_endtime", m.rec_endtime);
    json.Field("rec_ctrl", m.rec_ctrl);
    json.Field("options", m.options);
    json.Field("rec_startmode", m.rec_startmode);
    json.Field("rec_stopmode", m.rec_stopmode);
    json.Field("rtc_starttime", m.rtc_starttime);
    json.Field("rtc_stoptime", m.rtc_stoptime);
    json.Field("adxl_level_on", m.adxl_level_on);
    json.Field("adxl_level_off", m.adxl_level_off);
    json.Field("rec_fast_rate", m.rec_fast_rate);
    json.Field("buffer_pre_cnts", m.buffer_pre_cnts);
    json.Field("buffer_post_cnts", m.buffer_post_cnts);
    json.Field("rec_std_mask", m.rec_std_mask);
    json.Field("tb_meas_rate", m.tb_meas_rate);
    json.EndObject();
}

void WriteEvents(TDumpOutput& out, const TDumpModel& model, bool withSamples) {
    // The leading comma relies on the head object having been written just before, with its
    // closing brace left off.
    out.Raw(",\"events\":[");
    bool firstEvent = true;
    for (const TEvent& event : model.eventList.Items()) {
        if (!firstEvent) out.Raw(",");
        firstEvent = false;
        // A fresh writer for each event keeps just one event's fields in memory; its brace stays
        // open until the values, if wanted, are out.
        JsonWriter json;
        json.BeginObject();
        json.Field("id", event.ID);
        json.Field("samples", event.Count());
        json.Field("start_ms", event.GetStartTime());
        json.Field("max", event.Max);
        json.Field("max_axis", event.MaxAxis());
        json.Field("duration", GetEventDuration(event, model.missionData));
        json.Field("intensity", GetEventIntensity(event));
        json.EndObject();
        out.OpenObject(json, true);
        if (withSamples) {
            out.Raw(",\"values\":[");
            for (int i = 0; i < event.Count(); ++i) {
                const TEventValue value = event.GetItem(i);
                out.Row(i == 0, value.time, value.xvalue, value.yvalue, value.zvalue);
            }
            out.Raw("]");
        }
        out.Raw("}");
    }
    out.Raw("]");
}

void WriteSensors(TDumpOutput& out, const TSensorList& sensors, bool withSamples) {
    out.Raw(",\"sensors\":[");
    bool firstSensor = true;
    for (const TSensor& sensor : sensors.Items()) {
        if (!firstSensor) out.Raw(",");
        firstSensor = false;
        JsonWriter json;
        json.BeginObject();
        json.Field("name", sensor.Name);
        json.Field("samples", sensor.Count());
        json.Field("alarm_mode", sensor.AlarmMode);
        json.Field("p1", sensor.P1);
        json.Field("p2", sensor.P2);
        json.EndObject();
        out.OpenObject(json, true);
        if (withSamples) {
            out.Raw(",\"values\":[");
            const auto times = sensor.Times();
            const auto values = sensor.Values();
            // The two arrays run in parallel and the loop goes by the times, so there must be at
            // least as many values.
            for (std::size_t i = 0; i < times.size(); ++i) out.Row(i == 0, times[i], values[i]);
            out.Raw("]");
        }
        out.Raw("}");
    }
    out.Raw("]");
}

int Usage() {
    std::fputs("usage: jovdiag dump FILE [--samples]\n", stderr);
    return 2;
}

}  // namespace

int RunDump(int argc, char** argv) {
    std::string fileName;
    bool withSamples = false;
    // Counts from 0, so argv must begin after the command name. A second file name or an unknown
    // option ends in the usage text.
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--samples") {
            withSamples = true;
        } else if (fileName.empty() && !argument.starts_with("--")) {
            fileName = argument;
        } else {
            return Usage();
        }
    }
    if (fileName.empty()) return Usage();

    TDumpModel model;
    const TLoad load = LoadFile(fileName, model);
    if (load.result == TDumpResult::Error) {
        // The message goes to stderr to keep stdout pure JSON. The run goes on, and the object is
        // written with whatever the model holds.
        std::fprintf(stderr, "jovdiag: reading failed (code %d): %s\n", load.code, load.errorText.c_str());
    }
    JsonWriter head;
    head.BeginObject();
    head.Field("result", ResultText(load.result));
    head.Field("code", load.code);
    head.Field("valid_creator", model.eventList.ValidCreator);
    head.Field("start_time", model.eventList.StartTime);
    WriteMission(head, model.missionData);
    head.EndObject();
    TDumpOutput out(stdout);
    out.OpenObject(head, true);
    WriteEvents(out, model, withSamples);
    WriteSensors(out, model.sensorList, withSamples);
    out.Raw("}\n");
    std::fflush(stdout);
    switch (load.result) {
        case TDumpResult::Done: return 0;
        case TDumpResult::Rejected: return 1;
        case TDumpResult::Error: break;
    }
    return 2;
}

}  // namespace jov::jovdiag
