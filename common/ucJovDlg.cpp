#include "common/ucJovDlg.h"

#include "common/ucFiles.h"
#include "common/ucJovReg.h"

namespace jov::common {

TJovDlg JovDlg;

namespace {

// The name proposed in the dialog: the file name part of sInFile, or none
// when only the folder counts or the name is nothing but the extension
// (the dialog's own or the settings' data file extension).
std::string ProposedName(const std::string& sInFile, const std::string& sDefExt, bool bOnlyDir) {
    if (bOnlyDir) return "";
    const std::string name = FileNameOnly(sInFile);
    if (name == "." + sDefExt || name == Settings.sRegFileExt) return "";
    return name;
}

}  // namespace

bool TJovDlg::SaveJovFile(const std::string& sInFile, bool bOnlyDir, std::string& sOutFile) {
    return SaveFile("", sInFile, kJovFileDefaultExt, kJovFileFilter, bOnlyDir, sOutFile);
}

bool TJovDlg::SaveFile(const std::string& sTitle, const std::string& sInFile, const std::string& sDefExt,
                       const std::string& sFilter, bool bOnlyDir, std::string& sFile) {
    sFile.clear();
    platform::DialogService* service = Service();
    if (service == nullptr) return false;
    platform::SaveFileQuery query;
    query.proposedFile = FilePathWithDelim(sInFile) + ProposedName(sInFile, sDefExt, bOnlyDir);
    query.filter = sFilter;
    query.defaultExt = sDefExt;
    query.confirmOverwrite = false;
    query.title = sTitle;
    query.folderMustExist = true;
    const platform::TextAnswer chosen = service->saveFileDialog(query).get();
    if (!chosen || chosen->empty()) return false;
    sFile = *chosen;
    return true;
}

}  // namespace jov::common
