// The report configuration dialog: which sections a printed report holds.
// The viewer creates it hidden at start and keeps it for the whole run; each
// time it becomes active it offers exactly the sections the loaded file has.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace jov::viewer::app {

class TfrmReportConf : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReportConf(QWidget* parent = nullptr);

    // Sets the boxes from the shared flags of the loaded file: a box whose
    // section the file has is enabled and ticked, any other disabled and
    // cleared; the logo box is always ticked.
    void FormActivate();

    QCheckBox* chkReportConfShowLogo = nullptr;
    QCheckBox* chkReportConfShowShockSummary = nullptr;
    QCheckBox* chkReportConfShowTSummary = nullptr;
    QCheckBox* chkReportConfShowTPSummary = nullptr;
    QCheckBox* chkReportConfShowTRHSummary = nullptr;
    QCheckBox* chkReportConfShowPSummary = nullptr;
    QCheckBox* chkReportConfShowRHSummary = nullptr;
    QCheckBox* chkReportConfShowLSummary = nullptr;
    QCheckBox* chkReportConfShowA1Summary = nullptr;
    QCheckBox* chkReportConfShowA2Summary = nullptr;
    QCheckBox* chkReportConfShowA3Summary = nullptr;
    QCheckBox* chkReportConfShowA4Summary = nullptr;
    QPushButton* btnReportConfigOK = nullptr;
    QPushButton* cxReportConfigCancel = nullptr;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* AddBox(const char* name, const char* caption);
};

}  // namespace jov::viewer::app
