// A table of a chart's series values: column 0 is the point number, then one
// column of y values per series in the chart's order; row i holds point i of
// every series that has it. Parked series show empty cells.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include "platform/ui/Chart.h"

namespace jov::platform::ui {

class ChartGrid : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ChartGrid(QObject* parent = nullptr);

    // Shows the series of `chart` (nullptr shows nothing). Call refresh()
    // after the series were filled.
    void setChart(Chart* chart);
    Chart* chart() const { return chart_; }
    void refresh();
    // The series shown in a column (nullptr for the point-number column).
    ChartSeries* seriesAt(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: the value as text; EditRole: the value as a double.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QPointer<Chart> chart_;
};

}  // namespace jov::platform::ui
