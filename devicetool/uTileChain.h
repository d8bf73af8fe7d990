// The state and task chains of one logger tile, without widgets.
//
// A user action (connect, read out, read out and start, start, stop,
// battery, environment values, PIN handling) is a chain of device tasks:
// a controller operation hands the tile a transfer (TDeviceTile::Execute,
// which the tile forwards to TTileChain::Execute), the transfer runs on its
// own thread, and its final WM_TRANSFER (TTileChain::WMTransfer) ends the
// task; TaskFinished then shows the result and starts the next task by the
// kind of the task that ended (one table, kSuccessSteps). Everything here
// runs on the UI thread; the transfer talks to the tile only by messages.
//
// The main frame is reached only through TMainFrameLink, the tile's widget
// only through TDeviceTile (TileChanged: show the state again).
//
// Order around a readout: the data file is written first (tftkSAVEDATA),
// only then is the logger told that its record was read out
// (tftkACKREADOUT), and only then does the tile count as read out. A record
// without samples is stored and acknowledged like any other, and the status
// line says that it held none. A chain that fails or is cancelled leaves the
// tile in the connected box with its unread mark, and shows what the logger
// showed before the chain started, except for a PIN the task had written
// (the logger holds it from then on).
//
// After a start the configuration is read back (tftkSTARTREAD), so that
// every start, chained after a readout or not, ends with the values the
// started logger holds; a logger whose read-back fails is still started.
//
// A failure shows its text in the status line and the tile's hint until a
// later user action of the same logger ends well.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devicetool/uControllerPXNJOV420.h"
#include "devicetool/uDeviceInfo.h"
#include "devicetool/uDeviceTasks.h"
#include "devicetool/uDevices.h"
#include "devicetool/uMissionSetup.h"

namespace jov::devicetool {

// The pictures beside the frame's status text.
enum class TStatusPicture : std::uint8_t { None, Busy, Warning };

// The main frame as a tile sees it (the Qt frame implements it).
class TMainFrameLink {
public:
    virtual ~TMainFrameLink() = default;
    // lblStatus with its picture (busy, warning or none).
    virtual void SetStatus(TStatusPicture picture, const std::string& text) = 0;
    // The text last given to SetStatus, byte for byte (what lblStatus shows).
    virtual std::string StatusText() const = 0;
    // The processing box's height follows the number of busy tiles.
    virtual void ProcessingListGUIChanged() = 0;
    virtual void UpdateDevicesNumbering() = 0;
    virtual void UpdateMainCommandButtons() = 0;
    // A written data file: FFileList and a checked row at the top of the list.
    virtual void AddFileRow(const TRecordFileEntry& file, const std::string& serNum) = 0;
    // A message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // The device information view shows the tile of that "SN: n" text.
    virtual bool ShowsDevice(const std::string& serNum) const = 0;
    // lblOnlineActive of the device information view.
    virtual void SetOnlineActive(const std::string& text, TStateColour colour) = 0;
    // View 1: the environment rows; then the loading panel goes behind them.
    virtual void ShowEnvironment(const std::vector<TEnvironmentRow>& rows) = 0;
    // The loading panel goes behind the values (also after a failed read).
    virtual void SendLoadingPanelBack() = 0;
    // The set-up page's values, for a chained start.
    virtual const TMissionSetup& MissionSetup() const = 0;
    // An unexpected exception: error box, then the program ends.
    virtual void FatalError(const std::string& text) = 0;
};

// The PIN menu's items that show.
struct TPinMenu {
    bool open = false;  // the menu opens at all
    bool unlock = false;
    bool setPin = false;
    bool removePin = false;
};

// The text of a failed task as the frame and the tooltip show it:
// "SN: <n>: " + text, line breaks as blanks.
std::string FailureText(const std::string& serNum, const std::string& text);

// What a transfer that ended with code 0 (no device code) said about its
// failure; read before the controller drops the transfer.
std::string TransferFailureDetail(const devicelink::TBaseTransfer* transfer);

class TTileChain {
public:
    TTileChain(TDeviceTile& tile, TControllerJOV420& controller, TMainFrameLink& frame, std::uint32_t serial,
               std::string comPort);
    TTileChain(const TTileChain&) = delete;
    TTileChain& operator=(const TTileChain&) = delete;

    // --- state (what the tile shows)
    TfrmProgressResult FFormatResult = TfrmProgressResult::tfprUNKNOWN;
    std::string FsAnswer;  // the failure text of the last task, "" after success
    TfreTaskKind FTaskKind = TfreTaskKind::tftkERR;
    bool isLocked = false;  // in the processing or started box: not selectable
    bool isChecked = false;
    bool isViewed = false;
    bool isSupportingPIN = false;
    bool HasUnreadData = false;
    bool FisActive = false;
    bool FHasPin = false;
    bool isPinLocked = false;
    bool visible = false;  // hidden until the connect chain has shown it
    TDeviceBox box = TDeviceBox::None;
    int lockPicture = 1;  // imglstPIN: 0 PIN set, 1 no PIN, 2 locked by PIN
    int filePicture = 0;  // imglstFile: 0 nothing unread, 1 unread data
    std::string progressText;
    int progressPosition = 0;
    bool progressMarquee = false;
    std::string toolTip;  // the last failure text, until an action of this logger ends well
    TDeviceInfo DeviceInfo;
    TTileLook look;
    TDevice* Device = nullptr;
    std::string ComPort;
    const std::uint32_t serial;
    const std::string SerNum;  // "SN: <serial>"

    TDeviceTile& tile() const { return FTile; }
    TControllerJOV420& controller() const { return FController; }
    TMainFrameLink& frame() const { return FFrame; }
    bool isProcessing() const { return Device != nullptr && Device->isProcessing; }
    // Selectable by a click and by Select All: shown, idle, not locked.
    bool isSelectable() const { return visible && !isProcessing() && !isLocked && !isPinLocked; }

    // --- the task engine
    // Starts the transfer the controller holds as task sTask; returns at once.
    TfrmProgressResult Execute(devicelink::TBaseController& controller, TfreTaskKind sTask, std::string& sAnswer);
    // A WM_TRANSFER message of the tile's transfer.
    void WMTransfer(std::intptr_t wParam, std::intptr_t lParam);
    // changeConfiguration's texts (the tile forwards ShowConfiguration here).
    void ApplyConfiguration(const TConfigurationTexts& texts);

    // --- setters of the tile's pictures and state
    void IsReadOut(bool inBool);
    void HasPIN(bool inBool);
    void BatteryCharged(bool inBool);
    void IsActive(bool inBool);
    // Fills DeviceInfo and the tile from the work model (views 1 to 5).
    void updateView(int view);

    // --- actions
    // The connect chain of a new tile (the device is marked processing).
    void Connect();
    // A left click: toggles the selection of a selectable tile.
    void Click();
    // Deselects (a read without unread data).
    void Deselect();
    // btnRead (withStart false) and btnReadStart (true) on this tile;
    // false when the tile takes no task (hidden, busy, nothing to read).
    bool ReadOut(bool withStart);
    // btnStart on this tile: the mission of the set-up page.
    bool StartMission();
    // btnStop on this tile when it is active.
    bool StopMission();
    // The battery timer: false when the tile is skipped.
    bool UpdateBattery();
    // The online button: the environment values (when idle).
    bool ReadEnvironment();
    // The PIN menu: open only on an idle tile of a logger with PIN support.
    TPinMenu PinMenu() const;
    bool UnlockPin();
    TPinRequest SetPin(std::int32_t proposedPin);
    bool RemovePin();
    // The cancel picture: stops the running transfer (it ends with code 3).
    void Cancel();

private:
    void TaskFinished(TfrmProgressResult result, const std::string& answer);
    void succeed(TfreTaskKind kind);
    void fail(TfrmProgressResult result, const std::string& answer);
    void StartProgress(const std::string& text);
    void startReadOutSave(bool withStart);
    void savedFile(bool withStart);
    void readOutAcknowledged();
    void becameStarted();
    void keepWrittenPin();
    void clearFailure();
    void recordNumberRead(bool emptyMeansReadOut);
    void selectFirstRecord();
    void becameInactive();
    void startChained();
    void copyModel();
    void fillDeviceInfo(bool lockedLogger);
    void rememberView();
    void restoreView();
    template <typename Start>
    bool startPinTask(bool offered, Start start);
    void fatal(const std::exception& error, const char* tag);
    void changed();
    devicelink::TJOV420& workJov() const { return FController.workJov(); }

    struct TView {
        TDeviceInfo info;
        TTileLook look;
        bool active = false;
    };

    TDeviceTile& FTile;
    TControllerJOV420& FController;
    TMainFrameLink& FFrame;
    TView FLastView;  // what the last successful view showed
};

// What the main command buttons allow for the selected tiles (the last
// selected tile in list order decides read and stop).
struct TCommandButtons {
    bool readStart = false, read = false, start = false, stop = false;
};
TCommandButtons MainCommandButtons(const TDeviceList& devices);

// btnSelectAll: "all selected" is every selectable tile selected; each
// selectable tile then gets the opposite. Returns "all selected" (the
// button then offers "select all"); false with no selectable tile.
bool SelectAll(const TDeviceList& devices);

// The battery timer: every shown, idle tile that is not locked by PIN.
int BatTimerTimer(const TDeviceList& devices);

// btnStart's checks over the selected tiles.
enum class TStartCheck : std::uint8_t { Start, Refuse, Confirm };
TStartCheck CheckStart(const TDeviceList& devices);
inline constexpr const char* kStartRefusedText =
    "At least one of the selected devices is currently Active or has never been Readout! Starting a new mission "
    "would erase the data.";
inline constexpr const char* kStartConfirmText =
    "At least one of the selected devices has data on it. Are you sure you want to start a new mission and clear "
    "the memory of the selected devices?";

inline constexpr const char* kAddedText = "Added new device(s)!";
inline constexpr const char* kAddedLockedText =
    "Added new device(s), at least one of them is locked by PIN! You can unlock it by using the right mouse click "
    "on the device.";
inline constexpr const char* kFirmwareText =
    "One of the connected JOV devices does not meet the minimum required firmware version of v1.02! Please update "
    "the firmware to be able to use the device with this application.";

}  // namespace jov::devicetool
