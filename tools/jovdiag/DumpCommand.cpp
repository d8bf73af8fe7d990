#include "tools/jovdiag/DumpCommand.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "datafile/uTChartTools.h"
#include "tools/jovdiag/FileLoad.h"
#include "tools/jovdiag/Json.h"

namespace jov::jovdiag {
namespace {

using namespace jov::datafile;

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

void WriteEvents(JsonWriter& json, const TDumpModel& model, bool withSamples) {
    json.Key("events").BeginArray();
    for (const TEvent& event : model.eventList.Items()) {
        json.BeginObject();
        json.Field("id", event.ID);
        json.Field("samples", event.Count());
        json.Field("start_ms", event.GetStartTime());
        json.Field("max", event.Max);
        json.Field("max_axis", event.MaxAxis());
        json.Field("duration", GetEventDuration(event, model.missionData));
        json.Field("intensity", GetEventIntensity(event));
        if (withSamples) {
            json.Key("values").BeginArray();
            for (int i = 0; i < event.Count(); ++i) {
                const TEventValue value = event.GetItem(i);
                json.BeginArray().Number(value.time).Number(value.xvalue).Number(value.yvalue)
                    .Number(value.zvalue).EndArray();
            }
            json.EndArray();
        }
        json.EndObject();
    }
    json.EndArray();
}

void WriteSensors(JsonWriter& json, const TSensorList& sensors, bool withSamples) {
    json.Key("sensors").BeginArray();
    for (const TSensor& sensor : sensors.Items()) {
        json.BeginObject();
        json.Field("name", sensor.Name);
        json.Field("samples", sensor.Count());
        json.Field("alarm_mode", sensor.AlarmMode);
        json.Field("p1", sensor.P1);
        json.Field("p2", sensor.P2);
        if (withSamples) {
            json.Key("values").BeginArray();
            const auto times = sensor.Times();
            const auto values = sensor.Values();
            for (std::size_t i = 0; i < times.size(); ++i) {
                json.BeginArray().Number(times[i]).Number(values[i]).EndArray();
            }
            json.EndArray();
        }
        json.EndObject();
    }
    json.EndArray();
}

int Usage() {
    std::fputs("usage: jovdiag dump FILE [--samples]\n", stderr);
    return 2;
}

}  // namespace

int RunDump(int argc, char** argv) {
    std::string fileName;
    bool withSamples = false;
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
    ReportLoadError(load);
    JsonWriter json;
    json.BeginObject();
    json.Field("result", ResultText(load.result));
    json.Field("code", load.code);
    json.Field("valid_creator", model.eventList.ValidCreator);
    json.Field("start_time", model.eventList.StartTime);
    WriteMission(json, model.missionData);
    WriteEvents(json, model, withSamples);
    WriteSensors(json, model.sensorList, withSamples);
    json.EndObject();
    std::fwrite(json.text().data(), 1, json.text().size(), stdout);
    std::fputc('\n', stdout);
    return ExitStatus(load.result);
}

}  // namespace jov::jovdiag
