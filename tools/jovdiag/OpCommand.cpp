#include "tools/jovdiag/OpCommand.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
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
#include "devicetool/uTransferFilePXNJOV420.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "tools/jovdiag/Json.h"

namespace jov::jovdiag {
namespace {

using devicelink::TJOV420;
using devicelink::TTransferComJOV420;

constexpr std::string_view kOpUsage =
    "usage: jovdiag op N --port PATH [--out FILE] [--record K]\n"
    "                    [--title TEXT] [--operator TEXT] [--threshold G]\n"
    "                    [--start now|key|at=YYYY-MM-DDTHH:MM:SS]\n"
    "--out FILE with op 12: store the record, then acknowledge the readout\n"
    "operations: 1 3 4 11 12 15 17 18; PINs from JOV_PIN, JOV_NEW_PIN, JOV_MASTER_PIN\n";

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
    return options;
}

// A PIN from the environment; unset or not a number gives nothing.
std::optional<std::uint32_t> pinFromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == 0) return std::nullopt;
    return static_cast<std::uint32_t>(parseInt(text, name));
}

// --------------------------------------------------------------- controller

// The device tool's controller as far as the operations need it.
class DiagController final : public devicelink::TBaseController {
public:
    DiagController() {
        FJov = std::make_unique<TJOV420>();
        FWorkJov = std::make_unique<TJOV420>();
        FRecInfoList = std::make_unique<devicelink::TRecInfoList>();
        FBuffers = std::make_unique<devicelink::TBufferDataMemList>(this);
    }
    ~DiagController() override { setTransfer(nullptr); }

    TJOV420& model() { return static_cast<TJOV420&>(*FJov); }
    TJOV420& work() { return static_cast<TJOV420&>(*FWorkJov); }

    devicelink::TBaseRecInfoListRef getREF_RecInfoList() const override {
        return [] { return std::make_unique<devicelink::TRecInfoList>(); };
    }
    devicelink::TBaseRecInfoList* getRecInfoList() override { return FRecInfoList.get(); }
    devicelink::TBaseRecInfoRef getREF_RecInfo() const override {
        return [] { return std::make_unique<devicelink::TRecInfoJOV>(); };
    }
    devicelink::TBaseRecInfo* getActiveRecInfo() override {
        for (int index = FRecInfoList->Count() - 1; index >= 0; --index) {
            if (FRecInfoList->getItem(index)->bSelected) return FRecInfoList->getItem(index);
        }
        return FRecInfoList->getItem(0);
    }
    devicelink::TBasePageList* getPageList() override { return nullptr; }
    bool canReadMemoryFirst() const override { return false; }
    devicelink::TBaseFileRef getREF_JovFile() const override { return {}; }
    devicelink::TBaseBufferDataListRef getREF_BufferDataList() const override {
        return [](devicelink::TBaseController* owner) { return std::make_unique<devicelink::TBufferDataMemList>(owner); };
    }
    devicelink::TBaseBufferDataList* getBufferDataList() override { return FBuffers.get(); }
    void checkAutostart() override {}

private:
    std::unique_ptr<devicelink::TRecInfoList> FRecInfoList;
    std::unique_ptr<devicelink::TBufferDataMemList> FBuffers;
};

struct OpOutcome {
    bool done = false;
    int code = 0;
};

// Runs one operation on its transfer thread and waits for the final message.
OpOutcome runOperation(DiagController& controller, int op, const std::string& port) {
    auto window = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration(window);
    auto param = std::make_unique<devicelink::TTransferComParamJOV420>();
    param->nCommand = op;
    param->sParam = port;
    controller.setTransfer(std::make_unique<TTransferComJOV420>(std::move(param)));
    if (!controller.startTransfer(registration.handle(), 0)) return {false, common::JovCode::Other};
    platform::Message message;
    while (!window->waitNext(message, std::chrono::seconds(1)) || message.wParam == devicelink::THREAD_PROGRESS) {
    }
    controller.finishTransfer();
    return {message.wParam == devicelink::THREAD_DONE,
            message.wParam == devicelink::THREAD_DONE ? 0 : static_cast<int>(message.lParam)};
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
// thread, as the device tool does after a readout. The writer never
// replaces a file: an existing `out` fails with code 0 ("File exists").
StepOutcome storeRecord(DiagController& controller, const std::string& out) {
    auto& buffers = static_cast<devicelink::TBufferDataMemList&>(*controller.getBufferDataList());
    common::SplitFileName(buffers.FileNameEx, out);
    auto window = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration(window);
    auto param = std::make_unique<devicetool::TTransferFileParamJOV420>();
    param->nCommand = 12;
    auto writer = std::make_unique<devicetool::TTransferFileJOV420>(std::move(param));
    writer->setTargetFileOptions(diagTargetFileOptions());
    controller.setTransfer(std::move(writer));
    if (!controller.startTransfer(registration.handle(), 0)) {
        return {true, false, common::JovCode::Other, "the writer did not start"};
    }
    platform::Message message;
    while (!window->waitNext(message, std::chrono::seconds(1)) || message.wParam == devicelink::THREAD_PROGRESS) {
    }
    std::string text = controller.transfer()->ErrorText();
    controller.finishTransfer();
    if (message.wParam == devicelink::THREAD_DONE) return {true, true, 0, {}};
    const int code = static_cast<int>(message.lParam);
    if (text.empty()) text = common::GetExceptionText(code);
    return {true, false, code, text};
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
bool prepareStep(const OpOptions& options, int step, DiagController& controller) {
    const auto pin = pinFromEnvironment("JOV_PIN");
    if (pin) {
        controller.model().Password = *pin;
        controller.work().Password = *pin;
    }
    if (step == 3) applyMissionOptions(options, controller.model());
    if (step == 17) controller.work().NewPassword = pinFromEnvironment("JOV_NEW_PIN").value_or(0);
    if (step == 12) {
        auto* records = controller.getRecInfoList();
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
        if (const auto master = pinFromEnvironment("JOV_MASTER_PIN")) devicelink::MasterPIN.store(*master);
    } catch (const Failure& failure) {
        std::fprintf(err, "jovdiag op: %s\n%.*s", failure.message.c_str(), static_cast<int>(kOpUsage.size()),
                     kOpUsage.data());
        return 2;
    }

    DiagController controller;
    OpOutcome outcome{true, 0};
    std::string failureText;
    for (int step : operationChain(options.op)) {
        if (!prepareStep(options, step, controller)) {
            outcome = {false, common::JovCode::Other};
            failureText = "no record " + std::to_string(options.record);
            break;
        }
        outcome = runOperation(controller, step, options.port);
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
        file = storeRecord(controller, *options.out);
        if (file.done) {
            const OpOutcome acked = runOperation(controller, devicelink::TTransferComJOV420::opAckReadout, options.port);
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
    modelJson(json, controller.work());
    if (options.op == 11) recordsJson(json, *controller.getRecInfoList());
    json.EndObject();
    std::fprintf(out, "%s\n", json.text().c_str());
    if (outcome.done) return 0;
    std::fprintf(err, "jovdiag op: %s\n", failureText.c_str());
    return 1;
}

}  // namespace jov::jovdiag
