// Rules of the main window's views and panels that need no window.
#pragma once

#include <span>
#include <string>
#include <string_view>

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

// The view the main panel shows.
enum class TActiveView { None, Overview, Shock };

// Which of the four dock panels show.
struct TDockPanelsShown {
    bool Navigator = false;
    bool MissionDetails = false;
    bool SensorGridTemp = false;
    bool SensorGridBattery = false;
    bool operator==(const TDockPanelsShown&) const = default;
};

// The panels a view shows, when it is switched to and after a layout was
// loaded by a layout button: in the Shock view the navigator and the
// mission details; in the Overview view all four, the mission details only
// with shock channels; without a view none.
TDockPanelsShown PanelsOfView(TActiveView view, bool noShockChannels);

// How a ribbon item shows.
enum class TItemShown { Always, Never, OnlyWhileCustomizing };

// The ribbon's panel switches in a view. The switches of the sensor and
// battery panels (dxBarSensorsShowHide, dxBarBatteryShowHide) appear in
// the Overview view only while the ribbon is customised (the view shows
// both panels itself) and never in the Shock view, which has no place for
// them; without a view they are as the ribbon made them. The shocks
// panel's switch (dxBarShocksShowHide) is enabled only with shock channels.
struct TPanelSwitches {
    TItemShown SensorPanels = TItemShown::Always;
    bool ShocksEnabled = true;
    bool operator==(const TPanelSwitches&) const = default;
};
TPanelSwitches PanelSwitchesOfView(TActiveView view, bool noShockChannels);

// The view an export returns to: the one active before it. A file without
// shock channels has its Shock view disabled, so it gets the Overview view
// instead; without a view before, the Shock view (the Overview view for a
// file without shock channels).
TActiveView ViewAfterExport(TActiveView before, bool noShockChannels);

// The file `path` names as the operating system finds it, made absolute
// against `currentFolder`: its folder is resolved through symbolic links
// and "." and ".." steps as an open resolves them, its last name is kept
// (a link stays the link). A path whose folder does not resolve (a folder
// that is missing or is no folder) names no file: it is given back as it
// was written, so that opening it fails as it fails everywhere else. A path
// that ends in a folder name (".", "..", a trailing "/") is resolved whole.
std::string ResolvedFilePath(const std::string& path, const std::string& currentFolder);

// The data file named on the command line: the first operand of
// `arguments` (the program and the windowing system's own options already
// taken off), resolved by ResolvedFilePath. Arguments before it that begin
// with "-" are options, of which the viewer has none, and are passed over;
// "--" ends the options, so the argument after it is the operand whatever
// it begins with. No operand, or an empty one, is no file (""); further
// arguments are ignored.
std::string CommandLineDataFile(std::span<const std::string> arguments, const std::string& currentFolder);

// Whether a help link may be opened: an http or https address (scheme in
// any case). Anything else (a local file, a program) is never opened.
bool IsWebAddress(std::string_view address);

}  // namespace jov::viewer
