// Device tasks: the kinds of task a logger tile runs, how each is shown
// while it runs, and the tile as its controller's operations see it.
//
// A controller operation never talks to the logger: it builds a transfer,
// hands it to its controller (setTransfer) and asks the tile to run it under
// a task kind (TDeviceTile::Execute). The tile starts the transfer, shows
// progress, and when the transfer's final message arrives chains the next
// operation by the kind of the task that ended. This header is the part of
// that contract that needs no widgets; the Qt tile implements TDeviceTile.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/messages.h"

namespace jov::devicelink {
class TBaseController;
}

namespace jov::devicetool {

// The kind of the task a tile runs (one byte). Values 0..23 are the tile's
// task chain; 24 and 25 acknowledge a readout on the logger once its data
// file is safely written (without and with a mission start to follow); 26
// reads the configuration back after a start, so that the tile shows what
// the started logger holds.
enum class TfreTaskKind : std::uint8_t {
    tftkERR = 0,
    tftkREAD = 1,
    tftkREADRECORDNUMBER = 2,
    tftkREADOUT = 3,
    tftkSTART = 4,
    tftkREADOUTSTART = 5,
    tftkFORMAT = 6,
    tftkSAVEDATA = 7,
    tftkSAVEDATASTART = 8,
    tftkSTOP = 9,
    tftkENV = 10,
    tftkBAT = 11,
    tftkSTOPREAD = 12,
    tftkSTOPREADSTART = 13,
    tftkSTOPREADCONFUPDATE = 14,
    tftkSTOPREADCONFUPDATEANDSTART = 15,
    tftkSTOPREADCONFUPDATERECNO = 16,
    tftkSTOPREADCONFUPDATEANDSTARTRECNO = 17,
    tftkSTOPII = 18,
    tftkSTOPIII = 19,
    tftkREADPIN = 20,
    tftkUNLOCKPIN = 21,
    tftkREMOVEPIN = 22,
    tftkSETPIN = 23,
    tftkACKREADOUT = 24,
    tftkACKREADOUTSTART = 25,
    tftkSTARTREAD = 26,
};

// The outcome of a tile's last task (one byte).
enum class TfrmProgressResult : std::uint8_t { tfprUNKNOWN = 0, tfprOK = 1, tfprCANCEL = 2, tfprERROR = 3 };

// How a task kind is shown while it runs.
struct TTaskKindInfo {
    TfreTaskKind kind;
    std::string_view name;          // "tftkREAD"
    std::string_view progressText;  // the progress bar's text; empty for the PIN tasks
    // The transfer posts percentages (the readouts); every other kind shows
    // a running (marquee) bar.
    bool reportsPercent;
    // The tile moves into the processing box when the task starts.
    bool entersProcessingBox;
};

// Every kind, in value order.
std::span<const TTaskKindInfo> TaskKindTable();
// The row of a kind; the row of tftkERR for a value outside the table.
const TTaskKindInfo& TaskKindInfo(TfreTaskKind kind);

// The colours of the tile's state texts: black, green RGB(51,153,0) for
// "Active", orange RGB(242,145,0) for "Standby" and a started logger.
enum class TStateColour : std::uint8_t { Black, Green, Orange };

// What a new mission configuration shows on the tile (changeConfiguration):
// the device information texts and the tile's own labels.
struct TConfigurationTexts {
    std::string SMode;
    std::string Thershold;
    std::string ConfTime;
    std::string Start;
    std::string Rate;
    std::string Mission;
    std::string MOperator;
    std::string missionOperator;  // the MissionOperator label's text ...
    TStateColour missionOperatorColour = TStateColour::Black;  // ... and disabled-style colour
    std::string activeText;  // lblActive (the tile then counts as active)
    TStateColour activeColour = TStateColour::Black;
};

// The logger's tile as its controller's operations use it. Implemented by
// the Qt tile; tests use a recording fake.
class TDeviceTile {
public:
    virtual ~TDeviceTile() = default;

    // The logger's serial port (a device path such as /dev/ttyUSB0); every
    // operation puts it into its transfer parameter.
    virtual std::string ComPort() const = 0;
    // The logger's serial number as a number (data file names use it).
    virtual std::uint32_t SerialNumber() const = 0;
    // Starts the transfer the controller has just been given as task sTask
    // of this tile and returns at once; the outcome comes later, with the
    // transfer's final message. The result and sAnswer describe the task
    // only as far as it has got (normally tfprUNKNOWN and empty); callers
    // ignore them.
    virtual TfrmProgressResult Execute(devicelink::TBaseController& controller, TfreTaskKind sTask,
                                       std::string& sAnswer) = 0;
    // Before a stop: the mission operator text's disabled-style colour
    // becomes black.
    virtual void SetMissionOperatorDisabledColorBlack() = 0;

    // The window that receives the transfer's WM_TRANSFER messages.
    virtual platform::WindowHandle TransferWindow() const { return platform::kNoWindow; }
    // The tile's state changed (its TTileChain): show it again.
    virtual void TileChanged() {}
    // A new mission configuration was made for the logger: show its texts
    // (a tile run by a TTileChain hands them to ApplyConfiguration, as it
    // hands Execute to TTileChain::Execute).
    virtual void ShowConfiguration(const TConfigurationTexts& texts) { (void)texts; }
};

}  // namespace jov::devicetool
