/*
 * Holds a grid's text cells in one of two modes. Normally every data row sits in m_rows, each
 * packed row holding the visible columns followed by m_notes note cells, and m_rowNumbers, empty
 * while rows keep arrival order, records each row's arrival number once reorderRows has run. In
 * windowed mode m_source supplies rows in blocks of g_rowsPerWindow, and at most g_windowsHeld
 * blocks stay in m_windows, the least recently used going first. Reads and writes find a row's
 * storage through rowsHolding, and each switch between the modes resets the model.
 */
#include "ui/GridModel.h"

#include "ui/RowWindowSource.h"

#include <algorithm>

namespace ui {
namespace {

// A window is a few screenfuls; the windows held are a few thousand rows in all, however
// large the result.
int g_rowsPerWindow = 500;
// Shared by every GridModel, like g_rowsPerWindow; setWindowShape keeps both at least 1, and
// rowsHolding divides by the first.
int g_windowsHeld = 16;

} // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

int GridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_source ? m_windowedRows : m_rows.size();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Roles RowNoteRole to RowNoteRole + m_notes - 1 read note n of the cell's row, whatever the
    // column: with 2 notes, RowNoteRole + 1 gives note 1.
    if (role >= RowNoteRole && role < RowNoteRole + m_notes)
        return rowNote(index.row(), role - RowNoteRole);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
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
    // Notes would otherwise land in (or out of) the new columns.
    const int kept = m_notes > 0 ? std::min(columns, m_columns) : columns;
    if (kept < m_columns + m_notes)
        m_rows.truncateColumns(kept);
    dropWindows();
    m_columns = columns;
    while (m_headers.size() < columns)
        m_headers << QString();
    m_headers.resize(columns);
    endResetModel();
}

void GridModel::setRowNoteCount(int notes)
{
    beginResetModel();
    // Only a shrink cuts stored cells: the surplus notes sit after the m_columns visible cells.
    if (notes < m_notes)
        m_rows.truncateColumns(m_columns + std::max(notes, 0));
    dropWindows();
    m_notes = std::max(notes, 0);
    endResetModel();
}

QString GridModel::rowNote(int row, int note) const
{
    if (row < 0 || row >= rowCount() || note < 0 || note >= m_notes)
        return {};
    const PackedRows* rows = rowsHolding(row);
    return rows ? rows->cell(row, m_columns + note) : QString();
}

void GridModel::setRowNote(int row, int note, const QString& text)
{
    if (row < 0 || row >= rowCount() || note < 0 || note >= m_notes)
        return;
    if (PackedRows* rows = heldRowsHolding(row))
        rows->setCell(row, m_columns + note, text);
}

void GridModel::setRowNumberColumn(int column)
{
    beginResetModel();
    m_rowNumberColumn = column;
    endResetModel();
}

int GridModel::rowNumber(int row) const
{
    // After a reorder such as [2, 0, 1], rows 0 to 2 show 3, 1 and 2.
    return rowsAreInArrivalOrder() ? row + 1 : m_rowNumbers[static_cast<std::size_t>(row)];
}

void GridModel::setDataRowCount(int rows)
{
    // Setting a row count ends windowed mode; rowCount() then counts m_rows, which
    // showWindowedRows emptied.
    if (m_source) {
        beginResetModel();
        endWindows();
        endResetModel();
    }
    const int current = rowCount();
    if (rows > current) {
        beginInsertRows({}, current, rows - 1);
        m_rows.resize(rows);
        // Once reordered, new rows take the next arrival numbers, so m_rowNumbers keeps one entry
        // per row.
        for (int row = current; !rowsAreInArrivalOrder() && row < rows; ++row)
            m_rowNumbers.push_back(row + 1);
        endInsertRows();
    } else if (rows < current) {
        beginRemoveRows({}, std::max(rows, 0), current - 1);
        m_rows.resize(std::max(rows, 0));
        // The rows that remain keep their order, but each is then numbered by its position.
        m_rowNumbers.clear(); // what remains is numbered afresh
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
    // An unchanged header sends no headerDataChanged.
    if (m_headers[column] == text)
        return;
    m_headers[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString GridModel::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return {};
    // The row number column is computed here and never read from storage.
    if (column == m_rowNumberColumn)
        return QString::number(rowNumber(row));
    const PackedRows* rows = rowsHolding(row);
    return rows ? rows->cell(row, column) : QString();
}

QByteArrayView GridModel::textBytes(int row, int column) const
{
    const PackedRows* rows = rowsHolding(row);
    return rows ? rows->cellBytes(row, column) : QByteArrayView();
}

void GridModel::setText(int row, int column, const QString& text)
{
    setTexts(row, {{column, text}});
}

void GridModel::setTexts(int row, const std::vector<std::pair<int, QString>>& cells)
{
    if (row < 0 || row >= rowCount())
        return;
    // A windowed row not held changes nowhere here: its window, read again, shows it.
    int within = row;
    PackedRows* rows = heldRowsHolding(within);
    if (!rows)
        return;
    std::vector<std::pair<int, QString>> stored;
    int first = m_columns;
    int last = -1;
    for (const auto& cell : cells) {
        // Skipped: cells out of range, the row number column, which is never stored, and cells
        // already holding the text. Notes, at m_columns and above, are stored but stay outside the
        // dataChanged range, since no view shows them.
        if (cell.first < 0 || cell.first >= m_columns + m_notes || cell.first == m_rowNumberColumn ||
            rows->cell(within, cell.first) == cell.second)
            continue;
        stored.push_back(cell);
        if (cell.first < m_columns) {
            first = std::min(first, cell.first);
            last = std::max(last, cell.first);
        }
    }
    if (stored.empty())
        return;
    rows->setCells(within, stored);
    // last stays -1 when only notes changed, so no signal goes out. Cells 1 and 4 of a 3-column
    // grid give the range 1 to 1.
    if (last >= 0)
        emit dataChanged(index(row, first), index(row, last), {Qt::DisplayRole});
}

void GridModel::resetRows(std::vector<QStringList> rows)
{
    PackedRows packed;
    packed.reserve(static_cast<int>(rows.size()));
    for (QStringList& row : rows) {
        // Each row is padded with empty texts, or cut, to columns plus notes.
        row.resize(m_columns + m_notes);
        packed.append(row);
    }
    resetRows(std::move(packed));
}

void GridModel::resetRows(PackedRows rows)
{
    beginResetModel();
    endWindows();
    m_rows = std::move(rows);
    m_rowNumbers.clear();
    // With no column count yet, the rows keep every cell they bring.
    if (m_columns > 0)
        m_rows.truncateColumns(m_columns + m_notes);
    endResetModel();
}

void GridModel::appendRows(PackedRows rows)
{
    if (m_source) {
        beginResetModel();
        endWindows();
        endResetModel();
    }
    // No insert signals for zero rows: the range would run from first to first - 1.
    if (rows.isEmpty()) {
        m_rows.append(std::move(rows)); // its blocks may hold bytes of rows already here
        return;
    }
    const int first = rowCount();
    const int count = rows.size();
    beginInsertRows({}, first, first + count - 1);
    m_rows.append(std::move(rows));
    for (int row = first; !rowsAreInArrivalOrder() && row < first + count; ++row)
        m_rowNumbers.push_back(row + 1);
    endInsertRows();
}

void GridModel::removeRowInArrivalOrder(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    if (m_source) {
        // The rows after it move up one place: their windows are read again from there.
        beginRemoveRows({}, row, row);
        --m_windowedRows;
        dropWindows();
        m_source->forgetPositions();
        endRemoveRows();
        return;
    }
    if (rowsAreInArrivalOrder()) {
        // Every later row moves up one place, and so does its number.
        beginRemoveRows({}, row, row);
        m_rows.erase(row);
        endRemoveRows();
        return;
    }
    // Back to arrival order in place: a grid of a million rows takes no second row list.
    beginResetModel();
    const int removed = m_rowNumbers[static_cast<std::size_t>(row)] - 1;
    std::vector<int> places = std::move(m_rowNumbers);
    // A moved-from vector is only valid, not known to be empty; this assignment makes
    // rowsAreInArrivalOrder() true.
    m_rowNumbers = {};
    for (int& place : places)
        --place;
    m_rows.moveRows(places);
    m_rows.erase(removed);
    endResetModel();
}

void GridModel::reorderRows(const std::vector<int>& order)
{
    // Ignored in windowed mode, and for an order not naming each row once by count.
    if (m_source || order.size() != static_cast<std::size_t>(m_rows.size()))
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as the current cell and the selection, are taken before the move so
    // that each can follow its row.
    const QModelIndexList before = persistentIndexList();
    m_rows.reorder(order);
    std::vector<int> numbers(order.size());
    // Built before m_rowNumbers is replaced, since rowNumber reads the old numbering: arrival
    // order with order [2, 0, 1] gives [3, 1, 2]. The vector stays filled even when the result is
    // arrival order again.
    for (std::size_t i = 0; i < order.size(); ++i)
        numbers[i] = rowNumber(order[i]);
    m_rowNumbers = std::move(numbers);
    std::vector<int> newPosition(order.size());
    // The inverse of order: [2, 0, 1] puts old row 0 at 1, old row 1 at 2 and old row 2 at 0.
    for (std::size_t i = 0; i < order.size(); ++i)
        newPosition[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    QModelIndexList after;
    for (const QModelIndex& index : before)
        after << this->index(newPosition[static_cast<std::size_t>(index.row())], index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GridModel::showWindowedRows(int rows, RowWindowSource* source)
{
    beginResetModel();
    m_rows.clear();
    m_rowNumbers.clear();
    dropWindows();
    m_source = source;
    // A null source leaves an empty grid that is not windowed.
    m_windowedRows = source ? std::max(rows, 0) : 0;
    endResetModel();
}

void GridModel::setWindowedRowCount(int rows)
{
    // Nothing happens when not windowed, for a negative count, or for the count already set.
    if (!m_source || rows < 0 || rows == m_windowedRows)
        return;
    if (rows > m_windowedRows) {
        beginInsertRows({}, m_windowedRows, rows - 1);
        m_windowedRows = rows;
        endInsertRows();
        return;
    }
    beginRemoveRows({}, rows, m_windowedRows - 1);
    m_windowedRows = rows;
    endRemoveRows();
}

void GridModel::rereadWindows()
{
    if (!m_source)
        return;
    dropWindows();
    // Views read the rows again through data(), and rowsHolding reads each window afresh from the
    // source.
    if (m_windowedRows > 0)
        emit dataChanged(index(0, 0), index(m_windowedRows - 1, std::max(m_columns - 1, 0)));
}

bool GridModel::isRowHeld(int row) const
{
    // Checks without reading: unwindowed, every row counts as held.
    return !m_source || (row >= 0 && row < m_windowedRows && m_windows.count(row / g_rowsPerWindow) > 0);
}

int GridModel::findHeldRow(int column, QByteArrayView bytes) const
{
    int found = -1;
    // The iteration order of an unordered_map is arbitrary, so the smallest place found is kept
    // rather than the first one.
    for (const auto& [number, window] : m_windows) {
        for (int row = 0; row < window.rows.size(); ++row) {
            const int place = number * g_rowsPerWindow + row;
            if ((found < 0 || place < found) && window.rows.cellBytes(row, column) == bytes)
                found = place;
        }
    }
    return found;
}

void GridModel::setWindowShape(int rowsPerWindow, int windowsHeld)
{
    g_rowsPerWindow = std::max(rowsPerWindow, 1);
    g_windowsHeld = std::max(windowsHeld, 1);
}

int GridModel::rowsPerWindow()
{
    return g_rowsPerWindow;
}

// Const, yet it reads windows in and evicts them: m_windows and m_useClock are mutable for this.
const PackedRows* GridModel::rowsHolding(int& row) const
{
    if (!m_source)
        return &m_rows;
    if (row < 0 || row >= m_windowedRows)
        return nullptr;
    const int number = row / g_rowsPerWindow;
    auto held = m_windows.find(number);
    if (held == m_windows.end()) {
        // When full, the window with the lowest lastUse goes first, found by a scan over at most
        // g_windowsHeld entries.
        if (static_cast<int>(m_windows.size()) >= g_windowsHeld) {
            const auto oldest = std::min_element(m_windows.begin(), m_windows.end(), [](const auto& a, const auto& b) {
                return a.second.lastUse < b.second.lastUse;
            });
            m_windows.erase(oldest);
        }
        held =
            m_windows.emplace(number, Window{m_source->readRows(number * g_rowsPerWindow, g_rowsPerWindow), 0}).first;
    }
    // With 500 rows per window, row 1234 is in window 2 and becomes 234.
    held->second.lastUse = ++m_useClock;
    row -= number * g_rowsPerWindow;
    // The last window of the source can be short, and rows past it give null.
    return row < held->second.rows.size() ? &held->second.rows : nullptr;
}

PackedRows* GridModel::heldRowsHolding(int& row)
{
    if (!m_source)
        return row >= 0 && row < m_rows.size() ? &m_rows : nullptr;
    // Writes never read a window in: a row not held gives null, so setTexts changes nothing.
    if (!isRowHeld(row))
        return nullptr;
    // The non-const method reuses the reading path; the storage it returns belongs to this object.
    return const_cast<PackedRows*>(rowsHolding(row));
}

void GridModel::dropWindows()
{
    m_windows.clear();
}

void GridModel::endWindows()
{
    dropWindows();
    // Unlike dropWindows, this leaves windowed mode, so rowCount() falls back to m_rows.
    m_source = nullptr;
    m_windowedRows = 0;
}

} // namespace ui
