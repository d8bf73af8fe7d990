/*
 * Checks how stored registry values become the global Settings, RegPrototype and ReaderSettings,
 * and which defaults replace values that are missing, of the wrong type or unusable. The fixture
 * points the configuration and documents folders into a scratch folder, then picks the base key
 * with InitRegistryBase. Tests put values straight into the registry file, call LoadSettings and
 * look at the globals. These outlive a single test, so a load has to overwrite whatever an earlier
 * one left. The base key must be settled before loading, since every read goes below it.
 */
#include <gtest/gtest.h>

#include "common/ucFiles.h"
#include "common/ucJovReg.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "tests/platform/ScratchFolder.h"

using namespace jov::common;
using jov::platform::RegistryData;
using jov::platform::RegistryFile;
using jov::testing::ScratchFolder;

namespace {

// Written without the leading backslash that RegistryBase carries, because store() hands it
// directly to the registry data; both forms name the same key.
constexpr const char* kBase = "Software\\Veltramox\\JOV";

class JovReg : public ::testing::Test {
protected:
    void SetUp() override {
        // Both variables must point into the scratch folder before anything is stored or loaded,
        // or the tests would work on the real user's registry file and documents.
        scratch.setEnv("XDG_CONFIG_HOME", scratch / "cfg");
        scratch.setEnv("XDG_DOCUMENTS_DIR", scratch / "Docs");
        InitRegistryBase(scratch / "program");  // no jov_reg.ini there: the default base
    }
    // RegistryBase is global; a test that moved it would otherwise send later reads to its own
    // key.
    void TearDown() override { RegistryBase = DefaultRegistryBase; }

    // Writes past TJOVRegistry, so reading is tested against the file itself. The type held by the
    // value decides the stored type, hence the explicit std::uint32_t and std::string in the
    // calls. A failed ASSERT here only leaves this helper; the calling test goes on.
    void store(const std::string& key, const std::string& name, jov::platform::RegValue value) {
        ASSERT_TRUE(RegistryFile(jov::platform::DefaultRegistryFile()).Update([&](RegistryData& data) {
            data.SetValue(key, name, value);
        }));
    }
    std::string dataFolder() { return scratch / "Docs/JOV/data/"; }

    ScratchFolder scratch;
};

}  // namespace

TEST_F(JovReg, EmptyStoreGivesEveryDefault) {
    // 77 is no default, so a load that skipped missing values would show.
    Settings.iRegPortSearch = 77;  // left from an earlier load
    ReaderSettings.FileMode = 77;
    LoadSettings("reader");
    const TSettings& s = Settings;
    EXPECT_EQ(s.iRegPortSearch, 2);
    EXPECT_EQ(s.iRegPortDevice, 0);
    EXPECT_EQ(s.sRegPort, "COM1");
    EXPECT_EQ(s.sRegFileDir, dataFolder());
    // Falling back to the default data folder also creates it on disk.
    EXPECT_TRUE(DirExist(dataFolder()));
    EXPECT_EQ(s.sRegFileExt, ".jov");
    EXPECT_EQ(s.sRegTemplateFile, jov::platform::ProgramPath() + ".jse");
    EXPECT_EQ(s.sRegTemplateExt, ".jse");
    EXPECT_EQ(s.sJOV, "JOV");
    EXPECT_FALSE(s.bRegShowTools);
    EXPECT_EQ(s.iRegLanguage, -1);
    EXPECT_FALSE(s.bRegMultipleInstances);
    EXPECT_EQ(s.iRegTest, 0);
    EXPECT_EQ(s.iRegIntern, 0);
    EXPECT_TRUE(s.bRegCheckRange);
    EXPECT_EQ(s.sRegValReportFirma, "Jovmark");
    EXPECT_EQ(s.sRegValAuditDir, "");
    EXPECT_EQ(s.sRegValUsersDir, "");
    EXPECT_EQ(s.iRegLocDate, 0);
    EXPECT_EQ(s.iRegLocDecimalSeparator, 0);
    EXPECT_EQ(RegPrototype.VersionPC, -1);
    EXPECT_EQ(RegPrototype.ReaderExe, "");
    EXPECT_FALSE(ReaderSettings.Report);
    EXPECT_EQ(ReaderSettings.FileMode, 1);
    EXPECT_EQ(ReaderSettings.OutputMode, 2);
    EXPECT_FALSE(ReaderSettings.MultipleJOV);
}

TEST_F(JovReg, ReadsTheStoredValues) {
    // The folder and the template must really exist, because the load replaces paths that lead
    // nowhere with the defaults.
    const std::string folder = scratch / "mydata";
    ASSERT_TRUE(ForceDir(folder));
    const std::string templ = scratch.write("my.jse", "");
    store(kBase, "ComportSearch", std::uint32_t{1});
    store(kBase, "Comport", std::string("/dev/ttyUSB0"));
    store(kBase, "FileDir", folder);
    store(kBase, "TemplateFile", templ);
    store(kBase, "ShowTools", std::uint32_t{1});
    store(kBase, "Language", std::uint32_t{7});
    store(kBase, "CheckRange", std::uint32_t{0});
    store(kBase, "ValReportFirma", std::string("Acme"));
    // The store holds unsigned 32-bit numbers; with all bits set, the value comes back as -1 in
    // the signed setting.
    store(kBase, "intern", std::uint32_t{0xFFFFFFFF});
    store(std::string(kBase) + "\\Prototype", "VersionPC", std::uint32_t{3});
    store(std::string(kBase) + "\\Prototype", "ReaderExe", std::string("/opt/x"));
    store(std::string(kBase) + "\\reader", "FileMode", std::uint32_t{2});
    store(std::string(kBase) + "\\reader", "MultipleJOV", std::uint32_t{1});
    LoadSettings("reader");
    EXPECT_EQ(Settings.iRegPortSearch, 1);
    EXPECT_EQ(Settings.sRegPort, "/dev/ttyUSB0");
    EXPECT_EQ(Settings.sRegFileDir, folder);
    EXPECT_EQ(Settings.sRegTemplateFile, templ);
    EXPECT_TRUE(Settings.bRegShowTools);
    EXPECT_EQ(Settings.iRegLanguage, 7);
    EXPECT_FALSE(Settings.bRegCheckRange);
    EXPECT_EQ(Settings.sRegValReportFirma, "Acme");
    EXPECT_EQ(Settings.iRegIntern, -1);
    EXPECT_EQ(RegPrototype.VersionPC, 3);
    EXPECT_EQ(RegPrototype.ReaderExe, "/opt/x");
    EXPECT_EQ(ReaderSettings.FileMode, 2);
    EXPECT_TRUE(ReaderSettings.MultipleJOV);
    EXPECT_FALSE(DirExist(dataFolder()));  // not needed, not made

    // Settings and RegPrototype come from keys shared by all programs, ReaderSettings from the key
    // named by the argument. Nothing is stored below "setup", so FileMode falls from 2 back to 1.
    LoadSettings("setup");  // another program: the reader key stays at its defaults
    EXPECT_EQ(Settings.iRegPortSearch, 1);
    EXPECT_EQ(RegPrototype.VersionPC, 3);
    EXPECT_EQ(ReaderSettings.FileMode, 1);
    EXPECT_FALSE(ReaderSettings.MultipleJOV);
}

TEST_F(JovReg, ValueOfTheOtherTypeGivesTheDefault) {
    // Text is not converted to a number, nor a number to text: "5" gives the default 2 instead of
    // 5, and "0" leaves the range check on.
    store(kBase, "ComportSearch", std::string("5"));
    store(kBase, "Comport", std::uint32_t{3});
    store(kBase, "CheckRange", std::string("0"));
    store(std::string(kBase) + "\\reader", "FileMode", std::string("2"));
    LoadSettings("reader");
    EXPECT_EQ(Settings.iRegPortSearch, 2);
    EXPECT_EQ(Settings.sRegPort, "COM1");
    EXPECT_TRUE(Settings.bRegCheckRange);
    EXPECT_EQ(ReaderSettings.FileMode, 1);
}

TEST_F(JovReg, UnusableFoldersAndFilesAreReplaced) {
    store(kBase, "FileDir", scratch / "gone");
    store(kBase, "TemplateFile", scratch / "gone.jse");
    LoadSettings("reader");
    EXPECT_EQ(Settings.sRegFileDir, dataFolder());
    EXPECT_EQ(Settings.sRegTemplateFile, jov::platform::ProgramPath() + ".jse");

    // The documents path is now an ordinary file, so no folder can be created below it, and the
    // setting ends up empty instead of naming a folder that does not exist.
    scratch.setEnv("XDG_DOCUMENTS_DIR", scratch.write("DocsFile", "not a folder"));
    LoadSettings("reader");
    EXPECT_EQ(Settings.sRegFileDir, "");  // no data folder can be made
}

TEST_F(JovReg, VersionPCMissingIsMinusOneWhateverItWas) {
    RegPrototype.VersionPC = 5;
    // Another value makes the Prototype key exist, so this covers a missing value in an existing
    // key; the empty store covers the missing key.
    store(std::string(kBase) + "\\Prototype", "SetupExe", std::string("x"));
    LoadSettings("reader");
    EXPECT_EQ(RegPrototype.VersionPC, -1);
    EXPECT_EQ(RegPrototype.SetupExe, "x");
}

TEST_F(JovReg, CorruptStoreGivesTheDefaults) {
    // The number breaks off after seven hex digits, followed by two stray bytes and no line end.
    // Loading must survive this and go on with defaults.
    const std::string cut = "[Software\\Veltramox\\JOV]\n\"ComportSearch\"=dword:0000000\x01\xFF";
    scratch.write("cfg/Veltramox/registry.ini", cut);
    LoadSettings("reader");
    EXPECT_EQ(Settings.iRegPortSearch, 2);
    EXPECT_EQ(Settings.sRegFileDir, dataFolder());
}

TEST_F(JovReg, JovRegIniMovesEveryReadBelowThePrototypeKey) {
    // Lower case names and spaces around key and value must not matter. SetUp has already chosen
    // the default base, so InitRegistryBase has to run again once this file exists.
    scratch.write("program/jov_reg.ini", "[settings]\n key = lab \n");
    // The 9 below the default base is a decoy: only a read that really moved to the lab key
    // returns 7.
    store(kBase, "ComportSearch", std::uint32_t{9});
    store("Software\\Veltramox\\JOV_Prototypes\\lab", "ComportSearch", std::uint32_t{7});
    store("Software\\Veltramox\\JOV_Prototypes\\lab\\reader", "FileMode", std::uint32_t{0});
    InitRegistryBase(scratch / "program");
    EXPECT_EQ(RegistryBase, "\\Software\\Veltramox\\JOV_Prototypes\\lab");
    LoadSettings("reader");
    EXPECT_EQ(Settings.iRegPortSearch, 7);
    EXPECT_EQ(ReaderSettings.FileMode, 0);
}

TEST_F(JovReg, JovRegIniCreatesAMissingPrototypeKey) {
    // The file exists but names no key, so the base becomes "unknown", and that key is created at
    // once.
    scratch.write("program/jov_reg.ini", "[Settings]\nOther=1\n");
    InitRegistryBase(scratch / "program");
    EXPECT_EQ(RegistryBase, "\\Software\\Veltramox\\JOV_Prototypes\\unknown");
    EXPECT_TRUE(jov::platform::TRegistry().KeyExists("Software\\Veltramox\\JOV_Prototypes\\unknown"));
    LoadSettings("reader");
    EXPECT_EQ(Settings.iRegPortSearch, 2);
}

TEST_F(JovReg, BaseStaysWhenThePrototypeKeyCannotBeMade) {
    scratch.write("program/jov_reg.ini", "[Settings]\nKey=lab\n");
    // With a plain file as the configuration folder the registry cannot be written, so creating
    // the prototype key fails and the default base has to remain.
    scratch.setEnv("XDG_CONFIG_HOME", scratch.write("cfgfile", "a file, not a folder"));
    InitRegistryBase(scratch / "program");
    EXPECT_EQ(RegistryBase, DefaultRegistryBase);
}

TEST_F(JovReg, WithoutJovRegIniTheBaseIsTheDefault) {
    // A wrong base set beforehand shows that the default is actively restored, not just left
    // alone.
    RegistryBase = "\\elsewhere";
    InitRegistryBase(scratch / "program");
    EXPECT_EQ(RegistryBase, DefaultRegistryBase);
    InitRegistryBase("");
    EXPECT_EQ(RegistryBase, DefaultRegistryBase);
}

TEST_F(JovReg, RegistryClassWorksBelowTheBase) {
    TJOVRegistry reg;
    // Opening for reading never creates a key, while OpenKeyWrite below does. After the failed
    // open, reads return the default passed in.
    EXPECT_FALSE(reg.OpenKeyRead("\\reader"));
    EXPECT_EQ(reg.ReadI("FileMode", 4), 4);  // no key open
    EXPECT_FALSE(reg.KeyExists("\\reader"));
    ASSERT_TRUE(reg.OpenKeyWrite("\\reader"));
    reg.WriteI("FileMode", 2);
    reg.WriteB("Report", true);
    reg.WriteS("Name", "x");
    EXPECT_TRUE(reg.KeyExists("\\reader"));
    EXPECT_TRUE(reg.KeyExists(""));
    EXPECT_FALSE(reg.KeyExists("\\other"));

    // A second object finds the values, so they reached the store and were not merely kept in the
    // object that wrote them.
    TJOVRegistry reader;
    ASSERT_TRUE(reader.OpenKeyRead("\\reader"));
    EXPECT_EQ(reader.ReadI("FileMode", 0), 2);
    EXPECT_TRUE(reader.ReadB("Report", false));
    EXPECT_EQ(reader.ReadS("Name", ""), "x");
    EXPECT_EQ(reader.ReadS("FileMode", "def"), "def");
    EXPECT_EQ(reader.ReadI("Name", -3), -3);
    std::vector<std::string> names;
    ASSERT_TRUE(reader.OpenKeyRead(""));
    reader.GetKeyNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"reader"}));
}
