#include "devicetool/uMissionSetup.h"

#include <cmath>

#include "common/uFileFolder.h"
#include "platform/format.h"
#include "platform/inifile.h"

namespace jov::devicetool {
namespace {

constexpr const char* kSecMission = "Mission Information";
constexpr const char* kSecShock = "Shock Measurement Mode";
constexpr const char* kSecStart = "Start options";
constexpr const char* kSecSecurity = "Security Options";
constexpr const char* kSecL1 = "Limits L1";
constexpr const char* kSecL2 = "Limits L2";
constexpr const char* kSecMode = "Limits Mode";
constexpr const char* kSecEnabled = "Limits Enabled";
constexpr const char* kKeyMode = "Mode";
constexpr const char* kKeyLimit = "Limit";
constexpr const char* kKeyPin = "Master PIN";
constexpr const char* kKeyUseMaster = "Use Master PIN on Start";

constexpr std::array<std::string_view, kLimitRowCount> kRowKeys = {
    "Temperature", "Humidity", "Pressure", "Light", "Position X", "Position Y", "Position Z"};

constexpr std::int64_t kMaxPin = 2147483647;

// Reads as TIniFile does: decimal or "$"/"0x" hexadecimal, else the default.
std::int32_t ReadInteger(const platform::IniData& ini, std::string_view section, std::string_view key,
                         std::int32_t defaultValue) {
    return platform::StrToIntDef(ini.ReadString(section, key, ""), defaultValue);
}

bool ReadBool(const platform::IniData& ini, std::string_view section, std::string_view key, bool defaultValue) {
    return ReadInteger(ini, section, key, defaultValue ? 1 : 0) != 0;
}

TLimitValue ReadLimitValue(const platform::IniData& ini, std::string_view section, std::string_view key) {
    TLimitValue limit;
    const auto raw = ini.FindRaw(section, key);
    if (!raw) return limit;
    limit.text = ini.ReadString(section, key, "");
    limit.value = platform::StrToFloatDef(limit.text, 0);
    return limit;
}

bool IsPlainPin(std::string_view text) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return platform::StrToInt64Def(text, -1) <= kMaxPin;
}

int ChoiceOrKeep(int stored, int current) { return stored >= 1 && stored <= 3 ? stored : current; }

void WriteInt(platform::IniData& ini, std::string_view section, std::string_view key, std::int64_t value) {
    ini.WriteString(section, key, platform::IntToStr(value));
}

}  // namespace

std::string_view LimitRowKey(TLimitRowKind row) { return kRowKeys[static_cast<std::size_t>(row)]; }

void TLimitValue::set(double newValue) {
    value = newValue;
    text = platform::FloatToStr(newValue);
}

TLimitRowVisibility LimitRowVisibility(const TLimitRow& row) {
    return {row.enabled, row.enabled && static_cast<unsigned>(row.mode) >= 2u};
}

std::string TMissionSetup::LimitText() const {
    if (LimitIndex < 0 || LimitIndex >= static_cast<int>(kThresholdItems.size())) return {};
    return std::string(kThresholdItems[static_cast<std::size_t>(LimitIndex)]);
}

platform::TDateTime TomorrowMidnight(platform::TDateTime now) { return std::floor(now) + 1.0; }

TMissionSetupSnapshot TakeSnapshot(const TMissionSetup& setup) {
    return {setup.Title, setup.Operator, setup.ShockMode, setup.LimitIndex, setup.StartMode, setup.StartDate,
            setup.StartTime};
}

void RestoreSnapshot(TMissionSetup& setup, const TMissionSetupSnapshot& snapshot) {
    setup.Title = snapshot.FOSTitle;
    setup.Operator = snapshot.FOSOperator;
    setup.ShockMode = ChoiceOrKeep(snapshot.FOSMode, setup.ShockMode);
    setup.LimitIndex = snapshot.FOSLimit;
    setup.StartMode = ChoiceOrKeep(snapshot.FOSStart, setup.StartMode);
    setup.StartDate = snapshot.FOSDate;
    setup.StartTime = snapshot.FOSTime;
}

std::string MissionSetupFileName() {
    const std::string folder = common::GetSettingsFolder();
    return folder.empty() ? std::string() : folder + kMissionSetupFile;
}

std::int32_t ReadMasterPin(std::string_view stored, const platform::SecretBox& secrets) {
    if (IsPlainPin(stored)) return static_cast<std::int32_t>(platform::StrToInt64Def(stored, 0));
    const auto secret = secrets.Unprotect(stored);
    if (!secret || !IsPlainPin(*secret)) return 0;
    return static_cast<std::int32_t>(platform::StrToInt64Def(*secret, 0));
}

bool LoadMissionSetup(const std::string& fileName, TMissionSetup& setup, const platform::SecretBox& secrets) {
    std::string text;
    if (fileName.empty() || !platform::ReadWholeFile(fileName, text)) return false;
    const auto ini = platform::IniData::Parse(text);

    setup.Title = ini.ReadString(kSecMission, "Title", "Mission Name");
    setup.Operator = ini.ReadString(kSecMission, "Operator", "Operator");
    setup.ShockMode = ChoiceOrKeep(ReadInteger(ini, kSecShock, kKeyMode, 1), setup.ShockMode);
    const int limit = ReadInteger(ini, kSecShock, kKeyLimit, 0);
    setup.LimitIndex = limit >= 0 && limit < static_cast<int>(kThresholdItems.size()) ? limit : kFallbackThresholdIndex;
    setup.StartMode = ChoiceOrKeep(ReadInteger(ini, kSecStart, kKeyMode, 1), setup.StartMode);
    setup.MasterPIN = ReadMasterPin(ini.ReadString(kSecSecurity, kKeyPin, ""), secrets);
    setup.UseMasterOnStart = ReadBool(ini, kSecSecurity, kKeyUseMaster, false);
    for (std::size_t i = 0; i < kRowKeys.size(); ++i) setup.Limits[i].L1 = ReadLimitValue(ini, kSecL1, kRowKeys[i]);
    for (std::size_t i = 0; i < kRowKeys.size(); ++i) setup.Limits[i].L2 = ReadLimitValue(ini, kSecL2, kRowKeys[i]);
    for (std::size_t i = 0; i < kRowKeys.size(); ++i) {
        const int mode = ReadInteger(ini, kSecMode, kRowKeys[i], 0);
        setup.Limits[i].mode = mode >= 0 && mode < kLimitModeCount ? mode : -1;  // a combo box has no other index
    }
    for (std::size_t i = 0; i < kRowKeys.size(); ++i) {
        setup.Limits[i].enabled = ReadBool(ini, kSecEnabled, kRowKeys[i], false);
    }
    return true;
}

bool SaveMissionSetup(const std::string& fileName, const TMissionSetup& setup, const platform::SecretBox& secrets) {
    if (fileName.empty()) return false;
    std::string text;
    if (!platform::ReadWholeFile(fileName, text)) text.clear();
    auto ini = platform::IniData::Parse(text);

    ini.WriteString(kSecMission, "Title", setup.Title);
    ini.WriteString(kSecMission, "Operator", setup.Operator);
    WriteInt(ini, kSecShock, kKeyMode, setup.ShockMode == 1 || setup.ShockMode == 2 ? setup.ShockMode : 3);
    const std::string limitText = setup.LimitText();
    WriteInt(ini, kSecShock, kKeyLimit, limitText.empty() ? -1 : setup.LimitIndex);
    WriteInt(ini, kSecStart, kKeyMode, setup.StartMode == 1 || setup.StartMode == 2 ? setup.StartMode : 3);
    const auto pin = secrets.Protect(platform::IntToStr(setup.MasterPIN));
    ini.WriteString(kSecSecurity, kKeyPin, pin ? *pin : std::string());
    WriteInt(ini, kSecSecurity, kKeyUseMaster, setup.UseMasterOnStart ? 1 : 0);
    for (std::size_t i = 0; i < kRowKeys.size(); ++i) WriteInt(ini, kSecEnabled, kRowKeys[i], setup.Limits[i].enabled);
    for (std::size_t i = 0; i < kRowKeys.size(); ++i) WriteInt(ini, kSecMode, kRowKeys[i], setup.Limits[i].mode);
    for (std::size_t i = 0; i < kRowKeys.size(); ++i) ini.WriteString(kSecL1, kRowKeys[i], setup.Limits[i].L1.text);
    for (std::size_t i = 0; i < kRowKeys.size(); ++i) ini.WriteString(kSecL2, kRowKeys[i], setup.Limits[i].L2.text);
    return platform::WriteFileAtomically(fileName, ini.Serialize());
}

}  // namespace jov::devicetool
