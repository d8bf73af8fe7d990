/*
 * Builds a modal dialog of section check boxes and keeps them in step with the loaded file's
 * shared datafile flags. The constructor creates the boxes through AddBox, which needs the
 * dialog's layout to be installed first. After that, event() catches each window activation and
 * has FormActivate rewrite every box, while showEvent() places the dialog over its parent. OK and
 * Cancel only close the dialog with a result; the choices stay in the public boxes, so a caller
 * must read them before the next activation overwrites them.
 */
#include "viewer/app/uReportConf.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "datafile/uGlobalSharedVariables.h"

namespace jov::viewer::app {

TfrmReportConf::TfrmReportConf(QWidget* parent) : QDialog(parent) {
    setObjectName("frmReportConf");
    setWindowTitle("Report configuration");
    setModal(true);
    // Passing the dialog as parent installs this as its layout, which AddBox fetches through
    // layout(); it must exist before the first box is added.
    auto* layout = new QVBoxLayout(this);
    chkReportConfShowLogo = AddBox("chkReportConfShowLogo", "Show Report Cover Logo");
    chkReportConfShowShockSummary = AddBox("chkReportConfShowShockSummary", "Show Shock Summary");
    chkReportConfShowTSummary = AddBox("chkReportConfShowTSummary", "Show Temperature Summary");
    chkReportConfShowTPSummary = AddBox("chkReportConfShowTPSummary", "Show Temperature Pressure Summary");
    chkReportConfShowTRHSummary = AddBox("chkReportConfShowTRHSummary", "Show Temperature Humidity Summary");
    chkReportConfShowPSummary = AddBox("chkReportConfShowPSummary", "Show Pressure Summary");
    chkReportConfShowRHSummary = AddBox("chkReportConfShowRHSummary", "Show Humidity Summary");
    chkReportConfShowLSummary = AddBox("chkReportConfShowLSummary", "Show Light Summary");
    chkReportConfShowA1Summary = AddBox("chkReportConfShowA1Summary", "Show A1 Summary");
    chkReportConfShowA2Summary = AddBox("chkReportConfShowA2Summary", "Show A2 Summary");
    chkReportConfShowA3Summary = AddBox("chkReportConfShowA3Summary", "Show A3 Summary");
    chkReportConfShowA4Summary = AddBox("chkReportConfShowA4Summary", "Show A4 Summary");

    btnReportConfigOK = new QPushButton("OK", this);
    btnReportConfigOK->setObjectName("btnReportConfigOK");
    // Enter presses OK unless another button takes the key.
    btnReportConfigOK->setDefault(true);
    cxReportConfigCancel = new QPushButton("Cancel", this);
    cxReportConfigCancel->setObjectName("cxReportConfigCancel");
    connect(btnReportConfigOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cxReportConfigCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnReportConfigOK);
    buttons->addWidget(cxReportConfigCancel);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Appends the box below those already added, so the order of the calls is the order on screen. The
// dialog owns the box.
QCheckBox* TfrmReportConf::AddBox(const char* name, const char* caption) {
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(name);
    layout()->addWidget(box);
    return box;
}

void TfrmReportConf::FormActivate() {
    chkReportConfShowLogo->setChecked(true);
    // The shock flag is the only one stored as an absence, hence its negation: NoShockChannels
    // false gives an enabled, ticked box.
    const std::pair<QCheckBox*, bool> boxes[] = {
        {chkReportConfShowShockSummary, !datafile::NoShockChannels},
        {chkReportConfShowTSummary, datafile::HasTemperature},
        {chkReportConfShowTPSummary, datafile::HasTemperatureP},
        {chkReportConfShowTRHSummary, datafile::HasTemperatureRH},
        {chkReportConfShowPSummary, datafile::HasPressure},
        {chkReportConfShowRHSummary, datafile::HasRH},
        {chkReportConfShowLSummary, datafile::HasLight},
        {chkReportConfShowA1Summary, datafile::HasA1},
        {chkReportConfShowA2Summary, datafile::HasA2},
        {chkReportConfShowA3Summary, datafile::HasA3},
        {chkReportConfShowA4Summary, datafile::HasA4},
    };
    for (const auto& [box, present] : boxes) {
        box->setEnabled(present);
        // A disabled box is also cleared, so isChecked() alone tells whether a section is wanted.
        box->setChecked(present);
    }
}

bool TfrmReportConf::event(QEvent* event) {
    // The boxes are set before the base class handles the activation, which still has to run.
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(event);
}

// Centred on the main window each time it is shown.
void TfrmReportConf::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QWidget* owner = parentWidget()) {
        // Both rectangles include the window frame, and move() takes the frame's corner too, so
        // the title bars count in the centring. An owner of 1000 by 800 at 0,0 puts a 300 by 400
        // dialog at 350,200. Without a parent the position is left alone.
        QRect placed = frameGeometry();
        placed.moveCenter(owner->frameGeometry().center());
        move(placed.topLeft());
    }
}

}  // namespace jov::viewer::app
