#pragma once

#include "core/ImportFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace core {

// Reading one sheet of an Excel workbook (.xlsx, as the results export writes it) for
// the client import. Plain code: no widgets, no database.

// True when the bytes are a zip archive, which every .xlsx workbook is.
bool looksLikeWorkbook(const QByteArray& bytes);

struct WorkbookSheets {
    QStringList names;
    QString failure; // non-empty when the file cannot be read as a workbook
};

// The names of the workbook's sheets, in the order the workbook shows them.
WorkbookSheets workbookSheets(const QByteArray& bytes);

// The sheet (counted from 0) as parseTable gives a text file: the first row that is
// not blank is the header, blank rows are skipped, each row has the number the sheet
// shows beside it and at least as many cells as the header. Text cells come as
// written (a leading zero kept), numbers without exponent or grouping, cells shown as
// dates as yyyy-MM-dd.
ParsedTable readWorkbookSheet(const QByteArray& bytes, int sheet);

// The text a number cell stands for, given the format code it is shown with
// (empty for none) and whether the workbook counts its days from 1904.
QString numberCellText(double value, const QString& formatCode, bool dates1904);

} // namespace core
