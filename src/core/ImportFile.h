#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace core {

// Reading a spreadsheet saved as delimited text (CSV, TSV) for the client import.
// Plain code: no widgets, no database.

enum class FileEncoding { Utf8, Windows1252, Latin1, Utf16LE, Utf16BE };

QString encodingCaption(FileEncoding encoding);

// UTF-16 when the file starts with its byte order mark (spreadsheet programs' "Unicode
// text"); UTF-8 when it starts with its own or is valid UTF-8 throughout; otherwise the
// Windows code page that spreadsheet programs save in, which also reads every Latin-1
// file the same way for its printable characters.
FileEncoding detectEncoding(const QByteArray& bytes);

// The text of the file in the given encoding, without a byte order mark.
QString decodeText(const QByteArray& bytes, FileEncoding encoding);

// Why the bytes cannot be a delimited text file (empty, NUL bytes outside UTF-16), or nothing.
std::optional<QString> refuseAsText(const QByteArray& bytes);

// The separator the first lines use most consistently: comma, semicolon or tab.
QChar detectSeparator(const QString& text);
QString separatorCaption(QChar separator);

// One record of the file and the line it starts on (1 for the first line).
struct ImportRow {
    int line = 0;
    QStringList cells;
};

struct ImportTable {
    QStringList header;
    std::vector<ImportRow> rows;
};

struct ParsedTable {
    ImportTable table;
    QString failure; // non-empty when the file as a whole cannot be imported
};

// True when every cell is empty or blanks: a row left blank in the sheet.
bool isBlankRow(const QStringList& cells);

// Splits the text into records the way spreadsheets write them: quoted values may
// hold the separator, line breaks and doubled quotes. The first record is the header.
// Blank lines and blank rows are skipped. Rows keep as many cells as the file gives them.
ParsedTable parseTable(const QString& text, QChar separator);

// A text a spreadsheet program would run as a formula (=, +, -, @ first) is written
// to CSV with a leading apostrophe so it is shown as written; reading takes it off.
QString neutraliseFormula(const QString& text);
QString restoreFormulaText(const QString& text);

} // namespace core
