#include "datafile/uGlobalSharedVariables.h"

namespace jov::datafile {

TLoadedChannels LoadedChannels;

bool& HasAccX = LoadedChannels.HasAccX;
bool& HasAccY = LoadedChannels.HasAccY;
bool& HasAccZ = LoadedChannels.HasAccZ;
int& TemperatureIndex = LoadedChannels.TemperatureIndex;
int& RHIndex = LoadedChannels.RHIndex;
int& LightIndex = LoadedChannels.LightIndex;
int& PressureIndex = LoadedChannels.PressureIndex;
int& BatteryIndex = LoadedChannels.BatteryIndex;
int& A1Index = LoadedChannels.A1Index;
int& A2Index = LoadedChannels.A2Index;
int& A3Index = LoadedChannels.A3Index;

std::string DateFormat = "yy-mm-dd";
bool IsLoading = false;
bool NoShockChannels = false;
bool FirstShockView = false;
std::string CurrentFileName = "None";
int SelectedEvent = 0;
int MaxIntensityEvent = 0;
std::string A1Name;
std::string A2Name;
std::string A3Name;
std::string A4Name;
std::string LastFileDir;
bool HasTemperature = false;
bool HasTemperatureRH = false;
bool HasTemperatureP = false;
bool HasRH = false;
bool HasPressure = false;
bool HasLight = false;
bool HasBattery = false;
bool HasA1 = false;
bool HasA2 = false;
bool HasA3 = false;
bool HasA4 = false;

}  // namespace jov::datafile
