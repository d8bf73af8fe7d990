/*
 * Defines the one global set of viewer variables and binds a plain global name to many of its
 * members. Each name is a reference, so writing through it changes the member itself, and
 * assigning a whole new value to the set changes what every name reads. A separate instance of the
 * same type is not reached by these names.
 */
#include "datafile/uGlobalSharedVariables.h"

namespace jov::datafile {

// Stands before the references so that they bind to members of an object already defined in this
// unit.
TViewerVariables ViewerVariables;

// Covers the whole channel group, so LoadedChannels.HasAccX and HasAccX are the same bool.
TLoadedChannels& LoadedChannels = ViewerVariables.Channels;
bool& HasAccX = ViewerVariables.Channels.HasAccX;
bool& HasAccY = ViewerVariables.Channels.HasAccY;
bool& HasAccZ = ViewerVariables.Channels.HasAccZ;
// Index 0 is both the default and the first sensor's position, so an index alone does not show
// that its sensor exists.
int& TemperatureIndex = ViewerVariables.Channels.TemperatureIndex;
int& RHIndex = ViewerVariables.Channels.RHIndex;
int& LightIndex = ViewerVariables.Channels.LightIndex;
int& PressureIndex = ViewerVariables.Channels.PressureIndex;
int& BatteryIndex = ViewerVariables.Channels.BatteryIndex;
int& A1Index = ViewerVariables.Channels.A1Index;
int& A2Index = ViewerVariables.Channels.A2Index;
int& A3Index = ViewerVariables.Channels.A3Index;

std::string& DateFormat = ViewerVariables.DateFormat;
bool& IsLoading = ViewerVariables.IsLoading;
bool& NoShockChannels = ViewerVariables.NoShockChannels;
bool& FirstShockView = ViewerVariables.FirstShockView;
std::string& CurrentFileName = ViewerVariables.CurrentFileName;
int& SelectedEvent = ViewerVariables.Selection.SelectedEvent;
int& EventBeforeFilter = ViewerVariables.Selection.EventBeforeFilter;
bool& RestoreSelection = ViewerVariables.Selection.RestoreSelection;
int& MaxIntensityEvent = ViewerVariables.MaxIntensityEvent;
// Assigning to one of these names replaces the list's contents; the reference itself cannot be
// bound to another vector.
std::vector<int>& FilterEventIDs = ViewerVariables.EventIds.FilterEventIDs;
std::vector<int>& FilterWindowEventIDs = ViewerVariables.EventIds.FilterWindowEventIDs;
std::vector<int>& WindowEventIDs = ViewerVariables.EventIds.WindowEventIDs;
std::string& A1Name = ViewerVariables.A1Name;
std::string& A2Name = ViewerVariables.A2Name;
std::string& A3Name = ViewerVariables.A3Name;
std::string& A4Name = ViewerVariables.A4Name;
std::string& LastFileDir = ViewerVariables.LastFileDir;
bool& HasTemperature = ViewerVariables.Sensors.HasTemperature;
bool& HasTemperatureRH = ViewerVariables.Sensors.HasTemperatureRH;
bool& HasTemperatureP = ViewerVariables.Sensors.HasTemperatureP;
bool& HasRH = ViewerVariables.Sensors.HasRH;
bool& HasPressure = ViewerVariables.Sensors.HasPressure;
bool& HasLight = ViewerVariables.Sensors.HasLight;
bool& HasBattery = ViewerVariables.Sensors.HasBattery;
bool& HasA1 = ViewerVariables.Sensors.HasA1;
bool& HasA2 = ViewerVariables.Sensors.HasA2;
bool& HasA3 = ViewerVariables.Sensors.HasA3;
bool& HasA4 = ViewerVariables.Sensors.HasA4;

}  // namespace jov::datafile
