// Rules of the main window's views and panels that need no window.
#pragma once

#include <span>
#include <string>

namespace jov::viewer {

// Whether the "Sensors" view button is enabled for a file with sensors of
// these names (in list order): with three or more sensors always; with one
// or two when at least one of them is named neither "Battery" nor "Marker"
// (exact names, as the reader creates them); never without sensors.
bool SensorsViewAvailable(std::span<const std::string> sensorNames);

struct TPanelMargins {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// Margins of the welcome image in a welcome panel of this size (pixels):
// 0.325 x width left and right, 0.3 x height top and bottom, each to the
// nearest integer with halves to even (exact decimal arithmetic, so a half
// is a half).
TPanelMargins WelcomeImageMargins(int panelWidth, int panelHeight);

struct TPanelPosition {
    int Left = 0;
    int Top = 0;
};

// Where the loading panel goes in its parent: centred (integer halves
// truncated toward zero), then 8 pixels left and 140 up.
TPanelPosition LoadingPanelPosition(int parentWidth, int parentHeight, int panelWidth, int panelHeight);

}  // namespace jov::viewer
