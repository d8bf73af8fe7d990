// The viewer's options and chart switches as one object, and the file
// "settings.ini" in the settings folder that keeps them between runs.
//
// The main window owns one TViewerSettings as live state: its option
// controls and chart actions write through to it at once, and everything
// else reads options only from it. The file is read once at start and
// written once at close, every key from one table (SettingsTable), in the
// table's order, which is the order of the file.
//
// Value texts: integers in decimal; booleans "1" or "0" (read back as an
// integer, any other than 0 being true); colours as ColorToString writes
// them. A stored value that is missing or bad gives the key's default: a
// text that is no integer (or no colour), an item index outside its list, a
// colour with a non-zero high byte (the class library's system colours,
// which have no fixed value here). The default then goes back to the file
// at close like any other value.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/colors.h"
#include "platform/inifile.h"
#include "platform/registry.h"

namespace jov::viewer {

inline constexpr const char* SettingsFileName = "settings.ini";

// Date part of every date-time text, by the "Date Format" item index.
inline constexpr std::array<std::string_view, 12> DateFormats{
    "yy-mm-dd", "yyyy-mm-dd", "mm-dd-yy", "mm-dd-yyyy", "dd-mm-yy", "dd-mm-yyyy",
    "yy.mm.dd", "yyyy.mm.dd", "mm.dd.yy", "mm.dd.yyyy", "dd.mm.yy", "dd.mm.yyyy",
};

// FormatFloat masks of the "Value Decimal Formats" options, by item index.
inline constexpr std::array<std::string_view, 13> NumberFormats{
    "0", "0.#", "0.##", "0.###", "0.####", "0.#####", "0.######",
    "0.0", "0.00", "0.000", "0.0000", "0.00000", "0.000000",
};

// The default file filter's items; the open dialogs start with filter
// index = item index + 1.
inline constexpr std::array<std::string_view, 2> FileFilters{"*.j420", "*.jshock"};

// The display names of the analogue inputs A1..A4 at every start (not stored).
inline constexpr std::array<std::string_view, 4> DefaultANames{"Position X", "Position Y", "Position Z", "A4"};

static_assert(std::is_same_v<platform::TColor, int>, "colour and index fields share one field type");

struct TViewerSettings {
    // Every key at its default; the display names at their start texts.
    TViewerSettings();

    // Every key of the table except "HP Filtering", which starts off at
    // every run; missing and bad values give the default.
    void Read(const platform::IniData& ini);
    // Every key of the table, new keys in the table's order; other lines of
    // ini stay as they are.
    void Write(platform::IniData& ini) const;

    // Read from the file; a missing or unreadable file gives the defaults.
    void LoadFromFile(const std::string& fileName);
    // Reads the file again (so lines that are not ours survive), sets every
    // key and replaces the file at once, under the lock other copies of the
    // program take too (platform::UpdateIniFile): a crash leaves the old or
    // the new file. False when the file cannot be written, or is there but
    // cannot be read (it is then left as it is); `problem` (when given) then
    // says why. The lock is waited for as `wait` says.
    bool SaveToFile(const std::string& fileName, std::string* problem = nullptr,
                    const platform::StoreLockWait& wait = {}) const;

    // The texts of the current item indexes ("" for an index outside its list).
    std::string_view DateFormatText() const;
    std::string_view FileFilterText() const;
    static std::string_view NumberFormatText(int itemIndex);

    // "General Settings"
    bool SyncConfirmations;
    // "Date"
    int DateFormat;
    // "File&Folder"
    int DefaultFileFilter;
    // "Value Decimal Formats": item indexes into NumberFormats
    int TimeDecimals;
    int AccelerationDecimals;
    int DBCDecimals;
    int IntensityDecimals;
    int TemperatureDecimals;
    int HumidityDecimals;
    int PressureDecimals;
    int LightDecimals;
    int BatteryDecimals;
    int A1Decimals;
    int A2Decimals;
    int A3Decimals;
    // "Colors"
    platform::TColor AccXColor;
    platform::TColor AccYColor;
    platform::TColor AccZColor;
    platform::TColor AccTotalColor;
    platform::TColor SensorsLeftInnerColor;
    platform::TColor SensorsLeftOuterColor;
    platform::TColor SensorsRightInnerColor;
    platform::TColor SensorsRightOuterColor;
    platform::TColor TemperatureColor;
    platform::TColor HumidityColor;
    platform::TColor PressureColor;
    platform::TColor LightColor;
    platform::TColor BatteryColor;
    platform::TColor A1Color;
    platform::TColor A2Color;
    platform::TColor A3Color;
    // "Shock Events Chart"
    bool EventsIndicatorVisible;
    bool EventsAxisZoomLock;
    // "Selected Shock Event Chart"
    bool HPFiltering;
    bool ShockTableVisible;
    bool ShockTotalVisible;
    bool ShockXVisible;
    bool ShockYVisible;
    bool ShockZVisible;
    bool ShockPointsVisible;
    bool ShockNearestVisible;
    bool ShockIndicatorVisible;
    bool ShockIndicatorLock;
    bool ShockAxisZoomLock;
    // "Sensors Chart"
    bool SensorsNearestVisible;
    bool SensorsPointsVisible;
    bool SensorsIndicatorVisible;
    bool SensorsIndicatorLock;
    bool SensorsRightOuterZoomLock;
    bool SensorsRightInnerZoomLock;
    bool SensorsLeftOuterZoomLock;
    bool SensorsLeftInnerZoomLock;

    // Display names of A1..A4 (edits tedA1Name..tedA4Name); never stored.
    std::array<std::string, 4> ANames;
};

enum class TSettingKind { Bool, ItemIndex, Color };

using TSettingField = std::variant<bool TViewerSettings::*, int TViewerSettings::*>;

// One key of "settings.ini".
struct TSettingSpec {
    std::string_view section;
    std::string_view key;
    TSettingKind kind;
    int defaultValue;  // 0/1 for a boolean, the item index, or the colour
    int listSize;      // items of an ItemIndex list; 0 otherwise
    bool readAtStart;  // false: written at close, never read
    // The option control or chart action that shows the value.
    std::string_view control;
    TSettingField field;
};

// All keys in the order the file holds them.
std::span<const TSettingSpec> SettingsTable();

// A key shown by a checkable chart action (its control is named "act..."),
// as opposed to an option control or the high-pass switch.
bool IsChartAction(const TSettingSpec& keySpec);

// The text an edit of A-name `index` (0..3) keeps when the user leaves it:
// `edited`, or the current name names[index] when `edited` is empty (or only
// blanks) or equals, ignoring ASCII case, another A name or one of
// `reservedNames` (the other field names of the tables the A names go into,
// where a name twice breaks the table).
std::string AcceptedAName(const std::array<std::string, 4>& names, std::size_t index, std::string_view edited,
                          std::span<const std::string> reservedNames);

// LastFileDir, the start folder of the viewer's file dialogs: the string
// "FileDir" of the registry key "Software\Veltramox\JOV" (the device tool's
// data folder), read only; the program's folder when the key or the value
// is missing, empty or a dword.
std::string ReadLastFileDir(const std::string& registryFile = platform::DefaultRegistryFile());

}  // namespace jov::viewer
