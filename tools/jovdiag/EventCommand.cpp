/*
 * Loads a logger file, shows one of its events in a ShockEventView and writes that view's figures
 * to stdout as a JSON object. The arguments become a TEventArguments, the file is read into a
 * TDumpModel, and ShowEvent hands both to the view, but only if the load was accepted. OutcomeOf
 * then weighs the load before the view to settle result, text and exit status. The whole object is
 * composed in one JsonWriter and written at the end. The exit status is 0 for a shown event, 1 for
 * a missing one and 2 for wrong arguments; an unsuccessful load takes its status from ExitStatus.
 */
#include "tools/jovdiag/EventCommand.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/ucExceptions.h"
#include "datafile/uTChartTools.h"
#include "platform/format.h"
#include "tools/jovdiag/FileLoad.h"
#include "tools/jovdiag/Json.h"
#include "viewer/ChartReadouts.h"
#include "viewer/ShockEventView.h"
#include "viewer/ViewerSettings.h"
#include "viewer/uLoadPipeline.h"

namespace jov::jovdiag {
namespace {

struct TEventArguments {
    std::string fileName;
    int index = 0;
    viewer::ShockEventOptions options;
    bool withCurves = false;
};

int Usage() {
    std::fputs("usage: jovdiag event FILE [--index N] [--type 0-6] [--window 0-7] [--hp] [--curves]\n", stderr);
    return 2;
}

// The integer after option i, inside [low, high].
std::optional<int> IntegerAfter(int& i, int argc, char** argv, int low, int high) {
    if (i + 1 >= argc) return std::nullopt;
    // Moving i on here makes the caller's loop skip the value, so the -1 of --index -1 isn't taken
    // for a file name. No value, no number or one outside the range all give nullopt.
    const auto value = platform::TryStrToInt(argv[++i]);
    if (!value || *value < low || *value > high) return std::nullopt;
    return *value;
}

std::optional<TEventArguments> ParseArguments(int argc, char** argv) {
    TEventArguments arguments;
    // The limits come from the text tables, which keeps the lookups in WriteEventFields in range.
    // The usage text spells out 0-6 and 0-7 by hand and must change with them.
    constexpr int kLastType = static_cast<int>(viewer::SpecTypeTexts.size()) - 1;
    constexpr int kLastWindow = static_cast<int>(viewer::WindowTexts.size()) - 1;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Starts out holding a number so that arguments without one pass the check at the end of
        // the loop; a failed IntegerAfter empties it.
        std::optional<int> value = 0;
        if (argument == "--index") {
            // The full int range is allowed here, because the number of events is known only after
            // the load; NoEventText reports an index that doesn't fit.
            value = IntegerAfter(i, argc, argv, INT32_MIN, INT32_MAX);
            arguments.index = value.value_or(0);
        } else if (argument == "--type") {
            value = IntegerAfter(i, argc, argv, 0, kLastType);
            arguments.options.specType = value.value_or(0);
        } else if (argument == "--window") {
            value = IntegerAfter(i, argc, argv, 0, kLastWindow);
            arguments.options.window = value.value_or(0);
        } else if (argument == "--hp") {
            arguments.options.hpFilter = true;
        } else if (argument == "--curves") {
            arguments.withCurves = true;
        } else if (arguments.fileName.empty() && !argument.starts_with("--")) {
            arguments.fileName = argument;
        } else {
            return std::nullopt;
        }
        if (!value) return std::nullopt;
    }
    if (arguments.fileName.empty()) return std::nullopt;
    return arguments;
}

// Selects the event as the viewer does; with the filter on, the window is
// the one chosen while it was off.
void ShowEvent(viewer::ShockEventView& view, const TDumpModel& model, const TEventArguments& arguments) {
    if (arguments.options.hpFilter) {
        viewer::ShockEventOptions chosen = arguments.options;
        chosen.hpFilter = false;
        view.Show(model.eventList, arguments.index, model.missionData, chosen);
    }
    view.Show(model.eventList, arguments.index, model.missionData, arguments.options);
}

void WriteSpectrum(JsonWriter& json, const viewer::ShockEventView& view) {
    json.Key("lines").BeginArray();
    // Each row is line, hz, x, y, z, total; the position alone tells a reader which is which, so
    // the order is part of the output format.
    for (const viewer::SpectrumLine& line : view.Lines()) {
        json.BeginArray().Int(line.line).Number(line.hz).Number(line.x).Number(line.y).Number(line.z)
            .Number(line.total).EndArray();
    }
    json.EndArray();
}

void WriteCurves(JsonWriter& json, const viewer::ShockEventView& view) {
    json.Key("curves").BeginArray();
    for (const viewer::ShockCurvePoint& point : view.Curves()) {
        json.BeginArray().Number(point.ms).Number(point.x).Number(point.y).Number(point.z).Number(point.total)
            .EndArray();
    }
    json.EndArray();
}

void WriteEventFields(JsonWriter& json, const TDumpModel& model, const viewer::ShockEventView& view,
                      const TEventArguments& arguments) {
    const auto& options = arguments.options;
    // The view's own index and not the requested one. It is used with GetItem only when an event
    // is shown, so those calls depend on the flag below.
    const int index = view.SelectedEvent();
    const bool shown = view.HasEvent();
    // The shock table keeps both as singles.
    const float dbc = shown ? static_cast<float>(datafile::GetEventDuration(model.eventList.GetItem(index),
                                                                             model.missionData))
                            : 0.0f;
    const float intensity = shown ? static_cast<float>(datafile::GetEventIntensity(model.eventList.GetItem(index)))
                                  : 0.0f;
    json.Field("event", index);
    json.Field("samples", shown ? model.eventList.GetItem(index).Count() : 0);
    json.Field("sample_interval", view.SampleInterval());
    json.Field("spectrum_size", view.SpectrumSize());
    json.Field("hp_filter", options.hpFilter);
    json.Field("type", options.specType);
    json.Field("type_text", viewer::SpecTypeTexts[static_cast<std::size_t>(options.specType)]);
    json.Field("window", options.window);
    json.Field("window_text", viewer::WindowTexts[static_cast<std::size_t>(options.window)]);
    json.Field("dbc", dbc);
    json.Field("intensity", intensity);
    json.Key("info_line").BeginArray();
    if (shown) {
        // Default-made settings, so the line doesn't vary with settings a user has stored.
        const viewer::ReadoutFormats formats = viewer::ReadoutFormatsOf(viewer::TViewerSettings{});
        for (const auto& run : viewer::ShockInfoHeader(index, view.StartDateTime(), dbc, intensity, formats)) {
            json.String(run.text);
        }
    }
    json.EndArray();
    WriteSpectrum(json, view);
    if (arguments.withCurves) WriteCurves(json, view);
}

// What the command reports: "result", "code" and "text" as jovdiag's other
// failures do, and its exit status.
struct TEventOutcome {
    std::string_view result;
    std::int32_t code = common::JovCode::Other;
    std::string text;
    int exitStatus = 0;
};

std::string NoEventText(int index, int count) {
    // Must come first: with no events the range below would read 0 to -1. With 3 events, index 3
    // gives "there is no event 3: the file holds events 0 to 2".
    if (count == 0) return "the file holds no events";
    if (index < 0 || index >= count) {
        return "there is no event " + std::to_string(index) + ": the file holds events 0 to " +
               std::to_string(count - 1);
    }
    return "event " + std::to_string(index) + " cannot be shown";
}

TEventOutcome OutcomeOf(const TLoad& load, const TDumpModel& model, const viewer::ShockEventView& view, int index) {
    // A failed or rejected load is settled before the view is asked, as ShowEvent hasn't run then
    // and a missing event would hide the real reason.
    switch (load.result) {
        case TDumpResult::Error:
            return {ResultText(load.result), load.code, viewer::ReadErrorText(load.code, load.errorText),
                    ExitStatus(load.result)};
        case TDumpResult::Rejected:
            return {ResultText(load.result), common::JovCode::Other, viewer::RejectedFileText(), ExitStatus(load.result)};
        case TDumpResult::Done: break;
    }
    if (view.HasEvent()) return {ResultText(TDumpResult::Done), common::JovCode::Other, {}, 0};
    // Read and shown by the viewer, but the index names no event of it.
    return {ResultText(TDumpResult::Error), common::JovCode::Other, NoEventText(index, model.eventList.Count()), 1};
}

}  // namespace

int RunEvent(int argc, char** argv) {
    const auto arguments = ParseArguments(argc, argv);
    if (!arguments) return Usage();

    TDumpModel model;
    const TLoad load = LoadFile(arguments->fileName, model);
    ReportLoadError(load);
    viewer::ShockEventView view;
    // A file the viewer rejects shows no event.
    if (load.result == TDumpResult::Done) ShowEvent(view, model, *arguments);

    const TEventOutcome outcome = OutcomeOf(load, model, view, arguments->index);
    // Load failures have been passed to ReportLoadError already, so just the missing event is
    // reported here.
    if (load.result == TDumpResult::Done && outcome.exitStatus != 0) {
        std::fprintf(stderr, "jovdiag: %s\n", outcome.text.c_str());
    }
    JsonWriter json;
    json.BeginObject();
    json.Field("result", outcome.result).Field("code", outcome.code).Field("text", std::string_view(outcome.text));
    // Written after a failure too, so the object keeps the same members, with zero samples and an
    // empty info line where no event is shown; the curves member depends on --curves alone.
    WriteEventFields(json, model, view, *arguments);
    json.EndObject();
    std::fwrite(json.text().data(), 1, json.text().size(), stdout);
    std::fputc('\n', stdout);
    return outcome.exitStatus;
}

}  // namespace jov::jovdiag
