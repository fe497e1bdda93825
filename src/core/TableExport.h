#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace core {

// Writing a table of texts (the results grid as shown) to a spreadsheet file.
// Plain code: no widgets, no database.

struct ExportTable {
    QStringList captions;
    qint64 rows = 0;
    // The text of one cell; rows and columns count from 0.
    std::function<QString(qint64 row, int column)> cell;
};

enum class ExportFormat { CsvSemicolon, CsvComma, Xlsx };

// Called every few thousand rows with the rows written; false cancels.
using ExportProgress = std::function<bool(qint64 rowsWritten)>;

struct ExportOutcome {
    bool written = false;
    bool cancelled = false;
    QString failure;
};

// Writes the whole table or nothing: the file appears only when every row is in it,
// and a file of that name is left as it was otherwise.
ExportOutcome exportTable(const ExportTable& table, const QString& path, ExportFormat format,
                          const ExportProgress& progress);

// One CSV record, quoted where the separator, quotes, line breaks or outer blanks need it.
QByteArray csvRecord(const QStringList& cells, char separator);

// A date cell as the grid shows it (dd/mm/yyyy) or in ISO form.
std::optional<QDate> readExportDate(const QString& text);

// Rows an XLSX sheet can hold below its header row.
constexpr qint64 kMostXlsxRows = 1048575;

} // namespace core
