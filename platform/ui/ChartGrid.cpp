/*
 * Serves a chart's series values as a read-only table and keeps no copy: counts, cells and headers
 * are read from the chart whenever a view asks. Nothing here listens to the series, so refresh()
 * must follow a change in their points or number, or views keep their old counts. seriesAt() ties
 * a column to its series for both cells and headers.
 */
#include "platform/ui/ChartGrid.h"

#include <algorithm>

#include "platform/format.h"

namespace jov::platform::ui {

ChartGrid::ChartGrid(QObject* parent) : QAbstractTableModel(parent) {}

void ChartGrid::setChart(Chart* chart) {
    beginResetModel();
    chart_ = chart;
    endResetModel();
}

void ChartGrid::refresh() {
    beginResetModel();
    endResetModel();
}

ChartSeries* ChartGrid::seriesAt(int column) const {
    if (!chart_ || column < 1 || column > chart_->chartSeries().size()) return nullptr;
    return chart_->chartSeries().at(column - 1);
}

// The longest series sets the height, parked ones included: series of 3 and 5 points give 5 rows,
// and data() leaves rows 3 and 4 of the shorter one empty.
int ChartGrid::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !chart_) return 0;
    int rows = 0;
    for (const ChartSeries* series : chart_->chartSeries()) rows = std::max(rows, series->pointCount());
    return rows;
}

int ChartGrid::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !chart_) return 0;
    return 1 + static_cast<int>(chart_->chartSeries().size());
}

QVariant ChartGrid::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    // Numbering starts at 0, so the number shown is the index that yAt() takes.
    if (index.column() == 0) return role == Qt::DisplayRole ? QVariant(QString::number(index.row())) : QVariant(index.row());
    const ChartSeries* series = seriesAt(index.column());
    if (!series || series->parked() || index.row() >= series->pointCount()) return {};
    const double value = series->yAt(index.row());
    if (role == Qt::EditRole) return value;
    return QString::fromStdString(FloatToStr(value));
}

QVariant ChartGrid::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section;
    if (section == 0) return QStringLiteral("#");
    const ChartSeries* series = seriesAt(section);
    return series ? QVariant(series->plottable()->name()) : QVariant();
}

}  // namespace jov::platform::ui
