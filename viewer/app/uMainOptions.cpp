// The options page of the backstage: one control per key of the settings
// table that is not a chart switch, grouped by section, each writing
// through to the window's settings at once.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "viewer/app/uColorGallery.h"
#include "viewer/app/uMain.h"
#include "viewer/app/uMainColors.h"

namespace jov::viewer::app {

namespace {

constexpr int kCustomColorData = -1;  // item data of "Custom..."; no TColor is negative here
// The caption of the one check box (its key is "Sync Confirmations").
constexpr const char* kSyncConfirmationsCaption = "Show sync dialog confirmations";

QString Text(std::string_view text) { return ToQString(text); }

// The list of an item-index option, by its control.
template <std::size_t N>
QStringList Items(const std::array<std::string_view, N>& list) {
    QStringList items;
    for (std::string_view item : list) items << Text(item);
    return items;
}

QStringList ItemsOf(std::string_view control) {
    if (control == "cmbSettingsDateTimeFormat") return Items(DateFormats);
    if (control == "cmbSettingsDefFileFilter") return Items(FileFilters);
    return Items(NumberFormats);
}

// Selects the item of a colour, adding one before "Custom..." for a colour
// without a name.
void SelectColor(QComboBox& combo, platform::TColor color) {
    int index = combo.findData(color);
    if (index < 0) {
        index = combo.count() - 1;
        combo.insertItem(index, ColorSwatch(color), Text(platform::ColorToString(color)), color);
    }
    combo.setCurrentIndex(index);
}

QComboBox* NewColorCombo(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    for (const auto& named : platform::ColorNames) {
        combo->addItem(ColorSwatch(named.color), Text(named.name.substr(2)), named.color);
    }
    combo->addItem("Custom...", kCustomColorData);
    return combo;
}

// A group shows its section in words: the stored section name is a key,
// and an "&" in a caption would mark a mnemonic.
QString SectionCaption(std::string_view section) {
    if (section == "File&Folder") return QStringLiteral("Files and Folders");
    return Text(section);
}

QGroupBox* SectionBox(std::string_view section, QWidget* parent) {
    auto* box = new QGroupBox(SectionCaption(section), parent);
    box->setObjectName("grp" + Text(section).remove(' ').remove('&'));
    new QFormLayout(box);
    return box;
}

}  // namespace

QWidget* TJovMainForm::CreateOptionsPage() {
    auto* page = new QWidget;
    page->setObjectName("tabOptions");
    auto* grid = new QGridLayout(page);
    QHash<QString, QGroupBox*> boxes;
    const auto boxFor = [&](std::string_view section) {
        QGroupBox*& box = boxes[Text(section)];
        if (!box) box = SectionBox(section, page);
        return static_cast<QFormLayout*>(box->layout());
    };

    for (const TSettingSpec& keySpec : SettingsTable()) {
        if (IsChartAction(keySpec) || !keySpec.readAtStart) continue;
        const QString control = Text(keySpec.control);
        if (keySpec.kind == TSettingKind::Bool) {
            chboxDialogConfirmationsSync = new QCheckBox(kSyncConfirmationsCaption, page);
            chboxDialogConfirmationsSync->setObjectName(control);
            bool TViewerSettings::*field = std::get<bool TViewerSettings::*>(keySpec.field);
            connect(chboxDialogConfirmationsSync, &QCheckBox::toggled, this,
                    [this, field](bool on) { settings_.*field = on; });
            boxFor(keySpec.section)->addRow(chboxDialogConfirmationsSync);
            continue;
        }
        if (keySpec.kind == TSettingKind::Color && !control.startsWith("ccmb")) continue;  // set on the charts
        int TViewerSettings::*field = std::get<int TViewerSettings::*>(keySpec.field);
        QComboBox* combo = nullptr;
        if (keySpec.kind == TSettingKind::Color) {
            combo = NewColorCombo(page);
            const QString key = Text(keySpec.key);
            connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, field, key](int index) {
                const int color = combo->itemData(index).toInt();
                if (color == kCustomColorData || settings_.*field == color) return;
                settings_.*field = color;
                emit colorChanged(key);
            });
            connect(combo, &QComboBox::activated, this, [this, combo, field](int index) {
                if (combo->itemData(index).toInt() != kCustomColorData) return;
                const QPointer<QComboBox> guard(combo);
                const QColor chosen = QColorDialog::getColor(ToQColor(settings_.*field), this);
                if (!guard) return;
                SelectColor(*guard, chosen.isValid() ? FromQColor(chosen) : settings_.*field);
            });
        } else {
            combo = new QComboBox(page);
            combo->addItems(ItemsOf(keySpec.control));
            combo->setCurrentIndex(settings_.*field);
            connect(combo, &QComboBox::currentIndexChanged, this, [this, field, control](int index) {
                settings_.*field = index;
                if (control == "cmbSettingsDateTimeFormat" || control == "cmbSettingsDefFileFilter") {
                    cmbSettingsDateTimeFormatPropertiesChange();
                } else {
                    SettingsDecimalsFormatChanged(control);
                }
            });
            if (control == "cmbSettingsDateTimeFormat") cmbSettingsDateTimeFormat = combo;
            if (control == "cmbSettingsDefFileFilter") cmbSettingsDefFileFilter = combo;
        }
        combo->setObjectName(control);
        optionCombos_.insert(control, combo);
        // The stored key keeps its historic spelling; the label need not.
        const QString label = keySpec.key == "Intesity" ? QStringLiteral("Intensity") : Text(keySpec.key);
        boxFor(keySpec.section)->addRow(label, combo);
    }

    auto* names = new QGroupBox("Analog Input Names", page);
    names->setObjectName("grpAnalogInputNames");
    auto* namesLayout = new QFormLayout(names);
    for (int index = 0; index < 4; ++index) {
        auto* edit = new QLineEdit(QString::fromStdString(settings_.ANames[static_cast<std::size_t>(index)]), names);
        edit->setObjectName(QStringLiteral("tedA%1Name").arg(index + 1));
        connect(edit, &QLineEdit::editingFinished, this, [this, index] { ANameEditingFinished(index); });
        aNameEdits_[index] = edit;
        namesLayout->addRow(QStringLiteral("A%1").arg(index + 1), edit);
    }

    grid->addWidget(boxes.value("General Settings"), 0, 0);
    grid->addWidget(boxes.value("Date"), 1, 0);
    grid->addWidget(boxes.value("File&Folder"), 2, 0);
    grid->addWidget(names, 3, 0);
    grid->addWidget(boxes.value("Value Decimal Formats"), 0, 1, 5, 1);
    grid->addWidget(boxes.value("Colors"), 0, 2, 5, 1);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(3, 1);
    ShowSettingsInOptions();
    return page;
}

// The option controls show the settings; their reactions run as for a
// change by the user.
void TJovMainForm::ShowSettingsInOptions() {
    for (const TSettingSpec& keySpec : SettingsTable()) {
        QComboBox* combo = optionCombos_.value(Text(keySpec.control));
        if (keySpec.kind == TSettingKind::Bool && keySpec.control == "chboxDialogConfirmationsSync") {
            chboxDialogConfirmationsSync->setChecked(settings_.*std::get<bool TViewerSettings::*>(keySpec.field));
        }
        if (!combo) continue;
        const int value = settings_.*std::get<int TViewerSettings::*>(keySpec.field);
        if (keySpec.kind == TSettingKind::Color) {
            SelectColor(*combo, value);
        } else {
            combo->setCurrentIndex(value);
        }
    }
    for (int index = 0; index < 4; ++index) {
        aNameEdits_[index]->setText(QString::fromStdString(settings_.ANames[static_cast<std::size_t>(index)]));
    }
}

// Also the reaction to a change of the default file filter: one handler
// serves both controls.
void TJovMainForm::cmbSettingsDateTimeFormatPropertiesChange() {
    state_.SetDateFormat(std::string(settings_.DateFormatText()));
}

// The shock point labels show the DBC and the intensity formats.
void TJovMainForm::SettingsDecimalsFormatChanged(const QString& controlName) {
    state_.NumberFormatChanged(controlName == QLatin1String("cmbSettingsDBCDec") ||
                               controlName == QLatin1String("cmbSettingsIntDec"));
}

// An A name that would clash (or is empty) returns to its previous text.
void TJovMainForm::ANameEditingFinished(int index) {
    const auto slot = static_cast<std::size_t>(index);
    const std::string accepted =
        AcceptedAName(settings_.ANames, slot, aNameEdits_[index]->text().toStdString(), reservedFieldNames_);
    settings_.ANames[slot] = accepted;
    aNameEdits_[index]->setText(QString::fromStdString(accepted));
}

}  // namespace jov::viewer::app
