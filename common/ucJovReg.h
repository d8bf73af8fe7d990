// The device tool's preferences in the per-user registry: the records with
// their defaults, the loader that fills them, and the base key every read
// goes below, which a "jov_reg.ini" beside the program can redirect to a
// prototype key (so a lab machine can keep a second set of settings).
//
// Start-up order in a program's main, before any other thread exists:
//   InitRegistryBase();  LoadSettings("reader");
// After that the records are only read.
#pragma once

#include <cstdint>
#include <string>

#include "platform/folders.h"
#include "platform/registry.h"

namespace jov::common {

inline constexpr const char* DefaultRegistryBase = "\\Software\\Veltramox\\JOV";
inline constexpr const char* PrototypeRegistryBase = "\\Software\\Veltramox\\JOV_Prototypes\\";

// The key below the current user's root under which every key is opened.
extern std::string RegistryBase;

// The main key's values.
struct TSettings {
    std::int32_t iRegPortSearch = 2;
    std::int32_t iRegPortDevice = 0;
    std::string sRegPort = "COM1";
    std::string sRegFileDir;  // after loading: an existing folder, or "" when none can be made
    std::string sRegFileExt = ".jov";
    std::string sRegTemplateFile;
    std::string sRegTemplateExt = ".jse";
    std::string sJOV = "JOV";
    bool bRegShowTools = false;
    std::int32_t iRegLanguage = -1;
    bool bRegMultipleInstances = false;
    std::int32_t iRegTest = 0;
    std::int32_t iRegIntern = 0;
    bool bRegCheckRange = true;
    std::string sRegValReportFirma = "Jovmark";
    std::string sRegValAuditDir;
    std::string sRegValUsersDir;
    std::int32_t iRegLocDate = 0;
    std::int32_t iRegLocDecimalSeparator = 0;
};

// The key "\Prototype".
struct TRegPrototype {
    std::int32_t VersionPC = -1;
    std::string SetupExe;
    std::string ReaderExe;
    std::string OnlineExe;
    std::string FormatExe;
};

// The key "\reader": the device tool's own section.
struct TReaderSettings {
    bool Report = false;
    std::int32_t FileMode = 1;  // 0 and 1: automatic file names; 2: a save dialog
    std::int32_t OutputMode = 2;
    bool MultipleJOV = false;
};

extern TSettings Settings;
extern TRegPrototype RegPrototype;
extern TReaderSettings ReaderSettings;

// Keys are given relative to RegistryBase ("" is the base key itself, "\reader" a key below it).
class TJOVRegistry : public platform::TRegistry {
public:
    explicit TJOVRegistry(std::string fileName = platform::DefaultRegistryFile());

    bool OpenKeyRead(const std::string& sKey);
    // Creates the key when missing.
    bool OpenKeyWrite(const std::string& sKey);

    // The value of the open key; the default when no key is open, the value
    // is missing or stored as the other type.
    bool ReadB(const std::string& sValue, bool bDefContents) const;
    std::int32_t ReadI(const std::string& sValue, std::int32_t iDefContents) const;
    std::string ReadS(const std::string& sValue, const std::string& sDefContents) const;

    // Errors are ignored.
    void WriteB(const std::string& sValue, bool bContents);
    void WriteI(const std::string& sValue, std::int32_t iContents);
    void WriteS(const std::string& sValue, const std::string& sContents);

    // RegistryBase + sKey exists; false on any error.
    bool KeyExists(const std::string& sKey) const;
};

// Sets every record to its defaults, reads the main key and "\Prototype",
// and "\reader" when program is "reader"; then makes sRegFileDir and
// sRegTemplateFile usable (CheckDataFolder, CheckTemplateFile). Never fails.
void LoadSettings(const std::string& program);

// dir when that folder exists, else GetDataFolder() ("" when that fails).
std::string CheckDataFolder(const std::string& dir);
// file when it exists, else the program's file name with the extension
// Settings.sRegTemplateExt.
std::string CheckTemplateFile(const std::string& file);

// RegistryBase := the default; then, when programFolder holds "jov_reg.ini",
// the prototype key named by its [Settings] Key (default "unknown"), which
// is created when missing. When it can be neither found nor created the
// default stays.
void InitRegistryBase(const std::string& programFolder = platform::ProgramFolder());

}  // namespace jov::common
