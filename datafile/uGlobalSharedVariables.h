// Variables that the viewer's units share. The ones the reader thread writes
// (acceleration flags and sensor positions) live together in TLoadedChannels
// so a load can also fill an instance of its own; the global names below
// refer to the members of the global instance.
#pragma once

#include <string>
#include <vector>

namespace jov::datafile {

// What the reader learned about the file's channels.
struct TLoadedChannels {
    bool HasAccX = false;
    bool HasAccY = false;
    bool HasAccZ = false;
    // Positions in the sensor list of the sensors of these names.
    int TemperatureIndex = 0;
    int RHIndex = 0;
    int LightIndex = 0;
    int PressureIndex = 0;
    int BatteryIndex = 0;
    int A1Index = 0;
    int A2Index = 0;
    int A3Index = 0;
};

extern TLoadedChannels LoadedChannels;

extern bool& HasAccX;
extern bool& HasAccY;
extern bool& HasAccZ;
extern int& TemperatureIndex;
extern int& RHIndex;
extern int& LightIndex;
extern int& PressureIndex;
extern int& BatteryIndex;
extern int& A1Index;
extern int& A2Index;
extern int& A3Index;

// Date part of every date-time text of the viewer.
extern std::string DateFormat;
extern bool IsLoading;
extern bool NoShockChannels;
extern bool FirstShockView;
extern std::string CurrentFileName;
extern int SelectedEvent;
extern int MaxIntensityEvent;
// The filter's and the navigator window's event lists, and the selection
// the filter moved, have one owner: the viewer's tables (TSelectionState,
// TWindowEventIds), where the grids and the charts read them.
extern std::string A1Name;
extern std::string A2Name;
extern std::string A3Name;
extern std::string A4Name;
extern std::string LastFileDir;
extern bool HasTemperature;
extern bool HasTemperatureRH;
extern bool HasTemperatureP;
extern bool HasRH;
extern bool HasPressure;
extern bool HasLight;
extern bool HasBattery;
extern bool HasA1;
extern bool HasA2;
extern bool HasA3;
extern bool HasA4;

}  // namespace jov::datafile
