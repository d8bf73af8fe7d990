#include "devicetool/uDevices.h"

#include "devicetool/uTileChain.h"

namespace jov::devicetool {

std::unique_ptr<TDeviceList> DeviceList = std::make_unique<TDeviceList>();

int TDeviceList::IndexOf(const TDevice* device) const {
    for (int i = 0; i < Count(); ++i) {
        if (Items(i) == device) return i;
    }
    return -1;
}

void TDevice::ChangeParent(TDeviceBox inScBox) {
    if (DeviceFrame == nullptr) return;
    TTileChain& tile = *DeviceFrame;
    const bool moves = tile.box != inScBox;
    // A tile that changes box slides out and loses its selection.
    if (moves) tile.isChecked = false;
    switch (inScBox) {
        case TDeviceBox::sbLockedDevices:
            isProcessing = false;
            tile.isLocked = true;
            tile.IsActive(true);
            break;
        case TDeviceBox::sbProcessingDevices:
            isProcessing = true;
            tile.IsActive(false);
            tile.isLocked = true;
            break;
        default:
            isProcessing = false;
            tile.isLocked = false;
            tile.IsActive(tile.FisActive);
            break;
    }
    if (moves) tile.box = inScBox;
    // The tile's widget takes its new box here; the numbers are counted
    // after that, so both boxes are numbered as they now are.
    tile.tile().TileChanged();
    if (moves) {
        tile.frame().UpdateDevicesNumbering();
        tile.frame().UpdateMainCommandButtons();
    }
}

}  // namespace jov::devicetool
