#include "ui/GridModel.h"

#include <algorithm>
#include <numeric>

namespace ui {

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return text(index.row(), index.column());
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return header(section);
    return {};
}

void GridModel::setColumnCount(int columns)
{
    beginResetModel();
    m_columns = columns;
    while (m_headers.size() < columns)
        m_headers << QString();
    m_headers.resize(columns);
    for (QStringList& row : m_rows)
        row.resize(columns);
    endResetModel();
}

void GridModel::setDataRowCount(int rows)
{
    const int current = rowCount();
    if (rows > current) {
        beginInsertRows({}, current, rows - 1);
        m_rows.resize(static_cast<std::size_t>(rows));
        for (int r = current; r < rows; ++r)
            m_rows[static_cast<std::size_t>(r)].resize(m_columns);
        endInsertRows();
    } else if (rows < current) {
        beginRemoveRows({}, std::max(rows, 0), current - 1);
        m_rows.resize(static_cast<std::size_t>(std::max(rows, 0)));
        endRemoveRows();
    }
}

QString GridModel::header(int column) const
{
    return column >= 0 && column < m_headers.size() ? m_headers.at(column) : QString();
}

void GridModel::setHeader(int column, const QString& text)
{
    if (column < 0 || column >= m_columns)
        return;
    m_headers[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString GridModel::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return {};
    const QStringList& cells = m_rows[static_cast<std::size_t>(row)];
    return column < cells.size() ? cells.at(column) : QString();
}

void GridModel::setText(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return;
    QStringList& cells = m_rows[static_cast<std::size_t>(row)];
    if (cells.size() < m_columns)
        cells.resize(m_columns);
    cells[column] = text;
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void GridModel::resetRows(std::vector<QStringList> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    for (QStringList& row : m_rows)
        row.resize(m_columns);
    endResetModel();
}

void GridModel::appendRow(const QStringList& cells)
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    QStringList padded = cells;
    padded.resize(m_columns);
    m_rows.push_back(padded);
    endInsertRows();
}

void GridModel::removeDataRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void GridModel::sortRows(int column, bool descending,
                         const std::function<bool(const QString&, const QString&)>& lessThan)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QString& left = m_rows[static_cast<std::size_t>(a)].value(column);
        const QString& right = m_rows[static_cast<std::size_t>(b)].value(column);
        return descending ? lessThan(right, left) : lessThan(left, right);
    });
    std::vector<QStringList> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newPosition(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(m_rows[static_cast<std::size_t>(order[i])]));
        newPosition[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    }
    m_rows = std::move(sorted);
    QModelIndexList after;
    for (const QModelIndex& index : before)
        after << this->index(newPosition[static_cast<std::size_t>(index.row())], index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace ui
