// Rules of the main window's views that need no window.
#pragma once

#include <span>
#include <string>

namespace jov::viewer {

// Whether the "Sensors" view button is enabled for a file with sensors of
// these names (in list order): with three or more sensors always; with one
// or two when at least one of them is named neither "Battery" nor "Marker"
// (exact names, as the reader creates them); never without sensors.
bool SensorsViewAvailable(std::span<const std::string> sensorNames);

}  // namespace jov::viewer
