/*
 * Runs the chain of transfers of one logger and keeps its tile in step. Execute starts a task,
 * WMTransfer turns the thread's messages into an outcome, and TaskFinished hands it to succeed,
 * whose step for the task kind often starts the next task, or to fail, which ends the chain.
 * FTaskKind, FFormatResult and FsAnswer belong to the latest task, so a step that starts another
 * one overwrites them. The controller holds a device model and a work model, which copyModel and
 * keepWrittenPin bring together. The functions at the end work out buttons, selection and start
 * checks over the whole device list.
 */
#include "devicetool/uTileChain.h"

#include <array>
#include <exception>
#include <typeinfo>

#include "common/ucExceptions.h"
#include "common/ucExceptionsText.h"
#include "devicelink/ubTransfer.h"
#include "devicetool/ubTransferFile.h"
#include "platform/format.h"

namespace jov::devicetool {

using K = TfreTaskKind;
using R = TfrmProgressResult;
using S2 = devicelink::TState2Item;

namespace {

// The one error code that WMTransfer reports as a cancel instead of an error.
constexpr std::int32_t kCancelledCode = 3;
constexpr std::int32_t kFirmwareCode = 30;
constexpr int kProgressMaximum = 100;
constexpr const char* kWrongPinText = "You entered the wrong PIN 3 times!";
constexpr const char* kPinRemovedText = "PIN removed from Device!";
constexpr const char* kPinAssignedText = "PIN assigned to the Device!";

// Runs `step`, then `next` even when the step throws (the exception then
// goes on after `next`).
template <typename Step, typename Next>
void ThenFinally(Step step, Next next) {
    try {
        step();
    } catch (...) {
        next();
        throw;
    }
    // Outside the try block, so a `next` that throws is not run a second time by the handler.
    next();
}

}  // namespace

std::string FailureText(const std::string& serNum, const std::string& text) {
    std::string shown = serNum + ": ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The pair "\n\r" counts as one break: for serNum "SN: 5", the text "A\n\rB\n\r" becomes
        // "SN: 5: A B", with the trailing blank cut off below.
        if (c == '\n' && i + 1 < text.size() && text[i + 1] == '\r') ++i;
        shown += c == '\n' || c == '\r' ? ' ' : c;
    }
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
}

std::string TransferFailureDetail(const devicelink::TBaseTransfer* transfer) {
    // Each transfer keeps its own failure text: two tiles failing together
    // must not show each other's.
    return transfer ? transfer->ErrorText() : std::string();
}

TTileChain::TTileChain(TDeviceTile& tile, TControllerJOV420& controller, TMainFrameLink& frame, std::uint32_t serialNo,
                       std::string comPort)
    : ComPort(std::move(comPort)),
      serial(serialNo),
      SerNum("SN: " + platform::IntToStr(serialNo)),
      FTile(tile),
      FController(controller),
      FFrame(frame) {}

void TTileChain::changed() { FTile.TileChanged(); }

void TTileChain::fatal(const std::exception& error, const char* tag) {
    // std::exception is polymorphic, so typeid gives the type that was really thrown. The tag
    // tells which entry point caught it.
    FFrame.FatalError(std::string(typeid(error).name()) + " error raised, with message : " + error.what() + tag);
}

// ------------------------------------------------------------------ engine

TfrmProgressResult TTileChain::Execute(devicelink::TBaseController& controller, TfreTaskKind sTask,
                                       std::string& sAnswer) {
    // Reset first, so nothing left from an earlier task is returned. Once a transfer has started,
    // its outcome comes through WMTransfer, and tfprUNKNOWN here means only that none is known
    // yet.
    FFormatResult = R::tfprUNKNOWN;
    FsAnswer.clear();
    try {
        // Set before StartProgress, which looks up the task's settings by it.
        FTaskKind = sTask;
        StartProgress(std::string(TaskKindInfo(sTask).progressText));
        // A transfer that does not start takes the same way as one that failed. The empty answer
        // leaves the status line and the tooltip as they are.
        if (!controller.startTransfer(FTile.TransferWindow(), 0)) TaskFinished(R::tfprERROR, "");
        sAnswer = FsAnswer;
        return FFormatResult;
    } catch (const std::exception& error) {
        fatal(error, " JOVDevThrExe");
    }
    return R::tfprUNKNOWN;
}

void TTileChain::StartProgress(const std::string& text) {
    const TTaskKindInfo& info = TaskKindInfo(FTaskKind);
    progressText = text;
    progressPosition = 0;
    progressMarquee = !info.reportsPercent;
    // Only some task kinds move the device to the processing box; becameStarted, becameInactive
    // and fail move it on to another one.
    if (info.entersProcessingBox && Device != nullptr) {
        Device->ChangeParent(TDeviceBox::sbProcessingDevices);
        FFrame.ProcessingListGUIChanged();
    }
    changed();
}

void TTileChain::WMTransfer(std::intptr_t wParam, std::intptr_t lParam) {
    try {
        if (wParam == devicelink::THREAD_PROGRESS) {
            progressPosition = static_cast<int>(lParam);
            changed();
            return;
        }
        if (wParam != devicelink::THREAD_DONE && wParam != devicelink::THREAD_ERROR) return;
        const auto code = static_cast<std::int32_t>(lParam);
        const bool failed = wParam == devicelink::THREAD_ERROR;
        // Read before finishTransfer, while the controller still has the transfer that keeps the
        // text. Only error code 0 gets such a detail.
        const std::string detail = failed && code == 0 ? TransferFailureDetail(FController.transfer()) : std::string();
        // Comes before TaskFinished, because a success step may start the next transfer on this
        // same controller.
        FController.finishTransfer();
        if (!failed) {
            TaskFinished(R::tfprOK, "");
            return;
        }
        std::string text = common::GetExceptionText(code);
        if (!detail.empty()) {
            // The detail follows the sentence, not its closing line break.
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            text += " (" + detail + ")";
        }
        // A cancel goes through fail as well and differs only in the result value.
        TaskFinished(code == kCancelledCode ? R::tfprCANCEL : R::tfprERROR, text);
        if (code == kFirmwareCode) FFrame.ShowMessage(kFirmwareText);
    } catch (const std::exception& error) {
        fatal(error, " JOVDevThrEnd");
    }
}

void TTileChain::TaskFinished(TfrmProgressResult result, const std::string& answer) {
    try {
        progressPosition = kProgressMaximum;
        // Kept before the step: a step that starts the next task resets them.
        FFormatResult = result;
        FsAnswer = answer;
        if (result == R::tfprOK) {
            // Copied because a step that starts the next task changes FTaskKind, and the battery
            // test below needs the kind that has just ended. Execute also puts FFormatResult back
            // to tfprUNKNOWN, so an old failure text is cleared only when the last task of a chain
            // succeeds.
            const TfreTaskKind kind = FTaskKind;
            succeed(kind);
            // Nothing further started and nothing failed: the chain ended
            // well. The battery timer's read is no action of the user.
            if (FFormatResult == R::tfprOK && kind != K::tftkBAT) clearFailure();
        } else {
            fail(result, answer);
        }
        changed();
    } catch (const std::exception& error) {
        fatal(error, " JOVDevThrFin");
    }
}

void TTileChain::fail(TfrmProgressResult result, const std::string& answer) {
    // Set here again because success steps call fail directly, through startReadOutSave and
    // startChained, while FFormatResult still says tfprOK. Without this, TaskFinished would go on
    // to clear the failure text just shown.
    FFormatResult = result;
    FsAnswer = answer;
    if (FTaskKind == K::tftkSTARTREAD) {
        // The logger was started; only reading it back failed.
        becameStarted();
    } else {
        // The view goes back before the PIN is kept: restoreView replaces DeviceInfo as a whole
        // and would undo the WAPin text that keepWrittenPin sets.
        restoreView();
        keepWrittenPin();
        if (FTaskKind == K::tftkENV) FFrame.SendLoadingPanelBack();
        if (Device != nullptr) Device->ChangeParent(TDeviceBox::sbUnLockedDevices);
        FFrame.ProcessingListGUIChanged();
    }
    if (!answer.empty()) {
        // Tooltip and status line get the identical text, by which clearFailure later recognises
        // its own message.
        toolTip = FailureText(SerNum, answer);
        FFrame.SetStatus(TStatusPicture::Warning, toolTip);
    }
}

// The step of each task kind when its task succeeded, by kind value.
void TTileChain::succeed(TfreTaskKind kind) {
    using Step = void (*)(TTileChain&);
    // Indexed by the value of TfreTaskKind, so the 27 entries must stay in enum order. A kind
    // inserted in the middle needs its entry at the same place, or each later kind runs its
    // neighbour's step. The entries capture nothing, which lets them convert to plain function
    // pointers.
    static constexpr std::array<Step, 27> kSuccessSteps = {{
        [](TTileChain&) {},  // tftkERR
        [](TTileChain& t) {  // tftkREAD
            // The record number is read even when filling the view throws, because the chain has
            // to go on: only the step after that read shows the tile and ends its processing mark.
            ThenFinally([&] { t.copyModel(), t.updateView(2); }, [&] { t.FController.readRecordNumber(t.FTile); });
        },
        [](TTileChain& t) {  // tftkREADRECORDNUMBER
            t.recordNumberRead(true);
            t.visible = true;
            if (t.Device != nullptr) t.Device->isProcessing = false;
            t.FFrame.SetStatus(TStatusPicture::None, kAddedText);
        },
        [](TTileChain& t) { t.startReadOutSave(false); },  // tftkREADOUT
        [](TTileChain& t) {                                // tftkSTART
            // Must come before the configuration is read back: a later copyModel replaces the
            // device model with the work model, and the PIN just written would be lost.
            t.keepWrittenPin();
            t.FController.readDeviceConfigurationAfterStart(t.FTile);
        },
        [](TTileChain& t) { t.startReadOutSave(true); },  // tftkREADOUTSTART
        [](TTileChain&) {},                               // tftkFORMAT
        [](TTileChain& t) { t.savedFile(false); },        // tftkSAVEDATA
        [](TTileChain& t) { t.savedFile(true); },         // tftkSAVEDATASTART
        [](TTileChain& t) { t.FController.readDeviceConfigurationAfterStopOnly(t.FTile); },  // tftkSTOP
        [](TTileChain& t) { t.copyModel(), t.updateView(1); },                              // tftkENV
        [](TTileChain& t) { t.copyModel(), t.updateView(3); },                              // tftkBAT
        [](TTileChain& t) { t.FController.readDeviceConfigurationAfterStop(t.FTile, false); },  // tftkSTOPREAD
        [](TTileChain& t) { t.FController.readDeviceConfigurationAfterStop(t.FTile, true); },   // tftkSTOPREADSTART
        [](TTileChain& t) {  // tftkSTOPREADCONFUPDATE
            // The flag passed on decides how the chain ends: false stops after the readout, true
            // goes on to a new mission. Each step of a chain has to hand on the same value.
            ThenFinally([&] { t.copyModel(); }, [&] { t.FController.readRecordNumberAfterStop(t.FTile, false); });
        },
        [](TTileChain& t) {  // tftkSTOPREADCONFUPDATEANDSTART
            ThenFinally([&] { t.copyModel(); }, [&] { t.FController.readRecordNumberAfterStop(t.FTile, true); });
        },
        // The unread mark stays until the logger acknowledged the readout.
        [](TTileChain& t) {  // tftkSTOPREADCONFUPDATERECNO
            t.selectFirstRecord();
            t.FController.readRecordFile(t.FTile, false);
        },
        [](TTileChain& t) {  // tftkSTOPREADCONFUPDATEANDSTARTRECNO
            t.selectFirstRecord();
            t.FController.readRecordFile(t.FTile, true);
        },
        [](TTileChain& t) {  // tftkSTOPII
            ThenFinally([&] { t.copyModel(); }, [&] { t.FController.readRecordNumberAfterStopOnly(t.FTile); });
        },
        [](TTileChain& t) {  // tftkSTOPIII
            // The record count is settled first, because becameInactive remembers the view and
            // with it the IsReadout text.
            t.recordNumberRead(true);
            t.becameInactive();
        },
        [](TTileChain& t) { t.copyModel(), t.updateView(4); },  // tftkREADPIN
        [](TTileChain& t) { t.copyModel(), t.updateView(5); },  // tftkUNLOCKPIN
        [](TTileChain& t) {                                     // tftkREMOVEPIN
            t.copyModel();
            t.FHasPin = false;
            t.HasPIN(false);
            t.isPinLocked = false;
            if (t.Device != nullptr) t.Device->isProcessing = false;
            t.FFrame.ShowMessage(kPinRemovedText);
        },
        [](TTileChain& t) {  // tftkSETPIN
            t.copyModel();
            // Read after copyModel, so this is the PIN state the work model got from the task. The
            // remove step above sets its flags to false outright.
            t.FHasPin = t.FController.jov().HAS_PIN;
            t.HasPIN(t.FHasPin);
            t.isPinLocked = t.FController.jov().PIN_LOCKED;
            if (t.Device != nullptr) t.Device->isProcessing = false;
            t.FFrame.ShowMessage(kPinAssignedText);
        },
        [](TTileChain& t) {  // tftkACKREADOUT: as a saved readout
            t.readOutAcknowledged();
            // Set before becameInactive, which stores DeviceInfo as the view a later failure
            // returns to.
            t.DeviceInfo.IsReadout = "Yes";
            t.becameInactive();
        },
        [](TTileChain& t) {  // tftkACKREADOUTSTART: then the new mission
            t.readOutAcknowledged();
            t.startChained();
        },
        [](TTileChain& t) {  // tftkSTARTREAD: what the started logger holds
            t.copyModel();
            // Fills the texts before becameStarted remembers them. That call takes HAS_PIN from
            // the device model, which copyModel has just renewed.
            t.fillDeviceInfo(false);
            t.becameStarted();
        },
    }};
    const auto index = static_cast<std::size_t>(kind);
    // A kind beyond the table has no step, and TaskFinished then treats it as the end of a chain.
    if (index < kSuccessSteps.size()) kSuccessSteps[index](*this);
}

// ------------------------------------------------------------------ steps

void TTileChain::copyModel() { FController.jov().copyFrom(FController.workJov()); }

void TTileChain::startReadOutSave(bool withStart) {
    if (FController.readSaveFile(FTile, withStart)) return;
    // No writer: nothing written, nothing acknowledged, the chain ends (a
    // cancelled save dialog says nothing).
    fail(R::tfprERROR, FController.namingFailure());
}

void TTileChain::savedFile(bool withStart) {
    // Listed before the logger is asked to acknowledge, so the file keeps its row even if that
    // task fails.
    if (const auto& file = FController.savedFile()) FFrame.AddFileRow(*file, SerNum);
    FController.acknowledgeReadout(FTile, withStart);
}

void TTileChain::readOutAcknowledged() {
    IsReadOut(true);
    const auto& file = FController.savedFile();
    // This warning is not put into toolTip, so the clearFailure that follows a good chain leaves
    // it on the status line.
    if (file && file->withoutSamples) FFrame.SetStatus(TStatusPicture::Warning, FailureText(SerNum, kNoSamplesText));
}

// Runs after a successful read-back and after a failed one. In the second case the PIN state comes
// from the model as the start left it, and the texts are those already on the tile.
void TTileChain::becameStarted() {
    IsReadOut(true);
    look.numberColour = TStateColour::Orange;
    FHasPin = FController.jov().HAS_PIN;
    HasPIN(FHasPin);
    isPinLocked = false;
    if (Device != nullptr) Device->ChangeParent(TDeviceBox::sbLockedDevices);
    FFrame.ProcessingListGUIChanged();
    rememberView();
}

// A start writes the PIN into the device model, a PIN task into the work
// model, each once the logger has taken it. The other model follows (every
// configuration read copies the work model over the device model, and the
// next operation unlocks with the device model's PIN), and the tile shows
// that PIN: after a failure or a cancel too, since the logger keeps it.
void TTileChain::keepWrittenPin() {
    const bool started = FTaskKind == K::tftkSTART;
    if (!started && FTaskKind != K::tftkSETPIN && FTaskKind != K::tftkREMOVEPIN) return;
    // After a start the device model is the source and the work model the copy; after a PIN task
    // it is the other way round.
    const devicelink::TJOV420& written = started ? FController.jov() : workJov();
    devicelink::TJOV420& other = started ? workJov() : FController.jov();
    other.Password = written.Password;
    other.HAS_PIN = written.HAS_PIN;
    other.PIN_LOCKED = written.PIN_LOCKED;
    // The tool knows the PIN it wrote: the logger is unlocked by it.
    if (written.HAS_PIN != FHasPin) DeviceInfo.WAPin = PinAccessText(written.HAS_PIN, true);
    FHasPin = written.HAS_PIN;
    HasPIN(FHasPin);
    isPinLocked = written.PIN_LOCKED;
}

// Only this logger's text goes: the status line may show another's by now.
void TTileChain::clearFailure() {
    if (toolTip.empty()) return;
    // Compares texts, since the status line is shared by all loggers: a message of another one
    // differs at least in its serial number and stays.
    if (FFrame.StatusText() == toolTip) FFrame.SetStatus(TStatusPicture::None, std::string());
    toolTip.clear();
}

void TTileChain::startChained() {
    const TMissionSetup& setup = FFrame.MissionSetup();
    // "Use Master PIN" switched on while a read-out ran, with no readable
    // master PIN: the start would send a PIN the user never gave.
    if (const auto refusal = MasterPinStartRefusal(setup)) {
        fail(R::tfprERROR, *refusal);
        return;
    }
    // The mission values go into the configuration first, because startRecord is given only the
    // tile.
    FController.changeConfiguration(setup, FTile, setup.UseMasterOnStart, setup.MasterPIN);
    FController.startRecord(FTile);
}

// With no records there is nothing unread, and IsReadout "Yes" is what lets StartMission run
// afterwards. With records the unread mark is set and the first one is selected for the next
// readout.
void TTileChain::recordNumberRead(bool emptyMeansReadOut) {
    auto* records = FController.getRecInfoList();
    if (records->Count() == 0) {
        IsReadOut(true);
        if (emptyMeansReadOut) DeviceInfo.IsReadout = "Yes";
        return;
    }
    IsReadOut(false);
    selectFirstRecord();
}

// Records are listed newest first: the readout takes the first one.
void TTileChain::selectFirstRecord() {
    auto* records = FController.getRecInfoList();
    // Writes the flag of each record, so an earlier selection goes as well: three records end up
    // true, false, false.
    for (int i = 0; i < records->Count(); ++i) records->getItem(i)->bSelected = i == 0;
}

void TTileChain::becameInactive() {
    IsActive(false);
    look.activeText = "Inactive";
    look.activeColour = TStateColour::Black;
    // IsActive above has already sent the old text to the frame, so the new text and colour are
    // sent once more.
    if (FFrame.ShowsDevice(SerNum)) FFrame.SetOnlineActive(look.activeText, look.activeColour);
    if (Device != nullptr) Device->ChangeParent(TDeviceBox::sbUnLockedDevices);
    FFrame.ProcessingListGUIChanged();
    rememberView();
}

// Keeps the last settled state of the tile. Changes made for a task under way, such as those of
// ApplyConfiguration, are not remembered until the task has succeeded, so that restoreView can
// take them back.
void TTileChain::rememberView() { FLastView = {DeviceInfo, look, FisActive}; }

void TTileChain::restoreView() {
    DeviceInfo = FLastView.info;
    // Number colour and battery state outlive the restore. updateView(3), for one, renews the
    // battery state without remembering the view, and the stored look would bring back an older
    // reading.
    const TStateColour numberColour = look.numberColour;
    const bool battery = look.batteryCharged;
    look = FLastView.look;
    look.numberColour = numberColour;
    look.batteryCharged = battery;
    FisActive = FLastView.active;
}

void TTileChain::ApplyConfiguration(const TConfigurationTexts& texts) {
    DeviceInfo.SMode = texts.SMode;
    DeviceInfo.Thershold = texts.Thershold;
    DeviceInfo.ConfTime = texts.ConfTime;
    DeviceInfo.Start = texts.Start;
    DeviceInfo.Rate = texts.Rate;
    DeviceInfo.Mission = texts.Mission;
    DeviceInfo.MOperator = texts.MOperator;
    look.missionOperator = texts.missionOperator;
    look.missionOperatorColour = texts.missionOperatorColour;
    look.activeText = texts.activeText;
    look.activeColour = texts.activeColour;
    look.missionTitle = texts.Mission;
    // Called after the texts are set, because IsActive sends activeText and activeColour to the
    // frame as they are at that moment.
    IsActive(true);
    changed();
}

// ------------------------------------------------------------------ setters

void TTileChain::IsReadOut(bool inBool) {
    // HasUnreadData is the reverse of the argument: IsReadOut(true) clears the unread mark and
    // picks picture 0.
    filePicture = inBool ? 0 : 1;
    HasUnreadData = !inBool;
}

// Chooses between picture 0 with a PIN and 1 without. Picture 2, for a locked logger, is set by
// updateView alone.
void TTileChain::HasPIN(bool inBool) { lockPicture = inBool ? 0 : 1; }

void TTileChain::BatteryCharged(bool inBool) { look.batteryCharged = inBool; }

void TTileChain::IsActive(bool inBool) {
    FisActive = inBool;
    if (FFrame.ShowsDevice(SerNum)) FFrame.SetOnlineActive(look.activeText, look.activeColour);
}

void TTileChain::fillDeviceInfo(bool lockedLogger) {
    const auto& jov = workJov();
    // Replaces all texts at once and must come first, since the state look and the mission title
    // below are taken from the new DeviceInfo.
    DeviceInfo = DeviceInfoOf(jov);
    if (lockedLogger) {
        // A locked recording logger shows unread data.
        IsReadOut(!jov.STATE2.contains(S2::tSTATE2_REC_ACTIVE));
    } else {
        // Left out for a locked logger, where HasPIN would replace picture 2, set just before by
        // updateView.
        HasPIN(FHasPin);
    }
    const TStateLook state = StateLookOf(jov, DeviceInfo);
    look.activeText = state.activeText;
    look.activeColour = state.activeColour;
    look.missionOperator = state.missionOperator;
    look.missionOperatorColour = state.missionOperatorColour;
    IsActive(state.active);
    BatteryCharged(BatteryChargedOf(jov));
    look.missionTitle = DeviceInfo.Mission;
    look.detailsVisible = true;
    SensorIconsOf(jov, look);
}

// The number comes from the success steps: 1 environment, 2 configuration, 3 battery, 4 PIN status
// on connecting, 5 unlocking. Other values only repaint the tile.
void TTileChain::updateView(int view) {
    const auto& jov = workJov();
    switch (view) {
        case 1:
            if (Device != nullptr) Device->isProcessing = false;
            FFrame.ShowEnvironment(EnvironmentOf(jov));
            visible = true;
            break;
        case 2:
            fillDeviceInfo(false);
            rememberView();
            break;
        case 3:
            BatteryCharged(BatteryChargedOf(jov));
            if (Device != nullptr) Device->isProcessing = false;
            break;
        case 4:
            isPinLocked = jov.PIN_LOCKED;
            FHasPin = jov.HAS_PIN;
            HasPIN(FHasPin);
            isSupportingPIN = jov.PIN_SUP;
            // An unlocked logger goes on to the configuration read and stays marked as processing.
            // For a locked one the chain ends here, and the tile shows what the work model holds
            // at this point.
            if (!isPinLocked) {
                FController.readDeviceConfiguration(FTile);
                break;
            }
            // Set after HasPIN, which would otherwise put picture 0 or 1 back.
            lockPicture = 2;
            fillDeviceInfo(true);
            if (Device != nullptr) Device->isProcessing = false;
            visible = true;
            FFrame.SetStatus(TStatusPicture::Warning, kAddedLockedText);
            rememberView();
            break;
        case 5:
            isPinLocked = jov.PIN_LOCKED;
            // The unlock task can succeed as a transfer and still leave the logger locked; that
            // case is reported as a wrong PIN.
            if (!isPinLocked) {
                FController.readDeviceConfiguration(FTile);
                break;
            }
            if (Device != nullptr) Device->isProcessing = false;
            FFrame.ShowMessage(kWrongPinText);
            break;
        default:
            break;
    }
    changed();
}

// ------------------------------------------------------------------ actions

void TTileChain::Connect() {
    // The mark stays on through PIN status, configuration and record number. The tile becomes
    // visible at the end of that chain, or earlier if the logger is locked.
    if (Device != nullptr) Device->isProcessing = true;
    FController.readDevicePinStatus(FTile);
}

void TTileChain::Click() {
    if (!isSelectable()) return;
    isChecked = !isChecked;
    FFrame.UpdateMainCommandButtons();
    changed();
}

void TTileChain::Deselect() {
    isChecked = false;
    FFrame.UpdateMainCommandButtons();
    changed();
}

bool TTileChain::ReadOut(bool withStart) {
    if (!visible || isProcessing()) return false;
    // Nothing is left to read: a plain readout just drops the selection, while one with a start
    // goes straight to the new mission.
    if (!HasUnreadData) {
        if (!withStart) {
            Deselect();
            return false;
        }
        startChained();
        return true;
    }
    if (!withStart) look.missionOperatorColour = TStateColour::Black;
    if (FisActive) {
        // A running mission adds a record when it stops, so the old list is emptied and read again
        // by the stop chain. An inactive logger already has its list, with the first record
        // selected.
        FController.getRecInfoList()->Clear();
        FController.readRecordFileWithStop(FTile, withStart);
    } else {
        FController.readRecordFile(FTile, withStart);
    }
    return true;
}

bool TTileChain::StartMission() {
    // Goes by the IsReadout text, not by HasUnreadData, which becameStarted clears even though the
    // new mission has not been read out.
    if (!visible || isProcessing() || DeviceInfo.IsReadout != "Yes") return false;
    startChained();
    return true;
}

bool TTileChain::StopMission() {
    if (!visible || isProcessing() || !FisActive) return false;
    FController.getRecInfoList()->Clear();
    FController.stopDeviceRecord(FTile);
    return true;
}

bool TTileChain::UpdateBattery() {
    if (!visible || isProcessing() || isPinLocked) return false;
    // Marked before the task starts, so the next timer tick and the other actions pass this tile
    // over until updateView(3) clears the mark.
    if (Device != nullptr) Device->isProcessing = true;
    FController.UpdateBattery(FTile);
    return true;
}

bool TTileChain::ReadEnvironment() {
    if (!visible || isProcessing()) return false;
    if (Device != nullptr) Device->isProcessing = true;
    FController.readEnvData(FTile);
    return true;
}

TPinMenu TTileChain::PinMenu() const {
    TPinMenu menu;
    menu.open = visible && isSupportingPIN && !isProcessing();
    if (!menu.open) return menu;
    // At most one entry is true: unlock needs a locked logger, and the other two need an unlocked
    // one with opposite values of FHasPin. The PIN actions test the same flags, so they refuse
    // what the menu does not offer.
    menu.unlock = isPinLocked;
    menu.setPin = !isPinLocked && !FHasPin;
    menu.removePin = FHasPin && !isPinLocked;
    return menu;
}

// PIN tasks mark the device processing so that no battery or environment
// task (nor a second PIN task) overlaps them; their chain's end clears it.
template <typename Start>
bool TTileChain::startPinTask(bool offered, Start start) {
    if (!offered) return false;
    if (Device != nullptr) Device->isProcessing = true;
    // When `start` says that no task began, no chain end will come to clear the mark, so it is
    // cleared here.
    if (start()) return true;
    if (Device != nullptr) Device->isProcessing = false;
    return false;
}

bool TTileChain::UnlockPin() {
    return startPinTask(PinMenu().unlock, [&] {
        FController.unlockDevicePin(FTile);
        return true;
    });
}

TPinRequest TTileChain::SetPin(std::int32_t proposedPin) {
    TPinRequest request;
    // If the menu does not offer this, the request stays at its defaults and goes back to the
    // caller as it is.
    startPinTask(PinMenu().setPin, [&] {
        request = FController.setDevicePinUsr(FTile, proposedPin);
        return request.started;
    });
    if (!request.message.empty()) FFrame.ShowMessage(request.message);
    return request;
}

bool TTileChain::RemovePin() {
    return startPinTask(PinMenu().removePin, [&] {
        FController.removeDevicePin(FTile);
        return true;
    });
}

void TTileChain::Cancel() { FController.cancelTransfer(); }

// ------------------------------------------------------------------ the list

namespace {

template <typename F>
void ForEachTile(const TDeviceList& devices, F f) {
    for (const auto& device : devices) {
        // Devices without a frame are passed over, so the callers may take the tile as given.
        if (device->DeviceFrame != nullptr) f(*device->DeviceFrame);
    }
}

bool IsSelected(const TTileChain& tile) { return tile.visible && tile.isChecked; }

}  // namespace

TCommandButtons MainCommandButtons(const TDeviceList& devices) {
    TCommandButtons buttons;
    const TTileChain* last = nullptr;
    ForEachTile(devices, [&](const TTileChain& tile) {
        // The last selected tile in list order decides: if the first has unread data and the last
        // has none, the read buttons stay off. Start is offered for any selection and left to
        // CheckStart.
        if (IsSelected(tile)) last = &tile;
    });
    if (last == nullptr) return buttons;
    buttons.readStart = buttons.read = last->HasUnreadData;
    buttons.stop = last->FisActive;
    buttons.start = true;
    return buttons;
}

bool SelectAll(const TDeviceList& devices) {
    bool any = false;
    bool all = true;
    ForEachTile(devices, [&](const TTileChain& tile) {
        if (!tile.isSelectable()) return;
        any = true;
        // Stays true only if each selectable tile is checked. With two of three checked it is
        // false, so all three get checked and false is returned; a second call unchecks them and
        // returns true.
        all = all && tile.isChecked;
    });
    if (!any) return false;
    ForEachTile(devices, [&](TTileChain& tile) {
        if (!tile.isSelectable()) return;
        tile.isChecked = !all;
        tile.frame().UpdateMainCommandButtons();
        tile.tile().TileChanged();
    });
    return all;
}

int BatTimerTimer(const TDeviceList& devices) {
    int started = 0;
    ForEachTile(devices, [&](TTileChain& tile) {
        if (tile.UpdateBattery()) ++started;
    });
    return started;
}

TStartCheck CheckStart(const TDeviceList& devices) {
    bool refuse = false;
    bool confirm = false;
    ForEachTile(devices, [&](const TTileChain& tile) {
        if (!IsSelected(tile) || tile.isProcessing()) return;
        // Unread data is no obstacle once IsReadout says "Yes"; it then only asks for
        // confirmation. An active logger refuses in either case.
        if (tile.FisActive || (tile.HasUnreadData && tile.DeviceInfo.IsReadout != "Yes")) refuse = true;
        if (tile.HasUnreadData) confirm = true;
    });
    // One refusing tile outweighs all that only need confirming, whatever their order. With no
    // selected idle tile the answer is Start.
    if (refuse) return TStartCheck::Refuse;
    return confirm ? TStartCheck::Confirm : TStartCheck::Start;
}

}  // namespace jov::devicetool
