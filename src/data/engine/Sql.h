#pragma once

#include "data/engine/RecordSet.h"

#include <QString>
#include <QVariantList>
#include <functional>

class QSqlQuery;

namespace data {

// Every statement of the program goes through these. Values always travel as bound
// parameters ("?" placeholders); only fixed identifiers are ever part of the text.
// Each call needs the shared connection open and throws DbError with the driver's
// text when the statement fails.

RecordSet query(const QString& sql, const QVariantList& params = {});

// Throws DbError for a text holding a NUL character. Drivers disagree about it (the
// ODBC path cuts the text there, losing all that follows), so no statement on any
// path binds one: the statement is refused before anything is written.
void refuseUnstorableText(const QVariant& value);

// Runs a counting statement and reads field 0 of its single row.
qint64 count(const QString& sql, const QVariantList& params = {});

// Runs a statement that changes rows; returns how many it changed.
qint64 execute(const QString& sql, const QVariantList& params = {});

// Adds one row and returns the identifier the database numbered it with. The values'
// lengths are not checked here: the program's tables add rows through insertRow
// (data/schema/TableRows.h), which refuses a text too long for its column first.
// keyColumn names the table's auto-numbered key where the engine needs it to tell
// the number (a server whose triggers draw numbers of their own).
qint64 insertValues(const QString& table, const QStringList& columns, const QVariantList& values,
                    const QString& keyColumn = {});

// Walks a large result row by row without holding it all; the row is valid only
// during the call.
class RowReader {
public:
    explicit RowReader(QSqlQuery& query) : m_query(query) {}
    QVariant value(int index) const;
    bool isNull(int index) const;

private:
    QSqlQuery& m_query;
};
void forEachRow(const QString& sql, const QVariantList& params, const std::function<void(const RowReader&)>& visit);

} // namespace data
