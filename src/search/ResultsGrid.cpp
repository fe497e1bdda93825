/*
 * Sets up the results grid and turns stored client rows into its cells. setUpResultsGrid takes the
 * column count, widths, sort kinds and headers from the results column table, then widens visible
 * columns to fit sample texts in the grid's own font. ResultsRowPacker formats each stored row
 * into per-column byte views: dates become dd/mm/yyyy and times h:mm AM/PM, by a fast path for
 * well-formed ISO texts and the general readers otherwise. loadResults packs every row into
 * PackedRows and hands them to the model in one step. readGridDate, readGridTime and findClientRow
 * go the other way, from grid cells back to values and rows.
 */
#include "search/ResultsGrid.h"

#include "core/Formats.h"
#include "data/engine/Values.h"
#include "data/offline/LocalCopy.h"
#include "ui/Grid.h"
#include "ui/PackedRows.h"

#include <QFontMetrics>
#include <QStyledItemDelegate>

namespace search {
ResultsScreenState& resultsScreenState()
{
    // Built on the first call and kept for the whole run, so selectedRow and sortDescending
    // outlive each reload of the window.
    static ResultsScreenState state;
    return state;
}

namespace {

// Column headers are narrow byte strings; fromLatin1 maps each byte to one character, so the
// view's size passes straight through.
QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Only Date and Time columns get a sort of their own; every other kind, numbers included, sorts as
// Generic.
ui::Grid::SortKind sortKindOf(data::ColumnKind kind)
{
    switch (kind) {
    case data::ColumnKind::Date:
        return ui::Grid::SortKind::Date;
    case data::ColumnKind::Time:
        return ui::Grid::SortKind::Time;
    default:
        return ui::Grid::SortKind::Generic;
    }
}

// Precondition: from + count must not exceed v.size(), since the indexes are not checked here.
bool digits(QByteArrayView v, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i) {
        if (v[i] < '0' || v[i] > '9')
            return false;
    }
    return true;
}

// Reads count ASCII digits as a decimal number and is only meaningful after digits() accepted
// them, e.g. number("x07", 1, 2) gives 7.
int number(QByteArrayView v, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i)
        value = value * 10 + (v[i] - '0');
    return value;
}

// The stored ISO date form, alone or before a time part, naming a real day. Other
// texts go the slow way through the general reader, which gives the same answer.
bool isRealIsoDate(QByteArrayView v)
{
    // The size test comes first so the reads at 0 to 9 stay in range, and size == 10 stops before
    // v[10] is read; QDate::isValid sends a month 13 or a day past the month's end to the slow
    // path.
    return v.size() >= 10 && digits(v, 0, 4) && v[4] == '-' && digits(v, 5, 2) && v[7] == '-' && digits(v, 8, 2) &&
           (v.size() == 10 || v[10] == ' ' || v[10] == 'T') &&
           QDate::isValid(number(v, 0, 4), number(v, 5, 2), number(v, 8, 2));
}

} // namespace

namespace {

// A client added offline keeps the desk's provisional number (the row's key) until the
// server gives it its own; the user reads that it is new instead.
class ClientNumberDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        // The cell text is parsed as a number; text that is not one gives 0 from toLongLong.
        if (data::offline::isProvisionalClientId(value.toString().toLongLong()))
            return provisionalClientCaption();
        return QStyledItemDelegate::displayText(value, locale);
    }
};

} // namespace

QString provisionalClientCaption()
{
    return QStringLiteral("new, not yet sent");
}

void setUpResultsGrid(ui::Grid* grid)
{
    // The delegate is parented to the grid, which deletes it.
    grid->setItemDelegateForColumn(ResultColumn::ClientId, new ClientNumberDelegate(grid));
    grid->setCols(data::kGridColumnCount);
    // Table columns from kGridColumnCount up are not grid columns but notes kept with each model
    // row, such as the row version and owner.
    grid->gridModel()->setRowNoteCount(ResultColumn::Count - data::kGridColumnCount);
    // Only the header row, row 0; data rows come later from the model.
    grid->setRows(1);
    grid->gridModel()->setRowNumberColumn(ResultColumn::Serial);
    for (const data::ResultColumnDef& column : data::kResultColumns) {
        // Entries at or past kGridColumnCount describe notes, so they get no width, sort kind or
        // header.
        if (column.position >= data::kGridColumnCount)
            continue;
        if (column.widthTwips >= 0)
            grid->setColWidthTwips(column.position, column.widthTwips);
        grid->setColumnSortKind(column.position, sortKindOf(column.kind));
        grid->setTextMatrix(0, column.position, latin1(column.header));
    }
    // Desktop fonts run wider than the ones the widths were chosen for: a visible
    // column is never narrower than its longest header or a full date or number.
    const QFontMetrics metrics(grid->font());
    const auto widen = [&](int col, const QStringList& samples) {
        int needed = 0;
        for (const QString& sample : samples)
            needed = std::max(needed, metrics.horizontalAdvance(sample) + 16);
        if (!grid->isColumnHidden(col) && grid->columnWidth(col) < needed)
            grid->setColumnWidth(col, needed);
    };
    widen(ResultColumn::Serial, {QStringLiteral("0000000")});
    widen(ResultColumn::ClientId, {QStringLiteral("Clientid"), QStringLiteral("0000000")});
    widen(ResultColumn::FollowUpOn, {QStringLiteral("Follow up on"), QStringLiteral("00/00/0000")});
    widen(ResultColumn::LastModifiedOn, {QStringLiteral("Last Modified On"), QStringLiteral("00/00/0000")});
    widen(ResultColumn::City, {QStringLiteral("City")});
    widen(ResultColumn::Country, {QStringLiteral("Country")});
}

void writeDetailHeaders(ui::Grid* grid)
{
    for (const data::ResultColumnDef& column : data::kResultColumns) {
        // An empty detail header keeps the column's current header.
        if (!column.detailHeader.empty())
            grid->setTextMatrix(0, column.position, latin1(column.detailHeader));
    }
}

void ResultsRowPacker::pack(const data::ClientResultTexts& row, ui::PackedRows& rows)
{
    // format rewrites m_cells, then all Count cells, notes included, are appended as one packed
    // row.
    format(row);
    rows.append(m_cells, ResultColumn::Count);
}

std::vector<std::pair<int, QString>> ResultsRowPacker::cellTexts(const data::ClientResultTexts& row)
{
    format(row);
    std::vector<std::pair<int, QString>> texts;
    for (const data::ResultColumnDef& column : data::kResultColumns) {
        if (column.kind != data::ColumnKind::Empty && column.kind != data::ColumnKind::RowNumber)
            texts.emplace_back(column.position, QString::fromUtf8(m_cells[column.position]));
    }
    return texts;
}

void ResultsRowPacker::format(const data::ClientResultTexts& row)
{
    for (const data::ResultColumnDef& column : data::kResultColumns) {
        const int at = column.position;
        switch (column.kind) {
        case data::ColumnKind::Empty:
        case data::ColumnKind::RowNumber:
            m_cells[at] = {};
            break;
        case data::ColumnKind::Date:
            // The formatted bytes live in m_buffers[at] and the view points into them, so m_cells
            // stay valid only until the next format call rewrites the buffers.
            m_cells[at] = dayFirst(row[at], m_buffers[at]);
            break;
        case data::ColumnKind::Time:
            m_cells[at] = shortTime(row[at], m_buffers[at]);
            break;
        case data::ColumnKind::Text:
        case data::ColumnKind::Number:
            // Text and number cells are views into the caller's row, valid only as long as that
            // row is.
            m_cells[at] = row[at];
            break;
        }
    }
}

QByteArrayView ResultsRowPacker::dayFirst(QByteArrayView v, QByteArray& buffer)
{
    if (v.isEmpty())
        return {};
    if (isRealIsoDate(v)) {
        const char* in = v.data();
        // Reorders by position, yyyy-mm-dd to dd/mm/yyyy: bytes 8 and 9 are the day, 5 and 6 the
        // month, 0 to 3 the year.
        const char shuffled[10] = {in[8], in[9], '/', in[5], in[6], '/', in[0], in[1], in[2], in[3]};
        buffer = QByteArray(shuffled, 10);
        return buffer;
    }
    // Any other text, including an impossible day, goes through toDate and formatDayFirst.
    buffer = core::formatDayFirst(data::toDate(QString::fromUtf8(v))).toLatin1();
    return buffer;
}

QByteArrayView ResultsRowPacker::shortTime(QByteArrayView v, QByteArray& buffer)
{
    if (v.isEmpty())
        return {};
    // "HH:mm:ss" or "HH:mm", possibly after a date part, naming a real time.
    QByteArrayView t = v;
    // A date prefix is 11 bytes, the 10 of the date plus the space or T; it is cut only when
    // something follows it.
    if (t.size() > 11 && isRealIsoDate(t))
        t = t.sliced(11);
    // Exactly HH:mm, or HH:mm:ss whose seconds are two digits below 60.
    const bool minutes = t.size() == 5 || (t.size() == 8 && t[5] == ':' && digits(t, 6, 2) && number(t, 6, 2) < 60);
    if (minutes && digits(t, 0, 2) && t[2] == ':' && digits(t, 3, 2) && number(t, 0, 2) < 24 && number(t, 3, 2) < 60) {
        const int hour = number(t, 0, 2);
        // Hour 0 shows as 12 AM, 12 as 12 PM, 13 as 1 PM; the hour is not padded, so 09:05 shows
        // as 9:05 AM.
        const int shown = hour % 12 == 0 ? 12 : hour % 12;
        buffer = QByteArray::number(shown);
        buffer += ':';
        buffer += t.sliced(3, 2);
        buffer += hour < 12 ? " AM" : " PM";
        return buffer;
    }
    // The fallback reads the whole stored text v, not the sliced time part.
    buffer = core::formatShortTime(data::toTime(QString::fromUtf8(v))).toLatin1();
    return buffer;
}

int loadResults(const data::ConnectionScope& connection, ui::Grid* grid, const data::SearchFilter& filter)
{
    // Rows go straight into packed storage: a million results must not live as
    // millions of separate strings.
    ui::PackedRows rows;
    ResultsRowPacker packer;
    // pack copies each row's cells into rows before the reader moves on, so no view outlives the
    // row it points into.
    data::readClientResults(connection, filter, [&](const data::ClientResultTexts& row) { packer.pack(row, rows); });
    const int count = rows.size();
    // resetRows replaces whatever rows the grid held before.
    grid->gridModel()->resetRows(std::move(rows));
    return count;
}

std::optional<QDate> readGridDate(const QString& cell)
{
    // The shown dd/mm/yyyy form is tried first, then the trimmed yyyy-MM-dd of the hidden columns.
    if (const auto dayFirst = core::parseDayFirst(cell))
        return dayFirst;
    const QDate iso = QDate::fromString(cell.trimmed(), Qt::ISODate);
    return iso.isValid() ? std::optional<QDate>(iso) : std::nullopt;
}

std::optional<QTime> readGridTime(const QString& cell)
{
    return core::parseShortTime(cell);
}

int findClientRow(const ui::Grid* grid, const QString& clientId)
{
    // An empty id gives 0, the header row's number, without searching.
    if (clientId.isEmpty())
        return 0;
    return grid->findRow(ResultColumn::ClientId, clientId);
}

} // namespace search
