/*
 * Checks how viewer settings travel between the fields of TViewerSettings and an ini file, and
 * what happens to the settings and recent-documents stores when a file is missing, unreadable,
 * linked or locked. Many settings tests loop over SettingsTable(): ValueOf and SetValueOf reach a
 * row's field through its member pointer, OtherValue picks a differing valid value, and
 * ExpectAllDefaults compares a whole object with the table. Files live in a ScratchFolder, and
 * lock waits run on a fake clock. The last tests cover the rule for edited A names and the folder
 * read from the registry file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/storeupdate.h"
#include "platform/registry.h"
#include "tests/platform/ScratchFolder.h"
#include "viewer/ClosingSave.h"
#include "viewer/ViewerSettings.h"
#include "viewer/uRecentDocuments.h"

namespace jov::viewer {
namespace {

using platform::IniData;
using testing::ReadFileText;
using testing::ScratchFolder;

// JOV_VIEWER_FIXTURES has to be a string literal defined by the build. The file is compared byte
// for byte with saved defaults and also supplies the expected text of single keys, so a changed
// default or an added key has to be changed here too.
const std::string kGoldenDefaults = std::string(JOV_VIEWER_FIXTURES) + "/settings-defaults.ini";

// The row's field is a variant of a bool or an int member pointer. get_if returns a pointer to
// that member pointer, hence the second star. Bools are turned into 0 or 1 so that they compare
// with the int defaultValue.
int ValueOf(const TViewerSettings& settings, const TSettingSpec& keySpec) {
    if (const auto* flag = std::get_if<bool TViewerSettings::*>(&keySpec.field)) return settings.**flag ? 1 : 0;
    return settings.*std::get<int TViewerSettings::*>(keySpec.field);
}

// Counterpart of ValueOf: any non-zero value sets a bool to true. An int is stored without a range
// check, so the caller has to pass a value that is valid for the key.
void SetValueOf(TViewerSettings& settings, const TSettingSpec& keySpec, int value) {
    if (const auto* flag = std::get_if<bool TViewerSettings::*>(&keySpec.field)) settings.**flag = value != 0;
    else settings.*std::get<int TViewerSettings::*>(keySpec.field) = value;
}

// A valid value other than the key's default.
int OtherValue(const TSettingSpec& keySpec) {
    // The result has to be valid as well as different, because an invalid stored value reads back
    // as the default and the round trip would then prove nothing.
    switch (keySpec.kind) {
    case TSettingKind::Bool: return keySpec.defaultValue == 0 ? 1 : 0;
    // Takes the last index, or the one before it when the last is the default: a list of 13 gives
    // 12, or 11 if the default is 12. A list with a single entry has no other value and would give
    // -1.
    case TSettingKind::ItemIndex: return keySpec.listSize - 1 - (keySpec.defaultValue == keySpec.listSize - 1 ? 1 : 0);
    case TSettingKind::Color: return keySpec.defaultValue == 0x123456 ? 0x654321 : 0x123456;
    }
    // Reached only if kind holds none of the three enumerators.
    return 0;
}

// Names a row in failure messages and traces, as in "Date/Date Format".
std::string Describe(const TSettingSpec& keySpec) { return std::string(keySpec.section) + "/" + std::string(keySpec.key); }

// Uses EXPECT, so one run names each key that differs. Only fields with a table row are compared;
// ANames is an array of strings and is checked in DefaultsByFieldName instead.
void ExpectAllDefaults(const TViewerSettings& settings) {
    for (const auto& keySpec : SettingsTable()) {
        EXPECT_EQ(ValueOf(settings, keySpec), keySpec.defaultValue) << Describe(keySpec);
    }
}

// Compares each pair of rows once. Two rows with one key would overwrite each other in the file,
// and two rows with one field would overwrite each other in memory.
TEST(ViewerSettingsTable, KeysAreUniqueAndChartActionsAreTwenty) {
    const auto table = SettingsTable();
    // A new setting has to raise this count.
    ASSERT_EQ(table.size(), 52u);
    int chartActions = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            // Both parts have to match, so the same key name may appear in different sections.
            // Case is ignored because the ini lookup ignores it too: "[selected shock event
            // chart]" is found in OddButValidStoredValues.
            const bool same = platform::SameTextAscii(table[i].section, table[j].section) &&
                              platform::SameTextAscii(table[i].key, table[j].key);
            EXPECT_FALSE(same) << Describe(table[i]);
            // Compares the variants, so a bool field and an int field always count as different.
            EXPECT_NE(table[i].field, table[j].field) << Describe(table[i]) << " and " << Describe(table[j]);
        }
        if (IsChartAction(table[i])) ++chartActions;
    }
    EXPECT_EQ(chartActions, 20);
}

// The defaults and bindings, spelled out once more by field name, so a row
// bound to the wrong field shows up.
TEST(ViewerSettings, DefaultsByFieldName) {
    const TViewerSettings s;
    EXPECT_TRUE(s.SyncConfirmations);
    EXPECT_EQ(s.DateFormatText(), "yy-mm-dd");
    EXPECT_EQ(s.FileFilterText(), "*.j420");
    EXPECT_EQ(TViewerSettings::NumberFormatText(s.TimeDecimals), "0.###");
    EXPECT_EQ(TViewerSettings::NumberFormatText(s.AccelerationDecimals), "0.###");
    EXPECT_EQ(TViewerSettings::NumberFormatText(s.DBCDecimals), "0");
    EXPECT_EQ(TViewerSettings::NumberFormatText(s.IntensityDecimals), "0.##");
    EXPECT_EQ(TViewerSettings::NumberFormatText(s.LightDecimals), "0");
    EXPECT_EQ(TViewerSettings::NumberFormatText(s.A3Decimals), "0.######");
    // 12 is the highest index with a format. The neighbours 13 and -1 give an empty text, and the
    // same two numbers are refused as stored values in BadStoredValuesGiveTheDefault.
    EXPECT_EQ(TViewerSettings::NumberFormatText(12), "0.000000");
    EXPECT_EQ(TViewerSettings::NumberFormatText(13), "");
    EXPECT_EQ(TViewerSettings::NumberFormatText(-1), "");
    EXPECT_EQ(s.AccXColor, platform::clBlue);
    EXPECT_EQ(s.AccTotalColor, platform::clBlack);
    EXPECT_EQ(s.SensorsRightOuterColor, platform::clGreen);
    EXPECT_EQ(s.LightColor, platform::clOlive);
    EXPECT_EQ(s.BatteryColor, platform::clNavy);
    EXPECT_EQ(s.A2Color, platform::clPurple);
    EXPECT_EQ(s.A3Color, platform::clGray);
    EXPECT_FALSE(s.HPFiltering);
    EXPECT_FALSE(s.ShockTableVisible);
    EXPECT_FALSE(s.ShockTotalVisible);
    EXPECT_TRUE(s.ShockXVisible);
    EXPECT_FALSE(s.ShockNearestVisible);
    EXPECT_FALSE(s.SensorsNearestVisible);
    EXPECT_TRUE(s.SensorsLeftInnerZoomLock);
    EXPECT_EQ(s.ANames, (std::array<std::string, 4>{"Position X", "Position Y", "Position Z", "A4"}));
}

// Each object first gets a value that is not the default. Reading therefore has to reset keys that
// are absent; a Read that merely skipped them would leave the old value and fail here.
TEST(ViewerSettings, EmptyOrMissingFileGivesDefaults) {
    TViewerSettings fromEmpty;
    fromEmpty.DateFormat = 6;
    fromEmpty.ShockXVisible = false;
    fromEmpty.Read(IniData::Parse(""));
    ExpectAllDefaults(fromEmpty);

    // Nothing has been written to the folder yet, so LoadFromFile meets a missing file and still
    // has to reset the object.
    ScratchFolder scratch;
    TViewerSettings fromMissing;
    fromMissing.AccYColor = 0x010203;
    fromMissing.LoadFromFile(scratch / "settings.ini");
    ExpectAllDefaults(fromMissing);

    TViewerSettings fromBlankFile;
    fromBlankFile.TimeDecimals = 9;
    fromBlankFile.LoadFromFile(scratch.write("blank.ini", ""));
    ExpectAllDefaults(fromBlankFile);
}

// Changes one field at a time and then compares all rows, so a value that lands in a second field,
// or in the wrong one, fails under the name of the key that caused it.
TEST(ViewerSettings, EveryKeyRoundTripsANonDefaultValue) {
    for (const auto& keySpec : SettingsTable()) {
        SCOPED_TRACE(Describe(keySpec));
        TViewerSettings written;
        SetValueOf(written, keySpec, OtherValue(keySpec));
        IniData ini;
        written.Write(ini);

        TViewerSettings read;
        read.Read(ini);
        for (const auto& other : SettingsTable()) {
            // The row is recognised by its address, which relies on SettingsTable() handing out
            // the same row objects on each call. A key without readAtStart is expected at its
            // default although another value was stored.
            const bool changed = &other == &keySpec && keySpec.readAtStart;
            EXPECT_EQ(ValueOf(read, other), changed ? OtherValue(other) : other.defaultValue) << Describe(other);
        }
    }
}

TEST(ViewerSettings, HPFilteringIsWrittenButStartsOff) {
    TViewerSettings settings;
    settings.HPFiltering = true;
    IniData ini;
    settings.Write(ini);
    EXPECT_EQ(ini.ReadString("Selected Shock Event Chart", "HP Filtering", ""), "1");

    // Reads into the same object, where the flag is still true, to show that Read switches it off
    // and does not just leave it alone.
    settings.Read(ini);
    EXPECT_FALSE(settings.HPFiltering);
}

// A stored value that is no value of its key reads as the default, and the
// default is what goes back to the file.
TEST(ViewerSettings, BadStoredValuesGiveTheDefault) {
    struct Row {
        const char* section;
        const char* key;
        const char* stored;
    };
    // Each row is stored alone in an otherwise empty ini, so the other keys have to come out at
    // their defaults as well.
    const Row rows[] = {
        {"Colors", "Acc. X Series", "clUnknown"},
        {"Colors", "Light", "clBtnFace"},
        {"Colors", "A1", "$FF000000"},   // a system colour of the class library
        {"Colors", "A2", "-16777201"},   // clBtnFace as a number
        {"Colors", "A3", "blue"},
        {"Colors", "Temperature", ""},
        {"Value Decimal Formats", "Time", "13"},
        {"Value Decimal Formats", "DBC", "-1"},
        {"Value Decimal Formats", "Intesity", "2.0"},
        {"Date", "Date Format", "12"},
        {"Date", "Date Format", "abc"},
        {"File&Folder", "Default File Filter", "2"},
        {"Selected Shock Event Chart", "X Series Visibility", "abc"},
        {"Selected Shock Event Chart", "Table Visibility", "true"},
        {"Sensors Chart", "Indicator Lock", ""},
        {"General Settings", "Sync Confirmations", "1.0"},
    };
    const IniData golden = IniData::Parse(ReadFileText(kGoldenDefaults));
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.section) + "/" + row.key + "=" + row.stored);
        IniData ini;
        ini.WriteString(row.section, row.key, row.stored);
        TViewerSettings settings;
        settings.Read(ini);
        ExpectAllDefaults(settings);

        settings.Write(ini);
        // The two fallbacks differ on purpose: a key missing from both sides gives "?" against "!"
        // and fails, where equal fallbacks would pass.
        EXPECT_EQ(ini.ReadString(row.section, row.key, "?"), golden.ReadString(row.section, row.key, "!"));
    }
}

// Covers section and key names in another case, non-zero numbers as true, a quoted value,
// hexadecimal numbers with "$", and colours given as hex, as a name in capitals or in decimal. For
// example, $B is 11 and 1194684 is 0x123ABC.
TEST(ViewerSettings, OddButValidStoredValues) {
    const IniData ini = IniData::Parse(
        "[selected shock event chart]\n"
        "x series visibility=2\n"
        "Y Series Visibility=-1\n"
        "Z Series Visibility=\"0\"\n"
        "[Date]\n"
        "Date Format=$B\n"
        "[Colors]\n"
        "Acc. X Series=$000000FF\n"
        "Acc. Y Series=CLLIME\n"
        "Acc. Z Series=1194684\n");
    TViewerSettings settings;
    settings.Read(ini);
    EXPECT_TRUE(settings.ShockXVisible);
    EXPECT_TRUE(settings.ShockYVisible);
    EXPECT_FALSE(settings.ShockZVisible);
    EXPECT_EQ(settings.DateFormat, 11);
    EXPECT_EQ(settings.AccXColor, platform::clRed);
    EXPECT_EQ(settings.AccYColor, platform::clLime);
    EXPECT_EQ(settings.AccZColor, 0x123ABC);

    // Writing brings each value into one form: flags become 1, the date index becomes decimal, a
    // colour with a known name is written by that name, and another colour as "$" with eight hex
    // digits.
    IniData written;
    settings.Write(written);
    EXPECT_EQ(written.ReadString("Selected Shock Event Chart", "X Series Visibility", ""), "1");
    EXPECT_EQ(written.ReadString("Selected Shock Event Chart", "Y Series Visibility", ""), "1");
    EXPECT_EQ(written.ReadString("Date", "Date Format", ""), "11");
    EXPECT_EQ(written.ReadString("Colors", "Acc. X Series", ""), "clRed");
    EXPECT_EQ(written.ReadString("Colors", "Acc. Z Series", ""), "$00123ABC");
}

// The comparison covers the whole text, so the order of sections and keys, blank lines and number
// forms are fixed along with the values.
TEST(ViewerSettings, WrittenDefaultsEqualTheGoldenFile) {
    ScratchFolder scratch;
    const std::string fileName = scratch / "settings.ini";
    ASSERT_TRUE(TViewerSettings().SaveToFile(fileName));
    EXPECT_EQ(ReadFileText(fileName), ReadFileText(kGoldenDefaults));

    // Loaded and saved again, nothing moves.
    TViewerSettings settings;
    // The second save meets an existing file, so this also shows that keys are replaced in place
    // and not appended again.
    settings.LoadFromFile(fileName);
    ASSERT_TRUE(settings.SaveToFile(fileName));
    EXPECT_EQ(ReadFileText(fileName), ReadFileText(kGoldenDefaults));
}

TEST(ViewerSettings, LinesThatAreNotOursSurviveASave) {
    ScratchFolder scratch;
    const std::string fileName = scratch.write("settings.ini",
                                               "; kept by hand\n"
                                               "[Date]\n"
                                               "Date Format=6\n"
                                               "Time Zone=CET\n"
                                               "\n"
                                               "[My Section]\n"
                                               "x=1\n");
    TViewerSettings settings;
    settings.LoadFromFile(fileName);
    // Index 6 gives "yy.mm.dd", which proves that the value came from the file and not from the
    // defaults.
    EXPECT_EQ(settings.DateFormatText(), "yy.mm.dd");
    settings.DateFormat = 7;
    ASSERT_TRUE(settings.SaveToFile(fileName));

    const std::string text = ReadFileText(fileName);
    // The changed key stays on its old line between the foreign ones. Sections the file lacked
    // follow after a blank line, beginning with General Settings.
    EXPECT_TRUE(text.starts_with("; kept by hand\n[Date]\nDate Format=7\nTime Zone=CET\n\n[My Section]\nx=1\n\n"
                                 "[General Settings]\nSync Confirmations=1\n"))
        << text;
    const IniData saved = IniData::Parse(text);
    EXPECT_EQ(saved.KeyNames("Colors").size(), 16u);
    EXPECT_EQ(saved.KeyNames("Sensors Chart").size(), 8u);
}

TEST(ViewerSettings, AFailedSaveReportsFalseAndLeavesNoFile) {
    ScratchFolder scratch;
    // The parent folder does not exist. The save is expected to report the system's error and not
    // to create the folder.
    const std::string fileName = scratch / "no such folder/settings.ini";
    std::string problem;
    EXPECT_FALSE(TViewerSettings().SaveToFile(fileName, &problem));
    EXPECT_FALSE(std::filesystem::exists(fileName));
    EXPECT_NE(problem.find("No such file or directory"), std::string::npos) << problem;
}

// A settings file that is there but cannot be read (here: over the size
// limit) is never replaced by the defaults plus our keys.
TEST(ViewerSettings, AFileThatCouldNotBeReadIsNeverReplaced) {
    ScratchFolder scratch;
    std::string text = "[General Settings]\nSomeoneElse=1\n";
    // 16 << 20 is 16777216 bytes, so the file is one byte over the limit. Padding with line feeds
    // keeps the text well-formed, which leaves its size as the only reason to refuse it.
    text.resize((16u << 20) + 1, '\n');
    const std::string fileName = scratch.write("settings.ini", text);
    std::string problem;
    EXPECT_FALSE(TViewerSettings().SaveToFile(fileName, &problem));
    EXPECT_EQ(ReadFileText(fileName), text);
    EXPECT_EQ(problem, "it is there but cannot be read (it is larger than 16 MiB, or a read failed)");
}

// Both viewer stores, settings.ini and the recent documents, in place of a
// symbolic link: neither read (the linked file's values never show) nor
// written (the link and what it points to stay exactly as they were), so a
// private file is never copied into a store others can read.
TEST(ViewerStores, ALinkedStoreIsNeitherReadNorWritten) {
    // The lambdas in the rows capture nothing, which is what lets them convert to these plain
    // function pointers.
    struct Row {
        const char* name;
        std::string store;
        std::string linkedText;
        bool (*loadsSomething)(const std::string& store);
        bool (*save)(const std::string& store);
    };
    const Row rows[] = {
        {"settings.ini", "settings.ini", "[Date]\nDate Format=6\n",
         [](const std::string& store) {
             TViewerSettings settings;
             settings.LoadFromFile(store);
             // The linked file stores 6, so any index but 0 would mean that it had been read.
             return settings.DateFormat != 0;
         },
         [](const std::string& store) { return TViewerSettings().SaveToFile(store); }},
        {"recent documents", RecentDocumentsFileName, "[FullPath]\n0=/secret/plan.j420\n",
         [](const std::string& store) {
             // The list is handed to the constructor of TRecentDocuments and is declared first, so
             // it is destroyed after it.
             TFileList list;
             TRecentDocuments recent(list);
             recent.RestoreFromFile(store);
             return !recent.Documents().Empty();
         },
         [](const std::string& store) {
             TFileList list;
             TRecentDocuments recent(list);
             // Gives the store something to write, so a false result cannot come from having
             // nothing to save.
             recent.AddToRecentLists("/data/new.j420");
             return recent.SaveToFile(store);
         }},
    };
    for (const auto& row : rows) {
        for (const unsigned mode : {0600u, 0644u}) {
            SCOPED_TRACE(std::string(row.name) + (mode == 0600u ? ", link to a private file" : ", link to a store"));
            ScratchFolder scratch;
            const std::string target = scratch.write("elsewhere/file", row.linkedText);
            // Set explicitly, because the mode of a newly created file depends on the process's
            // umask.
            std::filesystem::permissions(target, std::filesystem::perms(mode));
            const std::string store = scratch / row.store;
            std::filesystem::create_symlink(target, store);
            EXPECT_FALSE(row.loadsSomething(store));
            EXPECT_FALSE(row.save(store));
            EXPECT_TRUE(std::filesystem::is_symlink(store));
            EXPECT_EQ(ReadFileText(target), row.linkedText);
            // status() follows the link, so this is the mode of the target and not of the link
            // itself.
            EXPECT_EQ(static_cast<unsigned>(std::filesystem::status(target).permissions()), mode);
        }
    }
}

// At the window's close both stores are saved; what could not be is told in
// one text, and the locks other programs keep are waited for once in all.
TEST(ViewerStores, TheCloseSavesBothAndWaitsForTheirLocksOnceInAll) {
    using namespace std::chrono_literals;
    // waited is the total time slept over both saves. With both locks held it stays at 5000 ms,
    // not 10000 ms.
    const struct {
        const char* name;
        bool settingsHeld;
        bool recentHeld;
        std::chrono::milliseconds waited;
    } rows[] = {
        {"nothing held", false, false, 0ms},
        {"the settings' lock held", true, false, 5000ms},
        {"the recent documents' lock held", false, true, 5000ms},
        {"both held: the second is not waited for again", true, true, 5000ms},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder scratch;
        // The trailing slash is needed because the file names are appended directly.
        const std::string folder = scratch.path() + "/";
        const std::string settingsFile = folder + SettingsFileName;
        const std::string recentFile = folder + RecentDocumentsFileName;
        std::vector<int> held;
        for (const auto& [store, hold] : {std::pair(settingsFile, row.settingsHeld), std::pair(recentFile, row.recentHeld)}) {
            if (!hold) continue;
            // An flock lock belongs to the open file description, so this separate open conflicts
            // with the program's own even within one process. That lets the test play the other
            // program.
            const int fd = ::open(platform::StoreLock::LockFileOf(store).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
            // The descriptors have to stay open until the save has run, since closing one releases
            // its lock.
            held.push_back(fd);
        }
        TFileList list;
        TRecentDocuments recent(list);
        recent.AddToRecentLists("/data/M0042.j420");
        // The five seconds pass on this clock only, so the test does not really wait.
        platform::FakeClock clock;

        const std::string told = SaveStoresAtClose(TViewerSettings(), recent, folder, {&clock});
        std::string expected;
        if (row.settingsHeld) {
            expected += "The settings could not be saved to " + settingsFile + ": another program kept its lock file " +
                        platform::StoreLock::LockFileOf(settingsFile) + " locked for more than 5 s.\n";
        }
        if (row.recentHeld) {
            // The wording depends on who used up the wait. After the settings have spent the five
            // seconds, the recent documents are tried without waiting and the text says "keeps";
            // otherwise they waited themselves and it says "kept" with the time.
            expected += "The recent documents could not be saved to " + recentFile + ": another program " +
                        (row.settingsHeld ? "keeps its lock file " + platform::StoreLock::LockFileOf(recentFile) + " locked"
                                          : "kept its lock file " + platform::StoreLock::LockFileOf(recentFile) +
                                                " locked for more than 5 s") +
                        ".\n";
        }
        // This sentence comes once, after either or both failures. When both stores were saved the
        // whole text is empty.
        if (!expected.empty()) expected += "The changes made in this run are lost.";
        EXPECT_EQ(told, expected);
        EXPECT_EQ(clock.totalSlept(), row.waited);
        // A held lock affects its own store only: the other file is still written.
        EXPECT_EQ(std::filesystem::exists(settingsFile), !row.settingsHeld);
        EXPECT_EQ(std::filesystem::exists(recentFile), !row.recentHeld);
        for (const int fd : held) ::close(fd);
    }
}

TEST(ViewerSettings, ANameEdits) {
    const std::array<std::string, 4> names{"Position X", "Position Y", "Position Z", "A4"};
    const std::vector<std::string> reserved{"ID", "Date/Time", "Temperature", "Dew Point"};
    struct Row {
        std::size_t index;
        const char* edited;
        const char* kept;
    };
    const Row rows[] = {
        {0, "Tilt", "Tilt"},
        {0, "Position X", "Position X"},       // unchanged
        {0, "position x", "position x"},       // its own name in other case
        {3, "A5", "A5"},
        {0, "", "Position X"},                 // empty
        {1, "   ", "Position Y"},              // only blanks
        {0, "Position Y", "Position X"},       // another A name
        {2, "POSITION X", "Position Z"},       // ... in any case
        {3, "a4 ", "a4 "},                     // not equal: the blank counts
        {1, "temperature", "Position Y"},      // a reserved field name
        {3, "Dew Point", "A4"},
        {0, "Dew", "Dew"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.index) + " '" + row.edited + "'");
        // The result is the edited text if accepted, otherwise names[index]. "POSITION X" at index
        // 2 clashes with names[0] and gives back "Position Z", while "position x" at index 0 meets
        // only its own old name and is kept.
        EXPECT_EQ(AcceptedAName(names, row.index, row.edited, reserved), row.kept);
    }
}

class LastFileDir : public ::testing::Test {
protected:
    // Has to be declared before registryFile, whose initializer uses it.
    ScratchFolder scratch;
    std::string registryFile = scratch / "registry.ini";

    void store(const std::string& name, platform::RegValue value) {
        // An ASSERT needs a void function and leaves only this helper, not the calling test. The
        // value is moved inside the callback, so a second run of the callback would store a
        // moved-from value.
        ASSERT_TRUE(platform::RegistryFile(registryFile).Update([&](platform::RegistryData& data) {
            data.SetValue("Software\\Veltramox\\JOV", name, std::move(value));
        }));
    }
};

TEST_F(LastFileDir, IsTheDeviceToolsDataFolder) {
    store("FileDir", std::string("/home/me/Documents/JOV/data/"));
    EXPECT_EQ(ReadLastFileDir(registryFile), "/home/me/Documents/JOV/data/");
}

// The steps build on one registry file: first none, then the key with another value only, then an
// empty FileDir, then a FileDir of numeric type. Each has to give the program folder.
TEST_F(LastFileDir, FallsBackToTheProgramFolder) {
    const std::string programFolder = platform::ProgramFolder();
    // Without this, an empty program folder would let an empty result pass as the fallback.
    ASSERT_FALSE(programFolder.empty());
    EXPECT_EQ(ReadLastFileDir(registryFile), programFolder);  // no registry file

    store("Other", std::string("/x"));
    EXPECT_EQ(ReadLastFileDir(registryFile), programFolder);  // key without the value

    store("FileDir", std::string(""));
    EXPECT_EQ(ReadLastFileDir(registryFile), programFolder);

    store("FileDir", std::uint32_t{5});
    EXPECT_EQ(ReadLastFileDir(registryFile), programFolder);
}

}  // namespace
}  // namespace jov::viewer
