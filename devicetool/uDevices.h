// The loggers on the main frame: one TDevice per tile in DeviceList, and
// the rules for moving a tile between the frame's three boxes (connected,
// processing, started). A move sets the tile's layout, its lock and the
// device's busy mark; a tile that changes box slides out and loses its
// selection.
#pragma once

#include <cstdint>
#include <memory>

#include "devicelink/ubClasses.h"

namespace jov::devicetool {

class TTileChain;

// The boxes of the main frame; None before a tile is placed.
enum class TDeviceBox : std::uint8_t {
    None,
    sbUnLockedDevices,    // connected: idle or finished loggers (full layout)
    sbProcessingDevices,  // running a readout, start or stop chain (compact layout)
    sbLockedDevices,      // started loggers (full layout, always ticked)
};

class TDevice {
public:
    // The logger's tile (its state and chain); not owned.
    TTileChain* DeviceFrame = nullptr;
    // A task chain or background task of this logger is running.
    bool isProcessing = false;

    // Puts the tile into the box with that box's layout and state.
    void ChangeParent(TDeviceBox inScBox);
};

// Owns its devices; Delete frees one.
class TDeviceList : public devicelink::TObjectList<TDevice> {
public:
    TDevice* GetItem(int Index) const { return Items(Index); }
    int IndexOf(const TDevice* device) const;
};

// The one list of the program, at the same indexes as ControllerList.
extern std::unique_ptr<TDeviceList> DeviceList;

}  // namespace jov::devicetool
