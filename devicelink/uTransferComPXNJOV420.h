// TTransferComJOV420: the serial transfer of the JOV420 logger. Its
// executeCommand runs one device operation, chosen by the parameter's
// operation number, with a TCommandJOV420 made for that operation.
//
// Every operation detects the logger and checks class and PC-protocol
// version first (code 6 when no logger answers, 30 when the version is not
// accepted), then reads into the controller's work model or writes from its
// device model:
//
//   1   read identity, state, configuration, calibration and live values
//   3   write the configuration and start the mission
//   4   stop the mission
//   6   write the configuration without starting
//   7   format the memory
//   9, 10, 14  nothing after detection
//   11  read the record list
//   12  read the data of the active record (at the highest baud rate)
//   13  write the PIN of the device model
//   15  as 1, plus PIN support and PIN status
//   16  unlock with a PIN prompt
//   17  write the PIN of the work model (set or remove)
//   18  acknowledge the readout (after the data file is stored)
//
// Operations that unlock the logger (3, 4, 6, 7, 11, 12, 13, 17, 18) end
// with the closing exchange, a class query, whatever their outcome, once the
// unlock succeeded. Operations that change the logger compare its serial
// number with the device model's first (code 42). A clean-up step (back to
// 9600 baud, closing exchange) never replaces the first error.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "devicelink/uCommandPXNJOV420.h"
#include "devicelink/uPXNJOV420.h"
#include "devicelink/ubTransferCom.h"
#include "platform/dialogs.h"

namespace jov::devicelink {

// The master PIN entered on the main frame (written by the UI thread, read
// as a whole by the PIN status read and the unlock prompt).
extern std::atomic<std::uint32_t> MasterPIN;

class TTransferComParamJOV420 : public TTransferComParam {};

class TTransferComJOV420 : public TTransferCom {
public:
    // Operation numbers (the parameter's nCommand).
    enum Operation : int {
        opReadConfig = 1,
        opWriteConfigStart = 3,
        opStopRecord = 4,
        opWriteConfig = 6,
        opFormat = 7,
        opNothing9 = 9,
        opNothing10 = 10,
        opRecordList = 11,
        opReadRecord = 12,
        opWriteDevicePin = 13,
        opNothing14 = 14,
        opReadPinStatus = 15,
        opUnlockPrompt = 16,
        opWriteWorkPin = 17,
        opAckReadout = 18,
    };

    static constexpr std::chrono::milliseconds kSoftResetWait{1000};
    static constexpr std::chrono::milliseconds kMeasurementWait{1000};
    static constexpr std::chrono::milliseconds kFormatPollWait{1000};
    static constexpr std::chrono::milliseconds kFormatLimit{200000};
    // The highest baud index this side can open (230400).
    static constexpr int kMaxBaudIndex = 5;
    static constexpr int kPinAttempts = 3;

    // Without a dialog service the unlock prompt counts as cancelled.
    explicit TTransferComJOV420(std::unique_ptr<TBaseTransferParam> param,
                                platform::Clock& clock = platform::SystemClock::instance(), PortOpener opener = {},
                                platform::DialogService* dialogs = nullptr);
    ~TTransferComJOV420() override;

    // Sends 2/32 with the index; false outside an operation.
    bool txBaudrate(int idxBaudrate) override;
    // The readout: two pages per frame where the firmware allows it and the
    // real page numbers are consecutive, single pages otherwise.
    void readRecordData(TBaseJov& _jov) override;
    void setMemoryPageSize(int pageSize) override;
    void readMemoryPage(std::uint32_t pageNo) override;
    std::span<std::uint8_t> getMemoryPagePointer() override;

    // PINs exist from firmware 1.03 on.
    static bool IsPinSupported(std::uint16_t version);
    static bool IsRecordActive(const TJOV420& m);
    // True for the operation numbers of the table above.
    static bool IsKnownOperation(int nCommand);

protected:
    void executeCommand() override;

private:
    struct OperationSpec {
        int no;
        void (TTransferComJOV420::*run)();
    };
    static const OperationSpec* findOperation(int nCommand);

    // Operations.
    void OpReadConfig();
    void OpReadConfigAndPin();
    void OpWriteConfigStart();
    void OpWriteConfig();
    void OpStopRecord();
    void OpFormat();
    void OpNothing();
    void OpRecordList();
    void OpReadRecord();
    void OpWriteDevicePin();
    void OpUnlockPrompt();
    void OpWriteWorkPin();
    void OpAckReadout();

    void readConfiguration(bool withPin);
    void writeConfiguration(bool startRecord);
    // Unlocks m, runs body, and sends the closing exchange after it whether
    // body succeeded or not. A failed unlock (code 31) sends nothing more.
    void runUnlocked(TJOV420& m, const std::function<void()>& body);
    // Code 42 when the logger's serial number differs from expected; with
    // onlyWhenKnown a model without serial number (0) is not compared.
    void checkSerialNumber(std::uint32_t expected, bool onlyWhenKnown);

    // Steps.
    std::uint32_t ReadSN();
    double ReadConfigurationTime();
    void ReadDeviceState(TJOV420& m);
    void ReadDeviceConfig(TJOV420& m);
    void ReadConfigurationLayout(TJOV420& m);
    void ReadClocks(TJOV420& m);
    void ReadChannels(TJOV420& m, std::uint16_t channelMask);
    void ReadAlarmLimits(TJOV420& m);
    void ReadCalShockUser(TJOV420& m);
    void ReadCalShockInt(TJOV420& m);
    void ReadCalEnvUser(TJOV420& m);
    void ReadCalEnvInt(TJOV420& m);
    void ReadMeasurements(TJOV420& m);
    void WriteDeviceConfig(TJOV420& m);
    void WriteAlarmLimits(TJOV420& m);
    void WritePin(TJOV420& m);
    void UnlockDevice(TJOV420& m);
    void EndSession();
    void ReadPinStatus(TJOV420& w);
    bool UnlockPinDialog(TJOV420& w);
    void FormatMemory();
    void SendStartRecord();
    void SendStopRecord();
    void AckReadout(TJOV420& m);
    // F2_10 with the PIN, then the state word into m's STATE; whether the
    // logger reports itself unlocked.
    bool tryUnlock(TJOV420& m, std::uint32_t pin);
    // The readout's return to 9600 baud after a failure, which it must not
    // hide.
    void returnTo9600Quietly();

    TJOV420& workModel() const;
    TJOV420& deviceModel() const;
    TCommandJOV420& cmd() const;

    platform::DialogService* FDialogs;
    common::TJovID FDetectedID;
    std::unique_ptr<TCommandJOV420> FCMD;  // lives for one executeCommand
};

}  // namespace jov::devicelink
