#include "ui/Grid.h"

#include "core/Formats.h"
#include "ui/CellCopy.h"
#include "ui/Look.h"
#include "ui/Progress.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <numeric>

namespace ui {
namespace {

std::optional<double> asNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || text.trimmed().isEmpty())
        return std::nullopt;
    return value;
}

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
}

bool Grid::lessThan(SortKind kind, const QString& left, const QString& right)
{
    if (kind == SortKind::DayFirstDate) {
        const auto a = core::parseDayFirst(left);
        const auto b = core::parseDayFirst(right);
        if (a && b)
            return *a < *b;
        if (a || b)
            return !a; // empty cells first
    } else if (kind == SortKind::Time) {
        const auto a = core::parseShortTime(left);
        const auto b = core::parseShortTime(right);
        if (a && b)
            return *a < *b;
        if (a || b)
            return !a;
    }
    // Numbers before other texts, so that mixed columns still sort consistently.
    const auto a = asNumber(left);
    const auto b = asNumber(right);
    if (a && b)
        return *a < *b;
    if (a || b)
        return a.has_value();
    const int byText = left.localeAwareCompare(right);
    if (byText != 0)
        return byText < 0;
    return left < right;
}

namespace {

// What lessThan works out from a cell, worked out once per row for a large sort.
struct SortKey {
    qint64 when = 0; // the date or time, when the column kind reads one
    bool hasWhen = false;
    bool isNumber = false;
    double number = 0;
    QString text;
};

SortKey sortKey(Grid::SortKind kind, const QString& text)
{
    SortKey key;
    if (kind == Grid::SortKind::DayFirstDate) {
        if (const auto date = core::parseDayFirst(text)) {
            key.hasWhen = true;
            key.when = date->toJulianDay();
        }
    } else if (kind == Grid::SortKind::Time) {
        if (const auto time = core::parseShortTime(text)) {
            key.hasWhen = true;
            key.when = time->msecsSinceStartOfDay();
        }
    }
    if (!key.hasWhen) {
        const auto number = asNumber(text);
        key.isNumber = number.has_value();
        key.number = number.value_or(0);
    }
    key.text = text;
    return key;
}

// The same order as Grid::lessThan.
bool keyLess(const SortKey& a, const SortKey& b)
{
    if (a.hasWhen != b.hasWhen)
        return !a.hasWhen;
    if (a.hasWhen)
        return a.when < b.when;
    if (a.isNumber != b.isNumber)
        return a.isNumber;
    if (a.isNumber)
        return a.number < b.number;
    const int byText = a.text.localeAwareCompare(b.text);
    if (byText != 0)
        return byText < 0;
    return a.text < b.text;
}

} // namespace

void Grid::sortByColumn(int col, bool descending)
{
    const BusyCursor busy; // a sort of many rows takes a moment
    const SortKind kind = m_sortKinds.value(col, SortKind::Generic);
    const int rows = m_model->rowCount();
    std::vector<SortKey> keys;
    keys.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row)
        keys.push_back(sortKey(kind, m_model->text(row, col)));
    std::vector<int> order(static_cast<std::size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const SortKey& left = keys[static_cast<std::size_t>(a)];
        const SortKey& right = keys[static_cast<std::size_t>(b)];
        return descending ? keyLess(right, left) : keyLess(left, right);
    });
    keys = {};
    m_model->reorderRows(order);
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
