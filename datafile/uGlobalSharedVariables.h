// Variables that the viewer's units share. They live together in one
// TViewerVariables so that one object can own them: in the viewer that is
// its TViewerState, the only writer, which tells the views what changed.
// The global names below refer to the members of the global instance, so
// the rules that name them read as before; a load or a tool may also fill
// an instance of its own.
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

// The selected event and the filter switch's memory.
struct TSelectionState {
    int SelectedEvent = 0;
    int EventBeforeFilter = 0;
    bool RestoreSelection = false;
    bool FilterActive = false;  // the "Filter Active" switch
};

// The shared event-ID lists, in the row order of their tables.
struct TWindowEventIds {
    std::vector<int> WindowEventIDs;        // shocks inside the band
    std::vector<int> FilterEventIDs;        // every row of the filtered shock table
    std::vector<int> FilterWindowEventIDs;  // the same IDs, read again
};

// The sensors with samples in the shown file, by the names the reader gives
// them: "Temperature", "Temperature p", "Temperature RH", "RH", "Pressure",
// "L", "Battery", "A1".."A4".
struct TSensorPresence {
    bool HasTemperature = false;
    bool HasTemperatureP = false;
    bool HasTemperatureRH = false;
    bool HasRH = false;
    bool HasPressure = false;
    bool HasLight = false;
    bool HasBattery = false;
    bool HasA1 = false;
    bool HasA2 = false;
    bool HasA3 = false;
    bool HasA4 = false;
    bool operator==(const TSensorPresence&) const = default;
};

struct TViewerVariables {
    TLoadedChannels Channels;
    // Date part of every date-time text of the viewer.
    std::string DateFormat = "yy-mm-dd";
    bool IsLoading = false;
    bool NoShockChannels = false;
    bool FirstShockView = false;
    std::string CurrentFileName = "None";
    int MaxIntensityEvent = 0;
    TSelectionState Selection;
    TWindowEventIds EventIds;
    std::string A1Name;
    std::string A2Name;
    std::string A3Name;
    std::string A4Name;
    std::string LastFileDir;
    TSensorPresence Sensors;
};

extern TViewerVariables ViewerVariables;

extern TLoadedChannels& LoadedChannels;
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

extern std::string& DateFormat;
extern bool& IsLoading;
extern bool& NoShockChannels;
extern bool& FirstShockView;
extern std::string& CurrentFileName;
extern int& SelectedEvent;
extern int& EventBeforeFilter;
extern bool& RestoreSelection;
extern int& MaxIntensityEvent;
extern std::vector<int>& FilterEventIDs;
extern std::vector<int>& FilterWindowEventIDs;
extern std::vector<int>& WindowEventIDs;
extern std::string& A1Name;
extern std::string& A2Name;
extern std::string& A3Name;
extern std::string& A4Name;
extern std::string& LastFileDir;
extern bool& HasTemperature;
extern bool& HasTemperatureRH;
extern bool& HasTemperatureP;
extern bool& HasRH;
extern bool& HasPressure;
extern bool& HasLight;
extern bool& HasBattery;
extern bool& HasA1;
extern bool& HasA2;
extern bool& HasA3;
extern bool& HasA4;

}  // namespace jov::datafile
