#include "viewer/app/uTablesPanel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "platform/ui/DockLayout.h"
#include "platform/ui/MemTableDelegate.h"
#include "platform/ui/MemTableModel.h"
#include "platform/ui/MemTableView.h"
#include "platform/ui/Ribbon.h"
#include "viewer/app/uMain.h"
#include "viewer/app/uMainChartsSensors.h"
#include "viewer/app/uMainColors.h"
#include "viewer/app/uMainLoad.h"
#include "viewer/app/uToolButton.h"
#include "viewer/uTableRules.h"

namespace jov::viewer::app {

namespace {

// The room a column's title needs in the header, in the title's own font
// (bold once the column sorts): never less than its text plus the title
// allowance.
int TitleWidth(const QTableView& view, int column) {
    const QHeaderView* header = view.horizontalHeader();
    const QAbstractItemModel* model = view.model();
    if (header->isHidden() || model == nullptr) return 0;
    QFont font = header->font();
    if (const QVariant role = model->headerData(column, Qt::Horizontal, Qt::FontRole); role.canConvert<QFont>()) {
        font = qvariant_cast<QFont>(role).resolve(header->font());
    }
    const QString title = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const int text = QFontMetrics(font).horizontalAdvance(title);
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    return std::max(text + kTitleAllowance, text + margins);
}

// The width a text column (ID, date-time) takes as its cells paint: the
// widest text plus the column's allowance. A fresh table holds its IDs
// ascending and its dates in one format, so the first and the last row hold
// the widest texts but for the digits of the milliseconds, which the cells
// add as they paint; measuring every row of a full memory took longer than
// drawing a chart. Fitting them now keeps the grid from widening under the
// user's eyes.
int TextColumnWidth(const QTableView& view, const platform::ui::MemTableDelegate& delegate, int column,
                    int allowance) {
    const QAbstractItemModel* model = view.model();
    const int rows = model ? model->rowCount() : 0;
    int width = 0;
    for (const int row : {0, rows - 1}) {
        if (row >= 0) width = std::max(width, delegate.textColumnWidth(model->index(row, column), allowance));
    }
    return width;
}

constexpr int kGridPageMinWidth = 250;

// A grid beside its tool column. Its preferred width shows the grid's
// leading columns whole, so a dock opens wide enough to read a row's main
// values without scrolling sideways; it may still be made narrower.
class GridPage final : public QWidget {
public:
    using QWidget::QWidget;
    void setPreferredWidth(int width) {
        preferredWidth_ = width;
        updateGeometry();
    }
    QSize sizeHint() const override {
        QSize hint = QWidget::sizeHint();
        hint.setWidth(std::max(hint.width(), preferredWidth_));
        return hint;
    }

private:
    int preferredWidth_ = 0;
};

// The value column a grid's dock shows after ID and Date/Time at its
// preferred width (the others are a scroll away; wider docks would leave
// the charts between them too little room).
QString LeadingValueTitle(TTableGrid grid) {
    switch (grid) {
        case TTableGrid::Shocks:
        case TTableGrid::FilteredShocks: return ToQString(fields::MaxAcc);
        case TTableGrid::Sensors: return ToQString(fields::Temperature);
        case TTableGrid::Battery: return ToQString(fields::Battery);
    }
    return {};
}

// The width of the grid's row numbers, ID, a date-time with milliseconds
// and a value column at its title's width, with the frame and a vertical
// scroll bar.
int LeadingColumnsWidth(const QTableView& view, const QString& valueTitle) {
    const QFontMetrics metrics = view.fontMetrics();
    const int headerMargins = 2 * view.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &view);
    const int rowNumbers = metrics.horizontalAdvance(QStringLiteral("00000")) + headerMargins;
    const int dateTime = metrics.horizontalAdvance(QStringLiteral("00-00-00 00:00:00.000")) + RuleOf(TColumnKind::DateTime).allowance;
    const int value = metrics.horizontalAdvance(valueTitle) + headerMargins;
    return rowNumbers + kFirstColumnWidth + dateTime + value + 2 * view.frameWidth() +
           view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view);
}

// The virtual key code of a Qt key the grids act on, 0 for the others.
int VirtualKeyOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Left: return kKeyLeft;
        case Qt::Key_Up: return kKeyUp;
        case Qt::Key_Right: return kKeyRight;
        case Qt::Key_Down: return kKeyDown;
        default: return 0;
    }
}

}  // namespace

TTablesPanel::TTablesPanel(TJovMainForm& form, TMainLoad& load)
    : QObject(&form), form_(form), load_(load), state_(form.State()) {
    TLoadPipeline& pipeline = load.Pipeline();
    filter_ = std::make_unique<TNavigatorFilter>(pipeline.Tables(), state_);
    actions_ = std::make_unique<TTableActions>(pipeline.Tables(), state_, *this, *this);

    shockPages_ = new QStackedWidget(&form);
    shockPages_->setObjectName("pnlShockPages");
    shockPages_->addWidget(NewGridPage(TTableGrid::Shocks, "DBGrid1", "pnlShockTableTools", "cxButton1",
                                       {"Prev. Event", "Next Event"}, &TTableActions::ShockTablePrev,
                                       &TTableActions::ShockTableNext));
    shockPages_->addWidget(NewGridPage(TTableGrid::FilteredShocks, "dbgFilteredShocks", "pnlFilterTableTools", "cxButton2",
                                       {"Prev. Event", "Next Event"}, &TTableActions::FilteredPrev,
                                       &TTableActions::FilteredNext));
    // A grid dock keeps room for its ID, date and first value columns.
    shockPages_->setMinimumWidth(kGridPageMinWidth);
    form.dxDockPanelMissionDetails->setWidget(shockPages_);
    form.dxDockPanelMissionDetails->setWindowTitle("Shocks");
    form.dxDockPanelSensorGridTemp->setMinimumWidth(kGridPageMinWidth);
    form.dxDockPanelSensorGridTemp->setWidget(NewGridPage(TTableGrid::Sensors, "DBGrid2", "Panel7", "cxButton7",
                                                          {"Prev. Readings", "Next Readings"},
                                                          &TTableActions::SensorPrev, &TTableActions::SensorNext));
    form.dxDockPanelSensorGridBattery->setWidget(NewGridPage(TTableGrid::Battery, "DBGrid8", "Panel8", "cxButton8",
                                                             {"Prev. Reading", "Next Reading"},
                                                             &TTableActions::BatteryPrev, &TTableActions::BatteryNext));

    actFilterActive_ = new QAction("Filter Active", &form);
    actFilterActive_->setObjectName("actFilterActive");
    actFilterActive_->setCheckable(true);
    connect(actFilterActive_, &QAction::triggered, this, &TTablesPanel::actFilterActiveExecute);
    if (platform::ui::RibbonGroup* shock = form.Ribbon()->group("btngrpShock")) {
        shock->addButton("bbtnLFilterActive", actFilterActive_, platform::ui::RibbonButtonSize::Large);
    }

    subscription_ = state_.Subscribe([this](TStateChanges changes) { OnStateChanged(changes); });
    connect(form.dxDockPanelSensorGridTemp, &platform::ui::DockPanel::panelShown, this,
            &TTablesPanel::SensorsPanelShown);
}

TTablesPanel::~TTablesPanel() = default;

QWidget* TTablesPanel::NewGridPage(TTableGrid grid, const char* viewName, const char* toolsName,
                                   const char* exportName, std::array<const char*, 2> hints, void (TTableActions::*prev)(),
                                   void (TTableActions::*next)()) {
    auto* page = new GridPage(&form_);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    Grid& g = grids_[Index(grid)];
    g.view = new platform::ui::MemTableView(page);
    g.view->setObjectName(viewName);
    g.view->setFont(QFont("Tahoma", 8));
    g.view->setWordWrap(false);
    g.view->verticalHeader()->setDefaultSectionSize(g.view->fontMetrics().height() + 6);
    g.model = new platform::ui::MemTableModel(actions_->TableOf(grid), g.view);
    g.view->setMemTableModel(g.model);
    g.delegate = new platform::ui::MemTableDelegate(g.view);
    g.view->setItemDelegate(g.delegate);
    g.view->installEventFilter(this);
    g.view->viewport()->installEventFilter(this);
    g.view->setProperty("jovGrid", static_cast<int>(grid));
    g.view->viewport()->setProperty("jovGrid", static_cast<int>(grid));
    connect(g.view, &platform::ui::MemTableView::titleClicked, this,
            [this, grid](int column) { TitleClicked(grid, column); });
    connect(g.view, &QAbstractItemView::clicked, this, [this, grid](const QModelIndex& index) {
        UpdateContext();
        actions_->ClickRow(grid, static_cast<std::size_t>(index.row()));
    });
    layout->addWidget(g.view, 1);

    auto* tools = new QWidget(page);
    tools->setObjectName(toolsName);
    auto* toolsLayout = new QVBoxLayout(tools);
    toolsLayout->setContentsMargins(2, 2, 2, 2);
    QToolButton* prevButton = NewToolButton(tools, hints[0], QStyle::SP_ArrowUp);
    QToolButton* nextButton = NewToolButton(tools, hints[1], QStyle::SP_ArrowDown);
    connect(prevButton, &QToolButton::clicked, this, [this, prev] {
        UpdateContext();
        ((*actions_).*prev)();
    });
    connect(nextButton, &QToolButton::clicked, this, [this, next] {
        UpdateContext();
        ((*actions_).*next)();
    });
    g.exportButton = NewToolButton(tools, "Export Table", QStyle::SP_DialogSaveButton);
    g.exportButton->setObjectName(exportName);
    toolsLayout->addWidget(prevButton);
    toolsLayout->addWidget(nextButton);
    toolsLayout->addWidget(g.exportButton);
    toolsLayout->addStretch(1);
    layout->addWidget(tools);
    page->setPreferredWidth(LeadingColumnsWidth(*g.view, LeadingValueTitle(grid)) + tools->sizeHint().width());
    return page;
}

// Presses are swallowed so a grid never moves by itself; a release (not an
// auto-repeat) and a wheel notch act through the table actions.
bool TTablesPanel::eventFilter(QObject* watched, QEvent* event) {
    const QVariant gridProperty = watched->property("jovGrid");
    if (!gridProperty.isValid()) return QObject::eventFilter(watched, event);
    const auto grid = static_cast<TTableGrid>(gridProperty.toInt());
    switch (event->type()) {
        case QEvent::KeyPress: return true;
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat()) {
                UpdateContext();
                actions_->KeyUp(grid, VirtualKeyOf(key->key()));
            }
            return true;
        }
        case QEvent::Wheel: {
            const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (delta != 0) {
                UpdateContext();
                actions_->Wheel(grid, delta < 0);
            }
            return true;
        }
        default: return QObject::eventFilter(watched, event);
    }
}

void TTablesPanel::UpdateContext() {
    actions_->SetContext({.IsLoading = state_.IsLoading(),
                          .OverviewActive = form_.ActiveView() == TActiveView::Overview});
}

void TTablesPanel::TitleClicked(TTableGrid grid, int column) {
    platform::MemTable& table = actions_->TableOf(grid);
    if (column < 0 || column >= table.FieldCount()) return;
    UpdateContext();
    actions_->TitleClick(grid, column, table.FieldDef(column).Name);
    const bool shocks = grid == TTableGrid::Shocks || grid == TTableGrid::FilteredShocks;
    for (TTableGrid each : {TTableGrid::Shocks, TTableGrid::FilteredShocks, TTableGrid::Sensors, TTableGrid::Battery}) {
        const bool shockGrid = each == TTableGrid::Shocks || each == TTableGrid::FilteredShocks;
        if (each != grid && !(shocks && shockGrid)) continue;
        ShowBoldTitle(each);
        // A bold title needs more room; the column grows for it.
        platform::ui::MemTableView& view = *View(each);
        view.setColumnWidth(column, std::max(view.columnWidth(column), TitleWidth(view, column)));
    }
}

// Only the column the table actions name is bold. Every column is set, so
// a column a previous file had bold is plain in the next one's grid.
void TTablesPanel::ShowBoldTitle(TTableGrid grid) {
    platform::ui::MemTableModel* model = Model(grid);
    const int bold = actions_->BoldTitle(grid);
    for (int column = 0; column < model->columnCount(); ++column) model->setTitleBold(column, column == bold);
}

void TTablesPanel::OnStateChanged(TStateChanges changes) {
    if (changes.Has(TStateChange::File)) FileShown();
    if (!state_.FileShown()) return;
    if (changes.Has(TStateChange::Band)) RefilterToBand();
    if (changes.Has(TStateChange::Selection)) LocateSelectedEvent();
    if (changes.Has(TStateChange::Filter)) ShowFilterMode();
    if (changes.Has(TStateChange::NumberFormat)) ApplyColumnStyles();
    if (changes.Has(TStateChange::DateFormat)) {
        SetDateTimeFormats(load_.Pipeline().Tables(), state_.DateFormat());
        ApplyColumnStyles();
    }
}

// A new file starts without the filter, whose switch stays a user's choice
// for one file only. Its tables come in Date/Time order, so no title is
// bold; its columns start from their titles' widths.
void TTablesPanel::FileShown() {
    actions_->TablesRebuilt();
    for (TTableGrid grid : {TTableGrid::Shocks, TTableGrid::FilteredShocks, TTableGrid::Sensors, TTableGrid::Battery}) {
        ShowBoldTitle(grid);
        platform::ui::MemTableView& view = *View(grid);
        for (int column = 0; column < view.model()->columnCount(); ++column) {
            view.setColumnWidth(column, column == 0 ? kFirstColumnWidth : TitleWidth(view, column));
        }
    }
    ApplyColumnStyles();
    if (state_.Selection().FilterActive) actFilterActiveExecute();
}

void TTablesPanel::SelectStrongestEvent() {
    RefilterToBand();
    state_.SelectEvent(state_.MaxIntensityEvent());
}

// A new selection is the current row of both shock grids (a grid without
// the event keeps its row).
void TTablesPanel::LocateSelectedEvent() {
    for (TTableGrid grid : {TTableGrid::Shocks, TTableGrid::FilteredShocks}) {
        platform::MemTable& table = actions_->TableOf(grid);
        if (!table.IsEmpty()) table.Locate("ID", state_.SelectedEvent());
    }
}

void TTablesPanel::ShowFilterMode() {
    const TFilterView view = FilterViewFor(state_.Selection().FilterActive);
    form_.dxDockPanelMissionDetails->setWindowTitle(QString::fromStdString(view.Caption));
    shockPages_->setCurrentIndex(view.FilteredInFront ? 1 : 0);
    actFilterActive_->setChecked(state_.Selection().FilterActive);
}

void TTablesPanel::ApplyColumnStyles() {
    for (TTableGrid grid : {TTableGrid::Shocks, TTableGrid::FilteredShocks, TTableGrid::Sensors, TTableGrid::Battery}) {
        ApplyColumnStyles(grid);
    }
}

void TTablesPanel::ApplyColumnStyles(TTableGrid grid) {
    Grid& g = grids_[Index(grid)];
    const platform::MemTable& table = actions_->TableOf(grid);
    const TViewerSettings& settings = form_.Settings();
    g.delegate->clearColumnStyles();
    for (int column = 0; column < table.FieldCount(); ++column) {
        const TColumnKind kind = ColumnKindOf(table.FieldDef(column).Name, state_.ANames());
        const TColumnRule& rule = RuleOf(kind);
        platform::ui::MemTableColumnStyle style;
        if (rule.mask == TMaskOption::None) {
            style.kind = platform::ui::MemTableColumnStyle::Kind::Text;
        } else {
            style.mask = std::string(MaskText(rule.mask, settings));
            style.unit = std::string(rule.unit);
            style.allowance = rule.allowance;
            style.allowanceWithIcon = rule.allowanceWithIcon;
        }
        if (rule.alarm != TSensorItem::None) {
            style.alarm = [this, kind](double value) {
                return CellShowsAlarm(kind, static_cast<float>(value), load_.Pipeline().Sensors(), state_.Channels(),
                                      state_.Flags());
            };
        }
        g.delegate->setColumnStyle(column, std::move(style));
        // Text columns (ID, date-time) fit their text at once; number columns grow as they paint.
        if (rule.mask == TMaskOption::None && rule.grows) {
            g.view->setColumnWidth(column,
                                   std::max(g.view->columnWidth(column),
                                            TextColumnWidth(*g.view, *g.delegate, column, rule.allowance)));
        }
    }
    g.view->viewport()->update();
}

platform::BandSpan TTablesPanel::Band() const { return navigatorBand_ ? navigatorBand_->Band() : state_.Band(); }

platform::BandSpan TTablesPanel::AxisRange() const {
    return navigatorBand_ ? navigatorBand_->AxisRange() : load_.Pipeline().Choices().Extent;
}

void TTablesPanel::DragBandTo(platform::BandSpan band) {
    if (navigatorBand_) {
        navigatorBand_->DragBandTo(band);
        return;
    }
    state_.SetBand(band);
}

void TTablesPanel::RefilterToBand() {
    filter_->Recompute(load_.Pipeline().NavigatorSeries(), SensorsPanelVisible());
}

void TTablesPanel::SyncSensorsCursorWithGrid() {
    if (state_.IsLoading() || !form_.actSetViewOverview->isChecked()) return;
    const platform::MemTable& sensors = actions_->TableOf(TTableGrid::Sensors);
    if (!sensors.Active() || sensors.IsEmpty()) return;
    SetValueCursor(sensors.AsDateTime(sensors.FieldByName(fields::DateTime)), true);
}

void TTablesPanel::SetValueCursor(double dateTime, bool repaint) {
    if (TSensorsChart* chart = form_.SensorsChart()) chart->SetValueCursor(dateTime, repaint);
}

bool TTablesPanel::SensorsPanelVisible() const { return form_.dxDockPanelSensorGridTemp->isOpen(); }

void TTablesPanel::SensorsPanelShown() {
    if (!state_.FileShown()) return;
    filter_->ApplySensorsFilter(load_.Pipeline().NavigatorSeries(), true);
}

// The state tells every view, this panel included, what the switch changed.
void TTablesPanel::actFilterActiveExecute() { actions_->ToggleFilter(); }

}  // namespace jov::viewer::app
