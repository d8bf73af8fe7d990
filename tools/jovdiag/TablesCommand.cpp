#include "tools/jovdiag/TablesCommand.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/format.h"
#include "platform/messages.h"
#include "tools/jovdiag/Json.h"
#include "viewer/ViewerSettings.h"
#include "viewer/uLoadPipeline.h"
#include "viewer/uNavigatorFilter.h"
#include "viewer/uTableRules.h"

namespace jov::jovdiag {
namespace {

using platform::MemTable;
using namespace jov::viewer;

// The window the pipeline talks to: no panel, the box remembered.
class TQuietWindow : public ILoadWindow {
public:
    void ShowProgress(std::string_view, int) override {}
    void ShowErrorBox(const std::string& text) override { box = text; }
    std::string box;
};

struct TArguments {
    std::string fileName;
    std::optional<double> fromMs;
    std::optional<double> toMs;
};

std::optional<double> ParseMs(std::string_view text) {
    const double value = platform::StrToFloatDef(text, NAN);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<TArguments> ParseArguments(int argc, char** argv) {
    TArguments args;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if ((argument == "--from" || argument == "--to") && i + 1 < argc) {
            const auto value = ParseMs(argv[++i]);
            if (!value) return std::nullopt;
            (argument == "--from" ? args.fromMs : args.toMs) = value;
        } else if (args.fileName.empty() && !argument.starts_with("--")) {
            args.fileName = argument;
        } else {
            return std::nullopt;
        }
    }
    if (args.fileName.empty() || args.fromMs.has_value() != args.toMs.has_value()) return std::nullopt;
    return args;
}

// Runs the load as the window does: messages in, until the reader is done.
void RunLoad(TLoadPipeline& pipeline, platform::QueueReceiver& queue, const std::string& fileName) {
    if (!pipeline.OpenDataFile(fileName)) return;
    while (pipeline.State() == TLoadState::Reading) {
        platform::Message message;
        if (!queue.waitNext(message, std::chrono::seconds(1))) continue;
        if (message.msg == datafile::WM_READFILE) pipeline.WMReadFileThread(message.wParam, message.lParam);
    }
}

class TRowWriter {
public:
    TRowWriter(std::FILE* out, TLoadPipeline& pipeline, const TViewerSettings& settings)
        : out_(out), pipeline_(pipeline), settings_(settings) {}

    void Table(std::string_view key, MemTable& table, bool first) {
        Raw(first ? "{" : ",");
        Raw(JsonString(key));
        Raw(":[");
        if (table.Active()) {
            table.SetIndexName(kDateTimeAscIndex);
            for (std::size_t i = 0; i < table.RecordCount(); ++i) Row(table, table.ViewRow(i), i == 0);
        }
        Raw("]");
    }

private:
    void Row(const MemTable& table, MemTable::RowId row, bool first) {
        Raw(first ? "{" : ",{");
        std::string alarms;
        for (int f = 0; f < table.FieldCount(); ++f) {
            const platform::TFieldDef& def = table.FieldDef(f);
            if (f > 0) Raw(",");
            Raw(JsonString(def.Name));
            Raw(":");
            if (table.IsNullAt(row, f)) {
                Raw("null");
                continue;
            }
            switch (def.DataType) {
                case platform::TFieldType::Integer: Raw(JsonNumber(std::int64_t{table.IntegerAt(row, f)})); break;
                case platform::TFieldType::DateTime: Raw(JsonNumber(table.DateTimeAt(row, f))); break;
                case platform::TFieldType::Single: Raw(JsonNumber(table.SingleAt(row, f))); break;
                case platform::TFieldType::Blob: Raw("null"); break;
            }
            if (def.DataType == platform::TFieldType::Single &&
                CellShowsAlarm(ColumnKindOf(def.Name, settings_.ANames), table.SingleAt(row, f), pipeline_.Sensors(),
                               pipeline_.Channels(), pipeline_.TablesResult().Flags)) {
                alarms += alarms.empty() ? "" : ",";
                alarms += JsonString(def.Name);
            }
        }
        Raw(",\"alarms\":[");
        Raw(alarms);
        Raw("]}");
    }

    void Raw(std::string_view text) { std::fwrite(text.data(), 1, text.size(), out_); }

    std::FILE* out_;
    TLoadPipeline& pipeline_;
    const TViewerSettings& settings_;
};

void ApplyBand(TLoadPipeline& pipeline, double fromMs, double toMs) {
    const double start = pipeline.Events().StartTime;
    TNavigatorState& navigator = pipeline.Navigator();
    navigator.Band = {start + fromMs / 86400000.0, start + toMs / 86400000.0};
    TWindowEventIds ids;
    TSelectionState selection;
    TSelectionModel selector(selection);
    TNavigatorFilter filter(pipeline.Tables(), navigator, ids, selection, selector);
    filter.Recompute(pipeline.NavigatorSeries(), true);
}

}  // namespace

int RunTables(int argc, char** argv, std::FILE* out, std::FILE* err) {
    const auto args = ParseArguments(argc, argv);
    if (!args) {
        std::fputs("usage: jovdiag tables FILE [--from MS --to MS]\n", err);
        return 2;
    }
    auto queue = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration(queue);
    TQuietWindow window;
    const TViewerSettings settings;
    TLoadPipeline pipeline(window, registration.handle(), settings, JOV_VERSION_TEXT);
    RunLoad(pipeline, *queue, args->fileName);
    if (pipeline.State() != TLoadState::Shown) {
        const bool rejected = window.box == RejectedFileText();
        std::fprintf(err, "jovdiag: %s\n", window.box.c_str());
        return rejected ? 1 : 2;
    }
    if (args->fromMs) ApplyBand(pipeline, *args->fromMs, *args->toMs);
    TRowWriter writer(out, pipeline, settings);
    TJovTables& tables = pipeline.Tables();
    writer.Table("shocks", tables.ClientDataSet4, true);
    writer.Table("sensors", tables.cldsSensorsGridTemp, false);
    writer.Table("battery", tables.cldsSensorsGridBattery, false);
    std::fputs("}\n", out);
    std::fflush(out);
    return 0;
}

}  // namespace jov::jovdiag
