/*
 * Turns each logger action into a command number and a task kind, both looked up in one table, and
 * lets the device tile execute them with a transfer object made for that run. PIN actions put the
 * new password into both logger objects before the operation starts. changeConfiguration only
 * prepares the logger object and the tile texts; it starts no transfer. readSaveFile follows its
 * own path: it settles the file name first, stores it in the sample buffers and then executes with
 * a file transfer instead of the COM transfer.
 */
#include "devicetool/uControllerPXNJOV420.h"

#include <array>
#include <cmath>
#include <vector>
#include <exception>

#include "common/ubJovID.h"
#include "common/ucConvert.h"
#include "common/ucJovDateTime.h"
#include "common/ucJovReg.h"
#include "common/ucWinTools.h"
#include "devicelink/ubBufferData.h"
#include "devicelink/ubJovPortList.h"
#include "devicelink/ubRecInfo.h"
#include "devicelink/uTransferComPXNJOV420.h"
#include "devicetool/uDeviceInfo.h"
#include "devicetool/udfJovxFile.h"
#include "devicetool/uTransferFilePXNJOV420.h"
#include "platform/folders.h"
#include "platform/format.h"

namespace jov::devicetool {

using devicelink::TJOV420;
using Op = TDeviceOperation;
using K = TfreTaskKind;

namespace {

// The entries must stand in the order of TDeviceOperation, because DeviceOperationInfo uses the
// enum value as the index; a new operation goes to the same place in both. Each entry gives the
// command number, the task without and with a following start, and whether the controller's own
// sParam is set. readRecordFile, for example, sends command 12 and runs tftkREADOUT, or
// tftkREADOUTSTART when inStart is true. Operations that never start afterwards repeat the same
// task kind.
constexpr std::array<TDeviceOperationInfo, 20> kOperations = {{
    {Op::readDevicePinStatus, "readDevicePinStatus", 15, K::tftkREADPIN, K::tftkREADPIN, true},
    {Op::unlockDevicePin, "unlockDevicePin", 16, K::tftkUNLOCKPIN, K::tftkUNLOCKPIN, true},
    {Op::removeDevicePin, "removeDevicePin", 17, K::tftkREMOVEPIN, K::tftkREMOVEPIN, true},
    {Op::setDevicePinMaster, "setDevicePinMaster", 17, K::tftkSETPIN, K::tftkSETPIN, true},
    {Op::setDevicePinUsr, "setDevicePinUsr", 17, K::tftkSETPIN, K::tftkSETPIN, true},
    {Op::readDeviceConfiguration, "readDeviceConfiguration", 1, K::tftkREAD, K::tftkREAD, true},
    {Op::readDeviceConfigurationAfterStopOnly, "readDeviceConfigurationAfterStopOnly", 1, K::tftkSTOPII,
     K::tftkSTOPII, true},
    {Op::readDeviceConfigurationAfterStop, "readDeviceConfigurationAfterStop", 1, K::tftkSTOPREADCONFUPDATE,
     K::tftkSTOPREADCONFUPDATEANDSTART, true},
    {Op::UpdateBattery, "UpdateBattery", 1, K::tftkBAT, K::tftkBAT, true},
    {Op::readEnvData, "readEnvData", 1, K::tftkENV, K::tftkENV, true},
    {Op::stopDeviceRecord, "stopDeviceRecord", 4, K::tftkSTOP, K::tftkSTOP, false},
    {Op::readRecordNumber, "readRecordNumber", 11, K::tftkREADRECORDNUMBER, K::tftkREADRECORDNUMBER, false},
    {Op::readRecordNumberAfterStopOnly, "readRecordNumberAfterStopOnly", 11, K::tftkSTOPIII, K::tftkSTOPIII, false},
    {Op::readRecordNumberAfterStop, "readRecordNumberAfterStop", 11, K::tftkSTOPREADCONFUPDATERECNO,
     K::tftkSTOPREADCONFUPDATEANDSTARTRECNO, false},
    {Op::readRecordFileWithStop, "readRecordFileWithStop", 4, K::tftkSTOPREAD, K::tftkSTOPREADSTART, false},
    {Op::readRecordFile, "readRecordFile", 12, K::tftkREADOUT, K::tftkREADOUTSTART, false},
    {Op::startRecord, "startRecord", 3, K::tftkSTART, K::tftkSTART, false},
    {Op::readSaveFile, "readSaveFile", 12, K::tftkSAVEDATA, K::tftkSAVEDATASTART, false},
    {Op::acknowledgeReadout, "acknowledgeReadout", 18, K::tftkACKREADOUT, K::tftkACKREADOUTSTART, false},
    {Op::readDeviceConfigurationAfterStart, "readDeviceConfigurationAfterStart", 1, K::tftkSTARTREAD,
     K::tftkSTARTREAD, true},
}};

constexpr const char* kSetPinCaption = "Set PIN";
constexpr const char* kSetPinPrompt = "PIN:";
constexpr const char* kTestProgramTitle = "JOV420 Test Program ";

// A PIN typed by the user: a whole number from 0 to kMaxUserPin, decimal or
// hexadecimal after "$" as the tool reads numbers elsewhere.
struct TypedPin {
    // Empty both for a refused number and for text that is no number; the refusal text tells the
    // two apart, as it is empty in the second case.
    std::optional<std::int32_t> pin;
    std::string refusal;  // why a number was refused
};

// Accepts leading spaces, one optional sign and then at least one digit up to the end of the text.
// An empty text, a lone sign or a trailing space gives false.
bool IsDecimalNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// Looks at the first character after the spaces only, so the caller must already know that the
// text is a number.
bool IsNegative(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    return first != std::string_view::npos && text[first] == '-';
}

TypedPin ParseTypedPin(const std::string& text) {
    // Parsing twice with different defaults shows whether the text was a number at all: a real
    // number gives the same result both times, while a failure gives 0 and -1. So "0" and "-1" are
    // still recognised as typed values. "abc" differs and is no number, and "3000000000" differs
    // but is decimal, so it is refused as too large.
    const std::int32_t a = platform::StrToIntDef(text, 0);
    const std::int32_t b = platform::StrToIntDef(text, -1);
    if (a == b) {
        if (a < 0) return {std::nullopt, "The PIN must not be negative."};
        return {a, {}};
    }
    // Not a 32-bit number: a decimal beyond the range is refused with a
    // reason, anything else is no number at all.
    if (!IsDecimalNumber(text)) return {};
    if (IsNegative(text)) return {std::nullopt, "The PIN must not be negative."};
    return {std::nullopt, "The PIN is too large (at most " + std::to_string(kMaxUserPin) + ")."};
}

}  // namespace

std::span<const TDeviceOperationInfo> DeviceOperationTable() { return kOperations; }

// Indexes the table directly without a range check, so the operation must be one that has an
// entry.
const TDeviceOperationInfo& DeviceOperationInfo(TDeviceOperation operation) {
    return kOperations[static_cast<std::size_t>(operation)];
}

TControllerJOV420::TControllerJOV420(TControllerServices services) : FServices(std::move(services)) {
    // runOperation, changeConfiguration and readSaveFile dereference the clock without a check, so
    // a missing one is replaced here.
    if (FServices.clock == nullptr) FServices.clock = &platform::SystemClock::instance();
}

void TControllerJOV420::AfterConstruction() {
    TController::AfterConstruction();
    // Both objects are made as TJOV420 because jov() and workJov() cast to that type without a
    // runtime check.
    FJov = std::make_unique<TJOV420>();
    FWorkJov = std::make_unique<TJOV420>();
    auto& search = devicelink::JovPortSearch();
    // The port search is given a single device class, JOV420, with 0.0 and 3.0 as its version
    // bounds.
    search.SetValidClassCount(1);
    search.SetValidClass(0, common::kClassJOV420, common::MakeVersion(0, 0), common::MakeVersion(3, 0));
}

devicelink::TBaseRecInfoListRef TControllerJOV420::getREF_RecInfoList() const {
    return [] { return std::make_unique<devicelink::TRecInfoList>(); };
}

devicelink::TBaseRecInfoRef TControllerJOV420::getREF_RecInfo() const {
    return [] { return std::make_unique<devicelink::TRecInfoJOV>(); };
}

devicelink::TBaseFileRef TControllerJOV420::getREF_JovFile() const {
    return [] { return std::make_unique<TJov2File>(); };
}

devicelink::TBaseBufferDataListRef TControllerJOV420::getREF_BufferDataList() const {
    // readSaveFile casts the buffer list to TBufferDataMemList and gives up on another type, so
    // the two must change together.
    return [](devicelink::TBaseController* owner) { return std::make_unique<devicelink::TBufferDataMemList>(owner); };
}

std::string TControllerJOV420::getAppName(int idx) const {
    switch (idx) {
        case 0:
            return "JOV420 ";
        case 1:
            return std::string(kTestProgramTitle) + "V" + common::GetFileVersionText(platform::ProgramPath());
        default:
            return {};
    }
}

// The static_cast holds only while the base class hands out the objects made in AfterConstruction.
TJOV420& TControllerJOV420::jov() const { return static_cast<TJOV420&>(*getJov()); }
TJOV420& TControllerJOV420::workJov() const { return static_cast<TJOV420&>(*getWorkJov()); }

// --------------------------------------------------------------- operations

void TControllerJOV420::runOperation(TDeviceTile& tile, TDeviceOperation operation, bool inStart) {
    const TDeviceOperationInfo& info = DeviceOperationInfo(operation);
    // Operations with setsParam false leave the controller's sParam as it was; the transfer's own
    // parameter gets the tile's port in either case.
    if (info.setsParam) sParam = tile.ComPort();
    auto param = std::make_unique<devicelink::TTransferComParamJOV420>();
    param->sParam = tile.ComPort();
    param->nCommand = info.nCommand;
    // The transfer must be in place before Execute, since the tile is handed this controller to
    // work with. Each run gets a new transfer, so no command number is carried over from the one
    // before.
    setTransfer(std::make_unique<devicelink::TTransferComJOV420>(std::move(param), *FServices.clock,
                                                                 FServices.opener, FServices.dialogs));
    std::string answer;
    tile.Execute(*this, inStart ? info.taskWithStart : info.task, answer);
}

// Writes the PIN to the logger object and to the working copy, so that both hold the same value
// when the operation starts.
void TControllerJOV420::setNewPassword(std::int32_t pin) {
    jov().NewPassword = static_cast<std::uint32_t>(pin);
    workJov().NewPassword = static_cast<std::uint32_t>(pin);
}

void TControllerJOV420::readDevicePinStatus(TDeviceTile& tile) { runOperation(tile, Op::readDevicePinStatus); }
void TControllerJOV420::unlockDevicePin(TDeviceTile& tile) { runOperation(tile, Op::unlockDevicePin); }

void TControllerJOV420::removeDevicePin(TDeviceTile& tile) {
    // A new password of 0 stands for no PIN, and it has to be set before the operation runs.
    setNewPassword(0);
    runOperation(tile, Op::removeDevicePin);
}

TPinRequest TControllerJOV420::setDevicePinMaster(TDeviceTile& tile, std::int32_t inPIN) {
    // Checked before setNewPassword, because the cast to unsigned would turn -1 into 4294967295.
    if (inPIN < 0) return {false, "The PIN must not be negative."};
    setNewPassword(inPIN);
    runOperation(tile, Op::setDevicePinMaster);
    return {true, {}};
}

TPinRequest TControllerJOV420::setDevicePinUsr(TDeviceTile& tile, std::int32_t inPIN) {
    // Without a dialog service, or when the user cancels, the method ends before the passwords are
    // touched and no operation runs.
    if (FServices.dialogs == nullptr) return {};
    const platform::TextQuery query{kSetPinCaption, kSetPinPrompt, std::to_string(inPIN), true};
    const platform::TextAnswer answer = platform::AskAndWait(*FServices.dialogs, query);
    if (!answer) return {};
    const TypedPin typed = ParseTypedPin(*answer);
    // The refusal is empty when the text was no number, so the caller then gets a failure without
    // a reason to show.
    if (!typed.pin) return {false, typed.refusal};
    setNewPassword(*typed.pin);
    runOperation(tile, Op::setDevicePinUsr);
    return {true, {}};
}

void TControllerJOV420::readDeviceConfiguration(TDeviceTile& tile) { runOperation(tile, Op::readDeviceConfiguration); }

void TControllerJOV420::readDeviceConfigurationAfterStopOnly(TDeviceTile& tile) {
    runOperation(tile, Op::readDeviceConfigurationAfterStopOnly);
}

void TControllerJOV420::readDeviceConfigurationAfterStop(TDeviceTile& tile, bool inStart) {
    runOperation(tile, Op::readDeviceConfigurationAfterStop, inStart);
}

void TControllerJOV420::UpdateBattery(TDeviceTile& tile) { runOperation(tile, Op::UpdateBattery); }
void TControllerJOV420::readEnvData(TDeviceTile& tile) { runOperation(tile, Op::readEnvData); }

void TControllerJOV420::stopDeviceRecord(TDeviceTile& tile) {
    tile.SetMissionOperatorDisabledColorBlack();
    runOperation(tile, Op::stopDeviceRecord);
}

void TControllerJOV420::readRecordNumber(TDeviceTile& tile) { runOperation(tile, Op::readRecordNumber); }

void TControllerJOV420::readRecordNumberAfterStopOnly(TDeviceTile& tile) {
    runOperation(tile, Op::readRecordNumberAfterStopOnly);
}

void TControllerJOV420::readRecordNumberAfterStop(TDeviceTile& tile, bool inStart) {
    runOperation(tile, Op::readRecordNumberAfterStop, inStart);
}

void TControllerJOV420::readRecordFileWithStop(TDeviceTile& tile, bool inStart) {
    runOperation(tile, Op::readRecordFileWithStop, inStart);
}

void TControllerJOV420::readRecordFile(TDeviceTile& tile, bool inStart) {
    runOperation(tile, Op::readRecordFile, inStart);
}

void TControllerJOV420::startRecord(TDeviceTile& tile) { runOperation(tile, Op::startRecord); }

void TControllerJOV420::acknowledgeReadout(TDeviceTile& tile, bool inStart) {
    runOperation(tile, Op::acknowledgeReadout, inStart);
}

void TControllerJOV420::readDeviceConfigurationAfterStart(TDeviceTile& tile) {
    runOperation(tile, Op::readDeviceConfigurationAfterStart);
}

// --------------------------------------------------------------- the mission

namespace {

constexpr double kFallbackThreshold = 5.0;

// The logger channels of each limit row, in row order (T, RH, P, L, Pos x..z).
const std::vector<int>& LimitChannels(std::size_t row) {
    // The position in this list is the row index in TMissionSetup::Limits. Row 0 sets three
    // channels at once, 1, 9 and 10; each other row sets one. Channel 5 belongs to no row.
    static const std::vector<int> kChannels[kLimitRowCount] = {{1, 9, 10}, {2}, {3}, {4}, {6}, {7}, {8}};
    return kChannels[row];
}

double ThresholdOf(const std::string& text) {
    // The decimal separator is fixed to a dot, so the result does not depend on the default format
    // settings.
    platform::TFormatSettings dot = platform::DefaultFormatSettings();
    dot.DecimalSeparator = '.';
    // The default of -1 lies below the lower bound, so unreadable text takes the same way as a
    // value out of range. "0.5" and "abc" both give 5.0, while "1" and "1000" are kept.
    const double value = platform::StrToFloatDef(text, -1, dot);
    return value < 1.0 || value > 1000.0 ? kFallbackThreshold : value;
}

// Sets the start condition and the matching tile texts together. An immediate start returns early
// with its own green state; the other two modes share the orange standby state at the end.
void StartOptionOf(const TMissionSetup& setup, TJOV420& cfg, TConfigurationTexts& texts) {
    switch (setup.StartMode) {
        case 1:
            cfg.REC_START = devicelink::TRecStart::tRECSTART_IMMEDIATELY;
            // ConfTime must already be filled, so changeConfiguration sets it before this call.
            texts.missionOperator = texts.ConfTime;
            texts.Start = "Immediately";
            texts.missionOperatorColour = TStateColour::Black;
            texts.activeText = "Active";
            texts.activeColour = TStateColour::Green;
            return;
        case 2:
            cfg.REC_START = devicelink::TRecStart::tRECSTART_BY_KEY;
            texts.missionOperator = "Start by push-button";
            texts.Start = "By Key";
            break;
        default: {
            cfg.REC_START = devicelink::TRecStart::tRECSTART_BY_TIME;
            // Takes the day from StartDate and the time of day from StartTime, dropping whatever
            // else the two hold. A StartDate of 45000.75 with a StartTime of 0.5 gives 45000.5,
            // which is noon of that day.
            cfg.REC_STARTTIME.time = std::floor(setup.StartDate) + (setup.StartTime - std::floor(setup.StartTime));
            cfg.REC_STARTTIME.bValid = true;
            texts.missionOperator = DateTimeText(cfg.REC_STARTTIME.time);
            texts.Start = "At " + texts.missionOperator;
            break;
        }
    }
    texts.missionOperatorColour = TStateColour::Orange;
    texts.activeText = "Standby";
    texts.activeColour = TStateColour::Orange;
}

void AlarmLimitsOf(const TMissionSetup& setup, TJOV420& cfg) {
    // cfg begins as a copy of the logger's present configuration, so the old limits are switched
    // off first. Otherwise a row that is now disabled would keep its earlier alarm.
    cfg.ALARM_LIMITS.cfg = 0;
    for (auto& channel : cfg.ALARM_LIMITS.channels) channel.flag = false;
    for (std::size_t row = 0; row < setup.Limits.size(); ++row) {
        const TLimitRow& limit = setup.Limits[row];
        if (!limit.enabled) continue;
        cfg.ALARM_LIMITS.cfg = 1;
        for (int ch : LimitChannels(row)) {
            auto& channel = cfg.ALARM_LIMITS.channels[static_cast<std::size_t>(ch)];
            channel.flag = true;
            // The row's mode counts from 0 and the channel's from 1, so a row mode of 0 is stored
            // as 1.
            channel.mode = static_cast<std::uint16_t>(limit.mode + 1);
            channel.p1 = static_cast<float>(limit.L1.value);
            channel.p2 = static_cast<float>(limit.L2.value);
        }
    }
}

}  // namespace

// Builds the new configuration in a local copy, so settings not named here keep the values of
// jov(). The display texts are collected alongside, which keeps the tile in line with what is set.
void TControllerJOV420::changeConfiguration(const TMissionSetup& setup, TDeviceTile& tile, bool UseMaster,
                                            std::int32_t InPin) {
    TJOV420 cfg;
    cfg.copyFrom(jov());
    // Without UseMaster the present password is also the new one, so a NewPassword left over from
    // an earlier PIN action does not carry through.
    cfg.NewPassword = UseMaster ? static_cast<std::uint32_t>(InPin) : cfg.Password;

    TConfigurationTexts texts;
    const double threshold = ThresholdOf(setup.LimitText());
    cfg.SHOCK_LEVEL = static_cast<float>(threshold);
    texts.Thershold = platform::FloatToStr(threshold);
    // Mode and text belong together in each case; a ShockMode other than 1 or 2 selects the 15g
    // range.
    switch (setup.ShockMode) {
        case 1:
            cfg.SHOCK_MODE = devicelink::TShockMode::tSHOCKMODE_ADXL372_HI;
            texts.SMode = "+/- 100g, 6400 Hz";
            break;
        case 2:
            cfg.SHOCK_MODE = devicelink::TShockMode::tSHOCKMODE_ADXL372_LO;
            texts.SMode = "+/- 100g, 3200 Hz";
            break;
        default:
            cfg.SHOCK_MODE = devicelink::TShockMode::tSHOCKMODE_ADXL345_1;
            texts.SMode = "+/- 15g, 1600 Hz";
            break;
    }
    texts.ConfTime = DateTimeText(FServices.clock->localNow());
    StartOptionOf(setup, cfg, texts);
    // The rate is in seconds: 600 / 60 gives the 10 minutes of the text, so both lines change
    // together.
    cfg.REC_RATE = 600;
    texts.Rate = "Every 10 minutes";
    cfg.MISSION_TEXT = setup.Title;
    texts.Mission = setup.Title;
    cfg.OPERATOR_TEXT = setup.Operator;
    texts.MOperator = setup.Operator;
    AlarmLimitsOf(setup, cfg);
    // Copied calibration blocks are disabled and marked unchanged, here for the environment values
    // and below for shock.
    for (auto* cal : {&cfg.CAL_ENV_USER, &cfg.CAL_ENV_INT}) {
        cal->bEnabled = false;
        cal->info.CalWriteMode = devicelink::TCalWriteMode::tCWM_UNCHANGED;
    }
    for (auto* cal : {&cfg.CAL_SHOCK_USER, &cfg.CAL_SHOCK_INT}) {
        cal->bEnabled = false;
        cal->info.CalWriteMode = devicelink::TCalWriteMode::tCWM_UNCHANGED;
    }
    // jov() changes only at this point, when the copy is complete; a later startRecord works with
    // these values.
    jov().copyFrom(cfg);
    tile.ShowConfiguration(texts);
}

// --------------------------------------------------------------- the data file

bool TControllerJOV420::readSaveFile(TDeviceTile& tile, bool inStart) {
    // Both results of an earlier call are cleared first, so after a false return FSavedFile is
    // empty and FNamingFailure speaks of this call.
    FSavedFile.reset();
    FNamingFailure.clear();
    auto* buffers = dynamic_cast<devicelink::TBufferDataMemList*>(getBufferDataList());
    // Covers a missing list as well as one of another type.
    if (buffers == nullptr) {
        FNamingFailure = "The controller holds no sample buffers.";
        return false;
    }
    double days = 0;
    // An exception while fetching the active record or converting its start time is taken to mean
    // that there is no record.
    try {
        days = common::TicksToDays(getActiveRecInfo()->getStartTime());
    } catch (const std::exception&) {
        FNamingFailure = "There is no record to store.";
        return false;
    }
    const std::uint32_t serialNumber = tile.SerialNumber();
    const auto name = nameDataFile(serialNumber, days);
    // FNamingFailure holds the reason here, or stays empty when the user cancelled the save
    // dialog.
    if (!name) return false;

    auto param = std::make_unique<TTransferFileParamJOV420>();
    param->sParam = tile.ComPort();
    param->nCommand = DeviceOperationInfo(Op::readSaveFile).nCommand;
    // The chosen name travels with the buffers; the transfer parameter carries only the port and
    // the command.
    buffers->FileNameEx.path = name->path;
    buffers->FileNameEx.name = name->name;
    buffers->FileNameEx.ext = name->ext;
    // Filled before the tile executes, so the entry tells which name was chosen and not how the
    // writing went. The last value is true when the buffers hold no samples.
    FSavedFile = TRecordFileEntry{common::ComposeFileName(*name), days, serialNumber, !HoldsSamples(*buffers)};

    setTransfer(std::make_unique<TTransferFileJOV420>(std::move(param), *FServices.clock));
    std::string answer;
    const auto& info = DeviceOperationInfo(Op::readSaveFile);
    tile.Execute(*this, inStart ? info.taskWithStart : info.task, answer);
    return true;
}

std::optional<common::TFileNameEx> TControllerJOV420::nameDataFile(std::uint32_t serialNumber, double days) {
    FNamingFailure.clear();
    // Settings other than 2 (save dialog) name the file automatically.
    if (common::ReaderSettings.FileMode == 2) return dialogName(serialNumber, days);
    return automaticName(serialNumber, days);
}

std::optional<common::TFileNameEx> TControllerJOV420::automaticName(std::uint32_t serialNumber, double days) {
    common::TFileNameEx name;
    name.path = common::FilePathWithDelim(common::Settings.sRegFileDir);
    name.name = common::BuildDataFileName(common::Settings.sJOV, serialNumber, "", days);
    name.ext = kDataFileExt;
    // An empty folder setting is refused here, before the search for a free name.
    if (name.path.empty()) {
        FNamingFailure = "There is no folder for data files.";
        return std::nullopt;
    }
    // Fails when the plain name and all its numbered variants are taken; no file is named in that
    // case.
    if (!common::MakeUniqueFileName(name)) {
        FNamingFailure = "The file " + common::ComposeFileName(name) + " and its numbered variants _1 to _99 exist.";
        return std::nullopt;
    }
    return name;
}

std::optional<common::TFileNameEx> TControllerJOV420::dialogName(std::uint32_t serialNumber, double days) {
    common::TFileNameEx proposal;
    proposal.path = common::FilePathWithDelim(common::Settings.sRegFileDir);
    proposal.name = common::BuildDataFileName(common::Settings.sJOV, serialNumber, "", days);
    proposal.ext = kDataFileExt;
    // Propose a free name; the writer never replaces a file.
    if (!proposal.path.empty()) common::MakeUniqueFileName(proposal);

    std::string chosen;
    if (!common::JovDlg.SaveJovFile(common::ComposeFileName(proposal), false, chosen)) {
        return std::nullopt;  // cancelled: silently no file
    }
    // The user may pick another name than the free one proposed, so the choice itself is checked.
    if (common::FileExist(chosen)) {
        FNamingFailure = "The file " + chosen + " exists already; it is not replaced.";
        return std::nullopt;
    }
    common::TFileNameEx name;
    common::SplitFileName(name, chosen);
    // The dialog takes only names in existing folders; a service that does
    // not check gets the same answer here.
    if (!common::DirExist(name.path)) {
        FNamingFailure = "The folder " + name.path + " does not exist.";
        return std::nullopt;
    }
    return name;
}

}  // namespace jov::devicetool
