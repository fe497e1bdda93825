#include "ui/GridModel.h"

#include <algorithm>
#include <numeric>

namespace ui {

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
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
    if (columns < m_columns)
        m_rows.truncateColumns(columns);
    m_columns = columns;
    while (m_headers.size() < columns)
        m_headers << QString();
    m_headers.resize(columns);
    endResetModel();
}

void GridModel::setDataRowCount(int rows)
{
    const int current = rowCount();
    if (rows > current) {
        beginInsertRows({}, current, rows - 1);
        m_rows.resize(rows);
        endInsertRows();
    } else if (rows < current) {
        beginRemoveRows({}, std::max(rows, 0), current - 1);
        m_rows.resize(std::max(rows, 0));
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
    if (m_headers[column] == text)
        return;
    m_headers[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString GridModel::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return {};
    return m_rows.cell(row, column);
}

void GridModel::setText(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return;
    m_rows.setCell(row, column, text);
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void GridModel::resetRows(std::vector<QStringList> rows)
{
    PackedRows packed;
    packed.reserve(static_cast<int>(rows.size()));
    for (QStringList& row : rows) {
        row.resize(m_columns);
        packed.append(row);
    }
    resetRows(std::move(packed));
}

void GridModel::resetRows(PackedRows rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    if (m_columns > 0)
        m_rows.truncateColumns(m_columns);
    endResetModel();
}

void GridModel::appendRow(const QStringList& cells)
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_rows.append(cells.mid(0, m_columns));
    endInsertRows();
}

void GridModel::removeDataRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    m_rows.erase(row);
    endRemoveRows();
}

void GridModel::sortRows(int column, bool descending,
                         const std::function<bool(const QString&, const QString&)>& lessThan)
{
    // Each cell is unpacked once, not at every comparison.
    std::vector<QString> keys(static_cast<std::size_t>(m_rows.size()));
    for (int row = 0; row < m_rows.size(); ++row)
        keys[static_cast<std::size_t>(row)] = m_rows.cell(row, column);
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QString& left = keys[static_cast<std::size_t>(a)];
        const QString& right = keys[static_cast<std::size_t>(b)];
        return descending ? lessThan(right, left) : lessThan(left, right);
    });
    keys = {};
    reorderRows(order);
}

void GridModel::reorderRows(const std::vector<int>& order)
{
    if (order.size() != static_cast<std::size_t>(m_rows.size()))
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    m_rows.reorder(order);
    std::vector<int> newPosition(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        newPosition[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    QModelIndexList after;
    for (const QModelIndex& index : before)
        after << this->index(newPosition[static_cast<std::size_t>(index.row())], index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace ui
