// The shock, filtered shock, sensor and battery grids in their dock panels:
// the table views over the load pipeline's in-memory tables, their cell
// drawing by column kind, their tool buttons and the "Filter Active" switch.
// Every input goes to TTableActions; this class only wires widgets to it and
// follows the window's state: a shown file restyles the grids, a new band
// filters them, a new selection is located in both shock grids, the filter
// switch brings its grid to the front, and a new format redraws them.
//
// Until the navigator attaches itself, a drag of the band sets the state's
// band directly; the sensors cursor is the window's sensors chart's, while
// there is one.
#pragma once

#include <QObject>
#include <array>
#include <memory>

#include "viewer/uNavigatorFilter.h"
#include "viewer/uTableActions.h"

class QAction;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace jov::platform::ui {
class MemTableDelegate;
class MemTableModel;
class MemTableView;
}  // namespace jov::platform::ui

namespace jov::viewer::app {

class TJovMainForm;
class TMainLoad;

class TTablesPanel final : public QObject, public INavigatorBand, public ISensorsCursor {
    Q_OBJECT
public:
    // Becomes a child of `form` and puts the grids into its dock panels.
    TTablesPanel(TJovMainForm& form, TMainLoad& load);
    ~TTablesPanel() override;

    platform::ui::MemTableView* View(TTableGrid grid) const { return grids_[Index(grid)].view; }
    platform::ui::MemTableModel* Model(TTableGrid grid) const { return grids_[Index(grid)].model; }
    QToolButton* ExportTableButton(TTableGrid grid) const { return grids_[Index(grid)].exportButton; }
    QAction* FilterActiveAction() const { return actFilterActive_; }
    TTableActions& Actions() { return *actions_; }

    // The Shock view's first activation after a load: the navigator's filters
    // brought up to date, then the strongest event selected.
    void SelectStrongestEvent();
    // INavigatorBand.
    platform::BandSpan Band() const override;
    platform::BandSpan AxisRange() const override;
    void DragBandTo(platform::BandSpan band) override;
    // ISensorsCursor: the sensors chart's value cursor. It follows the
    // sensor table's current reading only while the Overview view is on and
    // no file loads, and the chart repaints.
    void SyncSensorsCursorWithGrid() override;
    void SetValueCursor(double dateTime, bool repaint) override;

    void actFilterActiveExecute();
    // The navigator that owns the band from now on (not owned; it outlives
    // this panel's use of it, both being children of the window).
    void SetNavigatorBand(INavigatorBand* band) { navigatorBand_ = band; }
    // The filters follow the state's band.
    void RefilterToBand();

private:
    struct Grid {
        platform::ui::MemTableView* view = nullptr;
        platform::ui::MemTableModel* model = nullptr;
        platform::ui::MemTableDelegate* delegate = nullptr;
        QToolButton* exportButton = nullptr;  // "Export Table"
    };
    static std::size_t Index(TTableGrid grid) { return static_cast<std::size_t>(grid); }

    QWidget* NewGridPage(TTableGrid grid, const char* viewName, const char* toolsName, const char* exportName,
                         std::array<const char*, 2> hints, void (TTableActions::*prev)(),
                         void (TTableActions::*next)());
    void OnStateChanged(TStateChanges changes);
    void FileShown();
    void LocateSelectedEvent();
    void ShowFilterMode();
    void ApplyColumnStyles();
    void ApplyColumnStyles(TTableGrid grid);
    void UpdateContext();
    void TitleClicked(TTableGrid grid, int column);
    void ShowBoldTitle(TTableGrid grid);
    void SensorsPanelShown();
    bool SensorsPanelVisible() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TJovMainForm& form_;
    TMainLoad& load_;
    TViewerState& state_;
    std::unique_ptr<TNavigatorFilter> filter_;
    std::unique_ptr<TTableActions> actions_;
    std::array<Grid, 4> grids_;
    QStackedWidget* shockPages_ = nullptr;
    QAction* actFilterActive_ = nullptr;
    INavigatorBand* navigatorBand_ = nullptr;
    TViewerState::TSubscription subscription_;
};

}  // namespace jov::viewer::app
