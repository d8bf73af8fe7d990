// The mission set-up page of the main frame (pnlMainConfigArea): its
// controls show and edit a TMissionSetup, which every logger start reads.
// The rules (file, snapshot, limit rows) live in devicetool/uMissionSetup.
#pragma once

#include <QWidget>
#include <array>

#include "devicetool/uMissionSetup.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimeEdit;
class QPushButton;

namespace jov::devicetool {

class TMissionSetupPage final : public QWidget {
    Q_OBJECT
public:
    explicit TMissionSetupPage(QWidget* parent = nullptr);

    const TMissionSetup& setup() const { return FSetup; }
    // Puts the values into the controls (the row rule and the link layer's
    // MasterPIN follow them).
    void setSetup(const TMissionSetup& setup);

    // Opening the page keeps what Cancel restores.
    void takeSnapshot();
    void restoreSnapshot();

signals:
    void okClicked();
    void cancelClicked();

private:
    struct LimitRowWidgets {
        QCheckBox* enabled = nullptr;
        QLabel* modeLabel = nullptr;
        QComboBox* mode = nullptr;
        QLabel* l1Label = nullptr;
        QDoubleSpinBox* l1 = nullptr;
        QLabel* l2Label = nullptr;
        QDoubleSpinBox* l2 = nullptr;
    };

    QWidget* makeShockGroup();
    QWidget* makeMissionGroup();
    QWidget* makeStartGroup();
    QWidget* makeLimitGroup();
    QWidget* makeSecurityGroup();
    void makeLimitRow(int row, QGridLayout& grid);
    void showValues();
    void showLimitRow(int row);
    void updateLimitRowVisibility(int row);
    void readShockMode();
    void readStartMode();
    void readDates();
    // The link layer's MasterPIN and the unreadable-PIN note follow FSetup.
    void masterPinChanged();

    TMissionSetup FSetup;
    TMissionSetupSnapshot FSnapshot;
    bool FShowing = false;  // controls being filled: their signals change nothing

    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QComboBox* cmbLimit = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QRadioButton* RadioButton5 = nullptr;
    QRadioButton* RadioButton6 = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QTimeEdit* DateTimePicker2 = nullptr;
    std::array<LimitRowWidgets, kLimitRowCount> FRows{};
    QCheckBox* swtUseMasterOnStart = nullptr;
    QLineEdit* sedMasterPIN = nullptr;
    QLabel* lblMasterPinProblem = nullptr;
    QPushButton* btnSetUpOk = nullptr;
    QPushButton* btnSetUpCancel = nullptr;
};

}  // namespace jov::devicetool
