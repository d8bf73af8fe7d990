/*
 * Maps the viewer's options to text keys through one constant table, so that defaults, reading and
 * writing are the same loop over the same rows. Each row pairs a section and key with a pointer to
 * the struct member it fills; GetValue and SetValue move the value through that pointer as a plain
 * int, and ParseStored and StoredText turn that int from and to its file text. A new option
 * therefore needs a member and a row, with no change to the loops. Beside the table stand the
 * format text lookups, the check of an edited display name and the start folder of the file
 * dialogs.
 */
#include "viewer/ViewerSettings.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/folders.h"
#include "platform/format.h"

namespace jov::viewer {

namespace {

using platform::TColor;
using S = TViewerSettings;

// The default is held as 0 or 1 because all kinds share one int field for it.
constexpr TSettingSpec Bool(std::string_view section, std::string_view key, bool defaultValue,
                            std::string_view control, bool S::*field) {
    return {section, key, TSettingKind::Bool, defaultValue ? 1 : 0, 0, true, control, field};
}

// A switch that Write stores but Read skips: with readAtStart false, Read sets the member back to
// the default 0, whatever the file holds.
constexpr TSettingSpec WrittenOnly(std::string_view section, std::string_view key, std::string_view control,
                                   bool S::*field) {
    return {section, key, TSettingKind::Bool, 0, 0, false, control, field};
}

// The list is passed only so that its length N can be deduced and kept as the exclusive upper
// bound. NumberFormats, for example, gives listSize 13, so the indexes 0 to 12 are accepted when
// read.
template <std::size_t N>
constexpr TSettingSpec Index(std::string_view section, std::string_view key, int defaultValue,
                             const std::array<std::string_view, N>& /*list*/, std::string_view control,
                             int S::*field) {
    return {section, key, TSettingKind::ItemIndex, defaultValue, static_cast<int>(N), true, control, field};
}

// The field is a pointer to an int member; it can point to a TColor member because the header
// asserts that both are the same type.
constexpr TSettingSpec Color(std::string_view key, TColor defaultValue, std::string_view control, int S::*field) {
    return {"Colors", key, TSettingKind::Color, defaultValue, 0, true, control, field};
}

// Section names as they stand in the file. With a changed text, values stored under the old
// section are no longer found and the defaults apply.
constexpr std::string_view kDecimals = "Value Decimal Formats";
constexpr std::string_view kEvents = "Shock Events Chart";
constexpr std::string_view kShock = "Selected Shock Event Chart";
constexpr std::string_view kSensors = "Sensors Chart";

// The row order is the order in which Write adds new keys. Section and key together identify a
// stored value, so each pair must stay unique and unchanged for existing files to be understood.
// The defaults of the decimal rows are positions in NumberFormats, not digit counts: 3 means
// "0.###", 6 means "0.######", while 8 would mean "0.00". Reordering a list changes the meaning of
// stored indexes too.
constexpr std::array kSettingsTable{
    Bool("General Settings", "Sync Confirmations", true, "chboxDialogConfirmationsSync", &S::SyncConfirmations),
    Index("Date", "Date Format", 0, DateFormats, "cmbSettingsDateTimeFormat", &S::DateFormat),
    Index("File&Folder", "Default File Filter", 0, FileFilters, "cmbSettingsDefFileFilter", &S::DefaultFileFilter),
    Index(kDecimals, "Time", 3, NumberFormats, "cmbSettingsTimeDec", &S::TimeDecimals),
    Index(kDecimals, "Acceleration", 3, NumberFormats, "cmbSettingsAccDec", &S::AccelerationDecimals),
    Index(kDecimals, "DBC", 0, NumberFormats, "cmbSettingsDBCDec", &S::DBCDecimals),
    Index(kDecimals, "Intesity", 2, NumberFormats, "cmbSettingsIntDec", &S::IntensityDecimals),
    Index(kDecimals, "Temperature", 2, NumberFormats, "cmbSettingsTempDec", &S::TemperatureDecimals),
    Index(kDecimals, "Humidity", 2, NumberFormats, "cmbSettingsRHDec", &S::HumidityDecimals),
    Index(kDecimals, "Pressure", 2, NumberFormats, "cmbSettingsPresDec", &S::PressureDecimals),
    Index(kDecimals, "Light", 0, NumberFormats, "cmbSettingsLiDec", &S::LightDecimals),
    Index(kDecimals, "Battery", 2, NumberFormats, "cmbSettingsBatDec", &S::BatteryDecimals),
    Index(kDecimals, "A1", 6, NumberFormats, "cmbSettingsA1Dec", &S::A1Decimals),
    Index(kDecimals, "A2", 6, NumberFormats, "cmbSettingsA2Dec", &S::A2Decimals),
    Index(kDecimals, "A3", 6, NumberFormats, "cmbSettingsA3Dec", &S::A3Decimals),
    Color("Acc. X Series", platform::clBlue, "Series2", &S::AccXColor),
    Color("Acc. Y Series", platform::clRed, "Series3", &S::AccYColor),
    Color("Acc. Z Series", platform::clGreen, "Series4", &S::AccZColor),
    Color("Acc. Total Series", platform::clBlack, "Series17", &S::AccTotalColor),
    Color("Sensors Left Inner", platform::clBlack, "clrgalSensorsLeftAxisI", &S::SensorsLeftInnerColor),
    Color("Sensors Left Outer", platform::clRed, "clrgalSensorsLeftAxisII", &S::SensorsLeftOuterColor),
    Color("Sensors Right Inner", platform::clBlue, "clrgalSensorsRightAxisI", &S::SensorsRightInnerColor),
    Color("Sensors Right Outer", platform::clGreen, "clrgalSensorsRightAxisII", &S::SensorsRightOuterColor),
    Color("Temperature", platform::clRed, "ccmbSensorsTemp", &S::TemperatureColor),
    Color("Humidity", platform::clBlue, "ccmbSensorsRH", &S::HumidityColor),
    Color("Pressure", platform::clGreen, "ccmbSensorsPressure", &S::PressureColor),
    Color("Light", platform::clOlive, "ccmbSensorsLight", &S::LightColor),
    Color("Battery", platform::clNavy, "ccmbSensorsBattery", &S::BatteryColor),
    Color("A1", platform::clBlack, "ccmbSensorsA1", &S::A1Color),
    Color("A2", platform::clPurple, "ccmbSensorsA2", &S::A2Color),
    Color("A3", platform::clGray, "ccmbSensorsA3", &S::A3Color),
    Bool(kEvents, "Indicator Visibility", true, "actShockEventsToolsIndicator", &S::EventsIndicatorVisible),
    Bool(kEvents, "Axis Zoom Lock", true, "actShockEventsGAxisLock", &S::EventsAxisZoomLock),
    WrittenOnly(kShock, "HP Filtering", "swtHPFilter", &S::HPFiltering),
    Bool(kShock, "Table Visibility", false, "actShockShowTable", &S::ShockTableVisible),
    Bool(kShock, "Total Series Visibility", false, "actShockShowTotal", &S::ShockTotalVisible),
    Bool(kShock, "X Series Visibility", true, "actShockShowX", &S::ShockXVisible),
    Bool(kShock, "Y Series Visibility", true, "actShockShowY", &S::ShockYVisible),
    Bool(kShock, "Z Series Visibility", true, "actShockShowZ", &S::ShockZVisible),
    Bool(kShock, "Points Visibility", true, "actShockShowPoints", &S::ShockPointsVisible),
    Bool(kShock, "Nearest Visibility", false, "actShockShowNearest", &S::ShockNearestVisible),
    Bool(kShock, "Indicator Visibility", true, "actShockToolsIndicator", &S::ShockIndicatorVisible),
    Bool(kShock, "Indicator Lock", true, "actShockIndicatorMouseLock", &S::ShockIndicatorLock),
    Bool(kShock, "Axis Zoom Lock", true, "actShockGAxisLock", &S::ShockAxisZoomLock),
    Bool(kSensors, "Nearest Visibility", false, "actSensorsToolsNearest", &S::SensorsNearestVisible),
    Bool(kSensors, "Points Visibility", true, "actSensorsToolsPoints", &S::SensorsPointsVisible),
    Bool(kSensors, "Indicator Visibility", true, "actSensorsToolsIndicator", &S::SensorsIndicatorVisible),
    Bool(kSensors, "Indicator Lock", true, "actSensorIndicatorMouseLock", &S::SensorsIndicatorLock),
    Bool(kSensors, "Right Outer Axis Zoom Lock", true, "actSensorsAZoomRightII", &S::SensorsRightOuterZoomLock),
    Bool(kSensors, "Right Inner Axis Zoom Lock", true, "actSensorsAZoomRightI", &S::SensorsRightInnerZoomLock),
    Bool(kSensors, "Left Outer Axis Zoom Lock", true, "actSensorsAZoomLeftII", &S::SensorsLeftOuterZoomLock),
    Bool(kSensors, "Left Inner Axis Zoom Lock", true, "actSensorsAZoomLeftI", &S::SensorsLeftInnerZoomLock),
};
// Adding or dropping a row stops the build until this count is changed as well. It does not notice
// a struct member without a row, which the constructor would leave uninitialised.
static_assert(kSettingsTable.size() == 52);

// The stored value as the field's integer, or nullopt when it is missing or
// bad for its kind.
std::optional<int> ParseStored(const TSettingSpec& keySpec, const std::string& text) {
    switch (keySpec.kind) {
    case TSettingKind::Bool: {
        const auto value = platform::TryStrToInt(text);
        if (!value) return std::nullopt;
        // Folds any non-zero integer to 1, so a stored "5" is true and goes back to the file as
        // "1".
        return *value != 0 ? 1 : 0;
    }
    case TSettingKind::ItemIndex: {
        const auto value = platform::TryStrToInt(text);
        // The bound is exclusive: with the 13 number formats "12" is the last good text, and "13"
        // or "-1" gives the default.
        if (!value || *value < 0 || *value >= keySpec.listSize) return std::nullopt;
        return value;
    }
    case TSettingKind::Color: {
        const auto value = platform::StringToColor(text);
        // The cast to unsigned lets the mask test negative values as well: -1 becomes 0xFFFFFFFF
        // and is refused, while 0x00FF0000 has a zero high byte and passes.
        if (!value || (static_cast<std::uint32_t>(*value) & 0xFF000000u) != 0) return std::nullopt;
        return value;
    }
    }
    return std::nullopt;
}

// The counterpart of ParseStored. It checks no range: an index outside its list is written as it
// is and turns into the default at the next Read.
std::string StoredText(const TSettingSpec& keySpec, int value) {
    switch (keySpec.kind) {
    case TSettingKind::Bool: return value != 0 ? "1" : "0";
    case TSettingKind::ItemIndex: return platform::IntToStr(value);
    case TSettingKind::Color: return platform::ColorToString(value);
    }
    return {};
}

// The variant in the row says whether the member is a bool or an int, and visit picks the matching
// branch. Callers see an int in both cases, a bool as 0 or 1.
int GetValue(const TViewerSettings& settings, const TSettingSpec& keySpec) {
    return std::visit(
        [&](auto field) -> int {
            if constexpr (std::is_same_v<decltype(field), bool S::*>) return settings.*field ? 1 : 0;
            else return settings.*field;
        },
        keySpec.field);
}

// Stores without checking, so the caller must pass a value that suits the row: a default, or one
// that ParseStored accepted.
void SetValue(TViewerSettings& settings, const TSettingSpec& keySpec, int value) {
    std::visit(
        [&](auto field) {
            if constexpr (std::is_same_v<decltype(field), bool S::*>) settings.*field = value != 0;
            else settings.*field = value;
        },
        keySpec.field);
}

// The sign is tested before the cast, since a negative index would otherwise become a huge
// unsigned one. The views returned point into the constant lists and stay valid for the whole run.
template <std::size_t N>
std::string_view ItemText(const std::array<std::string_view, N>& list, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? list[static_cast<std::size_t>(index)]
                                                             : std::string_view();
}

}  // namespace

// The span refers to a constant with static lifetime, so callers may keep it.
std::span<const TSettingSpec> SettingsTable() { return kSettingsTable; }

// Both tests count: "chboxDialogConfirmationsSync" and "swtHPFilter" are booleans too, but their
// names lack the prefix. A renamed control in the table can therefore change the answer.
bool IsChartAction(const TSettingSpec& keySpec) { return keySpec.kind == TSettingKind::Bool && keySpec.control.starts_with("act"); }

// The option members have no initialisers of their own; this loop over the table is what gives
// them a value. ANames has no row and is filled separately.
TViewerSettings::TViewerSettings() {
    for (const auto& keySpec : kSettingsTable) SetValue(*this, keySpec, keySpec.defaultValue);
    std::copy(DefaultANames.begin(), DefaultANames.end(), ANames.begin());
}

// Replaces all values in the table and merges nothing: a key that is missing sets its member to
// the default even if it held something else before. ANames is not touched.
void TViewerSettings::Read(const platform::IniData& ini) {
    for (const auto& keySpec : kSettingsTable) {
        const auto stored = keySpec.readAtStart ? ParseStored(keySpec, ini.ReadString(keySpec.section, keySpec.key, ""))
                                             : std::nullopt;
        SetValue(*this, keySpec, stored.value_or(keySpec.defaultValue));
    }
}

// Includes the rows that Read skips, so the file shows the last state of "HP Filtering" although
// no start takes it over.
void TViewerSettings::Write(platform::IniData& ini) const {
    for (const auto& keySpec : kSettingsTable) {
        ini.WriteString(keySpec.section, keySpec.key, StoredText(keySpec, GetValue(*this, keySpec)));
    }
}

// The result of the read is not looked at; if the text stays empty, no key is found and Read falls
// back to the default for each row.
void TViewerSettings::LoadFromFile(const std::string& fileName) {
    std::string text;
    platform::ReadStore(fileName, text);
    Read(platform::IniData::Parse(text));
}

// Supplies only the change itself: Write runs as a callback on the ini data that UpdateIniFile
// hands over, not on data loaded earlier by LoadFromFile.
bool TViewerSettings::SaveToFile(const std::string& fileName, std::string* problem,
                                 const platform::StoreLockWait& wait) const {
    return platform::UpdateIniFile(fileName, [this](platform::IniData& ini) { Write(ini); }, nullptr, problem, wait);
}

std::string_view TViewerSettings::DateFormatText() const { return ItemText(DateFormats, DateFormat); }
std::string_view TViewerSettings::FileFilterText() const { return ItemText(FileFilters, DefaultFileFilter); }
// Static and given the index, because twelve members share this one list. TimeDecimals at its
// default 3 gives "0.###".
std::string_view TViewerSettings::NumberFormatText(int itemIndex) { return ItemText(NumberFormats, itemIndex); }

// An index above 3 makes at() throw. The name's own slot is left out of the comparison, so
// changing only the case of a name is accepted. With the start names, editing index 1 to "position
// x" clashes with index 0 and returns "Position Y".
std::string AcceptedAName(const std::array<std::string, 4>& names, std::size_t index, std::string_view edited,
                          std::span<const std::string> reservedNames) {
    const std::string& previous = names.at(index);
    const auto clashes = [&](std::string_view other) { return platform::SameTextAscii(other, edited); };
    bool refused = platform::TrimBlanks(edited).empty();
    for (std::size_t i = 0; i < names.size() && !refused; ++i) refused = i != index && clashes(names[i]);
    refused = refused || std::any_of(reservedNames.begin(), reservedNames.end(), clashes);
    // Blanks are trimmed only for the emptiness test; an accepted text is returned exactly as
    // typed.
    return refused ? previous : std::string(edited);
}

// The conditions run in order and stop at the first failure, so the value is read only from an
// opened key, and an empty folder counts as none.
std::string ReadLastFileDir(const std::string& registryFile) {
    platform::TRegistry registry(registryFile);
    std::string folder;
    if (registry.OpenKeyReadOnly("Software\\Veltramox\\JOV") && registry.TryReadString("FileDir", folder) &&
        !folder.empty()) {
        return folder;
    }
    return platform::ProgramFolder();
}

}  // namespace jov::viewer
