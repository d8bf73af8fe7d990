// ChartGrid2: the values of the selected event's shown chart as a table.
// Columns: 0 point number, 1 time (curves) or frequency (spectrum), 2 X,
// 3 Y, 4 Z, 5 Total, 6 the right-axis column (never filled, kept at width
// 0). Row r holds point r. The foundation's ChartGrid reads the series; this
// model puts the x column in, keeps the column layout fixed and shows the
// numbers with at most three decimals ("#,##0.###"; the values stay whole
// in the edit role).
#pragma once

#include <QAbstractTableModel>
#include <optional>

#include "platform/ui/ChartGrid.h"

namespace jov::viewer::app {

class TShockValueGrid : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { PointColumn, XValueColumn, XColumn, YColumn, ZColumn, TotalColumn, RightAxisColumn, ColumnCount };
    // The grid's two title rows sit above its first value row:
    // grid row = model row + kFirstValueRow.
    static constexpr int kFirstValueRow = 2;

    explicit TShockValueGrid(QObject* parent = nullptr);

    // Shows `chart` (its first four series are X, Y, Z, Total) with
    // `xTitle` over the x column.
    void setChart(platform::ui::Chart* chart, const QString& xTitle);
    platform::ui::Chart* chart() const { return grid_.chart(); }
    // After the series were filled.
    void refresh();
    // The x of point `row` of the X series; nullopt outside the series.
    std::optional<double> xAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    platform::ui::ChartGrid grid_;
    QString xTitle_;
};

}  // namespace jov::viewer::app
