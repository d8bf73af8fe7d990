/*
 * Loads the preferences into three global records and resolves the key they are read from.
 * InitRegistryBase has to run before LoadSettings, since the loader opens its keys below whatever
 * RegistryBase holds at that moment. Each read passes a default and falls back to it when the
 * value cannot be read, so an incomplete registry still yields usable records. The globals have no
 * lock, so loading must be over before other threads read them.
 */
#include "common/ucJovReg.h"

#include <exception>

#include "common/uFileFolder.h"
#include "common/ucFiles.h"
#include "platform/inifile.h"

namespace jov::common {

std::string RegistryBase = DefaultRegistryBase;
TSettings Settings;
TRegPrototype RegPrototype;
TReaderSettings ReaderSettings;

namespace {

// Each field is passed as its own default, so a missing value keeps what LoadSettings has just put
// there. The result of opening is not checked: with no key open, the reads return those defaults.
void readMainKey(TJOVRegistry& reg) {
    reg.OpenKeyRead("");
    TSettings& s = Settings;
    s.iRegPortSearch = reg.ReadI("ComportSearch", s.iRegPortSearch);
    s.iRegPortDevice = reg.ReadI("ComportDevice", s.iRegPortDevice);
    s.sRegPort = reg.ReadS("Comport", s.sRegPort);
    s.sRegFileDir = reg.ReadS("FileDir", s.sRegFileDir);
    s.sRegTemplateFile = reg.ReadS("TemplateFile", s.sRegTemplateFile);
    s.bRegShowTools = reg.ReadB("ShowTools", s.bRegShowTools);
    s.iRegLanguage = reg.ReadI("Language", s.iRegLanguage);
    s.bRegMultipleInstances = reg.ReadB("MultipleInstances", s.bRegMultipleInstances);
    s.iRegTest = reg.ReadI("Test", s.iRegTest);
    s.iRegIntern = reg.ReadI("intern", s.iRegIntern);
    s.bRegCheckRange = reg.ReadB("CheckRange", s.bRegCheckRange);
    s.sRegValReportFirma = reg.ReadS("ValReportFirma", s.sRegValReportFirma);
    s.iRegLocDate = reg.ReadI("LocDate", s.iRegLocDate);
    s.iRegLocDecimalSeparator = reg.ReadI("LocDecimalSeparator", s.iRegLocDecimalSeparator);
    reg.CloseKey();
}

void readPrototypeKey(TJOVRegistry& reg) {
    reg.OpenKeyRead("\\Prototype");
    RegPrototype.VersionPC = reg.ReadI("VersionPC", -1);
    RegPrototype.SetupExe = reg.ReadS("SetupExe", "");
    RegPrototype.ReaderExe = reg.ReadS("ReaderExe", "");
    RegPrototype.OnlineExe = reg.ReadS("OnlineExe", "");
    RegPrototype.FormatExe = reg.ReadS("FormatExe", "");
    reg.CloseKey();
}

void readReaderKey(TJOVRegistry& reg) {
    reg.OpenKeyRead("\\reader");
    TReaderSettings& r = ReaderSettings;
    r.Report = reg.ReadB("Report", r.Report);
    r.FileMode = reg.ReadI("FileMode", r.FileMode);
    r.OutputMode = reg.ReadI("OutputMode", r.OutputMode);
    r.MultipleJOV = reg.ReadB("MultipleJOV", r.MultipleJOV);
    reg.CloseKey();
}

}  // namespace

// ---------------------------------------------------------------- TJOVRegistry

TJOVRegistry::TJOVRegistry(std::string fileName) : TRegistry(std::move(fileName)) {}

// The two strings are joined with nothing between them, so a sub-key must bring its own leading
// backslash, as "\reader" does.
bool TJOVRegistry::OpenKeyRead(const std::string& sKey) { return OpenKeyReadOnly(RegistryBase + sKey); }

bool TJOVRegistry::OpenKeyWrite(const std::string& sKey) { return OpenKey(RegistryBase + sKey, true); }

bool TJOVRegistry::ReadB(const std::string& sValue, bool bDefContents) const {
    bool value = bDefContents;
    return TryReadBool(sValue, value) ? value : bDefContents;
}

std::int32_t TJOVRegistry::ReadI(const std::string& sValue, std::int32_t iDefContents) const {
    std::int32_t value = iDefContents;
    return TryReadInteger(sValue, value) ? value : iDefContents;
}

std::string TJOVRegistry::ReadS(const std::string& sValue, const std::string& sDefContents) const {
    std::string value;
    return TryReadString(sValue, value) ? value : sDefContents;
}

void TJOVRegistry::WriteB(const std::string& sValue, bool bContents) { WriteBool(sValue, bContents); }

void TJOVRegistry::WriteI(const std::string& sValue, std::int32_t iContents) { WriteInteger(sValue, iContents); }

void TJOVRegistry::WriteS(const std::string& sValue, const std::string& sContents) { WriteString(sValue, sContents); }

// The qualified name calls the base class method; without it the function would call itself
// without end.
bool TJOVRegistry::KeyExists(const std::string& sKey) const { return TRegistry::KeyExists(RegistryBase + sKey); }

// ---------------------------------------------------------------- loading

void LoadSettings(const std::string& program) {
    // Starting from fresh records keeps a second call from carrying over values that the registry
    // no longer holds.
    Settings = TSettings{};
    RegPrototype = TRegPrototype{};
    ReaderSettings = TReaderSettings{};
    try {
        TJOVRegistry reg;
        readMainKey(reg);
        readPrototypeKey(reg);
        if (program == "reader") readReaderKey(reg);
    } catch (const std::exception&) {
        // The values read so far stay; the rest keep their defaults.
    }
    // This runs after the try block, so the folder and the template are checked even when reading
    // broke off early.
    Settings.sRegFileDir = CheckDataFolder(Settings.sRegFileDir);
    Settings.sRegTemplateFile = CheckTemplateFile(Settings.sRegTemplateFile);
}

std::string CheckDataFolder(const std::string& dir) { return DirExist(dir) ? dir : GetDataFolder(); }

// With the built-in extension ".jse", a program "/opt/tool/reader" gives "/opt/tool/reader.jse".
// This fallback is returned without checking that it exists. An empty name takes this path too, as
// FileExist rejects it.
std::string CheckTemplateFile(const std::string& file) {
    return FileExist(file) ? file : ChangeExt(platform::ProgramPath(), Settings.sRegTemplateExt);
}

void InitRegistryBase(const std::string& programFolder) {
    RegistryBase = DefaultRegistryBase;
    if (programFolder.empty()) return;
    const std::string iniName = AddPathDelim(programFolder) + "jov_reg.ini";
    if (!FileExist(iniName)) return;
    const platform::TIniFile ini(iniName);
    const std::string candidate = PrototypeRegistryBase + ini.ReadString("Settings", "Key", "unknown");
    // A plain TRegistry is needed because candidate is already a full key; TJOVRegistry would put
    // RegistryBase in front of it.
    platform::TRegistry reg;
    if (reg.KeyExists(candidate) || reg.OpenKey(candidate, true)) RegistryBase = candidate;
}

}  // namespace jov::common
