/*
 * Runs one logger operation per worker command: it detects the device, looks the command number up
 * in a table and calls the handler found there. The configuration read fills the work model and
 * copies it to the device model, which the write, stop, format, list and readout handlers then
 * use. Handlers that change the logger or fetch its records go through a common frame: unlock with
 * the model's PIN, compare serial numbers, do the work, end the session even after an error. The
 * command set exists just while an operation runs, and failures leave as exceptions. The readout
 * hands flash pages in ascending order to the page decoder, which keeps its state in the model.
 */
#include "devicelink/uTransferComPXNJOV420.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/ucExceptions.h"
#include "platform/format.h"

namespace jov::devicelink {

using common::EJov;
namespace JovCode = common::JovCode;

// Tried by ReadPinStatus after the PIN 0 and shown as the initial text of the PIN prompt. It is
// atomic so that another thread can set it while a worker reads it.
std::atomic<std::uint32_t> MasterPIN{0};

namespace {

// Compared with a strict "greater than" for both the PIN support and the readout acknowledgement,
// so a logger reporting exactly this version has neither.
constexpr std::uint16_t kVersion102 = 0x0102;
constexpr std::uint16_t kAlarmNeverWritten = 0xFFFF;
// The two format states the code accepts; FormatMemory treats any other value as a failure.
constexpr std::uint16_t kFormatRunning = 1;
constexpr std::uint16_t kFormatFinished = 2;
constexpr char kUnlockCaption[] = "Unlock Device";
constexpr char kUnlockPrompt[] = "Please enter PIN:";
constexpr char kUnlockRetryPrompt[] = "Wrong PIN! Please try again:";

// Bits count from 0 at the low end: word 0x0005 with n = 2 is shifted to 1 and gives true, with n
// = 1 it is shifted to 2 and gives false.
bool bitSet(std::uint16_t word, int n) { return ((word >> n) & 1u) != 0; }

// Looks at the state last stored in the model and asks the logger nothing. The answer is as old as
// the last tryUnlock or state read, so refresh STATE before relying on it.
bool unlocked(const TJOV420& m) { return m.STATE.contains(TStateItem::tSTATE_PIN_DEVICE_OK); }

// Counterpart of recStartOfCode; change both together. A start mode without its own case is
// written as 0, the immediate start.
std::uint16_t recStartCode(TRecStart start) {
    switch (start) {
        case TRecStart::tRECSTART_BY_TIME: return 1;
        case TRecStart::tRECSTART_BY_KEY: return 2;
        default: return 0;
    }
}

// Only the two low bits count: 0x0006 gives 2, start by key. The values 0 and 3 both read as an
// immediate start.
TRecStart recStartOfCode(std::uint16_t cfg) {
    switch (cfg & 3u) {
        case 1: return TRecStart::tRECSTART_BY_TIME;
        case 2: return TRecStart::tRECSTART_BY_KEY;
        default: return TRecStart::tRECSTART_IMMEDIATELY;
    }
}

// A PIN as the prompt accepts it: a whole number from 0 to 2147483647
// (decimal, or hexadecimal after "$"), as the user and master PINs are.
// Nothing for any other text: a negative number or one beyond that range is
// never wrapped into a 32-bit PIN.
std::optional<std::uint32_t> pinOfAnswer(const std::string& text) {
    const auto value = platform::TryStrToInt(text);
    if (!value || *value < 0) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

}  // namespace

// --------------------------------------------------------------- the table

const TTransferComJOV420::OperationSpec* TTransferComJOV420::findOperation(int nCommand) {
    // The table has static storage, so the returned pointer stays valid after the call. The search
    // takes the first match, which means a number must not appear twice. A new operation needs a
    // row here, as IsKnownOperation and executeCommand both decide by this table.
    static constexpr OperationSpec kOperations[] = {
        {opReadConfig, &TTransferComJOV420::OpReadConfig},
        {opWriteConfigStart, &TTransferComJOV420::OpWriteConfigStart},
        {opStopRecord, &TTransferComJOV420::OpStopRecord},
        {opWriteConfig, &TTransferComJOV420::OpWriteConfig},
        {opFormat, &TTransferComJOV420::OpFormat},
        {opNothing9, &TTransferComJOV420::OpNothing},
        {opNothing10, &TTransferComJOV420::OpNothing},
        {opRecordList, &TTransferComJOV420::OpRecordList},
        {opReadRecord, &TTransferComJOV420::OpReadRecord},
        {opWriteDevicePin, &TTransferComJOV420::OpWriteDevicePin},
        {opNothing14, &TTransferComJOV420::OpNothing},
        {opReadPinStatus, &TTransferComJOV420::OpReadConfigAndPin},
        {opUnlockPrompt, &TTransferComJOV420::OpUnlockPrompt},
        {opWriteWorkPin, &TTransferComJOV420::OpWriteWorkPin},
        {opAckReadout, &TTransferComJOV420::OpAckReadout},
    };
    for (const auto& entry : kOperations) {
        if (entry.no == nCommand) return &entry;
    }
    return nullptr;
}

bool TTransferComJOV420::IsKnownOperation(int nCommand) { return findOperation(nCommand) != nullptr; }

// --------------------------------------------------------------- frame

TTransferComJOV420::TTransferComJOV420(std::unique_ptr<TBaseTransferParam> param, platform::Clock& clock,
                                       PortOpener opener, platform::DialogService* dialogs)
    : TTransferCom(std::move(param), clock, std::move(opener)), FDialogs(dialogs) {}

// The wait has to be in this destructor: the base class destructor runs after FCMD is already
// destroyed, too late for a worker that still uses it.
TTransferComJOV420::~TTransferComJOV420() {
    // The worker uses FCMD; it must have ended before the members go.
    Terminate();
    // Terminate is just a request; the members may go only after the thread has really ended.
    WaitFor();
}

// Detection comes first because the version check and the handlers build on FDetectedID. An
// unsupported command number is therefore reported only once a known device has answered.
void TTransferComJOV420::executeCommand() {
    // Drops the command set on every way out, exceptions included. Between operations cmd() then
    // throws and txBaudrate returns false instead of using a stale object.
    struct CommandScope {
        std::unique_ptr<TCommandJOV420>& command;
        ~CommandScope() { command.reset(); }
    } scope{FCMD};
    FCMD = std::make_unique<TCommandJOV420>(*this);

    if (!cmd().DetectJOV(FDetectedID.MCLASS, FDetectedID.VER, FDetectedID.VER_PC)) throw EJov(JovCode::NoModules);
    if (!workModel().isKnownVersion(FDetectedID.MCLASS, FDetectedID.VER_PC)) throw EJov(JovCode::UnknownVersion);
    const OperationSpec* entry = findOperation(command());
    if (entry == nullptr) throw EJov("operation " + std::to_string(command()) + " is not supported");
    (this->*entry->run)();
}

// Tests FCMD itself rather than calling cmd(), so a call outside an operation yields false and no
// exception. True says that the command was issued.
bool TTransferComJOV420::txBaudrate(int idxBaudrate) {
    if (!FCMD) return false;
    FCMD->F2_32_setBaudrate(static_cast<std::uint8_t>(idxBaudrate));
    return true;
}

void TTransferComJOV420::setMemoryPageSize(int pageSize) { cmd().setMemoryPageSize(pageSize); }

void TTransferComJOV420::readMemoryPage(std::uint32_t pageNo) { cmd().F11_0_readFlashPage(static_cast<int>(pageNo)); }

std::span<std::uint8_t> TTransferComJOV420::getMemoryPagePointer() { return cmd().getMemoryPagePointer(); }

// Single access point for the handlers: a call outside executeCommand ends in an exception and not
// in a null dereference.
TCommandJOV420& TTransferComJOV420::cmd() const {
    if (!FCMD) throw EJov("no command set outside an operation");
    return *FCMD;
}

// A dynamic_cast of a null pointer gives null, so a controller without a model and one with a
// model of another type end in the same error.
TJOV420& TTransferComJOV420::workModel() const {
    auto* model = dynamic_cast<TJOV420*>(controller().getWorkJov());
    if (model == nullptr) throw EJov("the controller holds no JOV420 work model");
    return *model;
}

TJOV420& TTransferComJOV420::deviceModel() const {
    auto* model = dynamic_cast<TJOV420*>(controller().getJov());
    if (model == nullptr) throw EJov("the controller holds no JOV420 model");
    return *model;
}

bool TTransferComJOV420::IsPinSupported(std::uint16_t version) { return version > kVersion102; }

// A prepared recording counts as active too, so writeConfiguration refuses to change the settings
// of a mission that is armed but not yet running.
bool TTransferComJOV420::IsRecordActive(const TJOV420& m) {
    return m.STATE2.contains(TState2Item::tSTATE2_REC_ACTIVE) || m.STATE2.contains(TState2Item::tSTATE2_REC_PREPARE);
}

// --------------------------------------------------------------- operations

void TTransferComJOV420::OpReadConfig() { readConfiguration(false); }

void TTransferComJOV420::OpReadConfigAndPin() { readConfiguration(true); }

void TTransferComJOV420::readConfiguration(bool withPin) {
    TJOV420& w = workModel();
    // The identification goes in first, because ReadConfigurationLayout picks its path by
    // m.ID.VER_PC.
    w.ID = FDetectedID;
    const std::uint32_t sn = ReadSN();
    const double configTime = ReadConfigurationTime();
    if (withPin) w.PIN_SUP = IsPinSupported(FDetectedID.VER);
    ReadDeviceState(w);
    w.SN = sn;
    w.CONFIG_TIME = configTime;
    ReadDeviceConfig(w);
    deviceModel().copyFrom(w);
    // The device model keeps the first state read; the second one and the
    // live values stay in the work model.
    ReadDeviceState(w);
    ReadMeasurements(w);
    // Runs after the copy, so the Password, HAS_PIN and PIN_LOCKED found here are set in the work
    // model and not in the device model. It also replaces STATE with the result of the last unlock
    // attempt.
    if (withPin) ReadPinStatus(w);
}

void TTransferComJOV420::OpWriteConfigStart() { writeConfiguration(true); }

void TTransferComJOV420::OpWriteConfig() { writeConfiguration(false); }

// The PIN is written first and the state read after it: the configuration
// write checks the unlock the logger reports with the PIN it now holds. A
// running mission refuses the configuration (code 7) after the PIN write,
// so the new PIN is on the logger then and the configuration unchanged.
void TTransferComJOV420::writeConfiguration(bool startRecord) {
    TJOV420& m = deviceModel();
    runUnlocked(m, [&] {
        // Strict comparison: a model whose serial number is still 0 is refused by a logger that
        // reports any other number, before the PIN or the configuration is touched.
        checkSerialNumber(m.SN, false);
        WritePin(m);
        ReadDeviceState(m);
        if (IsRecordActive(m)) throw EJov(JovCode::RecordActive);
        WriteDeviceConfig(m);
        if (startRecord) {
            // The soft reset at the end of WriteDeviceConfig locks the logger again, and the
            // unlock sent there is not verified. This one reads the state back and throws before a
            // start command could go to a locked logger.
            UnlockDevice(m);
            SendStartRecord();
        }
    });
}

void TTransferComJOV420::OpStopRecord() {
    TJOV420& m = deviceModel();
    runUnlocked(m, [&] {
        // The lenient check: a model that has no serial number yet (0) may still stop the
        // recording of the connected logger.
        checkSerialNumber(m.SN, true);
        SendStopRecord();
    });
}

void TTransferComJOV420::OpFormat() {
    TJOV420& m = deviceModel();
    runUnlocked(m, [&] {
        checkSerialNumber(m.SN, false);
        FormatMemory();
    });
}

// These numbers count as known and succeed without a step of their own, but executeCommand has
// still detected the device and checked its version.
void TTransferComJOV420::OpNothing() {}

void TTransferComJOV420::OpRecordList() {
    TJOV420& m = deviceModel();
    runUnlocked(m, [&] {
        checkSerialNumber(m.SN, false);
        ReadDeviceState(m);
        std::uint8_t ctrl = 0;
        std::uint16_t page = 0;
        std::uint16_t formatPage = 0;
        // Just the page is used further; the control byte and the format page are read because the
        // command returns the three together.
        cmd().F1_32_0_getRecordState(ctrl, page, formatPage);
        m.getMemInfo().setLastPageNo(page);
        readRecordInfo(m);
    });
}

// The readout does not acknowledge itself: the acknowledgement (operation
// 18) follows only once the data file is stored.
void TTransferComJOV420::OpReadRecord() {
    TJOV420& m = deviceModel();
    runUnlocked(m, [&] {
        checkSerialNumber(m.SN, false);
        std::uint8_t maxIndex = 0;
        cmd().F1_2_getMaxBaudrate(maxIndex);
        // Takes the lower of the logger's highest rate index and the limit of this side. The
        // comparison is made in int because the logger's value is a single byte.
        changeBaudrate(std::min<int>(maxIndex, kMaxBaudIndex), true);
        try {
            readRecordData(m);
        } catch (...) {
            // The rate goes back before the error travels on, since runUnlocked still exchanges a
            // frame in EndSession and the next operation also has to find the link at index 0.
            returnTo9600Quietly();
            throw;
        }
        // After a good readout a failed change of rate is reported, unlike in the error path
        // above, where the readout's own error has priority.
        changeBaudrate(0, true);
    });
}

void TTransferComJOV420::returnTo9600Quietly() {
    try {
        changeBaudrate(0, true);
    } catch (...) {
        // The first error is the one to report.
    }
}

// runUnlocked opens the logger with the old PIN in Password, then WritePin stores NewPassword.
// Both must be set in the device model beforehand.
void TTransferComJOV420::OpWriteDevicePin() {
    TJOV420& m = deviceModel();
    runUnlocked(m, [&] {
        checkSerialNumber(m.SN, true);
        WritePin(m);
    });
}

// Does not use runUnlocked, whose UnlockDevice would throw on a wrong Password before the user is
// asked. The outcome is not returned; it shows in PIN_LOCKED and Password of the work model.
void TTransferComJOV420::OpUnlockPrompt() { UnlockPinDialog(workModel()); }

void TTransferComJOV420::OpWriteWorkPin() {
    TJOV420& w = workModel();
    // The PINs come from the work model, but the serial number to compare comes from the device
    // model.
    const std::uint32_t expected = deviceModel().SN;
    runUnlocked(w, [&] {
        checkSerialNumber(expected, true);
        WritePin(w);
    });
}

void TTransferComJOV420::OpAckReadout() {
    TJOV420& m = deviceModel();
    runUnlocked(m, [&] {
        checkSerialNumber(m.SN, true);
        std::uint16_t state = 0;
        std::uint16_t state2 = 0;
        std::uint16_t error = 0;
        // The state is read afresh because AckReadout decides by STATE2, and the value in the
        // model may date from before the readout.
        cmd().F1_16_getState(state, state2, error);
        m.STATE = TJOV420::convertJovToState(state);
        m.STATE2 = TJOV420::convertJovToState2(state2);
        m.ERROR = error;
        AckReadout(m);
    });
}

// Frame for work on an unlocked logger. The unlock stands outside the try block: if it fails,
// neither the body nor EndSession runs. After a good body an error of EndSession is passed on;
// after a failed body it is swallowed.
void TTransferComJOV420::runUnlocked(TJOV420& m, const std::function<void()>& body) {
    UnlockDevice(m);
    try {
        body();
    } catch (...) {
        try {
            EndSession();
        } catch (...) {
            // The first error is the one to report.
        }
        // The inner handler has ended by now, so this rethrows the body's exception and not the
        // one from EndSession.
        throw;
    }
    EndSession();
}

// With expected = 0 and a logger reporting 4711, onlyWhenKnown = true passes and false throws
// OtherSerial. A nonzero expected number must match in both modes. The number is read from the
// logger even when it is not compared.
void TTransferComJOV420::checkSerialNumber(std::uint32_t expected, bool onlyWhenKnown) {
    const std::uint32_t sn = ReadSN();
    if (onlyWhenKnown && expected == 0) return;
    if (sn != expected) throw EJov(JovCode::OtherSerial);
}

// --------------------------------------------------------------- steps

std::uint32_t TTransferComJOV420::ReadSN() {
    std::uint32_t sn = 0;
    cmd().F1_3_getSN(sn);
    return sn;
}

double TTransferComJOV420::ReadConfigurationTime() {
    TDateTime time = 0;
    cmd().F3_200_getConfigurationTime(time);
    return time;
}

// Replaces STATE, so unlocked() answers by this read afterwards. The two state words are converted
// to sets; the error word, channel masks and record positions are stored as they arrive.
void TTransferComJOV420::ReadDeviceState(TJOV420& m) {
    TCommandJOV420& c = cmd();
    c.F2_2_signal();
    std::uint16_t state = 0;
    std::uint16_t state2 = 0;
    c.F1_16_getState(state, state2, m.ERROR);
    m.STATE = TJOV420::convertJovToState(state);
    m.STATE2 = TJOV420::convertJovToState2(state2);
    c.F1_17_getChannelState(m.CHANNELS_MASK_POR, m.CHANNELS_ERROR, m.CHANNELS_ERROR_POR);
    c.F1_32_0_getRecordState(m.TEST_REC_CTRL, m.TEST_REC_PAGE, m.TEST_REC_FORMATPAGE);
    c.F1_32_2_getRecordState(m.TEST_POS_SHOCK, m.TEST_POS_ENV, m.TEST_CANCEL_FORMATPAGE);
    c.F1_33_0_getPageState(m.TEST_PAGE_CTRL, m.TEST_PAGE_SHOCK, m.TEST_PAGE_ENV, m.TEST_PAGE_READ_PTR,
                           m.TEST_PAGE_WRITE_PTR);
}

void TTransferComJOV420::ReadDeviceConfig(TJOV420& m) {
    TCommandJOV420& c = cmd();
    ReadConfigurationLayout(m);
    std::uint16_t cfg = 0;
    std::uint16_t channelMask = 0;
    c.F1_4_getCfg(cfg, channelMask, m.ACCU_CAPACITY);
    std::uint16_t recCfg = 0;
    c.F3_2_getRecCfg(recCfg, m.REC_RATE);
    m.REC_START = recStartOfCode(recCfg);
    ReadClocks(m);
    std::uint16_t mode = 0;
    std::uint16_t limit = 0;
    c.F3_0_getShockCfg(mode, limit);
    // The two low bits select the mode, so 0x0007 gives 3. The mode must be set before the next
    // line, because the meaning of the limit depends on it.
    m.SHOCK_MODE = static_cast<TShockMode>(mode & 3u);
    m.SHOCK_LEVEL = TJOV420::convertJovToShockLevel(m.SHOCK_MODE, limit);
    // Has to come before the environment calibrations, which are read just for channels enabled
    // here.
    ReadChannels(m, channelMask);
    std::uint16_t sensorsCfg = 0;
    std::uint16_t lightLevel = 0;
    c.F3_1_getSensorsCfg(sensorsCfg, lightLevel);
    m.LIGHT_LEVEL = static_cast<float>(TJOV420::convertJovToLightLevel(lightLevel));
    m.MISSION_TEXT = c.readMissionText();
    m.OPERATOR_TEXT = c.readOperatorText();
    ReadAlarmLimits(m);
    ReadCalShockUser(m);
    ReadCalShockInt(m);
    ReadCalEnvUser(m);
    ReadCalEnvInt(m);
}

void TTransferComJOV420::ReadConfigurationLayout(TJOV420& m) {
    auto& layout = m.ConfigurationLayout;
    // For these versions the layout commands are not sent. The layout is reset so that nothing
    // remains from a logger read earlier into the same model.
    if (m.ID.VER_PC <= TJOV420::kVersionPC100) {
        layout = TConfigurationLayout{};
        return;
    }
    cmd().F5_0_0_readConfigurationLayout(layout.usrA, layout.usr0, layout.usr1, layout.usr2, layout.usr3);
    cmd().F5_0_1_readIntConfigurationLayout(layout.int1, layout.int2, layout.int3);
}

// The clock difference is kept only when it is below one day; a larger one
// means a clock that was never set rather than one that drifted.
void TTransferComJOV420::ReadClocks(TJOV420& m) {
    TCommandJOV420& c = cmd();
    TDateTime value = 0;
    // Each time is reset before its read, so a clock that gives no value leaves a default entry
    // and not the one from an earlier read.
    m.TIME_DIFF = TTime{};
    m.INFO_RTC_TIME = TTime{};
    if (c.F12_0_getRtcTime(value)) {
        m.INFO_RTC_TIME = TTime{true, value};
        // PC time minus logger time, in days: positive when the logger is behind. PC 12:00:30
        // against logger 12:00:00 gives 30 / 86400, about 0.00035. A difference of exactly one day
        // is already dropped.
        const double d = clock().localNow() - value;
        if (std::fabs(d) < 1.0) m.TIME_DIFF = TTime{true, d};
    }
    m.INFO_SYS_TIME = TTime{};
    if (c.F12_1_getSysTime(value)) m.INFO_SYS_TIME = TTime{true, value};
    m.REC_STARTTIME = TTime{};
    if (c.F12_3_getRecStartTime(value)) m.REC_STARTTIME = TTime{true, value};
    m.INFO_RTC_STARTTIME = TTime{};
    if (c.F12_2_getRtcStartTime(value)) m.INFO_RTC_STARTTIME = TTime{true, value};
}

void TTransferComJOV420::ReadChannels(TJOV420& m, std::uint16_t channelMask) {
    for (int n = 0; n < kChannelCount; ++n) {
        TMeasurementChannel& channel = m.MEASUREMENTS.channels[static_cast<std::size_t>(n)];
        // Reset before the mask test, so a channel that is now off loses its old enable flag, gain
        // and offset. An enabled channel keeps these defaults where the model offers no channel
        // calculation.
        channel = TMeasurementChannel{};
        if (!bitSet(channelMask, n)) continue;
        channel.bEnabled = true;
        if (m.isChannelCalculationAvailable()) {
            cmd().F5_1_getGainOfsEnv(static_cast<std::uint8_t>(n), channel.gain, channel.offset);
        }
    }
}

// A configuration word of 0 or $FFFF (never written) leaves the limits
// disabled; the channel entries then keep their values.
void TTransferComJOV420::ReadAlarmLimits(TJOV420& m) {
    TAlarmLimits& limits = m.ALARM_LIMITS;
    limits.bEnabled = false;
    limits.cfg = 0;
    if (!m.isAlarmAvailable(false)) return;
    std::uint16_t cfg = 0;
    std::uint16_t mask = 0;
    cmd().F3_30_getAlarmCfgMask(cfg, mask);
    if (cfg == 0 || cfg == kAlarmNeverWritten) return;
    limits.bEnabled = true;
    limits.cfg = cfg;
    for (int n = 0; n < kChannelCount; ++n) {
        TAlarmChannel& channel = limits.channels[static_cast<std::size_t>(n)];
        channel.flag = bitSet(mask, n);
        // A channel whose mask bit is clear loses its flag but keeps its earlier mode and limits;
        // test the flag before using them.
        if (channel.flag) cmd().F5_30_getAlarmValues(static_cast<std::uint8_t>(n), channel.mode, channel.p1, channel.p2);
    }
}

namespace {

// The user and the internal calibration of a kind are read alike; a row
// names what differs.
struct CalEnvSpec {
    // Pointers to members let one routine serve both calibrations: the availability test is called
    // on the model, the two reads on the command set.
    bool (TJOV420::*available)(bool) const;
    void (TCommandJOV420::*readMask)(std::uint16_t&, std::uint16_t&);
    // Selects the information block in F5_41_getCalInfo: 0 and 2 are the user and internal
    // environment calibration, 1 and 3 the user and internal shock calibration. The rows must keep
    // different values.
    std::uint8_t infoIndex;
    void (TCommandJOV420::*readChannel)(std::uint8_t, float&, float&);
};
struct CalShockSpec {
    bool (TJOV420::*available)(bool) const;
    void (TCommandJOV420::*readMask)(std::uint16_t&, std::uint16_t&);
    std::uint8_t infoIndex;
    void (TCommandJOV420::*readPolynomial)(std::uint8_t, float&, float&, float&);
};

constexpr CalEnvSpec kCalEnvUser{&TJOV420::isCalEnvUserAvailable, &TCommandJOV420::F3_40_0_getCalEnvCfgMask, 0,
                                 &TCommandJOV420::F5_40_0_getCalGainOfsEnv};
constexpr CalEnvSpec kCalEnvInt{&TJOV420::isCalEnvIntAvailable, &TCommandJOV420::F3_40_1_getIntCalEnvCfgMask, 2,
                                &TCommandJOV420::F5_40_1_getIntCalGainOfsEnv};
constexpr CalShockSpec kCalShockUser{&TJOV420::isCalShockUserAvailable, &TCommandJOV420::F3_50_0_getCalShockCfgMask,
                                     1, &TCommandJOV420::F5_50_0_getCalShockCoeff};
constexpr CalShockSpec kCalShockInt{&TJOV420::isCalShockIntAvailable,
                                    &TCommandJOV420::F3_50_1_getIntCalShockCfgMask, 3,
                                    &TCommandJOV420::F5_50_1_getIntCalShockCoeff};

void readCalInfo(TCommandJOV420& c, std::uint8_t index, std::uint16_t cfg, TCalInfo& info) {
    info.cfg = cfg;
    c.F5_41_getCalInfo(index, info.time, info.sign, info.certificate);
}

// Stays disabled when the model does not offer the calibration or the mask is empty. In these
// cases the information and the channel entries keep their old content, so bEnabled has to be
// tested first.
void readCalEnv(TCommandJOV420& c, const TJOV420& m, const CalEnvSpec& entry, TCalEnvData& cal) {
    cal.bEnabled = false;
    if (!(m.*entry.available)(true)) return;
    std::uint16_t cfg = 0;
    std::uint16_t mask = 0;
    (c.*entry.readMask)(cfg, mask);
    if (mask == 0) return;
    cal.bEnabled = true;
    readCalInfo(c, entry.infoIndex, cfg, cal.info);
    for (int n = 0; n < kChannelCount; ++n) {
        TCalEnvChannel& channel = cal.channels[static_cast<std::size_t>(n)];
        channel.flag = false;
        // Needs both the channel enabled in the configuration and its bit in the calibration mask.
        // With channels 0 and 1 enabled and mask 0x0006, only channel 1 is read.
        if (!m.MEASUREMENTS.channels[static_cast<std::size_t>(n)].bEnabled || !bitSet(mask, n)) continue;
        (c.*entry.readChannel)(static_cast<std::uint8_t>(n), channel.gain, channel.ofs);
        // Set after the read, so an exception on the way leaves the channel marked as
        // uncalibrated.
        channel.flag = true;
    }
}

void readCalShock(TCommandJOV420& c, const TJOV420& m, const CalShockSpec& entry, TCalShockData& cal) {
    cal.bEnabled = false;
    if (!(m.*entry.available)(true)) return;
    std::uint16_t cfg = 0;
    std::uint16_t mask = 0;
    (c.*entry.readMask)(cfg, mask);
    if (mask == 0) return;
    cal.bEnabled = true;
    readCalInfo(c, entry.infoIndex, cfg, cal.info);
    for (int p = 0; p < kPolynomialCount; ++p) {
        TCalShockPolynomial& polynomial = cal.polynomial[static_cast<std::size_t>(p)];
        // Here a mask bit stands for a polynomial, not for a logger channel. A missing one is
        // overwritten, so no coefficients of an earlier read stay in the model.
        if (!bitSet(mask, p)) {
            polynomial = TCalShockPolynomial{};  // the identity
            continue;
        }
        polynomial.flag = true;
        (c.*entry.readPolynomial)(static_cast<std::uint8_t>(p), polynomial.x2, polynomial.x1, polynomial.x0);
    }
}

}  // namespace

void TTransferComJOV420::ReadCalShockUser(TJOV420& m) { readCalShock(cmd(), m, kCalShockUser, m.CAL_SHOCK_USER); }

void TTransferComJOV420::ReadCalShockInt(TJOV420& m) { readCalShock(cmd(), m, kCalShockInt, m.CAL_SHOCK_INT); }

void TTransferComJOV420::ReadCalEnvUser(TJOV420& m) { readCalEnv(cmd(), m, kCalEnvUser, m.CAL_ENV_USER); }

void TTransferComJOV420::ReadCalEnvInt(TJOV420& m) { readCalEnv(cmd(), m, kCalEnvInt, m.CAL_ENV_INT); }

// Channels 12..15 are not measured.
void TTransferComJOV420::ReadMeasurements(TJOV420& m) {
    cmd().F2_6_startMeasurement();
    // The command before only starts the measurement; the values are fetched after this wait.
    clock().sleepFor(kMeasurementWait);
    auto& channels = m.MEASUREMENTS.channels;
    // Four exchanges of three channels each: first runs through 0, 3, 6 and 9 and so covers
    // channels 0 to 11. Disabled channels are read as well, and just the raw values change.
    for (std::uint8_t first = 0; first < 12; first = static_cast<std::uint8_t>(first + 3)) {
        cmd().F1_48_getMeasurementValues(first, static_cast<std::uint8_t>(first + 1), static_cast<std::uint8_t>(first + 2),
                                         channels[first].raw, channels[first + 1u].raw, channels[first + 2u].raw);
    }
}

void TTransferComJOV420::WriteDeviceConfig(TJOV420& m) {
    // Decides by the state stored in the model, so the caller must have read it after the last
    // unlock or PIN change.
    if (!unlocked(m)) throw EJov(JovCode::WrongPin);
    TCommandJOV420& c = cmd();
    // The settings are written between clearing the section and activating it. An exception in
    // between leaves the section cleared and not activated, so the order must stay and new
    // settings belong before the activation.
    c.F2_17_clearSection(TCommandJOV420::kSectionConfiguration);
    c.F4_2_setRecCfg(recStartCode(m.REC_START), m.REC_RATE);
    c.F13_0_setRtcTime(clock().localNow());
    // The start time is sent for a start by time alone; in the other modes REC_STARTTIME has no
    // effect on the logger.
    if (m.REC_START == TRecStart::tRECSTART_BY_TIME) c.F13_2_setRtcStartTime(m.REC_STARTTIME.time);
    c.F4_0_setShockCfg(static_cast<std::uint16_t>(m.SHOCK_MODE),
                       TJOV420::convertShockLevelToJov(m.SHOCK_MODE, m.SHOCK_LEVEL));
    c.F4_1_setSensorsCfg(0, TJOV420::convertLightLevelToJov(m.LIGHT_LEVEL));
    c.writeMissionText(m.MISSION_TEXT);
    c.writeOperatorText(m.OPERATOR_TEXT);
    WriteAlarmLimits(m);
    c.F4_200_setConfigurationTime(clock().localNow());
    c.F2_16_activateSection(TCommandJOV420::kSectionConfiguration);
    c.F2_128_callSoftReset();
    // The firmware restarts; it listens again after a second, locked.
    clock().sleepFor(kSoftResetWait);
    // Sends the PIN that WritePin has just made current. The result is not read back and STATE
    // still dates from before the reset, so a caller that goes on working calls UnlockDevice.
    c.F2_10_unlockPassword(0, m.Password);
}

void TTransferComJOV420::WriteAlarmLimits(TJOV420& m) {
    TCommandJOV420& c = cmd();
    std::uint16_t mask = 0;
    for (int n = 0; n < kChannelCount; ++n) {
        const auto index = static_cast<std::size_t>(n);
        const TAlarmChannel& alarm = m.ALARM_LIMITS.channels[index];
        // An alarm on a channel that is not measured is left out, even if its flag is set. With
        // channels 0 and 3 passing, the mask becomes 0x0009.
        if (!m.MEASUREMENTS.channels[index].bEnabled || !alarm.flag) continue;
        mask = static_cast<std::uint16_t>(mask | (1u << n));
        const auto channel = static_cast<std::uint8_t>(n);
        c.F4_31_setAlarmMode(channel, alarm.mode);
        c.F4_32_setAlarmP1(channel, alarm.p1);
        c.F4_33_setAlarmP2(channel, alarm.p2);
    }
    // The mask follows the values it refers to. The configuration word goes out unchanged and
    // bEnabled is not consulted: a word of 0 is what ReadAlarmLimits later takes as disabled.
    c.F4_30_setAlarmCfgMask(m.ALARM_LIMITS.cfg, mask);
}

// A NewPassword of 0 removes the PIN.
void TTransferComJOV420::WritePin(TJOV420& m) {
    // Returns without an error when the model is not unlocked, whereas WriteDeviceConfig throws.
    // Inside runUnlocked the state has just been checked, so there the PIN is written.
    if (!unlocked(m)) return;
    TCommandJOV420& c = cmd();
    c.F2_17_clearSection(TCommandJOV420::kSectionPin);
    c.F2_30_setPassword(m.NewPassword);
    c.F2_16_activateSection(TCommandJOV420::kSectionPin);
    // The model follows only after the logger has taken the new PIN; an exception above leaves the
    // old one in Password. Later unlocks in the same operation use this value.
    m.Password = m.NewPassword;
    m.HAS_PIN = m.NewPassword != 0;
    m.PIN_LOCKED = false;
}

// The verdict comes from the state read after the PIN was sent. Of the model only STATE changes:
// Password, STATE2 and ERROR stay, so a caller that wants to keep the PIN stores it itself.
bool TTransferComJOV420::tryUnlock(TJOV420& m, std::uint32_t pin) {
    cmd().F2_10_unlockPassword(0, pin);
    std::uint16_t state = 0;
    std::uint16_t state2 = 0;
    std::uint16_t error = 0;
    cmd().F1_16_getState(state, state2, error);
    m.STATE = TJOV420::convertJovToState(state);
    return unlocked(m);
}

// A logger without PIN accepts the PIN 0.
void TTransferComJOV420::UnlockDevice(TJOV420& m) {
    if (!tryUnlock(m, m.Password)) throw EJov(JovCode::WrongPin);
}

// A class request closes the session. Its answers go into locals, so neither FDetectedID nor the
// model's ID is changed.
void TTransferComJOV420::EndSession() {
    std::uint16_t classId = 0;
    std::uint16_t version = 0;
    std::uint16_t versionPC = 0;
    cmd().GetClass(classId, version, versionPC);
}

void TTransferComJOV420::ReadPinStatus(TJOV420& w) {
    // Assumes a locked logger with a PIN and corrects that by trial. PIN 0 accepted means no PIN;
    // the master PIN accepted means a PIN exists but the logger is open; if both fail, Password
    // keeps its earlier value.
    w.HAS_PIN = true;
    w.PIN_LOCKED = true;
    if (tryUnlock(w, 0)) {
        w.Password = 0;
        w.HAS_PIN = false;
        w.PIN_LOCKED = false;
        return;
    }
    // Loaded once, so the PIN tried and the PIN stored are the same even if the master PIN changes
    // in between.
    const std::uint32_t master = MasterPIN.load();
    if (tryUnlock(w, master)) {
        w.Password = master;
        w.PIN_LOCKED = false;
    }
}

// The prompt blocks this worker until the user answers on the UI thread; a
// termination request takes effect at the next exchange.
bool TTransferComJOV420::UnlockPinDialog(TJOV420& w) {
    std::string prompt = kUnlockPrompt;
    for (int attempt = 0; attempt < kPinAttempts; ++attempt) {
        // Tested at the top of each round: an already unlocked model needs no prompt, and the
        // result of the previous attempt is seen here.
        if (unlocked(w)) {
            w.PIN_LOCKED = false;
            return true;
        }
        if (FDialogs == nullptr) return false;
        const platform::TextQuery query{kUnlockCaption, prompt, std::to_string(MasterPIN.load()), true};
        const platform::TextAnswer answer = platform::AskAndWait(*FDialogs, query);
        // A dismissed prompt ends the dialog at once, whatever attempts are left, and PIN_LOCKED
        // stays as it was.
        if (!answer) return false;
        // An answer that is no PIN is answered as a wrong one, without a
        // frame: the attempt is used up.
        prompt = kUnlockRetryPrompt;
        const auto pin = pinOfAnswer(*answer);
        if (!pin) continue;
        w.Password = *pin;
        tryUnlock(w, *pin);
    }
    // The loop tests at its top, so the result of the last attempt is evaluated here.
    if (!unlocked(w)) return false;
    w.PIN_LOCKED = false;
    return true;
}

void TTransferComJOV420::FormatMemory() {
    TCommandJOV420& c = cmd();
    std::uint16_t state = 0;
    c.F2_20_startFormat(state);
    if (state != kFormatRunning) throw EJov(JovCode::FormatFailed);
    clock().sleepFor(kFormatPollWait);
    const auto t0 = clock().steadyNow();
    // The time limit counts from after the first wait and is checked between polls. Running out of
    // it ends in the same error as a format the logger reports as failed.
    while (clock().steadyNow() < t0 + kFormatLimit) {
        std::uint16_t pages = 0;
        std::uint16_t current = 0;
        c.F1_20_getFormatState(state, pages, current);
        if (state == kFormatFinished) return;
        if (state != kFormatRunning) throw EJov(JovCode::FormatFailed);
        // No progress can be computed without a page count.
        if (pages == 0) throw EJov(JovCode::FormatFailed);
        // Whole percent, rounded down: page 300 of 1200 gives 30000 / 1200 = 25. The product is
        // formed in unsigned int, where even 65535 * 100 fits.
        postProgress(static_cast<int>(current * 100u / pages));
        clock().sleepFor(kFormatPollWait);
    }
    throw EJov(JovCode::FormatFailed);
}

void TTransferComJOV420::SendStartRecord() {
    std::uint8_t result = 0;
    cmd().F2_8_startRecord(result);
}

void TTransferComJOV420::SendStopRecord() { cmd().F2_9_stopRecord(); }

void TTransferComJOV420::AckReadout(TJOV420& m) {
    // Does nothing for a version without the acknowledgement or when the logger already reports
    // one, so repeating the operation is harmless. STATE2 must be current.
    if (m.ID.VER > kVersion102 && !m.STATE2.contains(TState2Item::tSTATE2_ACK_READOUT)) cmd().F2_11_ackRecordReadout();
}

// --------------------------------------------------------------- readout

void TTransferComJOV420::readRecordData(TBaseJov& _jov) {
    auto* model = dynamic_cast<TJOV420*>(&_jov);
    if (model == nullptr) {
        TTransferCom::readRecordData(_jov);
        return;
    }
    TBaseRecInfo* rec = controller().getActiveRecInfo();
    if (rec == nullptr) throw EJov("no record to read");
    beginReadout();
    TBaseMemInfo& memInfo = model->getMemInfo();
    auto pageInfo = createPageInfo(*model);
    // Makes the decoder reset times, synchronisation and event count at the next decodable page.
    // After that the state runs on from page to page, so the pages must be handed over in
    // ascending order.
    pageInfo->beginReading();
    try {
        const std::uint32_t pageSize = pageInfo->getPageSize();
        const std::uint64_t first = rec->getFirstPage();
        const std::uint64_t last = rec->getLastPage();
        // A record whose last page lies before its first counts as empty and the loop is skipped.
        // Pages 10 to 12 give 3. With 64 bits, p can pass even the highest 32-bit page number, so
        // the loop ends.
        const std::uint64_t count = last >= first ? last - first + 1 : 0;
        int lastPosted = -1;
        for (std::uint64_t p = first; count > 0 && p <= last;) {
            postReadProgress(p - first + 1, count, lastPosted);
            const std::uint32_t real = memInfo.getRealPageNo(static_cast<std::uint32_t>(p));
            // Record pages are mapped to real pages, and neighbours in the record need not be
            // neighbours in memory: real pages 7 and 8 make a pair, 7 and 0 do not. The test p <
            // last comes first, so no page beyond the record is mapped.
            const bool pair = p < last && model->canRead2Pages() &&
                              memInfo.getRealPageNo(static_cast<std::uint32_t>(p + 1)) == real + 1;
            if (pair) {
                const auto bytes = readPageBytes(real, 2 * pageSize);
                // The minimum keeps the split inside a short answer: with 264-byte pages, 300
                // bytes become 264 and 36, and 200 bytes become 200 and none. The decoder ignores
                // a page too short for its header.
                handOverPage(*pageInfo, real, bytes.first(std::min<std::size_t>(bytes.size(), pageSize)));
                handOverPage(*pageInfo, real + 1, bytes.subspan(std::min<std::size_t>(bytes.size(), pageSize)));
                p += 2;
            } else {
                handOverPage(*pageInfo, real, readPageBytes(real, pageSize));
                p += 1;
            }
        }
    } catch (...) {
        // The decoder is closed on the error path as well, before the error goes on to
        // OpReadRecord, which resets the baud rate.
        pageInfo->finishReading();
        throw;
    }
    pageInfo->finishReading();
}

}  // namespace jov::devicelink
