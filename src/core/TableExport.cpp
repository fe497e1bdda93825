/*
 * Writes a table of texts to a CSV or XLSX file, with exportTable choosing the writer by format.
 * writeCsv turns rows into records with csvRecord, buffers them and writes them into a QSaveFile,
 * which replaces the target only on commit. writeXlsx has libxlsxwriter fill a temporary file
 * beside the target through fillSheet, which uses dateColumns to decide which columns become date
 * cells, and then renames that file over the target. Both writers call the progress callback after
 * every 5000th row and once at the end, and a false answer cancels and leaves any existing target
 * as it was.
 */
#include "core/TableExport.h"

#include "core/ImportFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <vector>
#include <xlsxwriter.h>

namespace core {
namespace {

// Both writers report progress after rows 5000, 10000 and so on, and writeCsv also flushes its
// buffer at those points.
const qint64 kProgressEvery = 5000;
// Enough non-empty cells to tell a date column from a text column.
const int kDateSamples = 200;
// The longest text one XLSX cell holds.
const int kLongestXlsxText = 32767;

// An empty text needs no quotes, so an empty cell is written as nothing between two separators.
bool needsQuotes(const QString& text, char separator)
{
    if (text.isEmpty())
        return false;
    // Any leading or trailing whitespace that QChar::isSpace recognises forces quotes, not only
    // the space character.
    if (text.front().isSpace() || text.back().isSpace())
        return true;
    for (QChar c : text)
        if (c == u'"' || c == u'\n' || c == u'\r' || c == QLatin1Char(separator))
            return true;
    return false;
}

// A column is written as dates when the cells sampled from its top all read as dates.
std::vector<bool> dateColumns(const ExportTable& table)
{
    // There is one flag per caption, false unless the sampling below proves the column holds
    // dates.
    std::vector<bool> dates(static_cast<std::size_t>(table.captions.size()), false);
    for (int column = 0; column < table.captions.size(); ++column) {
        int seen = 0;
        bool allDates = true;
        // The scan stops at the table's end, after 200 non-empty cells, or at the first cell that
        // is not a date. Empty cells neither count nor disqualify the column.
        for (qint64 row = 0; row < table.rows && seen < kDateSamples && allDates; ++row) {
            const QString text = table.cell(row, column);
            if (text.isEmpty())
                continue;
            ++seen;
            allDates = readExportDate(text).has_value();
        }
        // A column whose cells are all empty is not a date column, because seen stays 0.
        dates[static_cast<std::size_t>(column)] = seen > 0 && allDates;
    }
    return dates;
}

// If the function returns early without a commit, QSaveFile discards its temporary file, so the
// file at path is untouched.
ExportOutcome writeCsv(const ExportTable& table, const QString& path, char separator, const ExportProgress& progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, false, file.errorString()};
    // The byte order mark tells spreadsheet programs the file is UTF-8.
    QByteArray buffer("\xEF\xBB\xBF");
    // The header record is written from the captions as they stand, while data cells below go
    // through neutraliseFormula first.
    buffer += csvRecord(table.captions, separator);
    QStringList cells;
    for (qint64 row = 0; row < table.rows; ++row) {
        cells.clear();
        for (int column = 0; column < table.captions.size(); ++column)
            cells << neutraliseFormula(table.cell(row, column));
        buffer += csvRecord(cells, separator);
        // The row index counts from 0, so the flush after row index 4999 is the one for row 5000.
        // A short write counts as a failure.
        if ((row + 1) % kProgressEvery == 0) {
            if (file.write(buffer) != buffer.size())
                return {false, false, file.errorString()};
            buffer.clear();
            // cancelWriting makes the save file drop everything, and the outcome is marked
            // cancelled with no failure text.
            if (!progress(row + 1)) {
                file.cancelWriting();
                return {false, true, {}};
            }
        }
    }
    // The final chunk is written, and then commit puts the finished file at path.
    if (file.write(buffer) != buffer.size() || !file.commit())
        return {false, false, file.errorString()};
    // The final report's answer is ignored because the file already exists. For 12000 rows the
    // reports are 5000, 10000 and 12000. For exactly 10000 rows, 10000 is reported twice.
    progress(table.rows);
    return {true, false, {}};
}

// Fills one sheet; a failure's text, or empty.
QString fillSheet(lxw_workbook* workbook, const ExportTable& table, const ExportProgress& progress, bool& cancelled)
{
    // The output has one sheet named "Clients", a bold format for the header row and a
    // day/month/year format for date cells.
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Clients");
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* dateFormat = workbook_add_format(workbook);
    format_set_num_format(dateFormat, "dd/mm/yyyy");
    const std::vector<bool> dates = dateColumns(table);
    // The header goes in sheet row 0 with captions trimmed of outer whitespace.
    for (int column = 0; column < table.captions.size(); ++column)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(column),
                               table.captions[column].trimmed().toUtf8().constData(), bold);
    for (qint64 row = 0; row < table.rows; ++row) {
        // Data rows sit one below their table row because of the header, so table row 0 goes to
        // sheet row 1.
        const auto sheetRow = static_cast<lxw_row_t>(row + 1);
        for (int column = 0; column < table.captions.size(); ++column) {
            const QString text = table.cell(row, column);
            // Empty texts are skipped, which leaves the sheet cell blank rather than holding an
            // empty string.
            if (text.isEmpty())
                continue;
            const auto sheetColumn = static_cast<lxw_col_t>(column);
            lxw_error error = LXW_NO_ERROR;
            // Only cells in sampled date columns are parsed. In such a column, a cell that does
            // not read as a date falls back to a text cell.
            const std::optional<QDate> date = dates[column] ? readExportDate(text) : std::nullopt;
            if (date) {
                // A date is written as midnight of that day, shown with the date format.
                lxw_datetime when{date->year(), date->month(), date->day(), 0, 0, 0.0};
                error = worksheet_write_datetime(sheet, sheetRow, sheetColumn, &when, dateFormat);
            } else {
                // Strings are stored as text cells, which spreadsheet programs never run.
                error = worksheet_write_string(sheet, sheetRow, sheetColumn,
                                               text.left(kLongestXlsxText).toUtf8().constData(), nullptr);
            }
            // The first write error ends the sheet and returns libxlsxwriter's message for it.
            if (error != LXW_NO_ERROR)
                return QString::fromUtf8(lxw_strerror(error));
        }
        // A cancel sets the flag and returns empty text, so the caller can tell a cancel from a
        // failure.
        if ((row + 1) % kProgressEvery == 0 && !progress(row + 1)) {
            cancelled = true;
            return {};
        }
    }
    return {};
}

ExportOutcome writeXlsx(const ExportTable& table, const QString& path, const ExportProgress& progress)
{
    // The row limit is checked before any file is touched. For example, 1048576 data rows are
    // refused, since the header needs a row too.
    if (table.rows > kMostXlsxRows)
        return {false, false,
                QStringLiteral("An Excel sheet holds at most %1 rows; export these %2 rows as CSV instead.")
                    .arg(kMostXlsxRows)
                    .arg(table.rows)};
    // Written beside the target and moved over it only when complete.
    const QFileInfo target(path);
    // Opening the temporary file creates it under a unique name in the target's folder. Closing it
    // at once lets libxlsxwriter write to that name, while auto-remove still deletes it on every
    // early return.
    QTemporaryFile partial(target.absolutePath() + QStringLiteral("/.export-XXXXXX.xlsx"));
    if (!partial.open())
        return {false, false, partial.errorString()};
    partial.close();
    const QByteArray partialName = QFile::encodeName(partial.fileName());
    const QByteArray tempFolder = QFile::encodeName(QDir::tempPath());
    // The options keep a pointer into tempFolder, which stays alive until workbook_close because
    // both are locals of this function.
    lxw_workbook_options options{LXW_TRUE, const_cast<char*>(tempFolder.constData()), LXW_TRUE};
    lxw_workbook* workbook = workbook_new_opt(partialName.constData(), &options);
    if (!workbook)
        return {false, false, QStringLiteral("The Excel file could not be started.")};
    bool cancelled = false;
    QString failure = fillSheet(workbook, table, progress, cancelled);
    // The workbook is closed even after a failure or cancel so that it is freed. A failure from
    // fillSheet takes precedence over one from closing.
    const lxw_error closed = workbook_close(workbook);
    if (failure.isEmpty() && closed != LXW_NO_ERROR)
        failure = QString::fromUtf8(lxw_strerror(closed));
    if (cancelled || !failure.isEmpty())
        return {false, cancelled, failure};
    // Any existing target is removed first, because QFile::rename does not overwrite an existing
    // file.
    QFile::remove(path);
    if (!QFile::rename(partial.fileName(), path))
        return {false, false, QStringLiteral("The finished file could not be moved to %1.").arg(path)};
    // After the rename the temporary name no longer exists, so removal is switched off before the
    // destructor runs.
    partial.setAutoRemove(false);
    progress(table.rows);
    return {true, false, {}};
}

} // namespace

// Fields are joined by the separator and the record ends with CRLF. For example, the cells a;b and
// say "hi" with ';' give "a;b";"say ""hi""".
QByteArray csvRecord(const QStringList& cells, char separator)
{
    QByteArray record;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            record += separator;
        const QString& text = cells[i];
        if (needsQuotes(text, separator)) {
            record += '"';
            record += text.toUtf8().replace('"', "\"\"");
            record += '"';
        } else {
            record += text.toUtf8();
        }
    }
    record += "\r\n";
    return record;
}

std::optional<QDate> readExportDate(const QString& text)
{
    // Both accepted forms are exactly 10 characters long, so "5/3/2007" or a text with a time is
    // rejected without parsing.
    if (text.size() != 10)
        return std::nullopt;
    // QDate::fromString yields an invalid date for days that do not exist, so "31/02/2007" gives
    // no value.
    QDate date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    if (!date.isValid())
        date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

ExportOutcome exportTable(const ExportTable& table, const QString& path, ExportFormat format,
                          const ExportProgress& progress)
{
    switch (format) {
    case ExportFormat::CsvSemicolon:
        return writeCsv(table, path, ';', progress);
    case ExportFormat::CsvComma:
        return writeCsv(table, path, ',', progress);
    case ExportFormat::Xlsx:
        return writeXlsx(table, path, progress);
    }
    // A format value outside the enum gets the default outcome: not written, not cancelled, no
    // failure text.
    return {};
}

} // namespace core
