#include "ui/Grid.h"

#include "ui/Formats.h"
#include "ui/Look.h"

#include <QHeaderView>
#include <QKeyEvent>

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
        const auto a = parseDayFirst(left);
        const auto b = parseDayFirst(right);
        if (a && b)
            return *a < *b;
        if (a || b)
            return !a; // empty cells first
    } else if (kind == SortKind::Time) {
        const auto a = parseShortTime(left);
        const auto b = parseShortTime(right);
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

void Grid::sortByColumn(int col, bool descending)
{
    const SortKind kind = m_sortKinds.value(col, SortKind::Generic);
    m_model->sortRows(col, descending, [kind](const QString& a, const QString& b) { return lessThan(kind, a, b); });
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
