/*
 * Presents a chart's series as a read-only table by wrapping a ChartGrid and shifting its columns
 * to make room for an x column. Views ask data() for cells; it takes x from the first series
 * through xAt() and the rest from the wrapped grid. setChart() and refresh() change that grid
 * inside a model reset, so attached views drop their old rows.
 */
#include "viewer/app/uShockValueGrid.h"

#include "platform/format.h"

namespace jov::viewer::app {

namespace {

// ChartGrid's column of series i is i + 1.
constexpr int kFirstSeriesColumn = 1;

// The grid's numbers: thousands grouped, at most three decimals, so a
// value fits its column of 80 pixels.
constexpr std::string_view kValueFormat = "#,##0.###";

QVariant Formatted(const QVariant& value) {
    // An invalid value stays invalid, so a missing point shows as an empty cell and not as 0.
    if (!value.isValid()) return value;
    return QString::fromStdString(platform::FormatFloat(kValueFormat, value.toDouble()));
}

}  // namespace

TShockValueGrid::TShockValueGrid(QObject* parent) : QAbstractTableModel(parent) {}

void TShockValueGrid::setChart(platform::ui::Chart* chart, const QString& xTitle) {
    beginResetModel();
    grid_.setChart(chart);
    xTitle_ = xTitle;
    endResetModel();
}

void TShockValueGrid::refresh() {
    // The number of points may have changed, so the whole model is reset rather than single cells.
    beginResetModel();
    grid_.refresh();
    endResetModel();
}

std::optional<double> TShockValueGrid::xAt(int row) const {
    const platform::ui::ChartSeries* series = grid_.seriesAt(kFirstSeriesColumn);
    // The row is checked against the X series itself, as a row can lie past its last point.
    if (!series || row < 0 || row >= series->pointCount()) return std::nullopt;
    return series->xAt(row);
}

int TShockValueGrid::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_.rowCount(); }

// The count is fixed whatever the chart holds; a valid parent gives 0 because a table has no child
// rows.
int TShockValueGrid::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TShockValueGrid::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    switch (index.column()) {
        case PointColumn: return grid_.data(grid_.index(index.row(), 0), role);
        case XValueColumn: {
            const std::optional<double> x = xAt(index.row());
            if (!x) return {};
            if (role == Qt::EditRole) return *x;
            return Formatted(*x);
        }
        case RightAxisColumn: return {};
        default: {
            // XColumn (2) maps to grid column 1 and TotalColumn (5) to 4. A chart with fewer
            // series leaves the remaining cells empty.
            const int column = kFirstSeriesColumn + index.column() - XColumn;
            if (column >= grid_.columnCount()) return {};
            // Reads the edit role even for display, so the formatting starts from the number
            // itself.
            const QVariant value = grid_.data(grid_.index(index.row(), column), Qt::EditRole);
            return role == Qt::EditRole ? value : Formatted(value);
        }
    }
}

QVariant TShockValueGrid::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Row titles count from 0.
    if (orientation == Qt::Vertical) return section;
    switch (section) {
        case PointColumn: return QStringLiteral("#");
        case XValueColumn: return xTitle_;
        case RightAxisColumn: return QString();
        // Uses the same column shift as data(), so titles and values stay together.
        default: return grid_.headerData(kFirstSeriesColumn + section - XColumn, Qt::Horizontal, role);
    }
}

Qt::ItemFlags TShockValueGrid::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace jov::viewer::app
