/*
 * Loads a data file and streams three of its tables as one JSON object, with an array of row
 * objects under each key. RunTables parses the arguments, loads the file, applies the band if one
 * was given and then lets one TRowWriter print the tables in turn. Each row carries its fields by
 * name, then an alarms array naming the columns whose cells show an alarm. The exits for bad
 * arguments and a failed load come before the first write to out.
 */
#include "tools/jovdiag/TablesCommand.h"

#include <optional>
#include <string>
#include <string_view>

#include "tools/jovdiag/Json.h"
#include "tools/jovdiag/ViewerLoad.h"
#include "viewer/ViewerSettings.h"
#include "viewer/uLoadPipeline.h"
#include "viewer/uTableRules.h"

namespace jov::jovdiag {
namespace {

using platform::MemTable;
using namespace jov::viewer;

struct TArguments {
    std::string fileName;
    std::optional<double> fromMs;
    std::optional<double> toMs;
};

std::optional<TArguments> ParseArguments(int argc, char** argv) {
    TArguments args;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A trailing --from or --to has no value and falls through to the last branch, which
        // rejects it, as it does a second file name.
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
    // A band needs both ends, so one end alone is a usage error.
    if (args.fileName.empty() || args.fromMs.has_value() != args.toMs.has_value()) return std::nullopt;
    return args;
}

class TRowWriter {
public:
    TRowWriter(std::FILE* out, TLoadPipeline& pipeline, const TViewerSettings& settings)
        : out_(out), pipeline_(pipeline), settings_(settings) {}

    // The first table opens the object and later ones start with a comma; the caller writes the
    // closing brace after the last. A table that is not active prints as an empty array.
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
        // Collected apart while the fields are streamed, because the array follows the last field.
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
            // Null cells have already moved on to the next field, so the alarm test sees a real
            // value.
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

}  // namespace

int RunTables(int argc, char** argv, std::FILE* out, std::FILE* err) {
    const auto args = ParseArguments(argc, argv);
    if (!args) {
        std::fputs("usage: jovdiag tables FILE [--from MS --to MS]\n", err);
        return 2;
    }
    // Declared before load, which borrows it, so that it is destroyed after it.
    const TViewerSettings settings;
    TViewerLoad load(settings);
    if (const int status = load.Load(args->fileName, err); status != 0) return status;
    TLoadPipeline& pipeline = load.Pipeline();
    // ParseArguments lets fromMs through only together with toMs, so testing one covers both.
    if (args->fromMs) load.ApplyBand(*args->fromMs, *args->toMs);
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
