// TControllerJOV420: the JOV420 logger's controller. It makes the two
// logger models, tells the port scan which loggers to accept, names the
// classes the framework makes for it, and offers one operation per device
// task.
//
// An operation never talks to the logger itself: it builds the transfer
// parameter (the tile's port and an operation number), makes the transfer
// (suspended), hands it to this controller (setTransfer) and asks the
// tile to run it under a task kind (TDeviceTile::Execute). The tile starts
// it and, when its final message arrives, chains the next operation. The
// operations run on the UI thread, between transfers of this controller.
//
// Storing a readout (readSaveFile) names the data file and starts the file
// writer. The writer creates the file exclusively and never replaces one,
// so the name chosen here is only checked to be free, never created in
// advance (an empty placeholder would make the writer refuse it). Should
// another program take the name between the check and the writer's create,
// the writer fails cleanly ("File exists"); nothing is overwritten, and
// the logger, not yet told, keeps its record for the next readout. The logger is told that its data was read out
// (acknowledgeReadout, operation 18) only after the writer reported the
// file complete; the tile's chain runs it.
//
// Questions to the user go to a dialog service: the PIN to the
// controller's (TControllerServices::dialogs), the save dialog to the one of
// the program's data file dialogs (common::JovDlg). They are asked from the
// UI thread, so a service must answer questions asked on its own GUI thread
// without waiting for that thread's event loop (show the dialog directly).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/ucFiles.h"
#include "common/ucJovDlg.h"
#include "devicelink/uPXNJOV420.h"
#include "devicelink/ubTransferCom.h"
#include "devicetool/uDeviceTasks.h"
#include "devicetool/uMissionSetup.h"
#include "devicetool/ubController.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

namespace jov::devicetool {

// The device operations of the controller.
enum class TDeviceOperation : std::uint8_t {
    readDevicePinStatus,
    unlockDevicePin,
    removeDevicePin,
    setDevicePinMaster,
    setDevicePinUsr,
    readDeviceConfiguration,
    readDeviceConfigurationAfterStopOnly,
    readDeviceConfigurationAfterStop,
    UpdateBattery,
    readEnvData,
    stopDeviceRecord,
    readRecordNumber,
    readRecordNumberAfterStopOnly,
    readRecordNumberAfterStop,
    readRecordFileWithStop,
    readRecordFile,
    startRecord,
    readSaveFile,
    acknowledgeReadout,
    readDeviceConfigurationAfterStart,
};

// One row of the operation table: what an operation hands to its tile.
struct TDeviceOperationInfo {
    TDeviceOperation operation;
    std::string_view name;
    int nCommand;                // the transfer's operation number (12 for readSaveFile: the file writer)
    TfreTaskKind task;           // the task kind ...
    TfreTaskKind taskWithStart;  // ... and with a mission start to follow (inStart); equal when there is no choice
    bool setsParam;              // sParam := the tile's port first
};

// Every operation, in enumeration order.
std::span<const TDeviceOperationInfo> DeviceOperationTable();
const TDeviceOperationInfo& DeviceOperationInfo(TDeviceOperation operation);

// The file extension of logger data files (the save dialog, common::JovDlg,
// offers the same).
inline constexpr const char* kDataFileExt = common::kJovFileExt;

// The greatest PIN a user may type (the PIN travels as a signed 32-bit
// number through the tool).
inline constexpr std::int64_t kMaxUserPin = 2147483647;

// What a PIN request came to.
struct TPinRequest {
    bool started = false;  // the transfer was handed to the tile
    // Why nothing started when the user should be told (a negative or too
    // large PIN); empty when the user cancelled or typed no number.
    std::string message;
};

// A data file being written, for the main frame's file list. The tile adds
// it once the writer reported the file complete (a failed writer leaves no
// file behind).
struct TRecordFileEntry {
    std::string FileName;  // path + name + extension
    double StartTime = 0;  // the record's first page time, days since 2000-01-01
    std::uint32_t SerialNumber = 0;
    // The readout held no sample: the file has its header blocks and no rows.
    bool withoutSamples = false;
};

// What the controller's transfers and questions use; the defaults are the
// program's (system clock, real serial ports, no dialogs: every PIN
// question counts as cancelled).
struct TControllerServices {
    platform::DialogService* dialogs = nullptr;
    platform::Clock* clock = &platform::SystemClock::instance();
    devicelink::TTransferCom::PortOpener opener;
    // Makes the main frame (the Qt program sets it); empty: no main frame.
    TBaseFrameRef mainFrame;
};

class TControllerJOV420 : public TController {
public:
    explicit TControllerJOV420(TControllerServices services = {});

    // The inherited step, then the two logger models, then the port scan's
    // table of accepted loggers: class 26151, PC protocol $0000..$0300.
    void AfterConstruction() override;

    devicelink::TBaseRecInfoListRef getREF_RecInfoList() const override;
    devicelink::TBaseRecInfoRef getREF_RecInfo() const override;
    devicelink::TBaseFileRef getREF_JovFile() const override;
    devicelink::TBaseBufferDataListRef getREF_BufferDataList() const override;
    void checkAutostart() override {}
    // 0: "JOV420 " (the main window's title); 1: the test program's title
    // with the running program's version; "" for any other index.
    std::string getAppName(int idx) const override;
    TBaseFrameRef getREF_GUISelectorFrame() const override { return {}; }
    TBaseFrameRef getREF_GUIMainFrame() const override { return FServices.mainFrame; }

    void writeEnvCal() {}

    // --- device operations (numbers and task kinds: DeviceOperationTable)
    void readDevicePinStatus(TDeviceTile& sDeviceFrame);
    void unlockDevicePin(TDeviceTile& sDeviceFrame);
    // NewPassword := 0 in both models first.
    void removeDevicePin(TDeviceTile& sDeviceFrame);
    // NewPassword := inPIN in both models; a negative PIN starts nothing.
    TPinRequest setDevicePinMaster(TDeviceTile& sDeviceFrame, std::int32_t inPIN);
    // Asks for the PIN ("Set PIN", "PIN:", inPIN proposed, masked). Starts
    // only when the user confirms a whole number from 0 to kMaxUserPin; a
    // negative or larger number is refused with a message (never wrapped),
    // a cancel or a text that is no number starts nothing silently.
    TPinRequest setDevicePinUsr(TDeviceTile& sDeviceFrame, std::int32_t inPIN);
    void readDeviceConfiguration(TDeviceTile& sDeviceFrame);
    void readDeviceConfigurationAfterStopOnly(TDeviceTile& sDeviceFrame);
    void readDeviceConfigurationAfterStop(TDeviceTile& sDeviceFrame, bool inStart);
    void UpdateBattery(TDeviceTile& sDeviceFrame);
    void readEnvData(TDeviceTile& sDeviceFrame);
    void stopDeviceRecord(TDeviceTile& sDeviceFrame);
    void readRecordNumber(TDeviceTile& sDeviceFrame);
    void readRecordNumberAfterStopOnly(TDeviceTile& sDeviceFrame);
    void readRecordNumberAfterStop(TDeviceTile& sDeviceFrame, bool inStart);
    void readRecordFileWithStop(TDeviceTile& sDeviceFrame, bool inStart);
    void readRecordFile(TDeviceTile& sDeviceFrame, bool inStart);
    // Writes the model's configuration (made by changeConfiguration) and
    // starts the mission.
    using TController::startRecord;
    void startRecord(TDeviceTile& sDeviceFrame);
    // Names the data file of the active record and starts the file writer
    // on the read-out samples. False when no name could be had (no record,
    // no data folder, all of name, name_1 .. name_99 taken, the save dialog
    // cancelled, an existing file chosen in it): then nothing is created,
    // no writer starts, and namingFailure() says why.
    bool readSaveFile(TDeviceTile& sDeviceFrame, bool inStart);
    // Builds the mission of the set-up page into the model (FJov only; the
    // work model and the logger are not touched): PIN (InPin when
    // UseMaster), threshold (5 g for a text that is no number in 1..1000),
    // shock mode, start option, rate 600 s, texts, alarm limits, no
    // calibration write. The tile gets the new texts (ShowConfiguration).
    void changeConfiguration(const TMissionSetup& setup, TDeviceTile& sDeviceFrame, bool UseMaster,
                             std::int32_t InPin);

    // Tells the logger that its active record is read out (operation 18).
    // Run it only after the writer reported the file complete.
    void acknowledgeReadout(TDeviceTile& sDeviceFrame, bool inStart);
    // Reads the configuration and state of a logger just started
    // (operation 1), so that its tile shows what the logger now holds.
    void readDeviceConfigurationAfterStart(TDeviceTile& sDeviceFrame);

    // The file the last readSaveFile started to write.
    const std::optional<TRecordFileEntry>& savedFile() const { return FSavedFile; }
    // Why the last readSaveFile started no writer; "" after a start, and
    // after a cancelled save dialog.
    const std::string& namingFailure() const { return FNamingFailure; }

    // The data file name of a record starting `days` after 2000-01-01, as
    // the settings make it (FileMode 2: through the save dialog); nullopt
    // with namingFailure() set when there is none. Creates nothing.
    std::optional<common::TFileNameEx> nameDataFile(std::uint32_t serialNumber, double days);

    devicelink::TJOV420& jov() const;
    devicelink::TJOV420& workJov() const;

    // The tile's port, set by the operations whose row says so; nothing reads it.
    std::string sParam;

private:
    void runOperation(TDeviceTile& tile, TDeviceOperation operation, bool inStart = false);
    void setNewPassword(std::int32_t pin);
    std::optional<common::TFileNameEx> automaticName(std::uint32_t serialNumber, double days);
    std::optional<common::TFileNameEx> dialogName(std::uint32_t serialNumber, double days);

    TControllerServices FServices;
    std::optional<TRecordFileEntry> FSavedFile;
    std::string FNamingFailure;
};

}  // namespace jov::devicetool
