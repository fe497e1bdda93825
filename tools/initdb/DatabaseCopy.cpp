/*
 * Copies every table except SchemaVersion from a source database into a target that may hold only
 * the rows a freshly made database has. copyIntoFreshDatabase first refuses a target with data of
 * its own, then empties the copied tables and runs the dialect's history-pausing statements. For
 * each table it builds a TableCopy over the columns the file shares with the schema, runs it and
 * continues the table's numbering, and at the end resumes history. TableCopy reads the source rows
 * in key order, converts each value by its column's kind, and sends them as multi-row inserts. A
 * bad value throws DbError, while a password that is no argon2 hash is dropped and its account
 * listed in the summary.
 */
#include "DatabaseCopy.h"

#include "data/engine/DatabaseHooks.h"
#include "data/engine/DbError.h"
#include "data/engine/Sql.h"
#include "data/engine/Values.h"
#include "data/schema/HistoryTriggers.h"
#include "data/schema/Schema.h"
#include "data/schema/SchemaUpgrade.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <limits>
#include <optional>

namespace {

using data::schema::Column;
using data::schema::Kind;
using data::schema::Table;

// Values per insert statement: few round trips, well within what drivers bind.
constexpr int kValuesPerStatement = 2000;

// Prefers the driver's own message and falls back to Qt's general text when that is empty or only
// whitespace.
QString failureText(const QSqlQuery& q)
{
    const QSqlError error = q.lastError();
    return (error.databaseText().trimmed().isEmpty() ? error.text() : error.databaseText()).trimmed();
}

// Each row's columns joined by a tab: a text to look up.
QStringList rowTexts(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw data::DbError(failureText(q));
    QStringList rows;
    while (q.next()) {
        QStringList fields;
        for (int c = 0; c < q.record().count(); ++c)
            fields << q.value(c).toString();
        // Fields are joined by a tab so that a country and city pair reads like the seed pairs
        // built in ownData and compares as one string.
        rows << fields.join(u'\t');
    }
    return rows;
}

qint64 countRows(QSqlDatabase& db, const QString& table)
{
    return data::queryValue(db, QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
}

// Counts the found entries missing from expected; a duplicate in found counts each time it
// appears, e.g. found {A, A, B} against expected {B} gives 2.
qsizetype notIn(const QStringList& found, const QStringList& expected)
{
    const QSet<QString> known(expected.cbegin(), expected.cend());
    return std::count_if(found.cbegin(), found.cend(), [&](const QString& value) { return !known.contains(value); });
}

// Whatever the database holds beyond a freshly made one, in words; empty when nothing.
QStringList ownData(QSqlDatabase& db, const SeedRows& seed)
{
    QStringList found;
    if (const qint64 clients = countRows(db, QStringLiteral("ClientDetails")); clients > 0)
        found << QStringLiteral("clients: %1").arg(clients);
    // One account is tolerated, since a new database holds one; a second one counts as data of its
    // own.
    if (const qint64 accounts = countRows(db, QStringLiteral("logindata")); accounts > 1)
        found << QStringLiteral("accounts: %1").arg(accounts);
    QStringList seedCities;
    for (const auto& [country, city] : seed.cities)
        seedCities << country + u'\t' + city;
    // The left join keeps a city without a country, whose null country reads as empty text and so
    // never matches a seed pair.
    const qsizetype extra =
        notIn(rowTexts(db, QStringLiteral("select CountryName from Country")), seed.countries) +
        notIn(rowTexts(db, QStringLiteral("select Country.CountryName, City.CityName from City left join Country on "
                                          "Country.CountryID = City.CountryID")),
              seedCities) +
        notIn(rowTexts(db, QStringLiteral("select Status from Status")), seed.statuses);
    if (extra > 0)
        found << QStringLiteral("countries, cities or statuses that a new database does not have: %1").arg(extra);
    return found;
}

// Throws a DbError listing every finding joined by "; ", before anything in the target has been
// written.
void refuseUnlessFresh(QSqlDatabase& db, const SeedRows& seed)
{
    const QStringList found = ownData(db, seed);
    if (found.isEmpty())
        return;
    throw data::DbError(QStringLiteral("the target database already holds data of its own (%1). A file is copied only "
                                       "into an empty database or one just made by quorvendale-initdb.")
                            .arg(found.join(QStringLiteral("; "))));
}

QString captionOf(const Column& column)
{
    return column.caption.isEmpty() ? column.name : column.caption;
}

// Only a value starting with "$argon2" counts as a hash; anything else, empty text included, does
// not.
bool isPasswordHash(const QVariant& stored)
{
    return stored.toString().startsWith(QLatin1String("$argon2"));
}

// One table's rows on their way from the file to the target.
class TableCopy {
public:
    // Each column's schema entry is looked up by name. Rows per statement come from 2000 values
    // divided by the column count, at least 1, e.g. 7 columns give 285 rows. The columns from
    // sharedColumns are never empty, which this division needs.
    TableCopy(QSqlDatabase& target, const data::Dialect& dialect, const Table& table, QStringList columns)
        : m_target(target), m_dialect(dialect), m_table(table), m_columnNames(std::move(columns))
    {
        for (const QString& name : m_columnNames)
            m_columns.push_back(&data::schema::column(table.name, name));
        m_rowsPerStatement = std::max<int>(1, kValuesPerStatement / static_cast<int>(m_columns.size()));
    }

    // Selects the shared columns ordered by the key, converts each value into m_batch, flushes
    // every m_rowsPerStatement rows, and sends the remainder in a final flush; it returns the rows
    // read.
    qint64 run(QSqlDatabase& source, CopySummary& summary)
    {
        QSqlQuery rows(source);
        rows.setForwardOnly(true);
        if (!rows.exec(QStringLiteral("select %1 from %2 order by %3")
                           .arg(m_columnNames.join(QStringLiteral(", ")), m_table.name, m_columnNames.first())))
            throw data::DbError(failureText(rows));
        qint64 copied = 0;
        while (rows.next()) {
            for (std::size_t c = 0; c < m_columns.size(); ++c)
                m_batch << targetValue(rows.value(static_cast<int>(c)), *m_columns.at(c), rows, summary);
            // With 285 rows per statement and 600 rows, flushes happen after rows 285 and 570, and
            // the final flush sends 30 rows.
            if (++copied % m_rowsPerStatement == 0)
                flush();
        }
        flush();
        return copied;
    }

private:
    // Column 0 is the key, as sharedColumns ensures, so the message names the table, the key
    // column and that row's key value.
    [[noreturn]] void refuse(const QSqlQuery& row, const QString& what) const
    {
        throw data::DbError(QStringLiteral("%1 with %2 %3: %4")
                                .arg(m_table.name, m_columnNames.first(), row.value(0).toString(), what));
    }

    QVariant targetValue(const QVariant& value, const Column& column, const QSqlQuery& row, CopySummary& summary)
    {
        // A null in an integer column is bound as a typed int null and a null in any other kind as
        // the dialect's null text.
        if (value.isNull())
            return column.kind == Kind::Integer || column.kind == Kind::AutoId ? QVariant(QMetaType::fromType<int>())
                                                                               : data::nullText();
        switch (column.kind) {
        case Kind::BigInteger:
            // The server stamps its rows itself; a file's stamp is 0.
            return value.toLongLong();
        case Kind::AutoId:
        case Kind::Integer:
            return integerValue(value, column, row);
        case Kind::Date:
            return dateValue(value, column, row);
        case Kind::Time:
            return timeValue(value, column, row);
        case Kind::Text:
            break;
        }
        // A Password value that is no hash is stored as null and its row's Username is recorded in
        // the summary, so it never reaches the target.
        if (column.name == QLatin1String("Password") && !isPasswordHash(value)) {
            summary.accountsWithoutPassword << row.value(m_columnNames.indexOf(QStringLiteral("Username"))).toString();
            return data::nullText();
        }
        return textValue(value.toString(), column, row);
    }

    // Parses the trimmed text and refuses anything outside the 32-bit range, e.g. " 42 " gives 42
    // while "3000000000" is refused.
    QVariant integerValue(const QVariant& value, const Column& column, const QSqlQuery& row) const
    {
        bool ok = false;
        const qlonglong number = value.toString().trimmed().toLongLong(&ok);
        // The server's whole numbers are 32-bit.
        if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            refuse(row, QStringLiteral("the %1 \"%2\" is not a whole number the server can hold")
                            .arg(captionOf(column), value.toString()));
        return static_cast<int>(number);
    }

    // Blank or whitespace-only text becomes null; any other text must parse through data::toDate.
    QVariant dateValue(const QVariant& value, const Column& column, const QSqlQuery& row) const
    {
        if (value.toString().trimmed().isEmpty())
            return data::nullText();
        const std::optional<QDate> date = data::toDate(value);
        if (!date)
            refuse(row, QStringLiteral("the %1 \"%2\" is not a date").arg(captionOf(column), value.toString()));
        return data::sqlDate(date);
    }

    QVariant timeValue(const QVariant& value, const Column& column, const QSqlQuery& row) const
    {
        if (value.toString().trimmed().isEmpty())
            return data::nullText();
        const std::optional<QTime> time = data::toTime(value);
        if (!time)
            refuse(row, QStringLiteral("the %1 \"%2\" is not a time of day").arg(captionOf(column), value.toString()));
        return data::sqlTime(time);
    }

    // The NUL check's own DbError is replaced by one naming the table, row and column.
    QVariant textValue(const QString& text, const Column& column, const QSqlQuery& row) const
    {
        try {
            data::refuseUnstorableText(text);
        } catch (const data::DbError&) {
            refuse(row, QStringLiteral("the %1 holds a NUL character (code 0), which the server cannot store")
                            .arg(captionOf(column)));
        }
        // Characters as the server counts them: one per code point.
        const qsizetype length = text.toUcs4().size();
        // A maxLength of 0 or less means no limit. Counting code points means an emoji counts as 1
        // here, though it takes 2 UTF-16 units in QString.
        if (column.maxLength > 0 && length > column.maxLength)
            refuse(row, QStringLiteral("the %1 has %2 characters; the server holds at most %3")
                            .arg(captionOf(column))
                            .arg(length)
                            .arg(column.maxLength));
        return text;
    }

    // The row count comes from the flat batch size divided by the column count. Only the final
    // flush of a table can be shorter than a full batch, so each of the two cached statements is
    // prepared at most once per table.
    void flush()
    {
        if (m_batch.isEmpty())
            return;
        const int rows = static_cast<int>(m_batch.size() / static_cast<qsizetype>(m_columns.size()));
        // Every batch but the last has the same size and reuses one prepared statement.
        std::optional<QSqlQuery>& prepared = rows == m_rowsPerStatement ? m_fullBatch : m_lastBatch;
        if (!prepared) {
            prepared.emplace(m_target);
            if (!prepared->prepare(insertStatement(rows)))
                throw data::DbError(failureText(*prepared));
        }
        QSqlQuery& statement = *prepared;
        for (const QVariant& value : std::as_const(m_batch))
            statement.addBindValue(value);
        if (!statement.exec()) {
            // A unique-index violation gets its own message, pointing at two file rows the server
            // considers the same name.
            if (m_dialect.isUniqueViolation(statement.lastError(), data::databaseHooks().uniqueIndexNames))
                throw data::DbError(QStringLiteral("two rows of %1 in the file have names the server takes for the "
                                                   "same (it also ignores the letter case of letters beyond A to Z); "
                                                   "rename one of them in the file first: %2")
                                        .arg(m_table.name, failureText(statement)));
            throw data::DbError(QStringLiteral("%1: %2").arg(m_table.name, failureText(statement)));
        }
        // The batch is cleared only after a successful insert; a failure throws with the batch
        // still filled.
        m_batch.clear();
    }

    // For 2 columns and 3 rows this gives "insert into T (a, b) values (?,?),(?,?),(?,?)".
    QString insertStatement(int rows) const
    {
        const QString marks = u'(' + QStringList(m_columns.size(), QStringLiteral("?")).join(u',') + u')';
        return QStringLiteral("insert into %1 (%2) values %3")
            .arg(m_table.name, m_columnNames.join(QStringLiteral(", ")), QStringList(rows, marks).join(u','));
    }

    QSqlDatabase& m_target;
    const data::Dialect& m_dialect;
    const Table& m_table;
    QStringList m_columnNames;
    std::vector<const Column*> m_columns;
    int m_rowsPerStatement = 1;
    // Values row after row, column by column, so its size is always a multiple of the column count
    // when flushed.
    QVariantList m_batch;
    // Prepared for batches of m_rowsPerStatement rows; m_lastBatch serves the one shorter batch at
    // the end.
    std::optional<QSqlQuery> m_fullBatch;
    std::optional<QSqlQuery> m_lastBatch;
};

// The table's columns that the file has, in the table's order, the key first.
QStringList sharedColumns(QSqlDatabase& source, const Table& table)
{
    // Columns of the schema that the file lacks are left out of the insert, so the target fills
    // them with its defaults. The schema's first column must be present, since run orders by it
    // and refuse reads it as the key.
    const QSqlRecord inFile = source.record(table.name);
    QStringList columns;
    for (const Column& column : table.columns) {
        if (inFile.contains(column.name))
            columns << column.name;
    }
    if (columns.isEmpty() || columns.first() != table.columns.front().name)
        throw data::DbError(
            QStringLiteral("the file's table %1 lacks its key %2").arg(table.name, table.columns.front().name));
    return columns;
}

// The dialect's statement is run only for auto-numbered columns, and only when the dialect gives
// one, binding the table name and the lower-cased column name.
void continueNumbering(QSqlDatabase& target, const data::Dialect& dialect, const Table& table)
{
    for (const Column& column : table.columns) {
        const QString statement = dialect.continueNumberingStatement(table.name, column.name);
        if (column.kind == Kind::AutoId && !statement.isEmpty())
            data::queryValue(target, statement, {table.name, column.name.toLower()});
    }
}

bool isCopied(const Table& table)
{
    // The target records its own version.
    return table.name != QLatin1String("SchemaVersion");
}

} // namespace

CopySummary copyIntoFreshDatabase(QSqlDatabase& target, const data::Dialect& dialect, QSqlDatabase& source,
                                  const SeedRows& seed)
{
    // The freshness check comes before the deletes so that a target with data of its own is left
    // as it was.
    refuseUnlessFresh(target, seed);
    CopySummary summary;
    // All copied tables are emptied before any insert, so copied identifiers cannot meet seed
    // rows.
    for (const Table& table : data::schema::tables()) {
        if (isCopied(table))
            data::runStatement(target, QStringLiteral("delete from %1").arg(table.name));
    }
    // The file's history comes along as it is; the copied clients are no new changes.
    for (const QString& statement : data::schema::pauseHistoryStatements(dialect))
        data::runStatement(target, statement);
    for (const Table& table : data::schema::tables()) {
        if (!isCopied(table))
            continue;
        TableCopy copy(target, dialect, table, sharedColumns(source, table));
        summary.tables.push_back({table.name, copy.run(source, summary)});
        // Runs after the table's rows are in, so that numbering continues after the largest copied
        // key.
        continueNumbering(target, dialect, table);
    }
    for (const QString& statement : data::schema::resumeHistoryStatements(dialect))
        data::runStatement(target, statement);
    return summary;
}
