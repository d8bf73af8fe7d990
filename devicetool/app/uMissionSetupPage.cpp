/*
 * Builds the mission set-up page and keeps its widgets and one TMissionSetup, FSetup, in step.
 * Data runs two ways: an edit fires a lambda or a read method that stores the value in FSetup at
 * once, while setSetup and restoreSnapshot change FSetup first and then push it into the widgets
 * through showValues. FShowing separates the two directions: while it is set, the change signals
 * raised by filling the widgets are not stored. OK and Cancel are passed on as signals, so whoever
 * owns the page decides about snapshots and saving.
 */
#include "devicetool/app/uMissionSetupPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "devicetool/app/uWidgets.h"

namespace jov::devicetool {

namespace {

// Counted by QLineEdit in QString characters, whereas the set-up holds the text as UTF-8. 24
// letters such as "ä" therefore become 48 bytes in Title or Operator.
constexpr int kMissionTextLength = 24;
constexpr const char* kFirmwareNote = "*applies only for devices with firmware version of 1.03 and higher";
// The degree sign is written as its two UTF-8 bytes, which is why makeLimitRow reads the captions
// with fromUtf8 and not fromLatin1. The literal is split before "C" because a hex escape takes in
// as many hex digits as follow, and C is one.
constexpr std::array<const char*, kLimitRowCount> kRowCaptions = {
    "Temperature (\xC2\xB0" "C):", "Humidity (%rH):", "Pressure (mbar):", "Light (lux):",
    "Position X (g):",            "Position Y (g):", "Position Z (g):"};
// Same order as kRowCaptions and FSetup.Limits: one row number indexes all three. The suffixes end
// up in the widgets' object names, so changing one breaks any lookup by name.
constexpr std::array<const char*, kLimitRowCount> kRowSuffixes = {"T", "RH", "P", "L", "PosX", "PosY", "PosZ"};
// The position in this list is the number stored as TLimitRow::mode, so reordering the entries
// changes the meaning of values already stored.
constexpr std::array<const char*, kLimitModeCount> kModeItems = {">L1", "<L1", ">L1 AND <L2", "<L1 OR >L2"};

QDate ToQDate(platform::TDateTime value) {
    platform::DateTimeFields fields;
    // QDateEdit ignores an invalid date, so a value that cannot be decoded leaves the picker on
    // the date it showed before.
    if (!platform::DecodeDateTime(value, fields)) return {};
    return QDate(fields.year, fields.month, fields.day);
}

QTime ToQTime(platform::TDateTime value) {
    platform::DateTimeFields fields;
    // Unlike the date, an undecodable time is shown as a real value, midnight.
    if (!platform::DecodeDateTime(value, fields)) return QTime(0, 0);
    return QTime(fields.hour, fields.minute, fields.second);
}

QString Name(const char* prefix, int row) {
    // Row 1 with the prefix "spnLimitP1" gives "spnLimitP1RH". The row is not checked here and
    // must lie in 0..kLimitRowCount - 1.
    return QString::fromLatin1(prefix) + QString::fromLatin1(kRowSuffixes[static_cast<std::size_t>(row)]);
}

// The small print under a group: wraps instead of being cut off.
QLabel* Note(const char* text, QWidget* parent) {
    QLabel* label = PlainLabel(QString::fromLatin1(text), parent);
    label->setWordWrap(true);
    return label;
}

QDoubleSpinBox* LimitField(QWidget* parent, const QString& name) {
    auto* field = new QDoubleSpinBox(parent);
    field->setObjectName(name);
    // The fields have no bounds of their own.
    field->setRange(-1.0e9, 1.0e9);
    // The spin box rounds what it is given to three decimals: 0.12345 is shown as 0.123. FSetup
    // keeps the unrounded number until the user changes the field, because showing a value does
    // not store it.
    field->setDecimals(3);
    // valueChanged fires while the user types, so FSetup is up to date without waiting for Enter
    // or for the field to lose focus.
    field->setKeyboardTracking(true);
    return field;
}

}  // namespace

TMissionSetupPage::TMissionSetupPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlMainConfigArea"));
    auto* heading = PlainLabel(QStringLiteral("Set up Mission"), this);
    QFont font = heading->font();
    font.setPointSize(font.pointSize() + 6);
    font.setBold(true);
    heading->setFont(font);

    // Two columns of the smaller groups over the limit rows, which take the
    // page's whole width: a row with both limits needs it.
    auto* groups = new QGridLayout;
    groups->addWidget(makeShockGroup(), 0, 0);
    groups->addWidget(makeMissionGroup(), 0, 1);
    groups->addWidget(makeStartGroup(), 1, 0);
    groups->addWidget(makeSecurityGroup(), 1, 1);
    groups->addWidget(makeLimitGroup(), 2, 0, 1, 2);
    groups->setColumnStretch(0, 1);
    groups->setColumnStretch(1, 1);
    // Row 3 is empty and takes the spare height, which keeps the groups together at the top.
    groups->setRowStretch(3, 1);

    btnSetUpOk = new QPushButton(QStringLiteral("OK"), this);
    btnSetUpOk->setObjectName(QStringLiteral("btnSetUpOk"));
    btnSetUpCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnSetUpCancel->setObjectName(QStringLiteral("btnSetUpCancel"));
    connect(btnSetUpOk, &QPushButton::clicked, this, &TMissionSetupPage::okClicked);
    connect(btnSetUpCancel, &QPushButton::clicked, this, &TMissionSetupPage::cancelClicked);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSetUpOk);
    buttons->addWidget(btnSetUpCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(groups, 1);
    layout->addLayout(buttons);
    // Has to come after all the make methods, since it dereferences the widgets they create. It
    // puts the default values of FSetup on the page, so the page is consistent even before the
    // first setSetup.
    showValues();
}

QWidget* TMissionSetupPage::makeShockGroup() {
    auto* group = new QGroupBox(QStringLiteral("Shock measurement mode"), this);
    RadioButton1 = new QRadioButton(QStringLiteral("+/- 100g, 6400 Hz, up to 45 days*"), group);
    RadioButton2 = new QRadioButton(QStringLiteral("+/- 100g, 3200 Hz, up to 50 days*"), group);
    RadioButton3 = new QRadioButton(QStringLiteral("+/- 15g, 1600 Hz, up to 55 days*"), group);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    cmbLimit = new QComboBox(group);
    cmbLimit->setObjectName(QStringLiteral("cmbLimit"));
    // The length is passed along with the pointer, so the conversion does not depend on a
    // terminating zero.
    for (const auto item : kThresholdItems) cmbLimit->addItem(QString::fromLatin1(item.data(), static_cast<int>(item.size())));
    cmbLimit->setMaxVisibleItems(static_cast<int>(kThresholdItems.size()));
    auto* threshold = new QHBoxLayout;
    threshold->addWidget(PlainLabel(QStringLiteral("Threshold"), group));
    threshold->addWidget(cmbLimit);
    threshold->addWidget(PlainLabel(QStringLiteral("g"), group));
    threshold->addStretch();
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(RadioButton1);
    layout->addWidget(RadioButton2);
    layout->addWidget(RadioButton3);
    layout->addLayout(threshold);
    layout->addWidget(Note("*estimated mission time", group));
    // A change of choice toggles two buttons, the one going off and the one going on, so the read
    // method runs twice. That does no harm: it looks at the state of the buttons and not at which
    // one sent the signal.
    for (auto* button : {RadioButton1, RadioButton2, RadioButton3}) {
        connect(button, &QRadioButton::toggled, this, [this] { readShockMode(); });
    }
    // Connected after the list is filled: the first addItem moves the current index from -1 to 0,
    // and with the connection already in place that would be stored as a choice of the user.
    connect(cmbLimit, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!FShowing) FSetup.LimitIndex = index;
    });
    return group;
}

QWidget* TMissionSetupPage::makeMissionGroup() {
    auto* group = new QGroupBox(QStringLiteral("Mission information"), this);
    Edit3 = new QLineEdit(group);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit4 = new QLineEdit(group);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit3->setMaxLength(kMissionTextLength);
    Edit4->setMaxLength(kMissionTextLength);
    auto* layout = new QGridLayout(group);
    layout->addWidget(PlainLabel(QStringLiteral("Title:"), group), 0, 0);
    layout->addWidget(Edit3, 0, 1);
    layout->addWidget(PlainLabel(QStringLiteral("Operator:"), group), 1, 0);
    layout->addWidget(Edit4, 1, 1);
    layout->addWidget(Note("*up to 24 charaters", group), 2, 1);
    layout->setRowStretch(3, 1);
    connect(Edit3, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!FShowing) FSetup.Title = text.toStdString();
    });
    connect(Edit4, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!FShowing) FSetup.Operator = text.toStdString();
    });
    return group;
}

QWidget* TMissionSetupPage::makeStartGroup() {
    auto* group = new QGroupBox(QStringLiteral("Start options"), this);
    RadioButton4 = new QRadioButton(QStringLiteral("Start immediately"), group);
    RadioButton5 = new QRadioButton(QStringLiteral("Start by push-button*"), group);
    RadioButton6 = new QRadioButton(QStringLiteral("Start at*"), group);
    RadioButton4->setObjectName(QStringLiteral("RadioButton4"));
    RadioButton5->setObjectName(QStringLiteral("RadioButton5"));
    RadioButton6->setObjectName(QStringLiteral("RadioButton6"));
    DateTimePicker1 = new QDateEdit(group);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker2 = new QTimeEdit(group);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    DateTimePicker2->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* at = new QHBoxLayout;
    at->addWidget(RadioButton6);
    at->addWidget(DateTimePicker1);
    at->addWidget(DateTimePicker2);
    at->addStretch();
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(RadioButton4);
    layout->addWidget(RadioButton5);
    layout->addLayout(at);
    layout->addWidget(Note("*5 days of standby time reduce the calculated mission time by 1 day", group));
    for (auto* button : {RadioButton4, RadioButton5, RadioButton6}) {
        connect(button, &QRadioButton::toggled, this, [this] { readStartMode(); });
    }
    // Both pickers lead to the same method, which reads date and time together.
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this] { readDates(); });
    connect(DateTimePicker2, &QTimeEdit::timeChanged, this, [this] { readDates(); });
    return group;
}

QWidget* TMissionSetupPage::makeLimitGroup() {
    auto* group = new QGroupBox(QStringLiteral("Limit options"), this);
    auto* grid = new QGridLayout(group);
    for (int row = 0; row < kLimitRowCount; ++row) makeLimitRow(row, *grid);
    // The note sits in the row below the last limit row and spans columns 0 to 7. Column 8 holds
    // nothing and takes the spare width, so the fields stay packed to the left.
    grid->addWidget(Note(kFirmwareNote, group), kLimitRowCount, 0, 1, 8);
    grid->setColumnStretch(8, 1);
    return group;
}

void TMissionSetupPage::makeLimitRow(int row, QGridLayout& grid) {
    // The grid must already be installed on its group box, as makeLimitGroup does by passing the
    // group to the layout's constructor; otherwise there is no parent widget to hand to the
    // fields.
    QWidget* group = grid.parentWidget();
    LimitRowWidgets& w = FRows[static_cast<std::size_t>(row)];
    w.enabled = new QCheckBox(group);
    w.enabled->setObjectName(Name("tswLimitEnabled", row));
    w.modeLabel = PlainLabel(QStringLiteral("Mode:"), group);
    w.mode = new QComboBox(group);
    w.mode->setObjectName(Name("cmbLimitMode", row));
    for (const char* item : kModeItems) w.mode->addItem(QString::fromLatin1(item));
    w.l1Label = PlainLabel(QStringLiteral("L1:"), group);
    w.l1 = LimitField(group, Name("spnLimitP1", row));
    w.l2Label = PlainLabel(QStringLiteral("L2:"), group);
    w.l2 = LimitField(group, Name("spnLimitP2", row));
    // A field that the row rule hides keeps its room, so the columns stay
    // where they are when a row is switched on or its mode changes.
    for (QWidget* field : std::initializer_list<QWidget*>{w.modeLabel, w.mode, w.l1Label, w.l1, w.l2Label, w.l2}) {
        QSizePolicy policy = field->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        field->setSizePolicy(policy);
    }
    grid.addWidget(PlainLabel(QString::fromUtf8(kRowCaptions[static_cast<std::size_t>(row)]), group), row, 0);
    grid.addWidget(w.enabled, row, 1);
    grid.addWidget(w.modeLabel, row, 2);
    grid.addWidget(w.mode, row, 3);
    grid.addWidget(w.l1Label, row, 4);
    grid.addWidget(w.l1, row, 5);
    grid.addWidget(w.l2Label, row, 6);
    grid.addWidget(w.l2, row, 7);

    // Captures the row number by value, because the connections below outlive this call. The entry
    // is looked up in FSetup at each use.
    auto rowOf = [this, row]() -> TLimitRow& { return FSetup.Limits[static_cast<std::size_t>(row)]; };
    connect(w.enabled, &QCheckBox::toggled, this, [this, row, rowOf](bool on) {
        if (!FShowing) rowOf().enabled = on;
        // Runs while values are being shown as well, since it changes no value; only the store
        // above it is guarded.
        updateLimitRowVisibility(row);
    });
    connect(w.mode, &QComboBox::currentIndexChanged, this, [this, row, rowOf](int index) {
        // The index can be -1 when showLimitRow meets a mode it does not know. That happens under
        // FShowing, so the stored mode is not replaced by -1.
        if (!FShowing) rowOf().mode = index;
        updateLimitRowVisibility(row);
    });
    connect(w.l1, &QDoubleSpinBox::valueChanged, this, [this, rowOf](double value) {
        if (!FShowing) rowOf().L1.set(value);
    });
    connect(w.l2, &QDoubleSpinBox::valueChanged, this, [this, rowOf](double value) {
        if (!FShowing) rowOf().L2.set(value);
    });
}

QWidget* TMissionSetupPage::makeSecurityGroup() {
    auto* group = new QGroupBox(QStringLiteral("Security options"), this);
    swtUseMasterOnStart = new QCheckBox(QStringLiteral("Use Master PIN with \"Start Mission\""), group);
    swtUseMasterOnStart->setObjectName(QStringLiteral("swtUseMasterOnStart"));
    sedMasterPIN = new QLineEdit(group);
    sedMasterPIN->setObjectName(QStringLiteral("sedMasterPIN"));
    sedMasterPIN->setEchoMode(QLineEdit::Password);
    // Limits the input to what fits MasterPIN's conversion with toInt, 0 to 2147483647. The line
    // edit owns the validator.
    sedMasterPIN->setValidator(new QIntValidator(0, std::numeric_limits<std::int32_t>::max(), sedMasterPIN));
    // Shown while the stored master PIN cannot be read.
    lblMasterPinProblem = Note("", group);
    lblMasterPinProblem->setObjectName(QStringLiteral("lblMasterPinProblem"));
    SetTextColor(*lblMasterPinProblem, TStateColour::Orange);
    lblMasterPinProblem->hide();
    auto* layout = new QGridLayout(group);
    layout->addWidget(swtUseMasterOnStart, 0, 0, 1, 2);
    layout->addWidget(PlainLabel(QStringLiteral("Master PIN:"), group), 1, 0);
    layout->addWidget(sedMasterPIN, 1, 1);
    layout->addWidget(lblMasterPinProblem, 2, 0, 1, 2);
    layout->addWidget(Note(kFirmwareNote, group), 3, 0, 1, 2);
    layout->setRowStretch(4, 1);
    connect(swtUseMasterOnStart, &QCheckBox::toggled, this, [this](bool on) {
        if (!FShowing) FSetup.UseMasterOnStart = on;
    });
    connect(sedMasterPIN, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Matters beyond the PIN itself: without this return, merely showing a set-up would clear
        // the note that its stored PIN could not be read.
        if (FShowing) return;
        // A PIN the user typed: it replaces one that could not be read.
        FSetup.MasterPIN = text.toInt();
        // Cleared before masterPinChanged, which works out the warning text from FSetup. Emptied
        // text converts to 0, the value showValues presents as an empty field.
        FSetup.MasterPinProblem.clear();
        masterPinChanged();
    });
    return group;
}

// Follow-up to each new PIN, whether typed or loaded by setSetup. ApplyMasterPin works on FSetup
// first; the warning is then derived from the result, and an empty text hides the label.
void TMissionSetupPage::masterPinChanged() {
    ApplyMasterPin(FSetup);
    const std::string problem = MasterPinUnreadableText(FSetup);
    lblMasterPinProblem->setText(Q(problem));
    lblMasterPinProblem->setVisible(!problem.empty());
}

void TMissionSetupPage::setSetup(const TMissionSetup& setup) {
    FSetup = setup;
    showValues();
    // Needed explicitly: showValues suppresses the PIN field's own handler, so the warning would
    // otherwise still belong to the previous set-up.
    masterPinChanged();
}

void TMissionSetupPage::showValues() {
    // Without the flag, filling the page would damage FSetup halfway through. Setting the date
    // below would call readDates, which would store the old time still in DateTimePicker2 as
    // StartTime, and the next line would then show that old time. The flag is a plain bool, so
    // each way out of the filling part has to reset it.
    FShowing = true;
    Edit3->setText(Q(FSetup.Title));
    Edit4->setText(Q(FSetup.Operator));
    // A mode outside 1..3 leaves the choice shown.
    if (FSetup.ShockMode >= 1 && FSetup.ShockMode <= 3) {
        // Modes count from 1 and the array from 0: mode 2 picks element 1, RadioButton2.
        std::array<QRadioButton*, 3>{RadioButton1, RadioButton2, RadioButton3}[FSetup.ShockMode - 1]->setChecked(true);
    }
    const bool validLimit = FSetup.LimitIndex >= 0 && FSetup.LimitIndex < static_cast<int>(kThresholdItems.size());
    // An index outside the list is shown as the fallback entry, but FSetup.LimitIndex keeps its
    // value until the user picks another entry.
    cmbLimit->setCurrentIndex(validLimit ? FSetup.LimitIndex : kFallbackThresholdIndex);
    if (FSetup.StartMode >= 1 && FSetup.StartMode <= 3) {
        std::array<QRadioButton*, 3>{RadioButton4, RadioButton5, RadioButton6}[FSetup.StartMode - 1]->setChecked(true);
    }
    DateTimePicker1->setDate(ToQDate(FSetup.StartDate));
    DateTimePicker2->setTime(ToQTime(FSetup.StartTime));
    for (int row = 0; row < kLimitRowCount; ++row) showLimitRow(row);
    swtUseMasterOnStart->setChecked(FSetup.UseMasterOnStart);
    // 0 stands for no PIN and is shown as an empty field, the reverse of the conversion in the
    // field's handler.
    sedMasterPIN->setText(FSetup.MasterPIN == 0 ? QString() : QString::number(FSetup.MasterPIN));
    FShowing = false;
    // The signals alone are not enough: a check box set to the state it already has emits nothing.
    // On the first call a row that is off would keep its mode and limit fields as they were
    // created.
    for (int row = 0; row < kLimitRowCount; ++row) updateLimitRowVisibility(row);
}

// Relies on the caller having set FShowing; otherwise these setters would write back into the row
// being read.
void TMissionSetupPage::showLimitRow(int row) {
    const TLimitRow& values = FSetup.Limits[static_cast<std::size_t>(row)];
    LimitRowWidgets& w = FRows[static_cast<std::size_t>(row)];
    w.enabled->setChecked(values.enabled);
    // An unknown mode, for example one equal to kLimitModeCount, leaves the box blank instead of
    // suggesting a mode that is not stored.
    w.mode->setCurrentIndex(values.mode >= 0 && values.mode < kLimitModeCount ? values.mode : -1);
    w.l1->setValue(values.L1.value);
    w.l2->setValue(values.L2.value);
}

void TMissionSetupPage::updateLimitRowVisibility(int row) {
    // Decided from FSetup and not from the widgets, so a handler must store its value before it
    // calls this method.
    const TLimitRowVisibility visible = LimitRowVisibility(FSetup.Limits[static_cast<std::size_t>(row)]);
    LimitRowWidgets& w = FRows[static_cast<std::size_t>(row)];
    w.modeLabel->setVisible(visible.modeAndL1);
    w.mode->setVisible(visible.modeAndL1);
    w.l1Label->setVisible(visible.modeAndL1);
    w.l1->setVisible(visible.modeAndL1);
    w.l2Label->setVisible(visible.L2);
    w.l2->setVisible(visible.L2);
}

void TMissionSetupPage::readShockMode() {
    if (FShowing) return;
    // Numbers the buttons 1 to 3, matching showValues. The third is the remaining case, so 3 would
    // also result if no button were checked.
    FSetup.ShockMode = RadioButton1->isChecked() ? 1 : RadioButton2->isChecked() ? 2 : 3;
}

void TMissionSetupPage::readStartMode() {
    if (FShowing) return;
    // Same numbering as the shock mode: immediately is 1, push-button 2, a set time 3. The date
    // and time are kept in FSetup whichever is chosen.
    FSetup.StartMode = RadioButton4->isChecked() ? 1 : RadioButton5->isChecked() ? 2 : 3;
}

void TMissionSetupPage::readDates() {
    if (FShowing) return;
    const QDate date = DateTimePicker1->date();
    const QTime time = DateTimePicker2->time();
    platform::TDateTime day = 0;
    // Encoded into a local first, so a failure leaves the stored date alone. Date and time are
    // handled separately; one failing does not stop the other.
    if (platform::TryEncodeDate(date.year(), date.month(), date.day(), day)) FSetup.StartDate = day;
    platform::TDateTime clock = 0;
    if (platform::TryEncodeTime(time.hour(), time.minute(), time.second(), 0, clock)) {
        // Replaces only the fraction of the day and keeps the whole days StartTime already
        // carries: 45000.25 with 12:00:00 in the picker becomes 45000 + 0.5 = 45000.5.
        // Milliseconds are stored as zero, since the picker shows none.
        FSetup.StartTime = std::floor(FSetup.StartTime) + clock;
    }
}

// Has to be called before the user starts editing, because restoreSnapshot goes back to the state
// of the latest call.
void TMissionSetupPage::takeSnapshot() { FSnapshot = TakeSnapshot(FSetup); }

void TMissionSetupPage::restoreSnapshot() {
    RestoreSnapshot(FSetup, FSnapshot);
    // Restoring changes FSetup alone; this brings the widgets back in line with it.
    showValues();
}

}  // namespace jov::devicetool
