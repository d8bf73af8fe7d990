#include "tools/jovdiag/OpCommand.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ucExceptions.h"
#include "common/ucExceptionsText.h"
#include "devicelink/uPXNJOV420.h"
#include "devicelink/uTransferComPXNJOV420.h"
#include "devicelink/ubBufferData.h"
#include "devicelink/ubRecInfo.h"
#include "devicetool/uControllerPXNJOV420.h"
#include "devicetool/ubTransferFile.h"
#include "devicetool/uTransferFilePXNJOV420.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "tools/jovdiag/HeadlessTile.h"
#include "tools/jovdiag/Json.h"

namespace jov::jovdiag {
namespace {

using devicelink::TJOV420;
using devicelink::TTransferComJOV420;
using devicetool::TControllerJOV420;

constexpr std::string_view kOpUsage =
    "usage: jovdiag op N --port PATH [--out FILE] [--record K]\n"
    "                    [--title TEXT] [--operator TEXT] [--threshold G]\n"
    "                    [--start now|key|at=YYYY-MM-DDTHH:MM:SS]\n"
    "--out FILE with op 12: store the record, then acknowledge the readout\n"
    "operations: 1 3 4 11 12 15 17 18; PINs from JOV_PIN, JOV_NEW_PIN, JOV_MASTER_PIN\n"
    "(0 to 2147483647; op 3 writes JOV_NEW_PIN or keeps the logger's PIN, op 17 without it removes the PIN)\n";

constexpr int kSupportedOps[] = {1, 3, 4, 11, 12, 15, 17, 18};

struct OpOptions {
    int op = 0;
    std::string port;
    std::optional<std::string> out;
    int record = 0;
    std::optional<std::string> title;
    std::optional<std::string> operatorName;
    std::optional<double> threshold;
    std::optional<devicelink::TRecStart> start;
    double startAt = 0;
    // From the environment, read before any port is opened.
    std::optional<std::uint32_t> pin;        // JOV_PIN: unlocks the logger
    std::optional<std::uint32_t> newPin;     // JOV_NEW_PIN: the PIN operations 3 and 17 write
    std::optional<std::uint32_t> masterPin;  // JOV_MASTER_PIN: tried by the PIN status read
};

struct Failure {
    std::string message;
};

// --------------------------------------------------------------- options

int parseInt(std::string_view text, const char* what) {
    const std::int32_t a = platform::StrToIntDef(text, 0);
    if (a != platform::StrToIntDef(text, -1)) throw Failure{std::string("bad ") + what + ": " + std::string(text)};
    return a;
}

double parseStartTime(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    const std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) {
        throw Failure{"bad start time: " + copy};
    }
    platform::TDateTime date = 0;
    platform::TDateTime time = 0;
    if (!platform::TryEncodeDate(y, mo, d, date) || !platform::TryEncodeTime(h, mi, s, 0, time)) {
        throw Failure{"bad start time: " + copy};
    }
    return date + time;
}

void parseStart(std::string_view text, OpOptions& options) {
    if (text == "now") {
        options.start = devicelink::TRecStart::tRECSTART_IMMEDIATELY;
    } else if (text == "key") {
        options.start = devicelink::TRecStart::tRECSTART_BY_KEY;
    } else if (text.rfind("at=", 0) == 0) {
        options.start = devicelink::TRecStart::tRECSTART_BY_TIME;
        options.startAt = parseStartTime(text.substr(3));
    } else {
        throw Failure{"bad --start: " + std::string(text)};
    }
}

// A PIN from the environment: unset or empty gives nothing; anything but
// decimal digits for a number from 0 to 2147483647 (the largest PIN the
// device tool's set-up page takes) is refused. The message names the
// variable, never its value: it may be someone's PIN.
std::optional<std::uint32_t> pinFromEnvironment(const char* name) {
    constexpr std::uint32_t kMaxPin = 2147483647;
    const char* text = std::getenv(name);
    if (text == nullptr || *text == 0) return std::nullopt;
    const Failure refused{std::string("bad ") + name + ": not a whole number from 0 to 2147483647"};
    std::uint64_t value = 0;
    for (const char* c = text; *c != 0; ++c) {
        if (*c < '0' || *c > '9') throw refused;
        value = value * 10 + static_cast<std::uint64_t>(*c - '0');
        if (value > kMaxPin) throw refused;
    }
    return static_cast<std::uint32_t>(value);
}

OpOptions parseOptions(int argc, char** argv) {
    if (argc < 2) throw Failure{"missing operation number"};
    OpOptions options;
    options.op = parseInt(argv[1], "operation number");
    for (int i = 2; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (i + 1 >= argc) throw Failure{"missing value of " + std::string(flag)};
        const std::string_view value = argv[++i];
        if (flag == "--port") {
            options.port = value;
        } else if (flag == "--out") {
            options.out = std::string(value);
        } else if (flag == "--record") {
            options.record = parseInt(value, "record index");
        } else if (flag == "--title") {
            options.title = std::string(value);
        } else if (flag == "--operator") {
            options.operatorName = std::string(value);
        } else if (flag == "--threshold") {
            const double g = platform::StrToFloatDef(value, -1.0);
            if (!(g >= 0)) throw Failure{"bad --threshold: " + std::string(value)};
            options.threshold = g;
        } else if (flag == "--start") {
            parseStart(value, options);
        } else {
            throw Failure{"unknown option " + std::string(flag)};
        }
    }
    if (options.port.empty()) throw Failure{"missing --port"};
    if (options.out && options.op != 12) throw Failure{"--out stores a readout: operation 12 only"};
    if (options.out && options.out->empty()) throw Failure{"--out needs a file name"};
    bool supported = false;
    for (int op : kSupportedOps) supported = supported || op == options.op;
    if (!supported) throw Failure{"operation " + std::to_string(options.op) + " is not offered here"};
    options.pin = pinFromEnvironment("JOV_PIN");
    options.newPin = pinFromEnvironment("JOV_NEW_PIN");
    options.masterPin = pinFromEnvironment("JOV_MASTER_PIN");
    return options;
}

// --------------------------------------------------------------- controller

// The device tool's own controller, run by a tile without a window.
struct Session {
    explicit Session(const std::string& port) : tile(port) {}
    std::unique_ptr<TControllerJOV420> controller = devicetool::TController::Create<TControllerJOV420>();
    HeadlessTile tile;

    TJOV420& model() { return controller->jov(); }
    TJOV420& work() { return controller->workJov(); }
};

struct OpOutcome {
    bool done = false;
    int code = 0;
};

// Runs one operation as the device tool's controller offers it; the tile
// waits for the transfer's final message.
OpOutcome runOperation(Session& session, int op, const OpOptions& options) {
    TControllerJOV420& controller = *session.controller;
    HeadlessTile& tile = session.tile;
    switch (op) {
        case 1: controller.readDeviceConfiguration(tile); break;
        case 3: controller.startRecord(tile); break;
        case 4: controller.stopDeviceRecord(tile); break;
        case 11: controller.readRecordNumber(tile); break;
        case 12: controller.readRecordFile(tile, false); break;
        case 15: controller.readDevicePinStatus(tile); break;
        // Setting or removing the PIN: without JOV_NEW_PIN it is removed.
        case 17:
            if (options.newPin) {
                controller.setDevicePinMaster(tile, static_cast<std::int32_t>(*options.newPin));
            } else {
                controller.removeDevicePin(tile);
            }
            break;
        case 18: controller.acknowledgeReadout(tile, false); break;
        default: return {false, common::JovCode::Other};
    }
    return {tile.outcome().done, tile.outcome().code};
}

// The final message of a transfer that is not a device operation (the
// data file writer): its code and the failure text it left.
struct StepOutcome {
    bool ran = false;
    bool done = false;
    int code = 0;
    std::string text;
};

// For tests that interrupt a save at the moment its file is created: with
// JOVDIAG_STOP_AFTER_CREATE set, the process stops itself (SIGSTOP) once the
// writer's temporary file exists and before anything is written to it.
devicetool::TTargetFileOptions diagTargetFileOptions() {
    devicetool::TTargetFileOptions options;
    if (std::getenv("JOVDIAG_STOP_AFTER_CREATE") != nullptr) options.afterCreate = [] { ::kill(::getpid(), SIGSTOP); };
    return options;
}

// Stores the read-out samples as the data file `out` through the writer
// thread, as the device tool does after a readout. The controller's own
// readSaveFile names the file itself and refuses a name that is taken;
// here the name is given, and the writer never replaces a file: an
// existing `out` fails with code 0 ("File exists"). A record without
// samples is stored as the device tool stores it (a file without rows), and
// the step's text says so.
StepOutcome storeRecord(Session& session, const std::string& out) {
    TControllerJOV420& controller = *session.controller;
    auto& buffers = static_cast<devicelink::TBufferDataMemList&>(*controller.getBufferDataList());
    const bool withoutSamples = !devicetool::HoldsSamples(buffers);
    common::SplitFileName(buffers.FileNameEx, out);
    auto param = std::make_unique<devicetool::TTransferFileParamJOV420>();
    param->sParam = session.tile.ComPort();
    param->nCommand = devicetool::DeviceOperationInfo(devicetool::TDeviceOperation::readSaveFile).nCommand;
    auto writer = std::make_unique<devicetool::TTransferFileJOV420>(std::move(param));
    writer->setTargetFileOptions(diagTargetFileOptions());
    controller.setTransfer(std::move(writer));
    std::string answer;
    session.tile.Execute(controller, devicetool::TfreTaskKind::tftkSAVEDATA, answer);
    const TaskOutcome& written = session.tile.outcome();
    if (written.done) return {true, true, 0, withoutSamples ? devicetool::kNoSamplesText : std::string()};
    if (!written.started) {
        controller.setTransfer(nullptr);
        return {true, false, common::JovCode::Other, "the writer did not start"};
    }
    std::string text = written.detail;
    if (text.empty()) text = common::GetExceptionText(written.code);
    return {true, false, written.code, text};
}

// "result" ("done", "error", or "skipped" when an earlier step failed),
// "code" and "text" of one step.
void stepFields(JsonWriter& json, const StepOutcome& step) {
    json.Field("result", !step.ran ? "skipped" : step.done ? "done" : "error");
    json.Field("code", step.code).Field("text", std::string_view(step.text));
}

// The operations that run before the one asked for, as the device tool runs
// them: the configuration read gives the model, the record list the record.
std::vector<int> operationChain(int op) {
    switch (op) {
        case 3:
        case 4:
        case 17: return {1, op};
        case 11: return {1, 11};
        case 12: return {1, 11, 12};
        default: return {op};
    }
}

void applyMissionOptions(const OpOptions& options, TJOV420& m) {
    if (options.title) m.MISSION_TEXT = *options.title;
    if (options.operatorName) m.OPERATOR_TEXT = *options.operatorName;
    if (options.threshold) m.SHOCK_LEVEL = *options.threshold;
    if (options.start) {
        m.REC_START = *options.start;
        if (*options.start == devicelink::TRecStart::tRECSTART_BY_TIME) m.REC_STARTTIME = {true, options.startAt};
    }
}

// Prepares the models for the next operation of the chain; false when the
// record to read does not exist.
bool prepareStep(const OpOptions& options, int step, Session& session) {
    if (options.pin) {
        session.model().Password = *options.pin;
        session.work().Password = *options.pin;
    }
    if (step == 3) {
        applyMissionOptions(options, session.model());
        // As the device tool starts a mission: the set-up page's PIN when
        // one is given, else the logger keeps the PIN it has.
        session.model().NewPassword = options.newPin.value_or(session.model().Password);
    }
    if (step == 12) {
        auto* records = session.controller->getRecInfoList();
        if (options.record < 0 || options.record >= records->Count()) return false;
        for (int i = 0; i < records->Count(); ++i) records->getItem(i)->bSelected = i == options.record;
    }
    return true;
}

// --------------------------------------------------------------- JSON

constexpr const char* kStateNames[] = {
    "tSTATE_POWERUP",       "tSTATE_ALARM",      "tSTATE_ACOK",         "tSTATE_CHARGING",
    "tSTATE_RECV",          "tSTATE_MEASURED",   "tSTATE_FORMATTING",   "tSTATE_FORMATTED",
    "tSTATE_PIN_DEVICE_OK", "tSTATE_PIN_CAL_OK", "tSTATE_PIN_SHOCK_OK", "tSTATE_FACTORY",
};
constexpr const char* kState2Names[] = {
    "tSTATE2_MEM_EMPTY",   "tSTATE2_MEM_FULL",   "tSTATE2_REC_ACTIVE",
    "tSTATE2_REC_PREPARE", "tSTATE2_PIN_DEVICE", "tSTATE2_ACK_READOUT",
};
constexpr const char* kShockModeNames[] = {"tSHOCKMODE_ADXL345_1", "tSHOCKMODE_ADXL345_2", "tSHOCKMODE_ADXL372_HI",
                                           "tSHOCKMODE_ADXL372_LO"};
constexpr const char* kRecStartNames[] = {"tRECSTART_IMMEDIATELY", "tRECSTART_BY_TIME", "tRECSTART_BY_KEY"};

template <std::size_t N>
void namesOfBits(JsonWriter& json, unsigned bits, const char* const (&names)[N]) {
    json.BeginArray();
    for (std::size_t n = 0; n < N; ++n) {
        if ((bits >> n) & 1u) json.String(names[n]);
    }
    json.EndArray();
}

void modelJson(JsonWriter& json, const TJOV420& w) {
    json.BeginObject();
    json.Field("sn", w.SN).Field("class", w.ID.MCLASS).Field("version", w.ID.VER).Field("version_pc", w.ID.VER_PC);
    json.Key("state");
    namesOfBits(json, w.STATE.bits(), kStateNames);
    json.Key("state2");
    namesOfBits(json, w.STATE2.bits(), kState2Names);
    json.Field("shock_mode", kShockModeNames[static_cast<int>(w.SHOCK_MODE) & 3]);
    json.Field("rec_start", kRecStartNames[static_cast<int>(w.REC_START) % 3]);
    json.Field("shock_level", w.SHOCK_LEVEL).Field("rec_rate", w.REC_RATE);
    json.Field("mission_text", std::string_view(w.MISSION_TEXT)).Field("operator_text", std::string_view(w.OPERATOR_TEXT));
    json.Field("has_pin", w.HAS_PIN).Field("pin_locked", w.PIN_LOCKED);
    json.Key("channels").BeginArray();
    for (int ch = 0; ch < devicelink::kChannelCount; ++ch) {
        json.BeginObject();
        json.Field("channel", ch).Field("fitted", w.MEASUREMENTS.channels[static_cast<std::size_t>(ch)].bEnabled);
        json.Field("name", std::string_view(w.getChName(ch))).Field("unit", std::string_view(w.getChUnit(ch)));
        json.Field("value", w.getChValue(ch));
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

void recordsJson(JsonWriter& json, devicelink::TBaseRecInfoList& records) {
    json.Key("records").BeginArray();
    for (int i = 0; i < records.Count(); ++i) {
        const auto* rec = records.getItem(i);
        json.BeginObject();
        json.Field("first_page", rec->getFirstPage()).Field("last_page", rec->getLastPage());
        json.Field("start_page", rec->getStartPage()).Field("start_time", rec->getStartTime());
        json.Field("page_count", rec->getPageCount());
        json.EndObject();
    }
    json.EndArray();
}

}  // namespace

int RunOpCommand(int argc, char** argv, std::FILE* out, std::FILE* err) {
    OpOptions options;
    try {
        options = parseOptions(argc, argv);
        if (options.masterPin) devicelink::MasterPIN.store(*options.masterPin);
    } catch (const Failure& failure) {
        std::fprintf(err, "jovdiag op: %s\n%.*s", failure.message.c_str(), static_cast<int>(kOpUsage.size()),
                     kOpUsage.data());
        return 2;
    }

    Session session(options.port);
    OpOutcome outcome{true, 0};
    std::string failureText;
    for (int step : operationChain(options.op)) {
        if (!prepareStep(options, step, session)) {
            outcome = {false, common::JovCode::Other};
            failureText = "no record " + std::to_string(options.record);
            break;
        }
        outcome = runOperation(session, step, options);
        if (!outcome.done) {
            failureText = "operation " + std::to_string(step) + ": " + common::GetExceptionText(outcome.code);
            break;
        }
    }

    // With --out the readout is stored, and the logger learns that it was
    // read out (operation 18) only once the writer reported the file
    // complete.
    StepOutcome file;
    StepOutcome ack;
    std::string text = outcome.done ? std::string() : common::GetExceptionText(outcome.code);
    if (options.out && outcome.done) {
        file = storeRecord(session, *options.out);
        if (file.done) {
            const OpOutcome acked = runOperation(session, devicelink::TTransferComJOV420::opAckReadout, options);
            ack = {true, acked.done, acked.code, acked.done ? std::string() : common::GetExceptionText(acked.code)};
        }
        const StepOutcome& failed = !file.done ? file : ack;
        if (!failed.done) {
            outcome = {false, failed.code};
            text = failed.text;
            failureText = (&failed == &file ? "storing " + *options.out : std::string("operation 18")) + ": " + text;
        }
    }

    JsonWriter json;
    json.BeginObject();
    json.Field("op", options.op).Field("result", outcome.done ? "done" : "error").Field("code", outcome.code);
    json.Field("text", std::string_view(text));
    if (options.out) {
        json.Key("file").BeginObject().Field("path", std::string_view(*options.out));
        stepFields(json, file);
        json.EndObject();
        json.Key("ack").BeginObject();
        stepFields(json, ack);
        json.EndObject();
    }
    json.Key("model");
    modelJson(json, session.work());
    if (options.op == 11) recordsJson(json, *session.controller->getRecInfoList());
    json.EndObject();
    std::fprintf(out, "%s\n", json.text().c_str());
    if (outcome.done) return 0;
    std::fprintf(err, "jovdiag op: %s\n", failureText.c_str());
    return 1;
}

}  // namespace jov::jovdiag
