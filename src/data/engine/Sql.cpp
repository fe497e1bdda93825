#include "data/engine/Sql.h"

#include "data/engine/Connection.h"
#include "data/engine/DatabaseHooks.h"
#include "data/engine/DbError.h"
#include "data/engine/StatementWatch.h"
#include "data/engine/WriteErrors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace data {
namespace {

QString describe(const QSqlQuery& q)
{
    const QSqlError error = q.lastError();
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("The database refused the statement.") : text;
}

// Prepares and runs a statement; forward-only, since every caller reads each row once.
// A statement without values runs directly: the native PostgreSQL driver prepares
// through PREPARE, which takes no DDL.
void run(QSqlQuery& q, const QString& sql, const QVariantList& params)
{
    q.setForwardOnly(true);
    bool ran = false;
    if (params.isEmpty()) {
        ran = q.exec(sql);
    } else {
        if (!q.prepare(sql))
            throw DbError(describe(q));
        for (const QVariant& value : params) {
            refuseUnstorableText(value);
            q.addBindValue(value);
        }
        ran = q.exec();
    }
    if (!ran) {
        if (currentDialect().isUniqueViolation(q.lastError(), databaseHooks().uniqueIndexNames))
            throw DuplicateError(describe(q));
        if (currentDialect().isConcurrentWriteConflict(q.lastError()))
            throw ConcurrentWriteError(describe(q));
        throw DbError(describe(q));
    }
}

} // namespace

void refuseUnstorableText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString && value.toString().contains(QChar::Null))
        throw DbError(QStringLiteral("The text contains a NUL character (code 0), which cannot be stored. "
                                     "Nothing was saved."));
}

QVariant RowReader::value(int index) const
{
    return m_query.value(index);
}

bool RowReader::isNull(int index) const
{
    return m_query.isNull(index);
}

RecordSet query(const QString& sql, const QVariantList& params)
{
    StatementWatch watch;
    QSqlQuery q(sharedDatabase());
    run(q, sql, params);
    const QSqlRecord record = q.record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    std::vector<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row << q.value(i);
        rows.push_back(std::move(row));
        watch.answered();
    }
    if (q.lastError().isValid())
        throw DbError(describe(q));
    return RecordSet(columns, std::move(rows));
}

qint64 count(const QString& sql, const QVariantList& params)
{
    RecordSet rs = query(sql, params);
    if (rs.eof())
        throw DbError(QStringLiteral("The count statement returned no row."));
    const QVariant value = rs.field(0);
    return value.isNull() ? 0 : value.toLongLong();
}

qint64 execute(const QString& sql, const QVariantList& params)
{
    qint64 changed = 0;
    const auto write = [&] {
        const StatementWatch watch;
        QSqlQuery q(sharedDatabase());
        run(q, sql, params);
        changed = q.numRowsAffected();
    };
    // A statement of its own is its own transaction, so it can simply run again; inside
    // a transaction only the whole transaction can (runTransaction).
    if (isTransactionOpen())
        write();
    else
        retryConcurrentWrite(write);
    return changed;
}

qint64 insertValues(const QString& table, const QStringList& columns, const QVariantList& values,
                    const QString& keyColumn)
{
    Q_ASSERT(columns.size() == values.size());
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString insert =
        QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(u','), marks.join(u','));
    if (!keyColumn.isEmpty() && currentDialect().engine() == Engine::PostgreSQL) {
        // A server's lastval() would name the last number any trigger of the insert drew.
        // The insert is a write like any other: run again after a race, and noted for a
        // standby (execute's way).
        qint64 key = 0;
        const auto write = [&] {
            RecordSet rs = query(insert + QStringLiteral(" returning ") + keyColumn, values);
            key = rs.eof() ? 0 : rs.field(0).toLongLong();
        };
        if (isTransactionOpen())
            write();
        else
            retryConcurrentWrite(write);
        return key;
    }
    execute(insert, values);
    // The driver cannot report the new key itself; ask the engine on the same connection.
    return count(currentDialect().lastInsertIdQuery());
}

void forEachRow(const QString& sql, const QVariantList& params, const std::function<void(const RowReader&)>& visit)
{
    StatementWatch watch;
    QSqlQuery q(sharedDatabase());
    run(q, sql, params);
    const RowReader reader(q);
    while (q.next()) {
        visit(reader);
        watch.answered();
    }
    if (q.lastError().isValid())
        throw DbError(describe(q));
}

} // namespace data
