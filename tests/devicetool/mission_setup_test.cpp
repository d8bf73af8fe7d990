/*
 * Tests the logic behind the mission setup: its settings file, the Master PIN kept in it, the
 * logger configuration made from it, the port scan and the start of the viewer program.
 * LoadMissionSetup fills a TMissionSetup and SaveMissionSetup takes both the present setup and the
 * one loaded, so that it can tell what was changed. changeConfiguration carries a setup into the
 * controller's model and shows the matching texts on a tile. The scan cases first compare found
 * loggers with tiles in ReconcileScan and then drive TPortScan step by step.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "devicelink/uPXNJOV420.h"
#include "devicetool/uControllerPXNJOV420.h"
#include "devicetool/uMissionSetup.h"
#include "devicetool/uPortScan.h"
#include "devicetool/uViewerLaunch.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/secretbox.h"
#include "platform/storeupdate.h"
#include "tests/devicetool/TileHarness.h"
#include "tests/devicetool/WriterHarness.h"
#include "tests/platform/FolderSnapshot.h"

namespace {

using namespace jov;
using devicetool::TLimitRowKind;
using devicetool::TMissionSetup;

// A file that cannot be opened gives an empty string and no error, so a wrong path shows up in the
// caller's comparison.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The stream is a temporary, so the text is flushed and the file
// closed before the next statement reads it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class MissionSetupFile : public ::testing::Test {
protected:
    // Declared first because file and secrets are built from its path, and members are initialised
    // in the order of declaration.
    tooltest::TempFolder folder;
    std::string file = folder.path() + "/dashboard-settings.ini";
    platform::SecretBox secrets{folder.path() + "/Veltramox/secret.key"};

    // The Master PIN line's value.
    std::string storedPin() const {
        // Needs a file that already has the line. 11 is the length of "Master PIN=": with the line
        // "Master PIN=0" at position 0 the newline is at 12, and 12 - 0 - 11 leaves the one
        // character "0".
        const std::string text = FileText(file);
        const auto at = text.find("Master PIN=");
        return text.substr(at + 11, text.find('\n', at) - at - 11);
    }
};

TEST_F(MissionSetupFile, FreshSaveWritesTheSaveOrder) {
    TMissionSetup setup;
    setup.MasterPIN = 0;
    // Passing one setup as both present and loaded says that nothing was changed; keys the file
    // lacks are written all the same.
    ASSERT_TRUE(devicetool::SaveMissionSetup(file, setup, setup, secrets).saved);
    std::string text = FileText(file);
    const std::string pin = storedPin();
    EXPECT_FALSE(pin.empty());
    // The protected text depends on a key made during the test, so it gives way to a placeholder
    // and the rest can be compared byte for byte.
    text.replace(text.find(pin), pin.size(), "<protected>");
    const std::string rows[] = {"Temperature", "Humidity", "Pressure", "Light", "Position X", "Position Y", "Position Z"};
    // Each section built here begins with an empty line, which is why the security section before
    // it ends without one.
    auto section = [&](const char* name, const char* value) {
        std::string s = std::string("\n[") + name + "]\n";
        for (const auto& row : rows) s += row + "=" + value + "\n";
        return s;
    };
    const std::string expected =
        "[Mission Information]\nTitle=Mission Name\nOperator=Operator\n\n"
        "[Shock Measurement Mode]\nMode=2\nLimit=2\n\n"
        "[Start options]\nMode=1\n\n"
        "[Security Options]\nMaster PIN=<protected>\nUse Master PIN on Start=0\n" +
        section("Limits Enabled", "0") + section("Limits Mode", "0") + section("Limits L1", "0") +
        section("Limits L2", "0");
    EXPECT_EQ(text, expected);
}

TEST_F(MissionSetupFile, MissingFileKeepsTheDesignValuesAndMissingKeysGiveDefaults) {
    TMissionSetup setup;
    EXPECT_FALSE(devicetool::LoadMissionSetup(file, setup, secrets));
    EXPECT_EQ(setup.Title, "Mission Name");
    EXPECT_EQ(setup.ShockMode, 2);
    EXPECT_EQ(setup.LimitText(), "3");
    EXPECT_EQ(setup.StartMode, 1);
    for (const auto& row : setup.Limits) {
        const auto shown = devicetool::LimitRowVisibility(row);
        EXPECT_FALSE(shown.modeAndL1);
        EXPECT_FALSE(shown.L2);
    }

    // A file without "Limit" (and without most keys): the defaults.
    WriteText(file, "[Mission Information]\nTitle=Flight 7\n");
    // A fresh setup and a missing key have different values. The setup loaded here still holds
    // shock mode 2 and threshold "3", but with the file present the absent keys set 1 and "1.5"
    // and do not keep what was there.
    ASSERT_TRUE(devicetool::LoadMissionSetup(file, setup, secrets));
    EXPECT_EQ(setup.Title, "Flight 7");
    EXPECT_EQ(setup.Operator, "Operator");
    EXPECT_EQ(setup.ShockMode, 1);
    EXPECT_EQ(setup.LimitText(), "1.5");
    EXPECT_EQ(setup.MasterPIN, 0);
    EXPECT_FALSE(setup.UseMasterOnStart);
}

TEST_F(MissionSetupFile, ValuesAsStored) {
    struct Row {
        const char* text;
        int shockMode, limitIndex, startMode;
    };
    // A mode that is no number counts like a missing key, a number outside the list does not:
    // Mode=x gives the default 1, while Mode=9 leaves the fresh setup's 2. Thresholds run from
    // index 0 to 14, so 15 and -1 both end at index 4.
    const Row rows[] = {
        {"[Shock Measurement Mode]\nMode=3\nLimit=14\n[Start options]\nMode=3\n", 3, 14, 3},
        // Outside the lists: modes keep the page's choice, the threshold shows "5".
        {"[Shock Measurement Mode]\nMode=9\nLimit=15\n[Start options]\nMode=0\n", 2, 4, 1},
        {"[Shock Measurement Mode]\nMode=x\nLimit=-1\n", 1, 4, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        WriteText(file, row.text);
        TMissionSetup setup;
        ASSERT_TRUE(devicetool::LoadMissionSetup(file, setup, secrets));
        EXPECT_EQ(setup.ShockMode, row.shockMode);
        EXPECT_EQ(setup.LimitIndex, row.limitIndex);
        EXPECT_EQ(setup.StartMode, row.startMode);
    }
}

TEST_F(MissionSetupFile, LimitValuesGoBackExactlyAsLoaded) {
    // Humidity holds the odd input: "abc" as a limit counts as 0, mode 7 becomes -1, and 5 as the
    // switch counts as on. Temperature has numbers whose spelling differs from the usual form,
    // "2.50" and "1e1".
    WriteText(file,
              "[Limits L1]\nTemperature=2.50\nHumidity=abc\n[Limits L2]\nTemperature=1e1\n"
              "[Limits Mode]\nTemperature=2\nHumidity=7\n[Limits Enabled]\nTemperature=1\nHumidity=5\n");
    TMissionSetup setup;
    ASSERT_TRUE(devicetool::LoadMissionSetup(file, setup, secrets));
    const auto& t = setup.limit(TLimitRowKind::T);
    EXPECT_DOUBLE_EQ(t.L1.value, 2.5);
    EXPECT_DOUBLE_EQ(t.L2.value, 10.0);
    EXPECT_TRUE(devicetool::LimitRowVisibility(t).L2);
    const auto& rh = setup.limit(TLimitRowKind::RH);
    EXPECT_EQ(rh.L1.value, 0.0);
    EXPECT_EQ(rh.mode, -1) << "no such item";
    EXPECT_TRUE(rh.enabled);
    EXPECT_TRUE(devicetool::LimitRowVisibility(rh).L2) << "no selection counts as a two-limit mode";

    // Copied before the change below, so the save finds the Pressure limit as the one difference.
    const TMissionSetup loaded = setup;
    setup.limit(TLimitRowKind::P).L1.set(3.25);
    ASSERT_TRUE(devicetool::SaveMissionSetup(file, setup, loaded, secrets).saved);
    const std::string text = FileText(file);
    // A limit that was not touched goes back as the text it was read from. Written from the
    // numbers instead, "abc" would turn into a zero and the spelling "2.50" would be lost.
    EXPECT_NE(text.find("[Limits L1]\nTemperature=2.50\nHumidity=abc\nPressure=3.25\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Limits L2]\nTemperature=1e1\n"), std::string::npos) << text;
}

TEST_F(MissionSetupFile, RowVisibilityFollowsSwitchAndMode) {
    devicetool::TLimitRow row;
    struct Case {
        bool enabled;
        int mode;
        bool modeAndL1, L2;
    };
    // The switch comes before the mode: mode 3 would show L2, but a row that is off shows nothing.
    // In a row that is on, modes 0 and 1 show the first limit alone, while 2, 3 and -1 show both.
    const Case cases[] = {{false, 3, false, false}, {true, 0, true, false}, {true, 1, true, false},
                          {true, 2, true, true},    {true, 3, true, true},  {true, -1, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        row.enabled = c.enabled;
        row.mode = c.mode;
        EXPECT_EQ(devicetool::LimitRowVisibility(row).modeAndL1, c.modeAndL1);
        EXPECT_EQ(devicetool::LimitRowVisibility(row).L2, c.L2);
    }
}

TEST_F(MissionSetupFile, MasterPinIsStoredProtectedOnly) {
    struct Case {
        const char* name;
        std::string stored;
        std::int32_t pin;
        bool readable;
    };
    // Text protected by this box has the right form but belongs to another key file, so it tests a
    // failed decryption and not a malformed value.
    platform::SecretBox foreign(folder.path() + "/other.key");
    // 2147483647 is the largest std::int32_t and must still be taken; one more has to be refused
    // and not wrapped to a negative number. "12ab" is refused whole, never read as 12, whether it
    // is stored plain or protected.
    const Case cases[] = {
        {"plain", "2147483647", 2147483647, true},
        {"plain zero", "0", 0, true},
        {"protected", *secrets.Protect("4321"), 4321, true},
        // Not readable: 0 on the page, the reason said, the value kept.
        {"too large", "2147483648", 0, false},
        {"negative", "-5", 0, false},
        {"garbage", "12ab", 0, false},
        {"foreign key", *foreign.Protect("4321"), 0, false},
        {"protected text that is no PIN", *secrets.Protect("12ab"), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(file, "[Security Options]\nMaster PIN=" + c.stored + "\nUse Master PIN on Start=1\n");
        TMissionSetup setup;
        ASSERT_TRUE(devicetool::LoadMissionSetup(file, setup, secrets));
        EXPECT_EQ(setup.MasterPIN, c.pin);
        // An unreadable PIN and a real PIN of 0 both load as 0; the problem text is what tells
        // them apart.
        EXPECT_EQ(setup.MasterPinProblem.empty(), c.readable) << setup.MasterPinProblem;
        EXPECT_EQ(devicetool::MasterPinStartRefusal(setup).has_value(), !c.readable);
        EXPECT_TRUE(setup.UseMasterOnStart);
        const TMissionSetup loaded = setup;
        // Nothing was changed on the page, yet this save still turns a plain PIN into a protected
        // one. An unreadable PIN is left alone, and that is not reported as a problem of the save.
        const auto save = devicetool::SaveMissionSetup(file, setup, loaded, secrets);
        ASSERT_TRUE(save.saved) << save.problem;
        EXPECT_EQ(save.pinProblem, "");
        if (!c.readable) {
            EXPECT_EQ(storedPin(), c.stored) << "a PIN that could not be read is never overwritten";
            continue;
        }
        // Saved protected; reading it back gives the same PIN.
        EXPECT_EQ(FileText(file).find("Master PIN=" + std::to_string(c.pin) + "\n"), std::string::npos);
        TMissionSetup again;
        ASSERT_TRUE(devicetool::LoadMissionSetup(file, again, secrets));
        EXPECT_EQ(again.MasterPIN, c.pin);
    }
    struct stat info{};
    ASSERT_EQ(::stat(secrets.keyFile().c_str(), &info), 0);
    // The mask drops the file type bits; what remains must be reading and writing for the owner
    // and nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(MissionSetupFile, AnUnchangedProtectedPinIsNotWrittenAgain) {
    TMissionSetup setup;
    setup.MasterPIN = 4321;
    ASSERT_TRUE(devicetool::SaveMissionSetup(file, setup, setup, secrets).saved);
    const std::string first = storedPin();
    // The file already holds a protected text for this PIN, so the second save has to leave that
    // text as it stands.
    ASSERT_TRUE(devicetool::SaveMissionSetup(file, setup, setup, secrets).saved);
    EXPECT_EQ(storedPin(), first);
    const TMissionSetup stored = setup;
    setup.MasterPIN = 1234;
    // Now the present PIN 1234 differs from the 4321 in the stored setup, and this difference is
    // what makes the save protect and write it.
    ASSERT_TRUE(devicetool::SaveMissionSetup(file, setup, stored, secrets).saved);
    EXPECT_NE(storedPin(), first);
    TMissionSetup again;
    ASSERT_TRUE(devicetool::LoadMissionSetup(file, again, secrets));
    EXPECT_EQ(again.MasterPIN, 1234);
}

// A master PIN stored under a key that then broke. The key (or what lies
// in its place) is never replaced or created, the stored PIN is never
// overwritten, the page gets the reason, and a start with "Use Master PIN"
// is refused. A PIN the user types then is used; it is stored only where a
// key can be had without replacing one: a missing key is created.
TEST_F(MissionSetupFile, ADamagedKeyNeverCostsTheStoredPin) {
    namespace fs = std::filesystem;
    const std::string key = secrets.keyFile();
    const std::string keyFolder = folder.path() + "/Veltramox";
    struct Row {
        const char* name;
        // Run after a good save, so each row damages a key that has really protected the PIN in
        // the file.
        std::function<void()> damage;
        bool typedPinStored = false;
    };
    const Row rows[] = {
        {"key cut short", [&] { ASSERT_EQ(::truncate(key.c_str(), 10), 0); }},
        {"key is a symbolic link to a good key",
         [&] {
             fs::rename(key, key + ".real");
             // The link leads to the very key that protected the PIN, so the refusal must come
             // from the link and not from the key's contents.
             fs::create_symlink(key + ".real", key);
         }},
        {"key is a folder",
         [&] {
             fs::remove(key);
             fs::create_directory(key);
         }},
        {"the key's folder is a file",
         [&] {
             // Looking up the key now fails because its parent is no folder. That must not be
             // taken for a missing key, which would allow a new one to be made.
             fs::remove_all(keyFolder);
             WriteText(keyFolder, "not a folder");
         }},
        {"key readable by others", [&] { fs::permissions(key, fs::perms(0644)); }},
        {"key missing", [&] { fs::remove(key); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code ignored;
        // Every row starts without a key, whatever the row before left in its place. The overloads
        // with an error code keep a failed removal from throwing.
        fs::remove_all(keyFolder, ignored);
        fs::remove(keyFolder, ignored);
        TMissionSetup setup;
        setup.MasterPIN = 4321;
        setup.UseMasterOnStart = true;
        // A fresh setup is passed as the loaded one, so the PIN 4321 counts as changed and is
        // written under a newly made key, over what an earlier row left in the file.
        ASSERT_TRUE(devicetool::SaveMissionSetup(file, setup, TMissionSetup{}, secrets).saved);
        const std::string stored = storedPin();
        // An ASSERT inside the lambda leaves just the lambda; this wrapper makes its failure end
        // the test as well.
        ASSERT_NO_FATAL_FAILURE(row.damage());
        // Taken after the damage, so that the damage itself is not counted as a change made by
        // loading or saving.
        const jov::testing::FolderSnapshot before = jov::testing::SnapshotFolder(folder.path());

        TMissionSetup loaded;
        ASSERT_TRUE(devicetool::LoadMissionSetup(file, loaded, secrets));
        EXPECT_EQ(loaded.MasterPIN, 0);
        EXPECT_NE(loaded.MasterPinProblem.find("key file"), std::string::npos) << loaded.MasterPinProblem;
        EXPECT_NE(devicetool::MasterPinUnreadableText(loaded), "");
        EXPECT_TRUE(devicetool::MasterPinStartRefusal(loaded).has_value());
        // The run ends: the file is saved, nothing of the PIN or its key changes.
        ASSERT_TRUE(devicetool::SaveMissionSetup(file, loaded, loaded, secrets).saved);
        EXPECT_EQ(jov::testing::SnapshotDifferences(before, jov::testing::SnapshotFolder(folder.path())), "");

        // The user types the master PIN again.
        TMissionSetup typed = loaded;
        // Stands for typing on the page: the new PIN is set and the problem text cleared. With the
        // text gone the start is allowed, although the file still holds the unreadable PIN.
        typed.MasterPIN = 99;
        typed.MasterPinProblem.clear();
        EXPECT_FALSE(devicetool::MasterPinStartRefusal(typed).has_value());
        const auto save = devicetool::SaveMissionSetup(file, typed, loaded, secrets);
        ASSERT_TRUE(save.saved) << save.problem;
        const std::string& pinProblem = save.pinProblem;
        TMissionSetup again;
        ASSERT_TRUE(devicetool::LoadMissionSetup(file, again, secrets));
        // With the key missing, a new one is made and 99 can be read back. In the other rows the
        // save succeeds as a whole, but the PIN is left out and the reason is given in pinProblem.
        if (row.typedPinStored) {
            EXPECT_EQ(pinProblem, "");
            EXPECT_EQ(again.MasterPIN, 99);
            continue;
        }
        EXPECT_NE(pinProblem.find("key file"), std::string::npos) << pinProblem;
        EXPECT_EQ(storedPin(), stored);
        auto after = jov::testing::SnapshotFolder(folder.path());
        // Takes the settings file out of the comparison, its PIN having been checked above. What
        // is still compared is the key, its folder and whatever else lies beside them.
        after["dashboard-settings.ini"] = before.at("dashboard-settings.ini");
        EXPECT_EQ(jov::testing::SnapshotDifferences(before, after), "");
    }
}

// A set-up file that is there but cannot be read is never replaced by the
// page's values: title, operator, limits and the PIN it holds survive.
TEST_F(MissionSetupFile, AFileThatCannotBeReadIsNeverWritten) {
    namespace fs = std::filesystem;
    const std::string kept = "[Mission Information]\nTitle=Flight 7\nOperator=Kept operator\n";
    struct Row {
        const char* name;
        std::function<void()> prepare;
        // Root can read a file whatever its permission bits say, so the row that relies on them is
        // passed over when the test runs as root.
        bool needsNonRoot = false;
    };
    const Row rows[] = {
        {"over the size limit",
         [&] {
             WriteText(file, kept);
             // 16 << 20 is 16777216, so the file becomes one byte longer than 16 MiB; truncate
             // fills the space behind the kept text with zeros.
             ASSERT_EQ(::truncate(file.c_str(), (16 << 20) + 1), 0);
         }},
        {"without read permission",
         [&] {
             WriteText(file, kept);
             // 0200 leaves the owner the right to write, so a missing write permission cannot be
             // what holds the save back.
             fs::permissions(file, fs::perms(0200));
         },
         true},
        {"a dangling symbolic link", [&] { fs::create_symlink(folder.path() + "/nowhere/settings.ini", file); }},
        {"a symbolic link to a settings file",
         [&] {
             WriteText(folder.path() + "/elsewhere.ini", kept);
             // The target is a good settings file that its owner may read and write, which leaves
             // the link itself as the reason for the refusal.
             fs::permissions(folder.path() + "/elsewhere.ini", fs::perms(0600));
             fs::create_symlink(folder.path() + "/elsewhere.ini", file);
         }},
        {"a folder", [&] { fs::create_directory(file); }},
    };
    // The store's lock file exists from the first save on: a save that is
    // refused changes nothing beside it.
    ASSERT_TRUE(platform::StoreLock::ForStore(file).held());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsNonRoot && ::geteuid() == 0) continue;
        std::error_code ignored;
        // Removes a file, a folder or a link alike. Of a link it removes the link and not its
        // target, so elsewhere.ini needs its own removal.
        fs::remove_all(file, ignored);
        fs::remove(folder.path() + "/elsewhere.ini", ignored);
        ASSERT_NO_FATAL_FAILURE(row.prepare());
        const jov::testing::FolderSnapshot before = jov::testing::SnapshotFolder(folder.path());
        TMissionSetup setup;
        EXPECT_FALSE(devicetool::LoadMissionSetup(file, setup, secrets));
        EXPECT_EQ(setup.Title, "Mission Name");
        const TMissionSetup loaded = setup;
        // Real changes are made so that the save has something to write and must still refuse; an
        // unchanged setup would prove less.
        setup.Title = "Changed";
        setup.MasterPIN = 5;
        EXPECT_FALSE(devicetool::SaveMissionSetup(file, setup, loaded, secrets).saved);
        EXPECT_EQ(jov::testing::SnapshotDifferences(before, jov::testing::SnapshotFolder(folder.path())), "");
    }
}

// A file that could not be read at start but can be at the end gets only
// what the user changed; everything else it holds stays.
TEST_F(MissionSetupFile, AFileReadableOnlyAtTheEndGetsOnlyTheChanges) {
    const std::string kept = "[Mission Information]\nTitle=Flight 7\nOperator=Kept operator\n"
                             "[Limits L1]\nTemperature=2.50\n";
    WriteText(file, kept);
    ASSERT_EQ(::truncate(file.c_str(), (16 << 20) + 1), 0);
    TMissionSetup setup;
    EXPECT_FALSE(devicetool::LoadMissionSetup(file, setup, secrets));
    // The load failed, so this copy holds the design values. Against it the title counts as
    // changed and is written; the operator does not, so the file's "Kept operator" stays although
    // the page never showed it.
    const TMissionSetup loaded = setup;
    setup.Title = "Changed";
    // Cutting the file back to the length of the text drops the zeros, and the first contents can
    // be read again.
    ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(kept.size())), 0);
    ASSERT_TRUE(devicetool::SaveMissionSetup(file, setup, loaded, secrets).saved);
    TMissionSetup again;
    ASSERT_TRUE(devicetool::LoadMissionSetup(file, again, secrets));
    EXPECT_EQ(again.Title, "Changed");
    EXPECT_EQ(again.Operator, "Kept operator");
    EXPECT_EQ(again.limit(TLimitRowKind::T).L1.text, "2.50");
    // Keys the file lacked are written with the page's values.
    EXPECT_EQ(again.ShockMode, 2);
}

TEST(MissionSetupSnapshot, CancelRestoresTextsModesAndStartButNotLimits) {
    TMissionSetup setup;
    setup.StartDate = 45000;
    const auto snapshot = devicetool::TakeSnapshot(setup);
    setup.Title = "changed";
    setup.ShockMode = 3;
    setup.LimitIndex = 9;
    setup.StartDate = 45001;
    setup.limit(TLimitRowKind::L).enabled = true;
    setup.MasterPIN = 7;
    devicetool::RestoreSnapshot(setup, snapshot);
    EXPECT_EQ(setup.Title, "Mission Name");
    EXPECT_EQ(setup.ShockMode, 2);
    EXPECT_EQ(setup.LimitIndex, 2);
    EXPECT_EQ(setup.StartDate, 45000);
    // Limits and the Master PIN are not part of the snapshot, so the changes made to them after it
    // was taken survive the cancel.
    EXPECT_TRUE(setup.limit(TLimitRowKind::L).enabled);
    EXPECT_EQ(setup.MasterPIN, 7);

    // The modes on the page run from 1 to 3, so 0 and 4 name no choice. Restoring them leaves the
    // present modes, 1 and 2, as they are.
    auto outside = snapshot;
    outside.FOSMode = 0;
    outside.FOSStart = 4;
    setup.ShockMode = 1;
    setup.StartMode = 2;
    devicetool::RestoreSnapshot(setup, outside);
    EXPECT_EQ(setup.ShockMode, 1);
    EXPECT_EQ(setup.StartMode, 2);
    // The whole part counts days and the fraction is the time of day: 45000.75 is 18:00, and the
    // next midnight is 45001.0.
    EXPECT_EQ(devicetool::TomorrowMidnight(45000.75), 45001.0);
}

// ---------------------------------------------------------------- changeConfiguration

class ChangeConfiguration : public ::testing::Test {
protected:
    // Keeps the texts of each call in order, so a test looks at shown.back() for the latest
    // configuration.
    struct ConfigTile : tooltest::RecordingTile {
        std::vector<devicetool::TConfigurationTexts> shown;
        void ShowConfiguration(const devicetool::TConfigurationTexts& texts) override { shown.push_back(texts); }
    };

    // Gives the model values that a configuration has to replace, so a forgotten field shows: the
    // alarm flag of channel 5 must be cleared, the user calibration switched off and the new
    // password 5 overwritten. The member initialisers have run by now, so the controller exists.
    ChangeConfiguration() {
        auto& model = controller->jov();
        model.Password = 777;
        model.NewPassword = 5;
        model.ALARM_LIMITS.bEnabled = true;
        model.ALARM_LIMITS.channels[5].flag = true;
        model.CAL_ENV_USER.bEnabled = true;
        model.CAL_ENV_USER.info.CalWriteMode = devicelink::TCalWriteMode::tCWM_SET;
        model.MISSION_TEXT = "old";
    }

    // Returns the controller's own model and not a copy. A reference kept from an earlier call
    // therefore shows the values of the latest one.
    devicelink::TJOV420& configure(const TMissionSetup& setup, bool useMaster = false, std::int32_t pin = 0) {
        controller->changeConfiguration(setup, tile, useMaster, pin);
        return controller->jov();
    }

    // Declared before the controller, which is given its address, and so destroyed after it. The
    // fixed time makes the configuration time in the texts predictable.
    platform::FakeClock clock{platform::EncodeDateTime(2024, 1, 2, 3, 4, 5)};
    std::unique_ptr<devicetool::TControllerJOV420> controller = [this] {
        devicetool::TControllerServices services;
        services.clock = &clock;
        return devicetool::TController::Create<devicetool::TControllerJOV420>(services);
    }();
    ConfigTile tile;
};

TEST_F(ChangeConfiguration, Threshold) {
    struct Case {
        int index;
        double level;
        const char* text;
    };
    // 0 and 14 are the ends of the threshold list, and -1 and 15 lie just outside and fall back to
    // 5. The level in the model and the text on the tile have to agree.
    const Case cases[] = {{0, 1.5, "1.5"}, {14, 15, "15"}, {-1, 5, "5"}, {15, 5, "5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        TMissionSetup setup;
        setup.LimitIndex = c.index;
        EXPECT_EQ(configure(setup).SHOCK_LEVEL, c.level);
        EXPECT_EQ(tile.shown.back().Thershold, c.text);
    }
}

TEST_F(ChangeConfiguration, PushButtonStartAt3200Hz) {
    TMissionSetup setup;
    setup.ShockMode = 2;
    setup.StartMode = 2;
    setup.Title = "Title";
    setup.Operator = "Op";
    const auto& model = configure(setup);
    EXPECT_EQ(model.SHOCK_MODE, devicelink::TShockMode::tSHOCKMODE_ADXL372_LO);
    EXPECT_EQ(model.REC_START, devicelink::TRecStart::tRECSTART_BY_KEY);
    // The rate is in seconds: 600 / 60 gives the "Every 10 minutes" expected on the tile.
    EXPECT_EQ(model.REC_RATE, 600);
    EXPECT_EQ(model.MISSION_TEXT, "Title");
    EXPECT_EQ(model.OPERATOR_TEXT, "Op");
    EXPECT_EQ(model.NewPassword, 777u) << "without the master PIN the PIN stays";
    const auto& texts = tile.shown.back();
    EXPECT_EQ(texts.activeText, "Standby");
    EXPECT_EQ(texts.activeColour, devicetool::TStateColour::Orange);
    EXPECT_EQ(texts.missionOperator, "Start by push-button");
    EXPECT_EQ(texts.Start, "By Key");
    EXPECT_EQ(texts.Rate, "Every 10 minutes");
    EXPECT_EQ(texts.SMode, "+/- 100g, 3200 Hz");
    EXPECT_EQ(texts.ConfTime, "02.01.2024 03:04:05");
    EXPECT_EQ(controller->workJov().MISSION_TEXT, "") << "the work model is not changed";
    // With the master PIN in use, the PIN passed in replaces the 777 that the call before had put
    // there.
    EXPECT_EQ(configure(setup, true, 4242).NewPassword, 4242u);
}

TEST_F(ChangeConfiguration, ModesAndStartOptions) {
    TMissionSetup setup;
    setup.ShockMode = 1;
    setup.StartMode = 1;
    EXPECT_EQ(configure(setup).SHOCK_MODE, devicelink::TShockMode::tSHOCKMODE_ADXL372_HI);
    EXPECT_EQ(controller->jov().REC_START, devicelink::TRecStart::tRECSTART_IMMEDIATELY);
    EXPECT_EQ(tile.shown.back().activeText, "Active");
    EXPECT_EQ(tile.shown.back().activeColour, devicetool::TStateColour::Green);
    // A recording that starts at once shows the time of configuration where the push-button start
    // shows its hint.
    EXPECT_EQ(tile.shown.back().missionOperator, tile.shown.back().ConfTime);

    setup.ShockMode = 3;
    setup.StartMode = 3;
    // The day comes from StartDate and the time of day from StartTime, and the other half of each
    // is dropped: 23:00 on 06.05.2024 and 07:08:09 in 2001 make 06.05.2024 07:08:09.
    setup.StartDate = platform::EncodeDateTime(2024, 5, 6, 23, 0, 0);
    setup.StartTime = platform::EncodeDateTime(2001, 1, 1, 7, 8, 9);
    const auto& model = configure(setup);
    EXPECT_EQ(model.SHOCK_MODE, devicelink::TShockMode::tSHOCKMODE_ADXL345_1);
    EXPECT_EQ(model.REC_START, devicelink::TRecStart::tRECSTART_BY_TIME);
    EXPECT_TRUE(model.REC_STARTTIME.bValid);
    // Times are counted in days, so 1e-9 allows for rounding of less than a tenth of a
    // millisecond.
    EXPECT_NEAR(model.REC_STARTTIME.time, platform::EncodeDateTime(2024, 5, 6, 7, 8, 9), 1e-9);
    EXPECT_EQ(tile.shown.back().Start, "At 06.05.2024 07:08:09");
}

TEST_F(ChangeConfiguration, AlarmLimitsAndCalibration) {
    TMissionSetup setup;
    auto& t = setup.limit(TLimitRowKind::T);
    t.enabled = true;
    t.mode = 2;
    t.L1.set(2);
    t.L2.set(8);
    const auto& model = configure(setup);
    // cfg is 1 while a limit is on and goes back to 0 when the row is switched off further down.
    EXPECT_EQ(model.ALARM_LIMITS.cfg, 1);
    EXPECT_TRUE(model.ALARM_LIMITS.bEnabled) << "left as read";
    for (int ch = 0; ch < devicelink::kChannelCount; ++ch) {
        SCOPED_TRACE(ch);
        const auto& channel = model.ALARM_LIMITS.channels[static_cast<std::size_t>(ch)];
        // The one temperature row governs three channels, 1, 9 and 10. The others must be off,
        // among them channel 5, which the fixture had switched on.
        const bool limited = ch == 1 || ch == 9 || ch == 10;
        EXPECT_EQ(channel.flag, limited);
        if (!limited) continue;
        // The page counts modes differently from the channel: item 2 on the page is mode 3 here.
        EXPECT_EQ(channel.mode, 3);
        EXPECT_EQ(channel.p1, 2.0f);
        EXPECT_EQ(channel.p2, 8.0f);
    }
    EXPECT_FALSE(model.CAL_ENV_USER.bEnabled);
    // The fixture had asked for the calibration to be set; a configuration must take that back.
    EXPECT_EQ(model.CAL_ENV_USER.info.CalWriteMode, devicelink::TCalWriteMode::tCWM_UNCHANGED);

    // The limits 2 and 8 stay in the row, yet with its switch off no channel may keep its flag.
    t.enabled = false;
    EXPECT_EQ(configure(setup).ALARM_LIMITS.cfg, 0);
    for (const auto& channel : controller->jov().ALARM_LIMITS.channels) EXPECT_FALSE(channel.flag);
}

// ---------------------------------------------------------------- scan

TEST(ScanReconcile, Table) {
    using devicetool::TFoundLogger;
    using devicetool::TScanTile;
    // Added loggers are named by serial number, while removed and moved tiles are named by their
    // index in tiles.
    struct Case {
        const char* name;
        std::vector<TFoundLogger> found;
        std::vector<TScanTile> tiles;
        std::vector<std::uint32_t> added;
        std::vector<int> removed;
        std::vector<std::pair<int, std::string>> moved;
        bool retry;
        const char* status;
    };
    // Removals are listed from the highest index down, {1, 0}, so that taking out one tile does
    // not shift those still to go. A busy tile is left alone: if its logger has moved it keeps the
    // old port, and if the logger has vanished it stays and retry asks for another scan.
    const Case cases[] = {
        {"first scan", {{"/dev/a", 11}}, {}, {11}, {}, {}, false, devicetool::kProcessingNewText},
        {"nothing new", {{"/dev/a", 11}}, {{11, "/dev/a", false}}, {}, {}, {}, false, devicetool::kNoNewDeviceText},
        {"two ports, one serial", {{"/dev/a", 11}, {"/dev/b", 11}}, {}, {11}, {}, {}, false,
         devicetool::kProcessingNewText},
        {"moved idle tile", {{"/dev/b", 11}}, {{11, "/dev/a", false}}, {}, {}, {{0, "/dev/b"}}, false,
         devicetool::kNoNewDeviceText},
        {"moved busy tile keeps its port", {{"/dev/b", 11}}, {{11, "/dev/a", true}}, {}, {}, {}, false,
         devicetool::kNoNewDeviceText},
        {"vanished tiles, last first", {}, {{11, "/dev/a", false}, {12, "/dev/b", false}}, {}, {1, 0}, {}, false,
         devicetool::kNoNewDeviceText},
        {"vanished busy tile kept", {}, {{11, "/dev/a", true}, {12, "/dev/b", false}}, {}, {1}, {}, true,
         devicetool::kNoNewDeviceText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = devicetool::ReconcileScan(c.found, c.tiles);
        std::vector<std::uint32_t> added;
        for (const auto& a : result.add) added.push_back(a.serial);
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(result.remove, c.removed);
        EXPECT_EQ(result.newPort, c.moved);
        EXPECT_EQ(result.retry, c.retry);
        EXPECT_EQ(result.status, c.status);
    }
}

TEST(ScanReconcile, SerialZeroIsNoLogger) {
    devicelink::TJovPortList ports;
    for (auto [name, sn] : {std::pair{"/dev/a", 0u}, {"/dev/b", 5u}, {"/dev/c", 5u}}) {
        auto port = std::make_unique<devicelink::TJovPort>();
        port->port = name;
        port->id_sn = sn;
        ports.Add(std::move(port));
    }
    const auto found = devicetool::FoundLoggers(ports);
    ASSERT_EQ(found.size(), 1u);
    // Serial 5 is found on two ports and reported once, with the port that comes first in the
    // list.
    EXPECT_EQ(found[0].port, "/dev/b");
}

TEST(PortScan, BusyDefersAndARequestDuringAScanRepeats) {
    devicelink::TJovPortScanConfig config;
    // An empty port list keeps the scan away from the machine's real ports and makes each result
    // the same.
    config.listPorts = [] { return std::vector<platform::SerialPortEntry>{}; };
    devicelink::TJovPortSearch search(config);
    auto window = std::make_shared<platform::QueueReceiver>();
    platform::ScopedReceiver registration(window);
    devicetool::TPortScan scan(search, registration.handle());

    // While the caller is busy the timer just stays on for another try and no status is shown; a
    // device change in the same state does show the waiting text.
    auto step = scan.Timer1Timer(true);
    EXPECT_TRUE(step.timerOn);
    EXPECT_FALSE(step.showStatus);
    step = scan.WMDeviceChange(true);
    EXPECT_TRUE(step.timerOn);
    EXPECT_EQ(step.status, devicetool::kWaitingText);
    EXPECT_EQ(step.picture, devicetool::TStatusPicture::Warning);

    step = scan.Timer1Timer(false);
    EXPECT_EQ(step.status, devicetool::kSearchingText);
    EXPECT_EQ(step.picture, devicetool::TStatusPicture::Busy);
    EXPECT_GT(scan.FStartAgain, 0);
    // A device change during a scan starts no second one but sets FStartAgain to 0, which the end
    // of the running scan takes as the request to repeat.
    scan.WMDeviceChange(false);
    EXPECT_EQ(scan.FStartAgain, 0) << "a scan runs";
    devicetool::TScanStep done;
    // The end of a scan is reported by calling the handler directly. The first call gives no
    // result because it starts the repeat; the second one does, and as no port was found, tile 0
    // has to go.
    EXPECT_FALSE(scan.WMPortSearchDone({}, done).has_value()) << "repeated";
    EXPECT_EQ(done.status, devicetool::kSearchingText);
    const auto result = scan.WMPortSearchDone({{11, "/dev/a", false}}, done);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->remove, std::vector<int>{0});
    EXPECT_EQ(done.status, devicetool::kNoNewDeviceText);
}

// ---------------------------------------------------------------- viewer launch

TEST(LaunchViewer, StartsTheProgramWithOneArgumentOnlyWhenItExists) {
    tooltest::TempFolder folder;
    const std::string out = folder.path() + "/args.txt";
    EXPECT_FALSE(devicetool::LaunchViewer("x", true, folder.path()));
    const std::string program = folder.path() + "/jov420_ReportGenerator";
    // The script writes the number of arguments and the first of them to a .tmp file and renames
    // it when done, so the waiting test never reads a half-written result.
    WriteText(program, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + out + ".tmp\"\nmv \"" + out + ".tmp\" \"" +
                           out + "\"\n");
    ::chmod(program.c_str(), 0755);
    // The flag chooses the program: with true a different one is looked for, so the report program
    // made above does not help.
    EXPECT_FALSE(devicetool::LaunchViewer("x", true, folder.path())) << "only the report program exists";

    struct Case {
        std::string file;
        std::string expected;
    };
    // Blanks, quotes and a semicolon must arrive as one argument, which shows that no shell splits
    // the name. An empty name is still passed on, as one empty argument, hence "1|".
    const Case cases[] = {{"/data/a b \"quoted\" 'x';.j420", "1|/data/a b \"quoted\" 'x';.j420"}, {"", "1|"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ::unlink(out.c_str());
        ASSERT_TRUE(devicetool::LaunchViewer(c.file, false, folder.path()));
        // LaunchViewer does not wait for the program, so the test looks for its output every 10
        // ms, up to 500 times or about 5 seconds. The output of the case before has been unlinked,
        // or the wait would end at once with the old text.
        for (int i = 0; i < 500 && !std::ifstream(out).good(); ++i) ::usleep(10000);
        EXPECT_EQ(FileText(out), c.expected);
    }
}

}  // namespace
