#include "ui/Grid.h"

#include "ui/CellCopy.h"
#include "ui/Look.h"
#include "ui/Progress.h"

#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>
#include <cstring>
#include <thread>

namespace ui {
namespace {

// How many rows ahead a sort asks for a row's bytes: enough to cover the wait for
// memory, few enough to stay in the cache.
constexpr int kPrefetchAhead = 16;

} // namespace

Grid::Grid(QWidget* parent) : QTableView(parent), m_model(new GridModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
    addCellCopy(this);
    connect(this, &QTableView::clicked, this,
            [this](const QModelIndex& index) { emit cellClicked(index.row() + 1, index.column()); });
    connect(this, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { emit cellDoubleClicked(index.row() + 1, index.column()); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &Grid::forgetLastSort);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &Grid::forgetLastSort);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &Grid::forgetLastSort);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &Grid::forgetLastSort);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &Grid::forgetLastSort);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) { emit cellClicked(0, col); });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int col) { emit cellDoubleClicked(0, col); });
}

void Grid::setRows(int rows)
{
    m_model->setDataRowCount(std::max(rows - 1, 0));
}

void Grid::setCols(int cols)
{
    m_model->setColumnCount(cols);
}

QString Grid::textMatrix(int row, int col) const
{
    return row == 0 ? m_model->header(col) : m_model->text(row - 1, col);
}

void Grid::setTextMatrix(int row, int col, const QString& text)
{
    if (row == 0)
        m_model->setHeader(col, text);
    else
        m_model->setText(row - 1, col, text);
}

void Grid::setColWidthTwips(int col, int twips)
{
    if (twips <= 0) {
        setColumnHidden(col, true);
        return;
    }
    setColumnHidden(col, false);
    setColumnWidth(col, twipsToPixels(twips));
}

int Grid::currentRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() + 1 : 0;
}

void Grid::setCurrentRow(int row)
{
    if (row <= 0 || row >= rows()) {
        setCurrentIndex({});
        return;
    }
    int col = std::max(currentIndex().column(), 0);
    // A hidden current column would leave the arrow keys nowhere to go.
    while (col < cols() - 1 && isColumnHidden(col))
        ++col;
    setCurrentIndex(m_model->index(row - 1, col));
}

int Grid::currentCol() const
{
    return currentIndex().isValid() ? currentIndex().column() : 0;
}

void Grid::setColumnSortKind(int col, SortKind kind)
{
    m_sortKinds.insert(col, kind);
    forgetLastSort();
}

void Grid::sortByColumn(int col, bool descending)
{
    if (m_model->isWindowed())
        return;            // the rows' source orders them
    const BusyCursor busy; // a sort of many rows takes a moment
    const int rows = m_model->rowCount();
    std::vector<int> order;
    if (col == m_model->rowNumberColumn()) {
        order.resize(static_cast<std::size_t>(rows));
        for (int row = 0; row < rows; ++row)
            order[static_cast<std::size_t>(m_model->rowNumber(row) - 1)] = row;
        if (descending)
            std::reverse(order.begin(), order.end());
        m_model->reorderRows(order);
        return;
    }
    core::SortedRows sorted;
    if (m_lastSort.col == col && m_lastSort.descending != descending) {
        sorted = core::otherWayRound(m_lastSort.tiedWithPrevious);
    } else {
        sorted = sortedRows(col, descending);
    }
    m_model->reorderRows(sorted.rows); // forgets the last sort, as every change of rows does
    m_lastSort = {col, descending, std::move(sorted.tiedWithPrevious)};
}

core::SortedRows Grid::sortedRows(int col, bool descending) const
{
    const int rows = m_model->rowCount();
    const SortKind kind = m_sortKinds.value(col, SortKind::Generic);
    const auto cellAt = [this, col](int row) {
        m_model->prefetchRow(row + kPrefetchAhead);
        return m_model->textBytes(row, col);
    };
    if (rows < kRowsSortedAside)
        return core::sortRows(rows, kind, descending, cellAt);
    // Sorting a million rows takes longer than a window may stand still. Only reads
    // happen meanwhile: painting reads the rows too, and with input held back and no
    // load running (a header sort waits for the load) nothing writes them.
    core::SortedRows sorted;
    QEventLoop waiting;
    std::thread sorter([&] {
        sorted = core::sortRows(rows, kind, descending, cellAt);
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    sorter.join();
    return sorted;
}

int Grid::findRow(int col, const QString& text) const
{
    // Only the rows held: reading every window of a server's result would defeat them.
    if (m_model->isWindowed())
        return m_model->findHeldRow(col, text.toUtf8()) + 1;
    const int rows = m_model->rowCount();
    if (col == m_model->rowNumberColumn()) {
        for (int row = 0; row < rows; ++row) {
            if (QString::number(m_model->rowNumber(row)) == text)
                return row + 1;
        }
        return 0;
    }
    const QByteArray wanted = text.toUtf8();
    for (int row = 0; row < rows; ++row) {
        // Bytes compare alike only when the texts do, apart from a leading byte order
        // mark, which the full text settles.
        const QByteArrayView cell = m_model->textBytes(row, col);
        if (cell.size() == wanted.size() && std::memcmp(cell.data(), wanted.constData(), cell.size()) == 0 &&
            m_model->text(row, col) == text)
            return row + 1;
    }
    return 0;
}

void Grid::setWholeRowSelection(bool wholeRows)
{
    setSelectionBehavior(wholeRows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void Grid::keyPressEvent(QKeyEvent* event)
{
    QTableView::keyPressEvent(event);
    emit keyDown(event->key());
}

} // namespace ui
