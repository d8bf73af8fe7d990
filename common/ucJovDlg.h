// TJovDlg: the program's file dialogs with its own filters and texts, asked
// through the dialog service (platform/dialogs.h). The program sets the
// service of the one global JovDlg when its main window exists; until then
// (and in programs without windows) every dialog counts as cancelled.
//
// Of the dialogs, the flows use only the save dialog for data files. A data
// file is never replaced (its writer creates it exclusively), so these save
// dialogs do not offer to overwrite: the caller refuses an existing name.
// They confirm only a name in a folder that exists.
// Keeping the mouse pointer where it was is the service's part (it knows the
// screen).
#pragma once

#include <atomic>
#include <string>

#include "platform/dialogs.h"

namespace jov::common {

// What the data file dialog offers: the logger data files.
inline constexpr const char* kJovFileExt = ".j420";
inline constexpr const char* kJovFileFilter = "JOV Datei (*.j420)|*.j420";
inline constexpr const char* kJovFileDefaultExt = "j420";

class TJovDlg {
public:
    // The service the dialogs are asked through; nullptr: none (cancelled).
    // It must outlive its use; set it back to nullptr before it goes.
    void SetService(platform::DialogService* service) { service_.store(service); }
    platform::DialogService* Service() const { return service_.load(); }

    // The save dialog for a logger data file: it opens in the folder of
    // sInFile and proposes its name (none when bOnlyDir, or when the name is
    // nothing but the extension). True when the user confirmed; sOutFile is
    // the chosen full name, "" when cancelled.
    bool SaveJovFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile);

    // The save dialog behind it: title ("" = the dialog's own), sDefExt the
    // extension without dot added to a name typed without one, sFilter in
    // the "description|pattern" form.
    bool SaveFile(const std::string& sTitle, const std::string& sInFile, const std::string& sDefExt,
                  const std::string& sFilter, bool bOnlyDir, std::string& sFile);

private:
    std::atomic<platform::DialogService*> service_{nullptr};
};

extern TJovDlg JovDlg;

}  // namespace jov::common
