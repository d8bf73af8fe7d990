// The mission set-up page without its widgets: the values every mission
// start uses, their file "dashboard-settings.ini" in the settings folder,
// the snapshot that Cancel restores, and which fields of a limit row show.
//
// The master PIN never lies in the file in the clear: it is stored
// protected (platform::SecretBox). A plain decimal PIN found in the file is
// still accepted and goes out protected with the next save. A stored PIN
// that cannot be read (its key is missing or damaged, it was protected with
// another key, it is no PIN) is never overwritten and never taken as 0: the
// page says so, the stored value stays as it is, and no mission starts with
// "Use Master PIN" until the user types the master PIN again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/datetime.h"
#include "platform/secretbox.h"
#include "platform/storeupdate.h"

namespace jov::devicetool {

// The file of the page.
inline constexpr const char* kMissionSetupFile = "dashboard-settings.ini";

// The threshold items of cmbLimit, in g.
inline constexpr std::array<std::string_view, 15> kThresholdItems = {"1.5", "2", "3",  "4",  "5",  "6",  "7", "8",
                                                                     "9",   "10", "11", "12", "13", "14", "15"};
// The item the page shows when the file holds no valid index: "5", the
// threshold a mission then uses.
inline constexpr int kFallbackThresholdIndex = 4;

// The limit mode items of a row: ">L1", "<L1", ">L1 AND <L2", "<L1 OR >L2".
inline constexpr int kLimitModeCount = 4;

// The limit rows, in page order.
enum class TLimitRowKind : std::uint8_t { T, RH, P, L, PosX, PosY, PosZ };
inline constexpr int kLimitRowCount = 7;
// "Temperature", "Humidity", "Pressure", "Light", "Position X", ... (ini keys).
std::string_view LimitRowKey(TLimitRowKind row);

// A limit value with the text it was loaded as, so that a value nobody
// changed is written back exactly as it was read.
struct TLimitValue {
    double value = 0;
    std::string text = "0";
    // A new value (an edit): its text follows the process's format settings.
    void set(double newValue);
};

struct TLimitRow {
    bool enabled = false;
    int mode = 0;  // item index, -1 no selection
    TLimitValue L1;
    TLimitValue L2;
};

struct TLimitRowVisibility {
    bool modeAndL1 = false;  // "Mode:", its combo box, "L1:" and its field
    bool L2 = false;         // "L2:" and its field
};
// Mode and L1 show with the row's switch; L2 only for the two-limit modes
// (index 2 or more taken unsigned, so no selection counts too).
TLimitRowVisibility LimitRowVisibility(const TLimitRow& row);

// The page's values; the defaults are the page's design values.
struct TMissionSetup {
    std::string Title = "Mission Name";  // at most 24 characters on the page
    std::string Operator = "Operator";
    int ShockMode = 2;   // 1 +/-100g 6400 Hz, 2 +/-100g 3200 Hz, 3 +/-15g 1600 Hz
    int LimitIndex = 2;  // threshold item ("3")
    int StartMode = 1;   // 1 immediately, 2 by push-button, 3 at StartDate + StartTime
    platform::TDateTime StartDate = 0;
    platform::TDateTime StartTime = 0;
    std::array<TLimitRow, kLimitRowCount> Limits{};
    std::int32_t MasterPIN = 0;
    // Why the stored master PIN could not be read ("" when it was read or
    // none is stored). MasterPIN is 0 then. Cleared when the user types a
    // master PIN.
    std::string MasterPinProblem;
    bool UseMasterOnStart = false;

    // The threshold item's text, "" for an index outside the items.
    std::string LimitText() const;
    TLimitRow& limit(TLimitRowKind row) { return Limits[static_cast<std::size_t>(row)]; }
    const TLimitRow& limit(TLimitRowKind row) const { return Limits[static_cast<std::size_t>(row)]; }
};

// Tomorrow 00:00 from `now`: where both start pickers begin every run.
platform::TDateTime TomorrowMidnight(platform::TDateTime now);

// What opening the page keeps for Cancel: texts, modes, threshold, start
// date and time (not the limit rows, not the security options).
struct TMissionSetupSnapshot {
    std::string FOSTitle;
    std::string FOSOperator;
    int FOSMode = 0;
    int FOSLimit = 0;
    int FOSStart = 0;
    platform::TDateTime FOSDate = 0;
    platform::TDateTime FOSTime = 0;
};
TMissionSetupSnapshot TakeSnapshot(const TMissionSetup& setup);
// A mode or start option outside 1..3 leaves the page's choice as it is.
void RestoreSnapshot(TMissionSetup& setup, const TMissionSetupSnapshot& snapshot);

// <settings folder>/dashboard-settings.ini; "" when there is no settings folder.
std::string MissionSetupFileName();

// Reads the file into `setup` in the page's order; a missing file leaves
// everything as it is, a missing key or a text that is no number gives the
// key's default. False when the file does not exist or cannot be read
// (then also nothing changes).
bool LoadMissionSetup(const std::string& fileName, TMissionSetup& setup, const platform::SecretBox& secrets);
// Writes the page in the save order through the settings stores' update
// path (lock, read again, atomic replace; sections the file already has
// keep their place). Only what changed is written: a key whose value
// differs from `stored` (the values the file held at the last load or
// save) or that the file lacks. So a file that could not be read at start
// keeps every value the user did not change, and a file that exists but
// cannot be read now is not written at all (false).
// The master PIN goes out protected, unless the file holds it protected
// already. It is left as stored when it could not be read at load
// (MasterPinProblem) or cannot be protected now (its key is unusable);
// `pinProblem` then says why it was not stored. Another program's hold on
// the file's lock is waited for as `wait` says.
struct TMissionSetupSave {
    bool saved = false;
    std::string problem;     // why the file was not written ("" when it was)
    std::string pinProblem;  // why the master PIN was not stored in the written file
};
TMissionSetupSave SaveMissionSetup(const std::string& fileName, const TMissionSetup& setup,
                                   const TMissionSetup& stored, const platform::SecretBox& secrets,
                                   const platform::StoreLockWait& wait = {});

// When the page is saved: at OK the values stay in use for the rest of the
// run, at the end of the run what was not stored is lost.
enum class TSetupSaveMoment : std::uint8_t { Ok, Close };
// What to tell the user about a save: "" when everything was stored.
std::string SetupSaveMessage(const std::string& fileName, const TMissionSetupSave& save, TSetupSaveMoment moment);

// A stored master PIN as read.
struct TStoredMasterPin {
    std::int32_t pin = 0;
    std::string problem;  // why a stored value could not be read ("" when read, or nothing stored)
};
// A plain decimal 0..2147483647 or a protected one is read; an empty value
// is no PIN (0); anything else cannot be read (0, with the reason).
TStoredMasterPin ReadMasterPin(std::string_view stored, const platform::SecretBox& secrets);

// What the page says while the stored master PIN cannot be read.
std::string MasterPinUnreadableText(const TMissionSetup& setup);
// Why a start with "Use Master PIN" must not run: the stored master PIN
// could not be read and the user typed none, so the start would send a PIN
// the user never gave. nullopt when the start may run.
std::optional<std::string> MasterPinStartRefusal(const TMissionSetup& setup);

// The link layer's MasterPIN (tried by the PIN status read at connect and
// proposed by the unlock prompt) follows the page's master PIN.
void ApplyMasterPin(const TMissionSetup& setup);

}  // namespace jov::devicetool
