#include "data/engine/Dialect.h"

#include <QSqlError>

namespace data {

QString Dialect::lastInsertIdQuery() const
{
    switch (m_engine) {
    case Engine::PostgreSQL:
        return QStringLiteral("select lastval()");
    case Engine::SQLite:
    case Engine::Other:
        break;
    }
    return QStringLiteral("select last_insert_rowid()");
}

QString Dialect::autoIdColumn() const
{
    switch (m_engine) {
    case Engine::PostgreSQL:
        return QStringLiteral("SERIAL PRIMARY KEY");
    case Engine::SQLite:
    case Engine::Other:
        break;
    }
    return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

QString Dialect::likeOperator() const
{
    // SQLite's like ignores ASCII case already; PostgreSQL's does not.
    return m_engine == Engine::PostgreSQL ? QStringLiteral("ilike") : QStringLiteral("like");
}

QString Dialect::textMatchOperator() const
{
    switch (m_engine) {
    case Engine::PostgreSQL:
        return QStringLiteral("~");
    case Engine::SQLite:
        return QStringLiteral("glob");
    case Engine::Other:
        break;
    }
    return {};
}

QString Dialect::textMatchPattern(const QString& typed, TextMatchKind kind) const
{
    return m_engine == Engine::PostgreSQL ? regexPattern(typed, kind) : globPattern(typed, kind);
}

bool Dialect::keepsTextIndexApart() const
{
    return m_engine == Engine::SQLite;
}

QString Dialect::patternIndexStatement(const QString& name, const QString& table, const QString& column,
                                       bool contains) const
{
    switch (m_engine) {
    case Engine::PostgreSQL:
        // Trigrams serve like, ilike and regular expressions whether the pattern is
        // anchored or not, under any collation.
        return QStringLiteral("CREATE INDEX %1 ON %2 USING gin (%3 gin_trgm_ops)").arg(name, table, column);
    case Engine::SQLite:
    case Engine::Other:
        break;
    }
    // SQLite's like ignores case, so only a NOCASE index serves a prefix; nothing serves
    // a pattern that starts with a wildcard.
    if (contains)
        return {};
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3 COLLATE NOCASE)").arg(name, table, column);
}

QStringList Dialect::schemaPrerequisites() const
{
    if (m_engine == Engine::PostgreSQL)
        return {QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm")};
    return {};
}

QString Dialect::schemaLockStatement() const
{
    // Any fixed number will do, as long as no other lock of the program uses it.
    return m_engine == Engine::PostgreSQL ? QStringLiteral("select pg_advisory_xact_lock(7316001)") : QString();
}

QString Dialect::writeIsolationStatement() const
{
    // Each write locks its client row with its first statement and then reads and
    // checks that row's version or log under the lock: read committed shows it the
    // latest committed row exactly then. At repeatable read or serializable the same
    // write would fail whenever another desk had changed the row since the
    // transaction's first statement began, even though the lock has settled who goes
    // first; a tight run of two desks then exhausts any small number of tries.
    if (m_engine == Engine::PostgreSQL)
        return QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
    return {};
}

QString Dialect::tableCountQuery() const
{
    switch (m_engine) {
    case Engine::PostgreSQL:
        // The catalogue lists a table whatever rights the login has on it (the
        // information schema only those it may use), so a login without them is told
        // so instead of finding an empty database.
        return QStringLiteral("select count(*) from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = "
                              "c.relnamespace where n.nspname = current_schema() and c.relkind in ('r', 'p', 'v', "
                              "'f') and lower(c.relname) = lower(?)");
    case Engine::SQLite:
    case Engine::Other:
        break;
    }
    return QStringLiteral("select count(*) from sqlite_master where type = 'table' and lower(name) = lower(?)");
}

QString Dialect::continueNumberingStatement(const QString& table, const QString& column) const
{
    if (m_engine != Engine::PostgreSQL) {
        // SQLite's AUTOINCREMENT notes the largest key ever stored, copied ones included.
        return {};
    }
    // The serial column's sequence hands out the stored maximum + 1 next (1 for an empty
    // table). pg_get_serial_sequence reads the table's name as an identifier (folding
    // its case) but the column's literally, as the server stores it: in lower case.
    return QStringLiteral("select setval(pg_get_serial_sequence(?, ?), coalesce(max(%2), 0) + 1, false) from %1")
        .arg(table, column);
}

QString Dialect::columnCountQuery() const
{
    switch (m_engine) {
    case Engine::PostgreSQL:
        return QStringLiteral("select count(*) from information_schema.columns where table_schema = current_schema() "
                              "and lower(table_name) = lower(?) and lower(column_name) = lower(?)");
    case Engine::SQLite:
    case Engine::Other:
        break;
    }
    return QStringLiteral("select count(*) from pragma_table_info(?) where lower(name) = lower(?)");
}

bool Dialect::isUniqueViolation(const QSqlError& error, const QStringList& uniqueIndexNames) const
{
    const QString text = error.databaseText();
    if (m_engine == Engine::PostgreSQL) {
        // The ODBC driver reports no SQLSTATE through Qt; the message names the index
        // in every language the server speaks.
        for (const QString& name : uniqueIndexNames) {
            if (text.contains(u'"' + name.toLower() + u'"', Qt::CaseInsensitive))
                return true;
        }
        return false;
    }
    // SQLITE_CONSTRAINT_UNIQUE from the native driver; the ODBC driver gives only the text.
    return error.nativeErrorCode() == QLatin1String("2067") ||
           text.contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive);
}

bool Dialect::isConcurrentWriteConflict(const QSqlError& error) const
{
    const QString code = error.nativeErrorCode();
    const QString text = error.databaseText();
    if (m_engine == Engine::PostgreSQL) {
        // SQLSTATE 40001 and 40P01 from the native driver; the ODBC driver passes on
        // only the server's text.
        return code == QLatin1String("40001") || code == QLatin1String("40P01") ||
               text.contains(QLatin1String("could not serialize access"), Qt::CaseInsensitive) ||
               text.contains(QLatin1String("deadlock detected"), Qt::CaseInsensitive);
    }
    // SQLITE_BUSY_SNAPSHOT: the busy timeout already waits out an ordinary lock, but a
    // transaction that read an older state of the file can only start over.
    return code == QLatin1String("517");
}

Engine Dialect::engineForDriverName(const QString& odbcDriver)
{
    const QString name = odbcDriver.toLower();
    if (name.contains(QLatin1String("sqlite")))
        return Engine::SQLite;
    if (name.contains(QLatin1String("postgres")) || name.contains(QLatin1String("psql")))
        return Engine::PostgreSQL;
    return Engine::Other;
}

} // namespace data
