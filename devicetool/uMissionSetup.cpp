/*
 * Loads, checks and saves the values of the mission set-up page as an ini file, and guards the
 * master PIN on the way. Loading parses the text once and fills a TMissionSetup; saving turns the
 * current and the last stored values into two key lists of equal shape and writes only the
 * differences. MasterPinProblem ties the steps together: loading sets it, saving then leaves the
 * stored PIN alone, and MasterPinStartRefusal stops a start that would need it. Loading does not
 * hand the PIN to the link layer; that takes a call of ApplyMasterPin.
 */
#include "devicetool/uMissionSetup.h"

#include <cmath>
#include <vector>

#include "common/uFileFolder.h"
#include "devicelink/uTransferComPXNJOV420.h"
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

// The order must match TLimitRowKind: LimitRowKey indexes with the enum value, and load and save
// use the same index for setup.Limits.
constexpr std::array<std::string_view, kLimitRowCount> kRowKeys = {
    "Temperature", "Humidity", "Pressure", "Light", "Position X", "Position Y", "Position Z"};

// The largest std::int32_t, so a PIN that passes IsPlainPin survives the cast in ReadMasterPin
// unchanged.
constexpr std::int64_t kMaxPin = 2147483647;

// Reads as TIniFile does: decimal or "$"/"0x" hexadecimal, else the default.
std::int32_t ReadInteger(const platform::IniData& ini, std::string_view section, std::string_view key,
                         std::int32_t defaultValue) {
    return platform::StrToIntDef(ini.ReadString(section, key, ""), defaultValue);
}

bool ReadBool(const platform::IniData& ini, std::string_view section, std::string_view key, bool defaultValue) {
    return ReadInteger(ini, section, key, defaultValue ? 1 : 0) != 0;
}

// A key that is present keeps its text even when it is no number: "abc" gives value 0 with text
// "abc", and a later save still holds "abc".
TLimitValue ReadLimitValue(const platform::IniData& ini, std::string_view section, std::string_view key) {
    TLimitValue limit;
    // FindRaw tells a missing key from an empty one. Only the missing key keeps the default text
    // "0".
    const auto raw = ini.FindRaw(section, key);
    if (!raw) return limit;
    limit.text = ini.ReadString(section, key, "");
    limit.value = platform::StrToFloatDef(limit.text, 0);
    return limit;
}

// Digits only, so a sign or a blank fails. Ten is the length of 2147483647; 2147483648 passes the
// length test too and is turned down by the last comparison.
bool IsPlainPin(std::string_view text) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return platform::StrToInt64Def(text, -1) <= kMaxPin;
}

// ChoiceOrKeep(7, 2) gives 2, ChoiceOrKeep(3, 2) gives 3.
int ChoiceOrKeep(int stored, int current) { return stored >= 1 && stored <= 3 ? stored : current; }

}  // namespace

std::string_view LimitRowKey(TLimitRowKind row) { return kRowKeys[static_cast<std::size_t>(row)]; }

void TLimitValue::set(double newValue) {
    value = newValue;
    text = platform::FloatToStr(newValue);
}

TLimitRowVisibility LimitRowVisibility(const TLimitRow& row) {
    // As unsigned, mode -1 becomes 4294967295 and passes the test, while 0 and 1 do not.
    return {row.enabled, row.enabled && static_cast<unsigned>(row.mode) >= 2u};
}

std::string TMissionSetup::LimitText() const {
    // The empty text doubles as the mark of an invalid index: SavedKeys stores -1 when it gets
    // one.
    if (LimitIndex < 0 || LimitIndex >= static_cast<int>(kThresholdItems.size())) return {};
    return std::string(kThresholdItems[static_cast<std::size_t>(LimitIndex)]);
}

// Days are the whole part and the time of day the fraction: 45000.75 gives 45001.0, and so does
// midnight itself, 45000.0.
platform::TDateTime TomorrowMidnight(platform::TDateTime now) { return std::floor(now) + 1.0; }

TMissionSetupSnapshot TakeSnapshot(const TMissionSetup& setup) {
    // Filled by position, so the order must follow the fields of TMissionSetupSnapshot. Neighbours
    // of the same type could be swapped without a compile error.
    return {setup.Title, setup.Operator, setup.ShockMode, setup.LimitIndex, setup.StartMode, setup.StartDate,
            setup.StartTime};
}

void RestoreSnapshot(TMissionSetup& setup, const TMissionSetupSnapshot& snapshot) {
    setup.Title = snapshot.FOSTitle;
    setup.Operator = snapshot.FOSOperator;
    // A default snapshot holds 0 for both modes, which leaves the current choice alone. The
    // threshold index, date and time are taken over unchecked.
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

TStoredMasterPin ReadMasterPin(std::string_view stored, const platform::SecretBox& secrets) {
    if (stored.empty()) return {};
    // Plain digits are tested before Unprotect is tried, so a PIN in the clear needs no key.
    if (IsPlainPin(stored)) return {static_cast<std::int32_t>(platform::StrToInt64Def(stored, 0)), {}};
    std::string problem;
    const auto secret = secrets.Unprotect(stored, &problem);
    // The unprotected text passes the same digit test, which keeps the cast in range. A text that
    // fails it gets its own reason, since Unprotect itself succeeded.
    if (secret && IsPlainPin(*secret)) return {static_cast<std::int32_t>(platform::StrToInt64Def(*secret, 0)), {}};
    return {0, secret ? std::string("it is not a PIN") : problem};
}

std::string MasterPinUnreadableText(const TMissionSetup& setup) {
    if (setup.MasterPinProblem.empty()) return {};
    return "The stored master PIN could not be read: " + setup.MasterPinProblem +
           ". It stays stored as it is; type the master PIN again to use it.";
}

std::optional<std::string> MasterPinStartRefusal(const TMissionSetup& setup) {
    if (!setup.UseMasterOnStart || setup.MasterPinProblem.empty()) return std::nullopt;
    return "No mission was started: \"Use Master PIN\" is on, but the stored master PIN could not be read (" +
           setup.MasterPinProblem +
           "). Type the master PIN on the set-up page, or switch \"Use Master PIN\" off.";
}

void ApplyMasterPin(const TMissionSetup& setup) {
    // Negative values become 0 here; a bare cast would turn -1 into 4294967295.
    devicelink::MasterPIN.store(setup.MasterPIN > 0 ? static_cast<std::uint32_t>(setup.MasterPIN) : 0u);
}

bool LoadMissionSetup(const std::string& fileName, TMissionSetup& setup, const platform::SecretBox& secrets) {
    std::string text;
    // This return comes before the first assignment, so a failed load leaves `setup` untouched.
    // StartDate and StartTime are not read at all and keep their values after a good load too.
    if (fileName.empty() || platform::ReadStore(fileName, text) != platform::StoreState::Read) return false;
    const auto ini = platform::IniData::Parse(text);

    setup.Title = ini.ReadString(kSecMission, "Title", "Mission Name");
    setup.Operator = ini.ReadString(kSecMission, "Operator", "Operator");
    // Two fallbacks apply: a missing key or a text that is no number gives 1, while a number
    // outside 1..3 keeps the mode `setup` already has.
    setup.ShockMode = ChoiceOrKeep(ReadInteger(ini, kSecShock, kKeyMode, 1), setup.ShockMode);
    const int limit = ReadInteger(ini, kSecShock, kKeyLimit, 0);
    // A missing key gives index 0 ("1.5"), but a stored index out of range, such as the -1 that
    // SavedKeys writes, comes back as 4 ("5").
    setup.LimitIndex = limit >= 0 && limit < static_cast<int>(kThresholdItems.size()) ? limit : kFallbackThresholdIndex;
    setup.StartMode = ChoiceOrKeep(ReadInteger(ini, kSecStart, kKeyMode, 1), setup.StartMode);
    const TStoredMasterPin pin = ReadMasterPin(ini.ReadString(kSecSecurity, kKeyPin, ""), secrets);
    setup.MasterPIN = pin.pin;
    // Set together with the PIN, so a load that reads the PIN also clears an older problem.
    setup.MasterPinProblem = pin.problem;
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

namespace {

// One key of the file as the page writes it; the master PIN row carries no
// text (it is protected at the time of writing).
struct SavedKey {
    // The views point at string constants that live as long as the program; only the text is a
    // copy.
    std::string_view section;
    std::string_view key;
    std::string text;
    bool isMasterPin = false;
};

// Every key in the save order.
std::vector<SavedKey> SavedKeys(const TMissionSetup& setup) {
    auto number = [](std::int64_t value) { return platform::IntToStr(value); };
    // The list has the same length and order for any setup, 7 + 4 * 7 = 35 entries, because
    // SaveMissionSetup compares two lists by index. An entry added under a condition would shift
    // the rest.
    std::vector<SavedKey> keys{
        {kSecMission, "Title", setup.Title},
        {kSecMission, "Operator", setup.Operator},
        {kSecShock, kKeyMode, number(setup.ShockMode == 1 || setup.ShockMode == 2 ? setup.ShockMode : 3)},
        {kSecShock, kKeyLimit, number(setup.LimitText().empty() ? -1 : setup.LimitIndex)},
        {kSecStart, kKeyMode, number(setup.StartMode == 1 || setup.StartMode == 2 ? setup.StartMode : 3)},
        {kSecSecurity, kKeyPin, {}, true},
        {kSecSecurity, kKeyUseMaster, number(setup.UseMasterOnStart ? 1 : 0)},
    };
    for (std::size_t i = 0; i < kRowKeys.size(); ++i) keys.push_back({kSecEnabled, kRowKeys[i], number(setup.Limits[i].enabled)});
    for (std::size_t i = 0; i < kRowKeys.size(); ++i) keys.push_back({kSecMode, kRowKeys[i], number(setup.Limits[i].mode)});
    // The text goes out, not the number, so an edit has to go through TLimitValue::set to be
    // saved.
    for (std::size_t i = 0; i < kRowKeys.size(); ++i) keys.push_back({kSecL1, kRowKeys[i], setup.Limits[i].L1.text});
    for (std::size_t i = 0; i < kRowKeys.size(); ++i) keys.push_back({kSecL2, kRowKeys[i], setup.Limits[i].L2.text});
    return keys;
}

// The master PIN into the file as it is now: protected, unless it holds
// this PIN protected already; never over a PIN that could not be read.
void SaveMasterPin(platform::IniData& ini, const TMissionSetup& setup, const platform::SecretBox& secrets,
                   std::string& problem) {
    if (!setup.MasterPinProblem.empty()) return;  // the page says so already
    const std::string stored = ini.ReadString(kSecSecurity, kKeyPin, "");
    const std::string pin = platform::IntToStr(setup.MasterPIN);
    // A plain PIN falls through even when it is the same number, and is replaced by its protected
    // form.
    if (!stored.empty() && !IsPlainPin(stored) && secrets.Unprotect(stored) == pin) return;
    if (const auto protectedPin = secrets.Protect(pin, &problem)) ini.WriteString(kSecSecurity, kKeyPin, *protectedPin);
}

}  // namespace

TMissionSetupSave SaveMissionSetup(const std::string& fileName, const TMissionSetup& setup,
                                   const TMissionSetup& stored, const platform::SecretBox& secrets,
                                   const platform::StoreLockWait& wait) {
    TMissionSetupSave result;
    if (fileName.empty()) {
        result.problem = "there is no settings folder";
        return result;
    }
    const std::vector<SavedKey> keys = SavedKeys(setup);
    // Compared with what the caller last knew, not with the file: if a title was "A" and still is,
    // a "B" that another program wrote meanwhile stays.
    const std::vector<SavedKey> before = SavedKeys(stored);
    std::string problem;
    auto change = [&](platform::IniData& ini) {
        problem.clear();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const SavedKey& key = keys[i];
            // The PIN entry has an empty text in both lists, so the comparison below could not
            // notice a new PIN.
            if (key.isMasterPin) {
                SaveMasterPin(ini, setup, secrets, problem);
            } else if (key.text != before[i].text || !ini.ValueExists(key.section, key.key)) {
                ini.WriteString(key.section, key.key, key.text);
            }
        }
    };
    result.saved = platform::UpdateIniFile(fileName, change, nullptr, &result.problem, wait);
    // A PIN problem counts only for a file that was written; otherwise result.problem already
    // tells of the failure.
    if (result.saved) result.pinProblem = problem;
    return result;
}

std::string SetupSaveMessage(const std::string& fileName, const TMissionSetupSave& save, TSetupSaveMoment moment) {
    const bool atOk = moment == TSetupSaveMoment::Ok;
    if (!save.saved) {
        return "The mission settings could not be saved to " + fileName + ": " + save.problem + ". " +
               (atOk ? "They are used until the program ends." : "The changes made in this run are lost.");
    }
    if (save.pinProblem.empty()) return {};
    return "The master PIN could not be stored: " + save.pinProblem + ". " +
           (atOk ? "It is used until the program ends; the stored value stays as it was."
                 : "The stored value stays as it was; the master PIN typed in this run is lost.");
}

}  // namespace jov::devicetool
